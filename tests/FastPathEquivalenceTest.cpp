// The processor runs its saturation cores through the block path
// (engine/SaturationBlock), which reorders the per-sample work into passes,
// puts the channels side by side in vector lanes and takes the hyperbolic
// tangent and the powers from xsimd's vector functions. These tests hold it
// to the per-sample SaturationCore::process, which stays the reference for
// the sound.
//
// Two bounds:
// - With the portable maths (the C library's functions, which the reference
//   uses) the block path must match the reference bit for bit, sample for
//   sample and state for state: the reordering itself changes nothing.
// - With each vector instruction set this machine has, the only difference
//   left comes from the last bits of tanh, pow and exp10 (over the values the
//   core feeds them xsimd's tanh and exp10 are within 1.4 ulp and its pow
//   within 1.1e-7; the C library's tanh within 2.2 ulp, its powers 0.5). The
//   single-precision filters with low corners (the 8 Hz DC blockers, the
//   45 Hz coupling high-passes) turn any last-bit difference into rounding
//   noise of their own, which the stage gains then lift: the reference
//   itself, fed the same signal with every input sample nudged by at most one
//   ulp, moves by 2.7e-6 RMS relative to its output and by up to 6e-6 at
//   single samples. The block path measured the same: 2.9e-6 RMS and 9.4e-6
//   at worst. Hence the bounds
//     |fast - reference| <= 2e-5 * max(1, |reference|) at every sample, and
//     RMS(fast - reference) <= 5e-6 * RMS(reference) over a run,
//   about twice what was seen and three orders below any real fault: a lost
//   or shifted sample, a swapped channel, a wrong coefficient or a skipped
//   drive update shows up as 1e-3 or more. (Below a level of 1 the per-sample
//   bound is absolute, since quiet passages carry the filters' absolute
//   rounding noise.)

#include "ProcessorFixtures.h"

#include "engine/SaturationBlock.h"
#include "engine/VectorMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

namespace
{
using fernwarden::SaturationCore;
using fernwarden::BlockBuild;
using fernwarden::vectormath::InstructionSet;

constexpr float kSampleTolerance = 2.0e-5f; // relative to max(1, |reference|)
constexpr double kRmsTolerance = 5.0e-6;    // relative to the reference's RMS
constexpr float kCoreRate = 176400.0f; // 44.1 kHz oversampled four times

// Restores the instruction set picked at load time when a test ends.
struct UseInstructionSet
{
    explicit UseInstructionSet (InstructionSet set) { ok = fernwarden::vectormath::use (set); }
    ~UseInstructionSet() { fernwarden::vectormath::use (original); }

    InstructionSet original = fernwarden::vectormath::active();
    bool ok = false;
};

const char* nameOf (InstructionSet set)
{
    switch (set)
    {
        case InstructionSet::portable: return "portable";
        case InstructionSet::sse2: return "sse2";
        case InstructionSet::avx2: return "avx2";
        case InstructionSet::avx512: return "avx512";
    }
    return "?";
}

// Restores the build of the block path's passes picked at load time.
struct UseBlockBuild
{
    explicit UseBlockBuild (BlockBuild build) { ok = fernwarden::useBlockBuild (build); }
    ~UseBlockBuild() { fernwarden::useBlockBuild (original); }

