#pragma once

// The block path's filter passes, for SaturationBlock.cpp and
// SaturationBlockAvx2.cpp to compile each for its own instruction set.
// Everything here has internal linkage and calls no library template or
// inline function: a copy built for AVX2 that another translation unit could
// share would run AVX2 instructions where only the baseline may be assumed.
// (std::bit_cast and the vector extensions are built in; the vector maths are
// called through their own run-time dispatch.)

#include "SaturationBlock.h"
#include "SaturationConstants.h"
#include "VectorMath.h"

#include <bit>
#include <cstdint>

#if defined(__SSE2__)
  #include <emmintrin.h>
#endif

namespace fernwarden
{

namespace
{
    int smaller (int a, int b) noexcept { return a < b ? a : b; }
    int larger (int a, int b) noexcept { return a > b ? a : b; }

    // Four single-precision lanes, one core in each (the lanes beyond the
    // channels mirror the first core and are thrown away). The compiler's
    // vector extensions give the same IEEE arithmetic as the scalar core, lane
    // by lane, so every filter and envelope result is bit for bit the core's.
    using Vec = float __attribute__ ((vector_size (16)));
    using Mask = std::int32_t __attribute__ ((vector_size (16)));
    constexpr int kLanes = 4;
    constexpr int kMaxChannels = 2;

    Vec splat (float v) noexcept { return Vec { v, v, v, v }; }

    Vec absolute (Vec v) noexcept
    {
        return std::bit_cast<Vec> (std::bit_cast<Mask> (v) & 0x7fffffff);
    }

    // OnePole::lowpass in every lane.
    Vec lowpass (Vec& z, Vec g, Vec x) noexcept
    {
        const Vec v = (x - z) * g;
        const Vec y = z + v;
        z = y + v;
        return y;
    }

    // The envelope follower of CoreMath.h's follow in every lane.
    Vec follow (Vec env, Vec level, Vec riseCoeff, Vec fallCoeff) noexcept
    {
        const Vec q = level > env ? riseCoeff : fallCoeff;
        return (env - level) * q + level;
    }

    struct StageLanes
    {
        Vec highPassG, highPassZ;
        Vec lowPassG, lowPassZ;
        Vec dcBlockG, dcBlockZ;
        Vec bias;
        Vec biasShape; // S(bias) from the same vector maths as the block's shaper
    };

    struct CoreLanes
    {
        Vec inputG, inputZ;
        StageLanes stage[3];
        Vec outputG, outputZ;
        Vec b0, b1, b2, a1, a2, z1, z2;
        Vec gateEnv, gateAttack, gateRelease, gateGain, gateOpen, gateClose;
        Mask holdSamples, holdCounter;
        Vec sagEnv, sagAttack, sagRelease;
    };

    // Samples each pass works through before the shaper runs over them: few
    // enough for everything in flight to stay in the first-level cache.
    constexpr int kStep = 32;

    // Stage gains and gate threshold of every sample of a run, per lane.
    struct DriveLanes
    {
        Vec gain1[kStep];
        Vec gain2[kStep];
        Vec gain3[kStep];
        Vec threshold[kStep];
    };

    const SaturationCore& coreOfLane (SaturationCore* const* cores, int numChannels, int lane) noexcept
    {
        return *cores[lane < numChannels ? lane : 0];
    }

