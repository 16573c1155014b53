/*
 * Unit tests for the FernWardenProcessor audio path: parameter layout and defaults, accepted
 * buses, the volume law, fades, the bypass crossfade, drive smoothing, mono handling,
 * re-preparing, block sizes, bad input and concurrent use. Processors come from makeProcessor or
 * settledProcessor, signals from pluckedTone, and private smoothers and cores are read through
 * FernWardenProcessorTestAccess. Expected samples are computed from linear ramps of fixed length
 * at 48 kHz, with the drive ramping at the 4x oversampled rate, so a change in any ramp time or in
 * the oversampling factor moves these numbers.
 */
#include "ProcessorFixtures.h"
#include "MessagePump.h"
#include "SavedState.h"
#include "engine/SmoothedTarget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace testing_support;
using Access = FernWardenProcessorTestAccess;

namespace
{
constexpr double rate48k = 48000.0;
constexpr int fadeSamples48k = 2400;      // floor (0.05 s x 48 kHz)
constexpr int crossfadeSamples48k = 480;  // floor (0.01 s x 48 kHz)

// A processor whose volume has finished fading in and whose state is then
// cleared by a second prepare, so it starts from known state at full volume.
std::unique_ptr<FernWardenProcessor> settledProcessor (int channels, int blockSize = 512)
{
    auto p = makeProcessor (channels, rate48k, blockSize);
    // The silence runs one block past the fade length, so the volume ramp is finished before the
    // second prepare clears the state.
    juce::AudioBuffer<float> silence (channels, fadeSamples48k + blockSize);
    silence.clear();
    processInBlocks (*p, silence, blockSize);
    p->prepareToPlay (rate48k, blockSize);
    return p;
}
} // namespace

TEST (Processor, ANewInstanceHasTheDefaultsInHostOrderAndTheFirstPresetInItsState)
{
    FernWardenProcessor p;
    const auto& parameters = p.getParameters();

    // Parameters must appear in exactly this order, with these IDs and names, since hosts address
    // them by index.
    const std::vector<std::pair<juce::String, juce::String>> expected {
        { "gain", "Gain" }, { "volume", "Volume" }, { "bass", "Bass" }, { "treble", "Treble" }, { "bypass", "Bypass" }
    };
    ASSERT_EQ (parameters.size(), (int) expected.size());

    for (size_t i = 0; i < expected.size(); ++i)
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[(int) i]);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getParameterID(), expected[i].first);
        EXPECT_EQ (parameter->getName (100), expected[i].second);
        EXPECT_EQ (parameter->getVersionHint(), 1);
        EXPECT_TRUE (parameter->isAutomatable());
        EXPECT_EQ (parameter->getLabel(), juce::String());
    }

    EXPECT_EQ (p.apvts.getRawParameterValue ("gain")->load(), 5.0f);
    EXPECT_EQ (p.apvts.getRawParameterValue ("volume")->load(), 5.0f);
    EXPECT_EQ (p.apvts.getParameter ("bass")->getCurrentValueAsText(), "Boom");
    EXPECT_EQ (p.apvts.getParameter ("treble")->getCurrentValueAsText(), "Bright");
    EXPECT_EQ (p.apvts.getRawParameterValue ("bypass")->load(), 0.0f);

    const auto& range = p.apvts.getParameterRange ("gain");
    EXPECT_EQ (range.start, 0.0f);
    EXPECT_EQ (range.end, 10.0f);
    EXPECT_EQ (range.interval, 0.01f);

    EXPECT_EQ (p.apvts.state.getType().toString(), "FernWarden");
    // A new instance already saves the first factory preset as its current one.
    EXPECT_EQ (savedPreset (p).name, "Open Fern");
    EXPECT_EQ (savedPreset (p).isUser, false);

    EXPECT_EQ (p.getName(), "Fern Warden");
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (p.acceptsMidi() || p.producesMidi() || p.isMidiEffect());
    EXPECT_TRUE (p.hasEditor());
}