    BlockBuild original = fernwarden::activeBlockBuild();
    bool ok = false;
};

std::vector<BlockBuild> supportedBlockBuilds()
{
    std::vector<BlockBuild> builds;
    for (const auto build : { BlockBuild::baseline, BlockBuild::avx2 })
        if (fernwarden::isSupported (build))
            builds.push_back (build);
    return builds;
}

std::vector<InstructionSet> supportedSets()
{
    std::vector<InstructionSet> sets;
    for (const auto set : { InstructionSet::portable, InstructionSet::sse2, InstructionSet::avx2, InstructionSet::avx512 })
        if (fernwarden::vectormath::isSupported (set))
            sets.push_back (set);
    return sets;
}

// The vector sets alone: at least SSE2 on every x86-64 processor, since the
// vector maths are built into the plug-in.
std::vector<InstructionSet> supportedVectorSets()
{
    auto sets = supportedSets();
    std::erase (sets, InstructionSet::portable);
    return sets;
}

// One scenario: the input of both channels, the drive of every sample, the
// voicing of every block and the block lengths to cut it into.
struct Scenario
{
    const char* name;
    std::array<std::vector<float>, 2> input;
    std::vector<float> drive;
    std::vector<int> blockLengths;              // repeated until the signal ends
    std::vector<std::pair<bool, bool>> voicing; // punch, dark per block, cycled
};

std::vector<float> noise (int n, float level, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> uniform (-level, level);
    std::vector<float> v (static_cast<size_t> (n));
    for (auto& x : v)
        x = uniform (random);
    return v;
}

// Notes that ring out and stop, with silent gaps that let the gate hold and
// close, and a little hiss.
std::vector<float> pluckedNotes (int n, unsigned seed)
{
    auto v = noise (n, 1.0e-4f, seed);
    const int spacing = static_cast<int> (0.25f * kCoreRate);
    const double notes[] = { 82.41, 196.0, 110.0, 329.6 };

    for (int i = 0; i < n; ++i)
    {
        const int note = i / spacing;
        const double t = (i % spacing) / static_cast<double> (kCoreRate);
        const double f = notes[(static_cast<size_t> (note) + seed) % 4];
        if (t < 0.15) // then silence until the next note
            v[static_cast<size_t> (i)] += static_cast<float> (0.6 * std::exp (-t / 0.04) * std::sin (2.0 * M_PI * f * t));
    }
    return v;
}

std::vector<float> steadyDrive (int n, float drive) { return std::vector<float> (static_cast<size_t> (n), drive); }

// The processor's own drive smoother moving between levels, with steady
// stretches in between, and one jump of a single sample.
std::vector<float> rampingDrive (int n)
{
    juce::SmoothedValue<float> smoother;
    smoother.reset (static_cast<double> (kCoreRate), 0.05);
    const float targets[] = { 1.0f, 0.3f, 0.3f, 0.75f, 0.05f };
    const int every = static_cast<int> (0.08f * kCoreRate);
    std::vector<float> v (static_cast<size_t> (n));

    for (int i = 0; i < n; ++i)
    {
        if (i % every == 0)
            smoother.setTargetValue (targets[static_cast<size_t> (i / every) % std::size (targets)]);
        v[static_cast<size_t> (i)] = smoother.getNextValue();
    }

    v[static_cast<size_t> (n / 2)] = 0.9f;
    return v;
}

std::vector<Scenario> scenarios()
{
    const int n = static_cast<int> (0.8f * kCoreRate);
    std::vector<Scenario> list;
    list.push_back ({ "loud noise, steady drive", { noise (n, 1.0f, 1), noise (n, 1.0f, 2) }, steadyDrive (n, 0.6f), { 512 }, { { false, false } } });
    list.push_back ({ "plucked notes, odd block lengths", { pluckedNotes (n, 0), pluckedNotes (n, 1) }, steadyDrive (n, 0.45f),
                     { 1, 3, 127, 128, 129, 500, 64, 17 }, { { false, false } } });
    list.push_back ({ "plucked notes, drive ramps", { pluckedNotes (n, 2), noise (n, 0.05f, 3) }, rampingDrive (n), { 256, 100 }, { { false, true } } });
    list.push_back ({ "noise, voicing switched every block", { noise (n, 0.3f, 4), pluckedNotes (n, 3) }, rampingDrive (n), { 300, 37 },
                     { { false, false }, { true, false }, { true, true }, { false, true } } });
    list.push_back ({ "full drive, quiet input", { noise (n, 0.002f, 5), pluckedNotes (n, 1) }, steadyDrive (n, 1.0f), { 64 }, { { true, false } } });
    return list;
}

bool sameState (const SaturationCore& r, const SaturationCore& f)
{
    const fernwarden::Stage* rs[] = { &r.stage1, &r.stage2, &r.stage3 };
    const fernwarden::Stage* fs[] = { &f.stage1, &f.stage2, &f.stage3 };

    for (size_t i = 0; i < 3; ++i)
        if (rs[i]->highPass.z != fs[i]->highPass.z || rs[i]->lowPass.z != fs[i]->lowPass.z
            || rs[i]->dcBlock.z != fs[i]->dcBlock.z)
            return false;

    return r.inputHighPass.z == f.inputHighPass.z && r.outputLowPass.z == f.outputLowPass.z && r.z1 == f.z1
           && r.z2 == f.z2 && r.gateEnv == f.gateEnv && r.gateGain == f.gateGain && r.holdCounter == f.holdCounter
           && r.sagEnv == f.sagEnv && r.lastDrive == f.lastDrive && r.stageGain1 == f.stageGain1
           && r.stageGain2 == f.stageGain2 && r.stageGain3 == f.stageGain3 && r.gateThreshold == f.gateThreshold;
}

struct Difference
{
    int mismatches = 0;
    double errorEnergy = 0.0, signalEnergy = 0.0;
};

// A scenario's output from the block path alone.
std::array<std::vector<float>, 2> runBlockPath (const Scenario& s, int channels)
{
    SaturationCore cores[2];
    for (auto& core : cores)
        core.prepare (kCoreRate);

    SaturationCore* pointersToCores[] = { &cores[0], &cores[1] };
    const int n = static_cast<int> (s.drive.size());
    std::array<std::vector<float>, 2> output = s.input;
    juce::ScopedNoDenormals noDenormals;
    size_t block = 0;

    for (int start = 0; start < n; ++block)
    {
        const int length = std::min (s.blockLengths[block % s.blockLengths.size()], n - start);
        const auto [punch, dark] = s.voicing[block % s.voicing.size()];

        for (auto& core : cores)
            core.setVoicing (punch, dark);

        float* pointers[] = { output[0].data() + start, output[1].data() + start };
        fernwarden::processSaturationBlock (pointersToCores, pointers, channels, s.drive.data() + start, length);
        start += length;
    }

    return output;
}

// Runs a scenario through reference cores sample by sample and through the
// block path, channels numbering 1 or 2, and compares every output sample.
Difference compare (const Scenario& s, int channels, float tolerance, bool requireIdenticalState)
{
    SaturationCore reference[2], fast[2];
    for (auto* core : { &reference[0], &reference[1], &fast[0], &fast[1] })
        core->prepare (kCoreRate);

    SaturationCore* fastCores[] = { &fast[0], &fast[1] };
    const int n = static_cast<int> (s.drive.size());
    std::array<std::vector<float>, 2> output = s.input;
    Difference difference;
    juce::ScopedNoDenormals noDenormals; // as in the processor

    size_t block = 0;

    for (int start = 0; start < n; ++block)
    {
        const int length = std::min (s.blockLengths[block % s.blockLengths.size()], n - start);
        const auto [punch, dark] = s.voicing[block % s.voicing.size()];

        for (int c = 0; c < 2; ++c)
        {
            reference[c].setVoicing (punch, dark);
            fast[c].setVoicing (punch, dark);
        }

        float* pointers[] = { output[0].data() + start, output[1].data() + start };
        fernwarden::processSaturationBlock (fastCores, pointers, channels, s.drive.data() + start, length);

        for (int i = start; i < start + length; ++i)
            for (int c = 0; c < channels; ++c)
            {
                const auto index = static_cast<size_t> (i);
                const float expected = reference[c].process (s.input[static_cast<size_t> (c)][index], s.drive[index]);
                const float got = output[static_cast<size_t> (c)][index];
                const float relative = std::abs (got - expected) / std::max (1.0f, std::abs (expected));

                difference.errorEnergy += static_cast<double> (got - expected) * static_cast<double> (got - expected);
                difference.signalEnergy += static_cast<double> (expected) * static_cast<double> (expected);
                if (! (relative <= tolerance) && difference.mismatches++ < 5)
                    ADD_FAILURE() << s.name << ", " << channels << " channel(s): sample " << i << " of channel " << c
                                  << " is " << got << ", the reference " << expected;
            }

        if (requireIdenticalState)
            for (int c = 0; c < channels; ++c)
                if (! sameState (reference[c], fast[c]) && difference.mismatches++ < 5)
                    ADD_FAILURE() << s.name << ": the state of core " << c << " differs after the block at " << start;

        start += length;
    }

    // A mono run leaves the second core untouched.
    if (channels == 1 && (fast[1].lastDrive != -1.0f || fast[1].outputLowPass.z != 0.0f))
        ADD_FAILURE() << s.name << ": a mono run touched the second core";

    return difference;
}
} // namespace