    CoreLanes loadLanes (SaturationCore* const* cores, int numChannels) noexcept
    {
        CoreLanes l {};
        float biases[3 * kLanes];

        for (int lane = 0; lane < kLanes; ++lane)
        {
            const SaturationCore& core = coreOfLane (cores, numChannels, lane);
            const Stage* stages[] = { &core.stage1, &core.stage2, &core.stage3 };

            l.inputG[lane] = core.inputHighPass.g;
            l.inputZ[lane] = core.inputHighPass.z;

            for (int s = 0; s < 3; ++s)
            {
                l.stage[s].highPassG[lane] = stages[s]->highPass.g;
                l.stage[s].highPassZ[lane] = stages[s]->highPass.z;
                l.stage[s].lowPassG[lane] = stages[s]->lowPass.g;
                l.stage[s].lowPassZ[lane] = stages[s]->lowPass.z;
                l.stage[s].dcBlockG[lane] = stages[s]->dcBlock.g;
                l.stage[s].dcBlockZ[lane] = stages[s]->dcBlock.z;
                l.stage[s].bias[lane] = stages[s]->bias;
                biases[s * kLanes + lane] = stages[s]->bias;
            }

            l.outputG[lane] = core.outputLowPass.g;
            l.outputZ[lane] = core.outputLowPass.z;
            l.b0[lane] = core.b0;
            l.b1[lane] = core.b1;
            l.b2[lane] = core.b2;
            l.a1[lane] = core.a1;
            l.a2[lane] = core.a2;
            l.z1[lane] = core.z1;
            l.z2[lane] = core.z2;
            l.gateEnv[lane] = core.gateEnv;
            l.gateAttack[lane] = core.gateAttackCoeff;
            l.gateRelease[lane] = core.gateReleaseCoeff;
            l.gateGain[lane] = core.gateGain;
            l.gateOpen[lane] = core.gateOpenCoeff;
            l.gateClose[lane] = core.gateCloseCoeff;
            l.holdSamples[lane] = core.holdSamples;
            l.holdCounter[lane] = core.holdCounter;
            l.sagEnv[lane] = core.sagEnv;
            l.sagAttack[lane] = core.sagAttackCoeff;
            l.sagRelease[lane] = core.sagReleaseCoeff;
        }

        // The shaper's output for the bias alone is taken from the very
        // function the block shapes with, so that silence in stays exactly
        // silence out (the core's own biasShape comes from the C library).
        vectormath::shape (biases, 3 * kLanes);

        for (int s = 0; s < 3; ++s)
            for (int lane = 0; lane < kLanes; ++lane)
                l.stage[s].biasShape[lane] = biases[s * kLanes + lane];

        return l;
    }

    void storeLanes (const CoreLanes& l, SaturationCore* const* cores, int numChannels) noexcept
    {
        for (int lane = 0; lane < numChannels; ++lane)
        {
            SaturationCore& core = *cores[lane];
            Stage* stages[] = { &core.stage1, &core.stage2, &core.stage3 };

            core.inputHighPass.z = l.inputZ[lane];

            for (int s = 0; s < 3; ++s)
            {
                stages[s]->highPass.z = l.stage[s].highPassZ[lane];
                stages[s]->lowPass.z = l.stage[s].lowPassZ[lane];
                stages[s]->dcBlock.z = l.stage[s].dcBlockZ[lane];
            }

            core.outputLowPass.z = l.outputZ[lane];
            core.z1 = l.z1[lane];
            core.z2 = l.z2[lane];
            core.gateEnv = l.gateEnv[lane];
            core.gateGain = l.gateGain[lane];
            core.holdCounter = l.holdCounter[lane];
            core.sagEnv = l.sagEnv[lane];
        }
    }

    // The drive-dependent values, recomputed only where the drive changes: a
    // steady drive costs one comparison per sample and core, as in the core.
    void prepareDrive (SaturationCore* const* cores, int numChannels, const float* drive, int n, DriveLanes& d) noexcept
    {
        int unchanged[kMaxChannels] = {}; // leading samples at each core's lastDrive
        bool steady = true;

        for (int c = 0; c < numChannels; ++c)
        {
            int i = 0;

            while (i < n && drive[i] == cores[c]->lastDrive)
                ++i;

            unchanged[c] = i;
            steady = steady && i == n;
        }

        Vec cached[4] {};

        for (int lane = 0; lane < kLanes; ++lane)
        {
            const SaturationCore& core = coreOfLane (cores, numChannels, lane);
            cached[0][lane] = core.stageGain1;
            cached[1][lane] = core.stageGain2;
            cached[2][lane] = core.stageGain3;
            cached[3][lane] = core.gateThreshold;
        }

        if (steady)
        {
            for (int i = 0; i < n; ++i)
            {
                d.gain1[i] = cached[0];
                d.gain2[i] = cached[1];
                d.gain3[i] = cached[2];
                d.threshold[i] = cached[3];
            }

            return;
        }

        // A ramp, a jump or the first run after prepare: the values are
        // computed for every sample of the run at once, in vectors. Where a
        // drive equals the one before, the same function gives the same
        // values, which is what keeping them would have given; only the
        // leading samples still at a core's own lastDrive keep that core's
        // values as they were.
        alignas (64) float g1[kStep], g2[kStep], g3[kStep], t[kStep];
        vectormath::driveValues (drive, n, g1, g2, g3, t);

        for (int i = 0; i < n; ++i)
        {
            d.gain1[i] = splat (g1[i]);
            d.gain2[i] = splat (g2[i]);
            d.gain3[i] = splat (g3[i]);
            d.threshold[i] = splat (t[i]);
        }

        for (int c = 0; c < numChannels; ++c)
        {
            for (int i = 0; i < unchanged[c]; ++i)
            {
                d.gain1[i][c] = cached[0][c];
                d.gain2[i][c] = cached[1][c];
                d.gain3[i][c] = cached[2][c];
                d.threshold[i][c] = cached[3][c];
            }

            SaturationCore& core = *cores[c];
            core.lastDrive = drive[n - 1];
            core.stageGain1 = d.gain1[n - 1][c];
            core.stageGain2 = d.gain2[n - 1][c];
            core.stageGain3 = d.gain3[n - 1][c];
            core.gateThreshold = d.threshold[n - 1][c];
        }
    }

