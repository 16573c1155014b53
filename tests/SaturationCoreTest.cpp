/*
 * Unit tests that hold SaturationCore's behaviour to fixed expectations: when the drive values are
 * recomputed, how the gate closes on silence and holds after a tone, which fields the voicing and
 * prepare touch, and how filter corners are clamped. Each test builds cores with preparedCore and
 * reads or plants values directly in the core's members. fieldsOf turns a core into a
 * name-to-value map, and changedFields diffs two such maps, so a test can say exactly which fields
 * an operation touched. excite runs a tone through the core first, so that state which an
 * operation leaves alone is non-zero and a reset would show up.
 */
#include "engine/CoreMath.h"
#include "engine/SaturationCore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>

using fernwarden::SaturationCore;

namespace
{
constexpr float rate176k = 176400.0f; // 4 x 44.1 kHz

SaturationCore preparedCore (float rate = rate176k)
{
    SaturationCore core;
    core.prepare (rate);
    return core;
}

// Every coefficient and state of a core by name, to see exactly what an
// operation touched.
std::map<std::string, double> fieldsOf (const SaturationCore& c)
{
    // Every value is widened to double, so the bools and the int hold counter share one map.
    // std::map keeps the names sorted, so changedFields reports names in alphabetical order, and
    // the expected lists below are written in that order.
    std::map<std::string, double> f {
        { "inputHighPass.g", c.inputHighPass.g }, { "inputHighPass.z", c.inputHighPass.z },
        { "outputLowPass.g", c.outputLowPass.g }, { "outputLowPass.z", c.outputLowPass.z },
        { "b0", c.b0 }, { "b1", c.b1 }, { "b2", c.b2 }, { "a1", c.a1 }, { "a2", c.a2 },
        { "z1", c.z1 }, { "z2", c.z2 }, { "gateEnv", c.gateEnv }, { "gateThreshold", c.gateThreshold },
        { "gateGain", c.gateGain }, { "holdCounter", c.holdCounter }, { "sagEnv", c.sagEnv },
        { "stageGain1", c.stageGain1 }, { "stageGain2", c.stageGain2 }, { "stageGain3", c.stageGain3 },
        { "lastDrive", c.lastDrive }, { "punch", c.punch }, { "dark", c.dark },
    };

    int index = 1;
    for (const auto* s : { &c.stage1, &c.stage2, &c.stage3 })
    {
        const auto p = "stage" + std::to_string (index++) + ".";
        f[p + "highPass.g"] = s->highPass.g;
        f[p + "highPass.z"] = s->highPass.z;
        f[p + "lowPass.g"] = s->lowPass.g;
        f[p + "lowPass.z"] = s->lowPass.z;
        f[p + "dcBlock.g"] = s->dcBlock.g;
        f[p + "dcBlock.z"] = s->dcBlock.z;
    }

    return f;
}

std::vector<std::string> changedFields (const SaturationCore& before, const SaturationCore& after)
{
    std::vector<std::string> changed;
    const auto a = fieldsOf (before), b = fieldsOf (after);

    // Both maps come from fieldsOf and have the same keys, so at() always finds the name.
    for (const auto& [name, value] : a)
        if (b.at (name) != value)
            changed.push_back (name);

    return changed;
}

// Runs a 1 kHz tone through the core so that every state holds something.
void excite (SaturationCore& core, int samples = 4000)
{
    // Drive 0.6 and amplitude 0.3 at the core's own rate, so the same call works for every
    // prepared rate.
    for (int i = 0; i < samples; ++i)
        core.process (0.3f * std::sin (2.0f * fernwarden::kPi * 1000.0f * (float) i / core.sampleRate), 0.6f);
}

double expectedOnePoleGain (double hz, double rate)
{
    // A double-precision version of the clamped corner formula. At 20 kHz the limit is 0.45 ×
    // 20000 = 9000 Hz, so any corner above 9 kHz gives the 9 kHz gain.
    const double t = std::tan (std::min (hz, 0.45 * rate) * M_PI / rate);
    return t / (t + 1.0);
}
} // namespace

TEST (SaturationCore, StageGainsAndGateThresholdFollowTheDrive)
{
    struct Case
    {
        float drive, gain1, gain2, gain3, threshold;
    };

    // Worked values: drive 0 gives 4 dB in total, split 40/35/25%, so 1.6, 1.4 and 1.0 dB, that is
    // 1.2023, 1.1749 and 1.1220; the threshold is −68 dB, 0.00039811. Drive 1 gives 46 dB (18.4,
    // 16.1 and 11.5 dB) and a threshold of −46 dB.
    for (const auto& c : { Case { 0.0f, 1.2023f, 1.1749f, 1.1220f, 0.00039811f },
                           Case { 1.0f, 8.3176f, 6.3826f, 3.7584f, 0.0050119f } })
    {
        auto core = preparedCore();
        // One sample is enough. After prepare, lastDrive is −1, so the first process call computes
        // every drive value.
        core.process (0.0f, c.drive);

        EXPECT_NEAR (core.stageGain1, c.gain1, 1e-4 * c.gain1) << "drive " << c.drive;
        EXPECT_NEAR (core.stageGain2, c.gain2, 1e-4 * c.gain2) << "drive " << c.drive;
        EXPECT_NEAR (core.stageGain3, c.gain3, 1e-4 * c.gain3) << "drive " << c.drive;
        EXPECT_NEAR (core.gateThreshold, c.threshold, 1e-4 * c.threshold) << "drive " << c.drive;
        EXPECT_EQ (core.lastDrive, c.drive);
    }
}