TEST (Processor, AcceptsOnlyMatchingMonoOrStereoLayouts)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set in, out;
        bool accepted;
    };

    const std::vector<Case> cases {
        { Set::mono(), Set::mono(), true },          { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), false },       { Set::stereo(), Set::mono(), false },
        { Set::disabled(), Set::stereo(), false },   { Set::stereo(), Set::disabled(), false },
        { Set::create5point1(), Set::create5point1(), false }, { Set::quadraphonic(), Set::quadraphonic(), false },
        { Set::disabled(), Set::disabled(), false },
    };

    FernWardenProcessor p;

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (p.checkBusesLayoutSupported (layout), c.accepted) << c.in.getDescription() << " -> "
                                                                    << c.out.getDescription();
    }

    // A layout with no buses at all is rejected.
    juce::AudioProcessor::BusesLayout noBuses;
    EXPECT_FALSE (p.checkBusesLayoutSupported (noBuses));
}

TEST (Processor, VolumeLawMapsTheKnobToDecibels)
{
    // Above 5 the law adds 4 dB per unit, so 7.5 gives +10 dB (3.162); below 5 it drops 12 dB per
    // unit, so 2.5 gives -30 dB (0.0316); 0 is silence.
    const std::vector<std::pair<float, float>> table {
        { 0.0f, 0.0f },       { 0.01f, 0.0010139f }, { 1.0f, 0.0039811f }, { 2.5f, 0.0316228f },
        { 5.0f, 1.0f },       { 6.0f, 1.5848933f },  { 7.5f, 3.1622777f }, { 10.0f, 10.0f },
    };

    for (const auto& [volume, gain] : table)
        EXPECT_NEAR (FernWardenProcessor::volumeToGain (volume), gain, 2e-6f * std::max (1.0f, gain)) << volume;

    EXPECT_EQ (FernWardenProcessor::volumeToGain (5.0f), 1.0f);
    EXPECT_EQ (FernWardenProcessor::volumeToGain (10.0f), 10.0f);
    // Values below the range map to silence.
    EXPECT_EQ (FernWardenProcessor::volumeToGain (-1.0f), 0.0f);
}

TEST (Processor, VolumeZeroSilencesTheEffectButNotTheBypass)
{
    for (const bool bypass : { false, true })
    {
        auto p = makeProcessor (2, rate48k, 512);
        setParameter (*p, "volume", 0.0f);
        setParameter (*p, "bypass", bypass ? 1.0f : 0.0f);
        // Preparing after the parameters are set lets the smoothers start at them rather than ramp
        // toward them, so samples can be compared exactly.
        p->prepareToPlay (rate48k, 512);

        auto input = pluckedTone (2, 4096, rate48k);
        auto buffer = input;
        processInBlocks (*p, buffer, 512);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                ASSERT_EQ (buffer.getSample (ch, i), bypass ? input.getSample (ch, i) : 0.0f)
                    << "bypass " << bypass << " sample " << i;
    }
}

TEST (Processor, TheFirstPrepareFadesTheVolumeInButALaterPrepareDoesNot)
{
    auto fresh = makeProcessor (2, rate48k, 512);
    auto settled = settledProcessor (2);

    const auto input = pluckedTone (2, 4096, rate48k);
    auto fading = input, steady = input;
    processInBlocks (*fresh, fading, 512);
    processInBlocks (*settled, steady, 512);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            // Sample i is scaled by (i + 1) / 2400, e.g. sample 0 by 1/2400 and sample 2399 and
            // later by 1.
            const float ramp = std::min (1.0f, (float) (i + 1) / (float) fadeSamples48k);
            // The ramp adds its step once a sample, so it carries float rounding.
            const float expected = ramp * steady.getSample (ch, i);
            ASSERT_NEAR (fading.getSample (ch, i), expected, 1e-6f + 1e-4f * std::abs (expected)) << "sample " << i;
        }
}