    // One sample of every channel into the lanes, and back.
    template <int Channels>
    Vec loadSamples (float* const* samples, int i) noexcept
    {
        if constexpr (Channels == 1)
            return Vec { samples[0][i], 0.0f, 0.0f, 0.0f };
        else
            return Vec { samples[0][i], samples[1][i], 0.0f, 0.0f };
    }

    template <int Channels>
    void storeSamples (float* const* samples, int i, Vec v) noexcept
    {
        samples[0][i] = v[0];

        if constexpr (Channels == 2)
            samples[1][i] = v[1];
    }

    // The shaper's block holds the channels' values of a sample side by side.
    // Two values move as one 64-bit load or store straight between memory and
    // the vector register: assembled through the stack instead, the wide load
    // would wait for the narrower store to retire (a failed store forward)
    // once per sample and pass.
    template <int Channels>
    Vec loadFrame (const float* frames, int i) noexcept
    {
        const float* p = frames + Channels * i;

        if constexpr (Channels == 1)
            return Vec { p[0], 0.0f, 0.0f, 0.0f };
    #if defined(__SSE2__)
        else
            return _mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (p)));
    #else
        else
            return Vec { p[0], p[1], 0.0f, 0.0f };
    #endif
    }

    template <int Channels>
    void storeFrame (float* frames, int i, Vec v) noexcept
    {
        float* p = frames + Channels * i;

        if constexpr (Channels == 1)
            p[0] = v[0];
    #if defined(__SSE2__)
        else
            _mm_storel_epi64 (reinterpret_cast<__m128i*> (p), _mm_castps_si128 (v));
    #else
        else
            p[0] = v[0], p[1] = v[1];
    #endif
    }

    // The core's work for one sample falls into four passes, cut where the
    // shaper of each stage comes in. Each pass keeps its own filter and
    // envelope states in registers while it runs.

    // Input gain, input high-pass, the whole gate, and the first stage up to
    // its shaper's input.
    struct InputPass
    {
        Vec inputZ, highPassZ, gateEnv, gateGain;
        Mask holdCounter;

        explicit InputPass (const CoreLanes& l) noexcept
            : inputZ (l.inputZ), highPassZ (l.stage[0].highPassZ), gateEnv (l.gateEnv), gateGain (l.gateGain),
              holdCounter (l.holdCounter)
        {
        }

        void save (CoreLanes& l) const noexcept
        {
            l.inputZ = inputZ;
            l.stage[0].highPassZ = highPassZ;
            l.gateEnv = gateEnv;
            l.gateGain = gateGain;
            l.holdCounter = holdCounter;
        }

        // Returns the first shaper's input and sets gate to the gate gain.
        Vec step (const CoreLanes& l, Vec in, Vec threshold, Vec gain1, Vec& gate) noexcept
        {
            Vec x = in * kInputGain;
            x = x - lowpass (inputZ, l.inputG, x);

            gateEnv = follow (gateEnv, absolute (x), l.gateAttack, l.gateRelease);

            const Mask open = gateEnv >= threshold;
            const Mask holding = ~open & (holdCounter > 0);
            holdCounter = open ? l.holdSamples : holdCounter + holding; // a true lane is -1

            const Vec ratio = gateEnv / threshold;
            const Vec gateFloor = splat (kGateFloor);
            const Vec expanded = ratio > gateFloor ? ratio : gateFloor;
            const Vec target = (open | holding) ? splat (1.0f) : expanded;
            const Vec q = gateGain > target ? l.gateClose : l.gateOpen;
            gateGain = (gateGain - target) * q + target;
            gate = gateGain;

            const Vec h = x - lowpass (highPassZ, l.stage[0].highPassG, x);
            return h * gain1 + l.stage[0].bias;
        }
    };

    // The rest of one stage after its shaper: low-pass, inversion, DC blocker.
    Vec stageTail (const StageLanes& s, Vec& lowPassZ, Vec& dcBlockZ, Vec shaped) noexcept
    {
        const Vec y = shaped - s.biasShape;
        const Vec r = -lowpass (lowPassZ, s.lowPassG, y);
        return r - lowpass (dcBlockZ, s.dcBlockG, r);
    }

    // First stage's tail and the second stage up to its shaper's input.
    struct SecondStagePass
    {
        Vec lowPassZ, dcBlockZ, highPassZ;

        explicit SecondStagePass (const CoreLanes& l) noexcept
            : lowPassZ (l.stage[0].lowPassZ), dcBlockZ (l.stage[0].dcBlockZ), highPassZ (l.stage[1].highPassZ)
        {
        }

        void save (CoreLanes& l) const noexcept
        {
            l.stage[0].lowPassZ = lowPassZ;
            l.stage[0].dcBlockZ = dcBlockZ;
            l.stage[1].highPassZ = highPassZ;
        }

        Vec step (const CoreLanes& l, Vec shaped, Vec gain2) noexcept
        {
            const Vec s1 = stageTail (l.stage[0], lowPassZ, dcBlockZ, shaped);
            const Vec h = s1 - lowpass (highPassZ, l.stage[1].highPassG, s1);
            return h * gain2 + l.stage[1].bias;
        }
    };

    // Second stage's tail, the sag envelope, and the third stage up to its
    // shaper's input with the gain the sag lowers.
    struct ThirdStagePass
    {
        Vec lowPassZ, dcBlockZ, highPassZ, sagEnv;

        explicit ThirdStagePass (const CoreLanes& l) noexcept
            : lowPassZ (l.stage[1].lowPassZ), dcBlockZ (l.stage[1].dcBlockZ), highPassZ (l.stage[2].highPassZ),
              sagEnv (l.sagEnv)
        {
        }

        void save (CoreLanes& l) const noexcept
        {
            l.stage[1].lowPassZ = lowPassZ;
            l.stage[1].dcBlockZ = dcBlockZ;
            l.stage[2].highPassZ = highPassZ;
            l.sagEnv = sagEnv;
        }

        Vec step (const CoreLanes& l, Vec shaped, Vec gain3) noexcept
        {
            const Vec s2 = stageTail (l.stage[1], lowPassZ, dcBlockZ, shaped);
            sagEnv = follow (sagEnv, absolute (s2), l.sagAttack, l.sagRelease);
            const Vec h = s2 - lowpass (highPassZ, l.stage[2].highPassG, s2);
            const Vec gain = (1.0f / (1.0f + kSagAmount * sagEnv)) * gain3;
            return h * gain + l.stage[2].bias;
        }
    };

    // Third stage's tail, high shelf, output low-pass, scale and gate gain.
    struct OutputPass
    {
        Vec lowPassZ, dcBlockZ, z1, z2, outputZ;

        explicit OutputPass (const CoreLanes& l) noexcept
            : lowPassZ (l.stage[2].lowPassZ), dcBlockZ (l.stage[2].dcBlockZ), z1 (l.z1), z2 (l.z2), outputZ (l.outputZ)
        {
        }

        void save (CoreLanes& l) const noexcept
        {
            l.stage[2].lowPassZ = lowPassZ;
            l.stage[2].dcBlockZ = dcBlockZ;
            l.z1 = z1;
            l.z2 = z2;
            l.outputZ = outputZ;
        }

        Vec step (const CoreLanes& l, Vec shaped, Vec gate) noexcept
        {
            const Vec s3 = stageTail (l.stage[2], lowPassZ, dcBlockZ, shaped);

            const Vec y = l.b0 * s3 + z1;
            z1 = (l.b1 * s3 - l.a1 * y) + z2;
            z2 = l.b2 * s3 - l.a2 * y;

            const Vec o = lowpass (outputZ, l.outputG, y);
            return gate * (o * kOutputScale);
        }
    };

    // A run of kStep samples on its way through the passes: its shaper values
    // (the shaper works on them in place between passes), its gate gains and
    // its drive values.
    struct Run
    {
        alignas (64) float frames[kMaxChannels * kStep];
        Vec gate[kStep];
        DriveLanes drive;
        int start = 0;
        int length = 0;
    };

    // Each pass depends on the one before only through the shaper, which
    // works on whole runs; so while the first pass works on run k, the second
    // can work on run k-1, the third on k-2 and the last on k-3. Interleaved
    // in one loop, the four passes' recursive filters, each a chain of
    // dependent steps, run side by side instead of one waiting on itself.
    template <int Channels>
    void runPipelined (CoreLanes& l, SaturationCore* const* cores, float* const* samples, const float* drive, int n) noexcept
    {
        constexpr int depth = 4;
        Run runs[depth];
        InputPass input (l);
        SecondStagePass second (l);
        ThirdStagePass third (l);
        OutputPass output (l);

        const int count = (n + kStep - 1) / kStep;

        for (int tick = 0; tick < count + depth - 1; ++tick)
        {
            // The run each pass works on in this tick, if any.
            auto runAt = [&] (int index) -> Run* { return index >= 0 && index < count ? &runs[index % depth] : nullptr; };
            Run* const first = runAt (tick);
            Run* const secondRun = runAt (tick - 1);
            Run* const thirdRun = runAt (tick - 2);
            Run* const last = runAt (tick - 3);

            if (first != nullptr)
            {
                first->start = tick * kStep;
                first->length = smaller (kStep, n - first->start);
                prepareDrive (cores, Channels, drive + first->start, first->length, first->drive);
            }

            const int inputLength = first != nullptr ? first->length : 0;
            const int secondLength = secondRun != nullptr ? secondRun->length : 0;
            const int thirdLength = thirdRun != nullptr ? thirdRun->length : 0;
            const int outputLength = last != nullptr ? last->length : 0;
            const int longest = larger (larger (inputLength, secondLength), larger (thirdLength, outputLength));

            for (int i = 0; i < longest; ++i)
            {
                if (i < inputLength)
                {
                    const Vec in = loadSamples<Channels> (samples, first->start + i);
                    const Vec u = input.step (l, in, first->drive.threshold[i], first->drive.gain1[i], first->gate[i]);
                    storeFrame<Channels> (first->frames, i, u);
                }

                if (i < secondLength)
                {
                    const Vec u = second.step (l, loadFrame<Channels> (secondRun->frames, i), secondRun->drive.gain2[i]);
                    storeFrame<Channels> (secondRun->frames, i, u);
                }

                if (i < thirdLength)
                {
                    const Vec u = third.step (l, loadFrame<Channels> (thirdRun->frames, i), thirdRun->drive.gain3[i]);
                    storeFrame<Channels> (thirdRun->frames, i, u);
                }

                if (i < outputLength)
                {
                    const Vec out = output.step (l, loadFrame<Channels> (last->frames, i), last->gate[i]);
                    storeSamples<Channels> (samples, last->start + i, out);
                }
            }

            Run* const toShape[] = { first, secondRun, thirdRun };

            for (Run* run : toShape)
                if (run != nullptr)
                    vectormath::shape (run->frames, Channels * run->length);
        }

        input.save (l);
        second.save (l);
        third.save (l);
        output.save (l);
    }

    // The whole block: the cores' states into the lanes, the passes, and the
    // states back.
    void runBlock (SaturationCore* const* cores, float* const* samples, int numChannels,
                   const float* drive, int numSamples) noexcept
    {
        if (numChannels < 1 || numChannels > kMaxChannels || numSamples <= 0)
            return;

        CoreLanes lanes = loadLanes (cores, numChannels);

        if (numChannels == 1)
            runPipelined<1> (lanes, cores, samples, drive, numSamples);
        else
            runPipelined<2> (lanes, cores, samples, drive, numSamples);

        storeLanes (lanes, cores, numChannels);
    }
} // namespace

} // namespace fernwarden