TEST (SaturationCore, DriveValuesAreRecomputedOnlyWhenTheDriveChanges)
{
    auto core = preparedCore();
    core.process (0.1f, 0.5f);

    // Plant a marker: a repeat of the same drive must leave it alone.
    core.stageGain1 = 123.0f;
    core.process (0.1f, 0.5f);
    EXPECT_EQ (core.stageGain1, 123.0f);

    // The smallest possible step of the drive recomputes everything.
    core.gateThreshold = core.stageGain2 = core.stageGain3 = 123.0f;
    // The smallest float step above 0.5, so the change is detected by an exact comparison and no
    // tolerance is involved.
    const float nextDrive = std::nextafter (0.5f, 1.0f);
    core.process (0.1f, nextDrive);
    EXPECT_NE (core.stageGain1, 123.0f);
    EXPECT_NE (core.stageGain2, 123.0f);
    EXPECT_NE (core.stageGain3, 123.0f);
    EXPECT_NE (core.gateThreshold, 123.0f);
    EXPECT_EQ (core.lastDrive, nextDrive);
}

TEST (SaturationCore, SilenceGivesExactSilenceWhileTheGateClosesToItsFloor)
{
    for (float drive : { 0.0f, 0.37f, 1.0f })
    {
        auto core = preparedCore();
        const float closeCoeff = core.gateCloseCoeff;
        float expectedGain = 1.0f;

        // 200000 samples at 176.4 kHz are about 7.5 of the 150 ms close time constants. That
        // leaves roughly 0.822 × e^−7.5 ≈ 4.5e-4 above the floor, which is why the gain ends under
        // 0.179.
        for (int i = 0; i < 200000; ++i)
        {
            // From zero state, a zero input must stay exactly zero through every filter and the
            // shaper. Meanwhile the gate, whose envelope never reaches the threshold, closes
            // towards 0.178 by the close coefficient on every sample, as the recurrence below
            // mirrors.
            ASSERT_EQ (core.process (0.0f, drive), 0.0f) << "sample " << i;
            expectedGain = (expectedGain - 0.178f) * closeCoeff + 0.178f;
            ASSERT_FLOAT_EQ (core.gateGain, expectedGain);
            ASSERT_EQ (core.holdCounter, 0);
        }

        EXPECT_LT (core.gateGain, 0.179f);
        EXPECT_GE (core.gateGain, 0.178f);
    }
}

TEST (SaturationCore, GateHoldsOpenForTheHoldTimeThenFollowsTheEnvelopeDown)
{
    // The hold is 0.06 s: 0.06 × 176400 = 10584 samples and 0.06 × 192000 = 11520.
    for (const auto& [rate, holdSamples] : { std::pair { 176400.0f, 10584 }, std::pair { 192000.0f, 11520 } })
    {
        auto core = preparedCore (rate);
        ASSERT_EQ (core.holdSamples, holdSamples);

        excite (core, (int) (0.05f * rate)); // opens the gate
        ASSERT_GT (core.gateGain, 0.9999f);

        // On the first sample under the threshold the counter has already dropped once, to
        // holdSamples − 1. It then falls by one per sample while the gate gain may only rise or
        // stay.
        int below = -1; // samples since the envelope fell under the threshold
        bool sawTargetBelowOne = false;

        for (int i = 0; i < 4 * holdSamples + 200000; ++i)
        {
            const float previousGain = core.gateGain;
            core.process (0.0f, 0.6f);

            if (below < 0 && core.gateEnv < core.gateThreshold)
                below = 0;
            else if (below >= 0)
                ++below;

            if (below >= 0 && below < holdSamples)
            {
                ASSERT_EQ (core.holdCounter, holdSamples - 1 - below);
                ASSERT_GE (core.gateGain, previousGain) << "the gate closed during the hold";
            }
            else if (below >= holdSamples)
            {
                // Once the hold is over, the gain has to fall at least once but never below the
                // 0.178 floor.
                sawTargetBelowOne = sawTargetBelowOne || core.gateGain < previousGain;
                ASSERT_GE (core.gateGain, 0.178f);
            }
        }

        EXPECT_GE (below, holdSamples);
        EXPECT_TRUE (sawTargetBelowOne);
    }
}

TEST (SaturationCore, VoicingChangesOnlyItsOwnCoefficientsAndClearsNoState)
{
    struct Case
    {
        bool punch, dark;
        std::vector<std::string> changed;
    };

    // (false, false) is the default voicing, so setting it changes nothing. No list holds a filter
    // or envelope state, which checks that setVoicing clears nothing.
    const std::vector<Case> cases {
        { false, false, {} },
        { true, false, { "inputHighPass.g", "punch" } },
        { false, true, { "a1", "a2", "b0", "b1", "b2", "dark" } },
    };

    for (const auto& c : cases)
    {
        auto core = preparedCore();
        excite (core);
        const auto before = core;
        core.setVoicing (c.punch, c.dark);
        EXPECT_EQ (changedFields (before, core), c.changed) << c.punch << c.dark;
    }
}