TEST (FastPathEquivalence, WithTheReferenceMathsTheBlockPathIsBitExact)
{
    UseInstructionSet portable (InstructionSet::portable);
    ASSERT_TRUE (portable.ok);

    for (const auto build : supportedBlockBuilds())
    {
        UseBlockBuild use (build);
        ASSERT_TRUE (use.ok);

        for (const auto& s : scenarios())
            for (const int channels : { 1, 2 })
                EXPECT_EQ (compare (s, channels, 0.0f, true).mismatches, 0)
                    << (build == BlockBuild::avx2 ? "avx2" : "baseline") << ": " << s.name;
    }
}

// With the vector maths too, the builds of the passes for other instruction
// sets must not change a bit: the same sound on every machine that has the
// same maths, whichever build it runs.
TEST (FastPathEquivalence, EveryBuildOfThePassesGivesTheSameBits)
{
    const auto builds = supportedBlockBuilds();

    if (builds.size() < 2)
        GTEST_SKIP() << "this machine runs only the baseline build";

    for (const auto& s : scenarios())
        for (const int channels : { 1, 2 })
        {
            std::vector<std::array<std::vector<float>, 2>> outputs;

            for (const auto build : builds)
            {
                UseBlockBuild use (build);
                ASSERT_TRUE (use.ok);
                outputs.push_back (runBlockPath (s, channels));
            }

            for (size_t b = 1; b < outputs.size(); ++b)
                EXPECT_TRUE (outputs[b] == outputs[0]) << s.name << ", " << channels << " channel(s)";
        }
}