TEST (Processor, BypassCrossfadesLinearlyOverTenMilliseconds)
{
    // The cores run while bypassed, so one processor that is never bypassed
    // gives the processed signal that the crossfade starts from and ends at.
    auto bypassed = settledProcessor (2);
    auto processed = settledProcessor (2);
    setParameter (*bypassed, "bypass", 1.0f);
    bypassed->prepareToPlay (rate48k, 512); // bypassed from the first sample

    const auto input = pluckedTone (2, 8192, rate48k);
    auto a = input, b = input;

    // Views over the first 1024 samples, so both halves share the buffers that are checked
    // afterwards.
    juce::AudioBuffer<float> firstA (a.getArrayOfWritePointers(), 2, 0, 1024);
    juce::AudioBuffer<float> firstB (b.getArrayOfWritePointers(), 2, 0, 1024);
    processInBlocks (*bypassed, firstA, 512);
    processInBlocks (*processed, firstB, 512);

    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ (a.getSample (0, i), input.getSample (0, i)) << "a bypass on at prepare is dry at once";

    setParameter (*bypassed, "bypass", 0.0f);
    juce::AudioBuffer<float> restA (a.getArrayOfWritePointers(), 2, 1024, 4096);
    juce::AudioBuffer<float> restB (b.getArrayOfWritePointers(), 2, 1024, 4096);
    processInBlocks (*bypassed, restA, 512);
    processInBlocks (*processed, restB, 512);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 4096; ++i)
        {
            // Sample i after bypass is released is (i + 1) / 480 processed plus the rest dry, e.g.
            // i = 239 gives half of each.
            const float wet = std::min (1.0f, (float) (i + 1) / (float) crossfadeSamples48k);
            const float expected = wet * restB.getSample (ch, i) + (1.0f - wet) * input.getSample (ch, 1024 + i);
            ASSERT_NEAR (restA.getSample (ch, i), expected, 1e-5f) << "sample " << i;
        }
}

TEST (Processor, GainStepRampsTheDriveOverFiftyMillisecondsAtTheOversampledRate)
{
    auto p = makeProcessor (2, rate48k, 512);
    setParameter (*p, "gain", 0.0f);
    p->prepareToPlay (rate48k, 512);
    auto& drive = Access::drive (*p);
    ASSERT_EQ (drive.getCurrentValue(), 0.0f);

    constexpr int rampSteps = 9600; // floor (0.05 s x 192 kHz)
    setParameter (*p, "gain", 10.0f);

    // Each 512-sample block at 48 kHz is 2048 steps at the 4x rate, so after the first block the
    // drive is 2048 / 9600, about 0.213.
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    int oversampled = 0;

    while (oversampled < rampSteps + 4 * 512)
    {
        block.clear();
        p->processBlock (block, midi);
        oversampled += 4 * 512;

        const float expected = std::min (1.0f, (float) oversampled / (float) rampSteps);
        ASSERT_NEAR (drive.getCurrentValue(), expected, 1e-4f) << "after " << oversampled;

        // The same value again must not restart the ramp.
        setParameter (*p, "gain", 10.0f);
    }

    EXPECT_EQ (drive.getCurrentValue(), 1.0f);
}

TEST (Processor, ATargetWithinRoundingOfThePresentOneIsIgnored)
{
    juce::SmoothedValue<float> smoother;
    // A 100-step ramp from 0 to 1 moves 0.01 a sample, so the first value is 0.01 and the next is
    // 0.02.
    smoother.reset (100);
    smoother.setCurrentAndTargetValue (0.0f);
    fernwarden::setTargetValue (smoother, 1.0f);
    smoother.getNextValue();

    fernwarden::setTargetValue (smoother, std::nextafter (1.0f, 2.0f)); // within epsilon: no restart
    // A restarted ramp would instead give 0.01 + 0.99 / 100 = 0.0199, outside the tolerance.
    EXPECT_NEAR (smoother.getNextValue(), 0.02f, 1e-6f);

    fernwarden::setTargetValue (smoother, 1.001f); // a real change restarts the ramp
    EXPECT_TRUE (smoother.isSmoothing());
    EXPECT_EQ (smoother.getTargetValue(), 1.001f);

    // The comparison treats the smallest denormal as zero, but infinity is not near a large finite
    // value and NaN is not equal to itself.
    EXPECT_TRUE (fernwarden::approximatelyEqual (0.0f, std::numeric_limits<float>::denorm_min()));
    EXPECT_FALSE (fernwarden::approximatelyEqual (std::numeric_limits<float>::infinity(), 1e38f));
    EXPECT_FALSE (fernwarden::approximatelyEqual (std::nanf (""), std::nanf ("")));
}