TEST (SaturationCore, VoicingSurvivesPrepareWhichComputesItsCoefficients)
{
    SaturationCore core;
    // The voicing is set before prepare, so prepare must build the shelf and input high-pass from
    // the stored flags.
    core.setVoicing (true, true);
    core.prepare (rate176k);

    auto reference = preparedCore();
    reference.setVoicing (true, true);

    EXPECT_TRUE (core.punch && core.dark);
    EXPECT_EQ (core.inputHighPass.g, fernwarden::onePoleGain (200.0f, rate176k));
    EXPECT_EQ (core.b0, reference.b0);
    EXPECT_EQ (core.a2, reference.a2);

    // -4 dB shelf: the gain at the top of the band is A^2 = 10^(-4/20).
    const double nyquistGain = (core.b0 - core.b1 + core.b2) / (1.0 - core.a1 + core.a2);
    EXPECT_NEAR (nyquistGain, std::pow (10.0, -4.0 / 20.0), 0.02);
}

TEST (SaturationCore, PrepareClearsEveryStateAndKeepsTheDriveValues)
{
    auto core = preparedCore();
    excite (core);
    const float gain1 = core.stageGain1;
    core.prepare (rate176k);

    const auto fresh = preparedCore();
    // A fresh core has never processed a sample, so only the four drive values differ from it.
    // lastDrive is −1 in both, so the next process call recomputes those values anyway.
    auto changed = changedFields (fresh, core);
    std::sort (changed.begin(), changed.end());
    EXPECT_EQ (changed, (std::vector<std::string> { "gateThreshold", "stageGain1", "stageGain2", "stageGain3" }));
    EXPECT_EQ (core.stageGain1, gain1);
    EXPECT_EQ (core.lastDrive, -1.0f);
}

TEST (SaturationCore, CornersAreLimitedToJustUnderHalfTheRate)
{
    constexpr float lowRate = 20000.0f;
    const auto low = preparedCore (lowRate);
    const float limited = fernwarden::onePoleGain (9000.0f, lowRate);

    // Exact equality holds because 12 kHz and 11 kHz clamp to the same 9 kHz input as stage 2's
    // corner.
    EXPECT_EQ (low.stage1.lowPass.g, limited);  // 12 kHz
    EXPECT_EQ (low.outputLowPass.g, limited);   // 11 kHz
    EXPECT_EQ (low.stage2.lowPass.g, limited);  // 9 kHz, exactly at the limit
    EXPECT_NEAR (low.stage3.lowPass.g, expectedOnePoleGain (7500.0, lowRate), 1e-6);
    EXPECT_NEAR (low.stage1.highPass.g, expectedOnePoleGain (45.0, lowRate), 1e-6);

    for (float rate : { 176400.0f, 192000.0f, 384000.0f })
    {
        const auto core = preparedCore (rate);
        EXPECT_NEAR (core.stage1.lowPass.g, expectedOnePoleGain (12000.0, rate), 1e-6);
        EXPECT_NEAR (core.outputLowPass.g, expectedOnePoleGain (11000.0, rate), 1e-6);
        EXPECT_NEAR (core.inputHighPass.g, expectedOnePoleGain (100.0, rate), 1e-6);
        EXPECT_NEAR (core.stage1.dcBlock.g, expectedOnePoleGain (8.0, rate), 1e-7);
    }
}

TEST (SaturationCore, ThreeInvertingStagesFlipThePolarityAndDcDiesAway)
{
    auto impulse = preparedCore();
    // Each stage negates its low-pass output, and three negations leave the first output sample
    // with the opposite sign to a positive input.
    EXPECT_LT (impulse.process (0.01f, 0.5f), 0.0f);

    auto constant = preparedCore();
    float y = 1.0f;
    // Two seconds of constant input, long enough for the high-passes and 8 Hz DC blockers to pull
    // the output under 1e-4.
    for (int i = 0; i < (int) (2.0f * rate176k); ++i)
        y = constant.process (0.1f, 0.5f);

    EXPECT_LT (std::abs (y), 1e-4f);
}

TEST (SaturationCore, TheBiasShapeCancelsExactlyWithTheRunTimeShaper)
{
    const auto core = preparedCore();

    for (const auto* stage : { &core.stage1, &core.stage2, &core.stage3 })
    {
        // This is exact equality rather than a tolerance: in the shown per-stage formula,
        // biasShape is subtracted from the shaper's output, so any difference would leave a
        // constant offset on silence.
        EXPECT_EQ (stage->biasShape, fernwarden::shape (fernwarden::runtimeValue (stage->bias)));
        EXPECT_EQ (stage->biasShape, std::tanh (fernwarden::runtimeValue (stage->bias)));
    }
}
