// Holds SaturationCore to its formulas, worked out a second time here in
// double precision. The per-sample core and the block path take their design
// values from one shared header, so comparing the two paths cannot see a
// wrong value there, and neither can a test that reads the value back from the
// same header. Every design value below is therefore written out again from
// the formulas, and nothing here includes the engine's constants or maths.
//
// Three bounds, each well below what a design value 3% off does:
// - A coefficient comes from a handful of single-precision operations, each
//   rounding by half a step, and library functions within a step; the worst
//   seen is 2 steps (of the float nearest the double value), so 4 are
//   allowed. Counted in steps because the envelope coefficients sit just
//   under 1: the 150 ms one 3% off moves by 16 steps or more, 1e-6, which
//   a relative bound of 1e-4 would never see.
// - The stage gains and the gate threshold go through 10^x, which multiplies
//   the rounding of x by ln(10) |x| (up to 8); seen 5e-7, allowed 1e-5.
// - The output is not held to its own size sample by sample but to the run's
//   peak. Its rounding error comes less from the shaper than from the 8 Hz DC
//   blockers and the 150 ms gate gain: they move by steps some 10^4 times
//   smaller than their state, so their roundings add up in one direction
//   over thousands of samples. Over 2048 samples that stays under 2e-5 of the
//   peak; over the 20000-sample quiet run the gate gain alone drifts by 2e-4.
//   5e-4 is allowed; the design values seen only in the output (input gain,
//   output scale, shaper, sag amount, gate floor) move it by 2e-3 or more.