TEST (Processor, MonoRunsOnlyTheLeftCoreWhileTheRightFollowsTheVoicing)
{
    auto p = makeProcessor (1, rate48k, 256);
    EXPECT_EQ (Access::dryBuffer (*p).getNumChannels(), 1);
    // The right core is still prepared at 4 x 48 kHz even for mono.
    EXPECT_EQ (Access::coreRight (*p).sampleRate, 192000.0f);

    setParameter (*p, "bass", 1.0f);
    auto buffer = pluckedTone (1, 1024, rate48k);
    processInBlocks (*p, buffer, 256);

    EXPECT_TRUE (allFinite (buffer));
    EXPECT_NE (Access::coreLeft (*p).lastDrive, -1.0f);
    // A lastDrive of -1, the value a prepare leaves, shows the right core processed no sample
    // while its voicing still followed the bass setting.
    EXPECT_EQ (Access::coreRight (*p).lastDrive, -1.0f) << "the right core processed a sample";
    EXPECT_TRUE (Access::coreRight (*p).punch);
}

TEST (Processor, AnEmptyBlockOnlyUpdatesVoicingAndTargets)
{
    auto p = settledProcessor (2);
    setParameter (*p, "bass", 1.0f);
    setParameter (*p, "treble", 1.0f);
    setParameter (*p, "volume", 10.0f);
    setParameter (*p, "gain", 2.0f);

    // A zero-length block updates voicing and targets but takes no smoothing step.
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    p->processBlock (empty, midi);

    EXPECT_TRUE (Access::coreLeft (*p).punch && Access::coreLeft (*p).dark);
    EXPECT_TRUE (Access::coreRight (*p).punch && Access::coreRight (*p).dark);
    EXPECT_EQ (Access::volume (*p).getTargetValue(), 10.0f);
    // Volume 10 targets a gain of 10 but stays at the default's 1.0; gain 2 targets a drive of
    // 0.2, still at 0.5 for the default 5.
    EXPECT_EQ (Access::volume (*p).getCurrentValue(), 1.0f) << "no step was taken";
    EXPECT_EQ (Access::drive (*p).getTargetValue(), 0.2f);
    EXPECT_EQ (Access::drive (*p).getCurrentValue(), 0.5f);
}

TEST (Processor, PrepareAgainReportsLatencyReplacesTheOversamplerAndClearsTheCores)
{
    auto p = makeProcessor (2, 44100.0, 512);
    auto* first = Access::oversampler (*p);

    for (const double rate : { 44100.0, 96000.0, 192000.0 })
    {
        p->prepareToPlay (rate, 256);
        // Two stages of 2x give the 4x factor; built at the same block size, its rounded latency
        // is what the processor must report.
        juce::dsp::Oversampling<float> reference (2, 2, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true,
                                                  false);
        reference.initProcessing (256);

        EXPECT_EQ (p->getLatencySamples(), (int) std::lround (reference.getLatencyInSamples())) << rate;
        // Each prepare also resets the cores to four times the new rate and clears their last
        // drive.
        EXPECT_EQ (Access::coreLeft (*p).sampleRate, (float) (4.0 * rate));
        EXPECT_EQ (Access::coreLeft (*p).lastDrive, -1.0f);

        auto buffer = pluckedTone (2, 512, rate);
        processInBlocks (*p, buffer, 256);
    }

    EXPECT_GT (p->getLatencySamples(), 0);
    EXPECT_NE (Access::oversampler (*p), first);
}