TEST (FastPathEquivalence, EveryVectorInstructionSetStaysWithinTheLastBitsOfTheMaths)
{
    for (const auto set : supportedSets())
    {
        UseInstructionSet use (set);
        ASSERT_TRUE (use.ok);

        for (const auto& s : scenarios())
            for (const int channels : { 1, 2 })
            {
                const auto d = compare (s, channels, kSampleTolerance, false);
                EXPECT_EQ (d.mismatches, 0) << nameOf (set) << ": " << s.name;
                EXPECT_LE (std::sqrt (d.errorEnergy / d.signalEnergy), kRmsTolerance) << nameOf (set) << ": " << s.name;
            }
    }
}

// The whole processor, with the vector maths and with the reference maths, on
// the same input and the same parameter moves: gain ramps, voicing switches,
// volume changes and the bypass crossfade in both directions.
TEST (FastPathEquivalence, TheProcessorSoundsTheSameThroughRampsVoicingAndBypass)
{
    using namespace testing_support;
    constexpr double rate = 48000.0;
    constexpr int blockSize = 480;
    constexpr int blocks = 60;

    const auto sets = supportedVectorSets();
    ASSERT_FALSE (sets.empty()) << "no vector maths to compare with the reference maths";

    for (const auto set : sets)
    {
        UseInstructionSet restore (set);
        auto fast = makeProcessor (2, rate, blockSize);
        auto reference = makeProcessor (2, rate, blockSize);
        auto input = pluckedTone (2, blocks * blockSize, rate, 7);
        juce::MidiBuffer midi;
        double errorEnergy = 0.0, signalEnergy = 0.0;

        for (int b = 0; b < blocks; ++b)
        {
            for (auto* p : { fast.get(), reference.get() })
            {
                setParameter (*p, "gain", static_cast<float> ((b * 3) % 11));
                setParameter (*p, "volume", b % 9 == 4 ? 7.5f : 5.0f);
                setParameter (*p, "bass", static_cast<float> ((b / 4) % 2));
                setParameter (*p, "treble", static_cast<float> ((b / 7) % 2));
                setParameter (*p, "bypass", static_cast<float> ((b / 10) % 2));
            }

            juce::AudioBuffer<float> a (2, blockSize), r (2, blockSize);
            for (int ch = 0; ch < 2; ++ch)
            {
                a.copyFrom (ch, 0, input, ch, b * blockSize, blockSize);
                r.copyFrom (ch, 0, input, ch, b * blockSize, blockSize);
            }

            fernwarden::vectormath::use (set);
            fast->processBlock (a, midi);
            fernwarden::vectormath::use (InstructionSet::portable);
            reference->processBlock (r, midi);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                {
                    const float expected = r.getSample (ch, i);
                    const float error = a.getSample (ch, i) - expected;
                    errorEnergy += static_cast<double> (error) * static_cast<double> (error);
                    signalEnergy += static_cast<double> (expected) * static_cast<double> (expected);
                    ASSERT_LE (std::abs (error) / std::max (1.0f, std::abs (expected)), kSampleTolerance)
                        << nameOf (set) << ": block " << b << ", channel " << ch << ", sample " << i;
                }
        }

        EXPECT_LE (std::sqrt (errorEnergy / signalEnergy), kRmsTolerance) << nameOf (set);
    }
}

TEST (FastPathEquivalence, SilenceStaysExactlySilentWithEveryInstructionSet)
{
    for (const auto set : supportedSets())
    {
        UseInstructionSet use (set);
        SaturationCore left, right;
        left.prepare (kCoreRate);
        right.prepare (kCoreRate);
        SaturationCore* cores[] = { &left, &right };

        std::vector<float> l (4096, 0.0f), r (4096, 0.0f);
        float* channels[] = { l.data(), r.data() };
        const auto drive = steadyDrive (4096, 0.8f);
        fernwarden::processSaturationBlock (cores, channels, 2, drive.data(), 4096);

        EXPECT_TRUE (std::all_of (l.begin(), l.end(), [] (float x) { return x == 0.0f; })) << nameOf (set);
        EXPECT_TRUE (std::all_of (r.begin(), r.end(), [] (float x) { return x == 0.0f; })) << nameOf (set);
        EXPECT_LT (left.gateGain, 1.0f) << "the gate closes meanwhile";
        EXPECT_EQ (left.holdCounter, 0);
    }
}