#include "engine/SaturationCore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace
{
constexpr double kCoefficientSteps = 4.0;
constexpr double kDriveValueTolerance = 1.0e-5; // relative
constexpr double kOutputTolerance = 5.0e-4;     // relative to the run's peak

// The design values, written out again rather than taken from the engine.
constexpr double floatPi = 3.14159274; // the corner formula names single-precision pi
constexpr double cornerLimitRatio = 0.45; // of the rate
constexpr double inputGain = 1.6, outputScale = 0.55;
constexpr double boomHighPassHz = 100.0, punchHighPassHz = 200.0, outputLowPassHz = 11000.0;
constexpr double dcBlockHz = 8.0, negativeShapeFactor = 0.6;

struct StageDesign
{
    double highPassHz, lowPassHz, bias, driveShare; // share of the total drive in dB
};
constexpr StageDesign stageDesigns[3] {
    { 45.0, 12000.0, 0.22, 0.40 },
    { 60.0, 9000.0, 0.18, 0.35 },
    { 45.0, 7500.0, 0.25, 0.25 },
};

constexpr double driveDbRange = 42.0, driveExponent = 1.25, driveDbOffset = 4.0;
constexpr double thresholdDbAtZero = -68.0, thresholdDbPerDrive = 22.0, gateFloor = 0.178;
constexpr double gateAttackSeconds = 0.0005, gateReleaseSeconds = 0.08, gateOpenSeconds = 0.002;
constexpr double gateCloseSeconds = 0.15, gateHoldSeconds = 0.06;
constexpr double sagAttackSeconds = 0.005, sagReleaseSeconds = 0.09, sagAmount = 0.35;
constexpr double shelfHz = 2500.0, brightShelfDb = 3.5, darkShelfDb = -4.0;
constexpr double shelfAlphaDivisor = 1.414; // stands for sqrt(2) of the slope-1 shelf

double onePoleGain (double hz, double rate)
{
    const double t = std::tan (std::min (cornerLimitRatio * rate, hz) * floatPi / rate);
    return t / (t + 1.0);
}

double envelopeCoeff (double seconds, double rate) { return std::exp (-1.0 / (seconds * rate)); }
double dbToGain (double dB) { return std::pow (10.0, dB / 20.0); }

double shape (double u)
{
    return u >= 0.0 ? std::tanh (u) : std::tanh (negativeShapeFactor * u) / negativeShapeFactor;
}

double follow (double env, double level, double rise, double fall)
{
    return (env - level) * (level > env ? rise : fall) + level;
}

struct ReferenceOnePole
{
    double g = 0.0, z = 0.0;

    double lowpass (double x)
    {
        const double v = (x - z) * g;
        const double y = z + v;
        z = y + v;
        return y;
    }
};

struct ReferenceStage
{
    ReferenceOnePole highPass, lowPass, dcBlock;
    double bias = 0.0, biasShape = 0.0;

    ReferenceStage (double rate, const StageDesign& d)
        : highPass { onePoleGain (d.highPassHz, rate) }, lowPass { onePoleGain (d.lowPassHz, rate) },
          dcBlock { onePoleGain (dcBlockHz, rate) }, bias (d.bias), biasShape (shape (d.bias)) {}

    double process (double x, double gain)
    {
        const double h = x - highPass.lowpass (x);
        const double r = -lowPass.lowpass (shape (h * gain + bias) - biasShape);
        return r - dcBlock.lowpass (r);
    }
};

// The whole core at one steady drive and voicing.
struct ReferenceCore
{
    ReferenceCore (double rate, bool punch, bool dark, double drive)
        : stages { { rate, stageDesigns[0] }, { rate, stageDesigns[1] }, { rate, stageDesigns[2] } }
    {
        inputHighPass.g = onePoleGain (punch ? punchHighPassHz : boomHighPassHz, rate);
        outputLowPass.g = onePoleGain (outputLowPassHz, rate);

        // The cookbook high shelf.
        const double A = std::pow (10.0, (dark ? darkShelfDb : brightShelfDb) / 40.0);
        const double w = 2.0 * floatPi * shelfHz / rate, cw = std::cos (w);
        const double k = 2.0 * std::sqrt (A) * (std::sin (w) / shelfAlphaDivisor);
        const double a0 = (A + 1.0) - (A - 1.0) * cw + k;
        shelf = { A * ((A + 1.0) + (A - 1.0) * cw + k) / a0, -2.0 * A * ((A - 1.0) + (A + 1.0) * cw) / a0,
                  A * ((A + 1.0) + (A - 1.0) * cw - k) / a0, 2.0 * ((A - 1.0) - (A + 1.0) * cw) / a0,
                  ((A + 1.0) - (A - 1.0) * cw - k) / a0 };

        envelope = { envelopeCoeff (gateAttackSeconds, rate), envelopeCoeff (gateReleaseSeconds, rate),
                     envelopeCoeff (gateOpenSeconds, rate),   envelopeCoeff (gateCloseSeconds, rate),
                     envelopeCoeff (sagAttackSeconds, rate),  envelopeCoeff (sagReleaseSeconds, rate) };
        holdSamples = gateHoldSeconds * rate;

        const double totalDb = driveDbRange * std::pow (drive, driveExponent) + driveDbOffset;
        for (size_t s = 0; s < gains.size(); ++s)
            gains[s] = dbToGain (stageDesigns[s].driveShare * totalDb);
        threshold = dbToGain (thresholdDbPerDrive * drive + thresholdDbAtZero);
    }

    double process (double x)
    {
        x *= inputGain;
        x -= inputHighPass.lowpass (x);

        gateEnv = follow (gateEnv, std::abs (x), envelope[0], envelope[1]);
        double target = 1.0;
        if (gateEnv >= threshold)
            holdCounter = (int) holdSamples;
        else if (holdCounter > 0)
            --holdCounter;
        else
            target = std::max (gateEnv / threshold, gateFloor);
        gateGain = (gateGain - target) * (gateGain > target ? envelope[3] : envelope[2]) + target;

        const double s2 = stages[1].process (stages[0].process (x, gains[0]), gains[1]);
        sagEnv = follow (sagEnv, std::abs (s2), envelope[4], envelope[5]);
        const double s3 = stages[2].process (s2, gains[2] / (1.0 + sagAmount * sagEnv));

        const double y = shelf[0] * s3 + z1;
        z1 = (shelf[1] * s3 - shelf[3] * y) + z2;
        z2 = shelf[2] * s3 - shelf[4] * y;

        return gateGain * outputLowPass.lowpass (y) * outputScale;
    }

    ReferenceStage stages[3];
    ReferenceOnePole inputHighPass, outputLowPass;
    std::array<double, 5> shelf;    // b0, b1, b2, a1, a2
    std::array<double, 6> envelope; // gate attack, release, open, close; sag attack, release
    std::array<double, 3> gains;
    double threshold, holdSamples;
    double z1 = 0.0, z2 = 0.0, gateEnv = 0.0, gateGain = 1.0, sagEnv = 0.0;
    int holdCounter = 0;
};

// How many single-precision steps, at the size of expected, actual is away.
double floatStepsBetween (float actual, double expected)
{
    const float nearest = std::abs ((float) expected);
    return std::abs (actual - expected) / (double) (std::nextafter (nearest, INFINITY) - nearest);
}
} // namespace