TEST (Processor, BlocksLongerThanPreparedSoundExactlyLikePreparedSizeBlocks)
{
    auto chunked = settledProcessor (2, 128);
    auto whole = settledProcessor (2, 128);

    auto input = pluckedTone (2, 1000, rate48k);
    auto a = input, b = input;
    processInBlocks (*chunked, a, 128);
    // One 1000-sample block against a 128-sample preparation must match 128-sample chunks sample
    // for sample.
    processInBlocks (*whole, b, 1000); // 1000 samples into a 128-sample preparation

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << "sample " << i;
}

TEST (Processor, UnpreparedOrUnexpectedBuffersNeverReachOutOfBounds)
{
    juce::MidiBuffer midi;

    // Before any prepare: silence, whatever the block.
    FernWardenProcessor unprepared;
    auto buffer = pluckedTone (2, 300, rate48k);
    unprepared.processBlock (buffer, midi);
    // An unprepared processor outputs silence for any block.
    EXPECT_EQ (buffer.getMagnitude (0, 300), 0.0f);

    // Prepared for mono, then handed more channels than that: the extra
    // channels stay silent and the first is processed.
    auto mono = makeProcessor (1, rate48k, 64);
    auto wide = pluckedTone (4, 500, rate48k);
    mono->processBlock (wide, midi);
    EXPECT_TRUE (allFinite (wide));
    for (int ch = 1; ch < 4; ++ch)
        EXPECT_EQ (wide.getMagnitude (ch, 0, 500), 0.0f);
}

TEST (Processor, ABadSampleDoesNotSilenceTheEffectForGood)
{
    // The bad value goes into the left channel and its negation into the right, at different
    // samples.
    for (const float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        auto p = settledProcessor (2, 256);
        juce::MidiBuffer midi;

        auto poisoned = pluckedTone (2, 256, rate48k);
        poisoned.setSample (0, 100, bad);
        poisoned.setSample (1, 7, -bad);
        p->processBlock (poisoned, midi);

        // A tone with another seed; after one poisoned block, the next must be finite and not
        // silent.
        auto next = pluckedTone (2, 256, rate48k, 2);
        p->processBlock (next, midi);
        EXPECT_TRUE (allFinite (next)) << bad;
        EXPECT_GT (next.getMagnitude (0, 256), 0.0f) << "the effect went silent";
    }
}

// Three threads, as a host runs them: an audio thread, a host thread making
// program and state calls and automating, and the message thread running its
// loop, where the parameter tree's timer writes the tree.
TEST (Processor, AudioKeepsFlowingWhileOtherThreadsChangeParametersProgramsAndState)
{
    auto p = settledProcessor (2, 256);
    std::atomic<bool> stop { false };
    std::atomic<bool> audioDone { false };
    std::atomic<int> badBlock { -1 };

    std::thread host ([&] {
        juce::Random random (7);
        juce::MemoryBlock state;

        for (int i = 0; ! stop; ++i)
        {
            setParameter (*p, "gain", random.nextFloat() * 10.0f);
            setParameter (*p, "bypass", (float) (i % 2));
            // Cycles program indices 0 to 7 while automating gain and bypass, and every 16th round
            // saves and restores the whole state.
            p->setCurrentProgram (i % 8);
            (void) p->getCurrentProgram();

            if (i % 16 == 0)
            {
                p->getStateInformation (state);
                p->setStateInformation (state.getData(), (int) state.getSize());
            }
        }
    });

    std::thread audio ([&] {
        juce::MidiBuffer midi;

        // The audio thread stops early at the first block with a non-finite sample and records its
        // index.
        for (int block = 0; block < 400 && badBlock < 0; ++block)
        {
            auto buffer = pluckedTone (2, 256, rate48k, (unsigned) block);
            p->processBlock (buffer, midi);

            if (! allFinite (buffer))
                badBlock = block;
        }

        audioDone = true;
    });

    // The main thread runs the message loop, where the parameter tree's timer writes, until the
    // audio thread finishes, giving up after 60000.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return audioDone.load(); }, 60000));
    // The host thread is stopped only after audio is done, so changes go on for every audio block.
    audio.join();
    stop = true;
    host.join();
    EXPECT_EQ (badBlock.load(), -1) << "a block that was not finite";
}