TEST (SaturationCoreReference, CoefficientsAndOutputFollowTheFormulas)
{
    struct Case
    {
        float rate; // the core's, oversampled
        bool punch, dark;
        float drive;
        double level, hz; // of the input sine
        int samples;
    };

    // Loud tones reach the shaper's negative half and the sag; the quiet one
    // stays under the gate threshold long enough for the gate to close most
    // of the way to its floor. 20 kHz is a rate at which corners meet their
    // limit.
    const Case cases[] {
        { 176400.0f, false, false, 0.0f, 0.5, 1000.0, 2048 },
        { 176400.0f, true, true, 0.5f, 0.2, 220.0, 2048 },
        { 192000.0f, false, true, 0.3f, 0.05, 3000.0, 2048 },
        { 192000.0f, true, false, 1.0f, 5.0e-4, 440.0, 20000 },
        { 20000.0f, false, false, 0.7f, 0.3, 2000.0, 512 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, punch " << c.punch << ", dark " << c.dark
                                         << ", drive " << c.drive << ", level " << c.level);
        fernwarden::SaturationCore core;
        core.setVoicing (c.punch, c.dark);
        core.prepare (c.rate);
        ReferenceCore reference (c.rate, c.punch, c.dark, c.drive);

        std::vector<float> output;
        std::vector<double> expected;
        for (int i = 0; i < c.samples; ++i)
        {
            const float x = (float) (c.level * std::sin (2.0 * M_PI * c.hz * i / c.rate));
            output.push_back (core.process (x, c.drive));
            expected.push_back (reference.process (x));
        }

        double peak = 0.0;
        size_t worst = 0;
        for (size_t i = 0; i < output.size(); ++i)
        {
            peak = std::max (peak, std::abs (expected[i]));
            if (std::abs (output[i] - expected[i]) > std::abs (output[worst] - expected[worst]))
                worst = i;
        }
        EXPECT_NEAR (output[worst], expected[worst], kOutputTolerance * peak) << "sample " << worst;

        std::vector<std::pair<std::string, std::pair<float, double>>> coefficients {
            { "inputHighPass.g", { core.inputHighPass.g, reference.inputHighPass.g } },
            { "outputLowPass.g", { core.outputLowPass.g, reference.outputLowPass.g } },
            { "b0", { core.b0, reference.shelf[0] } }, { "b1", { core.b1, reference.shelf[1] } },
            { "b2", { core.b2, reference.shelf[2] } }, { "a1", { core.a1, reference.shelf[3] } },
            { "a2", { core.a2, reference.shelf[4] } },
            { "gateAttackCoeff", { core.gateAttackCoeff, reference.envelope[0] } },
            { "gateReleaseCoeff", { core.gateReleaseCoeff, reference.envelope[1] } },
            { "gateOpenCoeff", { core.gateOpenCoeff, reference.envelope[2] } },
            { "gateCloseCoeff", { core.gateCloseCoeff, reference.envelope[3] } },
            { "sagAttackCoeff", { core.sagAttackCoeff, reference.envelope[4] } },
            { "sagReleaseCoeff", { core.sagReleaseCoeff, reference.envelope[5] } },
        };
        const fernwarden::Stage* stages[] { &core.stage1, &core.stage2, &core.stage3 };
        for (int s = 0; s < 3; ++s)
        {
            const auto name = "stage" + std::to_string (s + 1);
            const auto& r = reference.stages[s];
            coefficients.push_back ({ name + ".highPass.g", { stages[s]->highPass.g, r.highPass.g } });
            coefficients.push_back ({ name + ".lowPass.g", { stages[s]->lowPass.g, r.lowPass.g } });
            coefficients.push_back ({ name + ".dcBlock.g", { stages[s]->dcBlock.g, r.dcBlock.g } });
            coefficients.push_back ({ name + ".bias", { stages[s]->bias, r.bias } });
            coefficients.push_back ({ name + ".biasShape", { stages[s]->biasShape, r.biasShape } });
        }

        for (const auto& [name, values] : coefficients)
            EXPECT_LE (floatStepsBetween (values.first, values.second), kCoefficientSteps)
                << name << ": " << values.first << " against " << values.second;

        // The hold time times the rate may land a hair either side of a whole number.
        EXPECT_NEAR (core.holdSamples, reference.holdSamples, 1.0);

        const float drive[] { core.stageGain1, core.stageGain2, core.stageGain3, core.gateThreshold };
        const double expectedDrive[] { reference.gains[0], reference.gains[1], reference.gains[2], reference.threshold };
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR (drive[i], expectedDrive[i], kDriveValueTolerance * expectedDrive[i])
                << (i < 3 ? "stage gain " + std::to_string (i + 1) : "gate threshold");
    }
}
