/*
 * Runs one audio channel through the saturation chain, one sample at a time. prepare must be
 * called first: it turns every time and frequency design value into per-sample coefficients for
 * the given rate, then resets all state. setVoicing recomputes only the filter whose flag changed.
 * process caches the drive-dependent gains and threshold in lastDrive, recomputing them only when
 * the drive changes. reset puts lastDrive back to -1 so the next sample rebuilds them.
 */
#include "SaturationCore.h"

#include "CoreMath.h"

#include <cmath>
#include <initializer_list>

namespace fernwarden
{

namespace
{
    // Input high-pass corners: the default voicing uses the lower one and the punch voicing the
    // higher, chosen in updateInputHighPass.
    constexpr float boomHighPassHz = 100.0f;
    constexpr float punchHighPassHz = 200.0f;
    constexpr float outputLowPassHz = 11000.0f;

    // Per stage: coupling high-pass, post-shaper low-pass and static bias, passed to
    // Stage::prepare in that order; the low-pass corners fall from stage to stage.
    constexpr float stage1HighPassHz = 45.0f, stage1LowPassHz = 12000.0f, stage1Bias = 0.22f;
    constexpr float stage2HighPassHz = 60.0f, stage2LowPassHz = 9000.0f, stage2Bias = 0.18f;
    constexpr float stage3HighPassHz = 45.0f, stage3LowPassHz = 7500.0f, stage3Bias = 0.25f;

    // Timings in seconds, turned into per-sample coefficients in prepare so they hold at any
    // sample rate.
    constexpr float gateAttackSeconds = 0.0005f;
    constexpr float gateReleaseSeconds = 0.08f;
    constexpr float gateOpenSeconds = 0.002f;
    constexpr float gateCloseSeconds = 0.15f;
    constexpr float gateHoldSeconds = 0.06f;
    constexpr float sagAttackSeconds = 0.005f;
    constexpr float sagReleaseSeconds = 0.09f;

    // Shelf at 2.5 kHz: 2 * pi * 2500 formed in single precision, and the
    // alpha divisor 1.414 standing for sqrt(2) of the slope-1 form.
    constexpr float shelfAngleConstant = 15707.9638671875f;
    constexpr float shelfAlphaDivisor = 1.414f;
    constexpr float brightShelfA = 1.2232071f; // 10^(3.5/40): +3.5 dB
    constexpr float darkShelfA = 0.7943282f;   // 10^(-4/40): -4 dB
} // namespace

void SaturationCore::prepare (float newSampleRate) noexcept
{
    sampleRate = newSampleRate;

    stage1.prepare (sampleRate, stage1HighPassHz, stage1LowPassHz, stage1Bias);
    stage2.prepare (sampleRate, stage2HighPassHz, stage2LowPassHz, stage2Bias);
    stage3.prepare (sampleRate, stage3HighPassHz, stage3LowPassHz, stage3Bias);

    outputLowPass.g = onePoleGain (outputLowPassHz, sampleRate);

    sagAttackCoeff = timeConstantCoeff (sagAttackSeconds, sampleRate);
    sagReleaseCoeff = timeConstantCoeff (sagReleaseSeconds, sampleRate);
    gateAttackCoeff = timeConstantCoeff (gateAttackSeconds, sampleRate);
    gateReleaseCoeff = timeConstantCoeff (gateReleaseSeconds, sampleRate);
    gateOpenCoeff = timeConstantCoeff (gateOpenSeconds, sampleRate);
    gateCloseCoeff = timeConstantCoeff (gateCloseSeconds, sampleRate);

    // Truncated to whole samples: at 176400 Hz the 60 ms hold is 10584 samples.
    holdSamples = static_cast<std::int32_t> (gateHoldSeconds * sampleRate);

    // Both read the current punch and dark flags, so the voicing survives a sample-rate change;
    // reset then clears the state and the drive cache.
    updateInputHighPass();
    updateShelf();
    reset();
}

void SaturationCore::reset() noexcept
{
    // A drive in the 0 to 1 range never equals -1, so the next process call always recomputes the
    // drive values.
    lastDrive = -1.0f;

    // Only the filter memories are cleared; the coefficients set in prepare stay.
    for (auto* stage : { &stage1, &stage2, &stage3 })
    {
        stage->highPass.z = 0.0f;
        stage->lowPass.z = 0.0f;
        stage->dcBlock.z = 0.0f;
    }

    inputHighPass.z = 0.0f;
    outputLowPass.z = 0.0f;
    z1 = 0.0f;
    z2 = 0.0f;
    sagEnv = 0.0f;
    gateEnv = 0.0f;
    // The gate starts fully open, so audio after a reset is not faded in.
    gateGain = 1.0f;
    holdCounter = 0;
}

void SaturationCore::setVoicing (bool newPunch, bool newDark) noexcept
{
    // The running filter memories are kept, so switching a voicing does not reset the chain.
    if (newPunch != punch)
    {
        punch = newPunch;
        updateInputHighPass();
    }

    if (newDark != dark)
    {
        dark = newDark;
        updateShelf();
    }
}

void SaturationCore::updateInputHighPass() noexcept
{
    inputHighPass.g = onePoleGain (punch ? punchHighPassHz : boomHighPassHz, sampleRate);
}

void SaturationCore::updateShelf() noexcept
{
    const float A = dark ? darkShelfA : brightShelfA;
    // Angular frequency in radians per sample; at 44100 Hz it is about 0.356.
    const float w = shelfAngleConstant / sampleRate;
    const float cw = std::cos (w);
    const float sw = std::sin (w);
    // k is 2*sqrt(A)*alpha, with alpha = sin(w)/1.414.
    const float k = 2.0f * std::sqrt (A) * (sw / shelfAlphaDivisor);

    // Every coefficient is divided by a0, so the recursion in process runs with a leading
    // denominator of 1.
    const float a0 = (A + 1.0f) - (A - 1.0f) * cw + k;
    b0 = A * ((A + 1.0f) + (A - 1.0f) * cw + k) / a0;
    b1 = -2.0f * A * ((A - 1.0f) + (A + 1.0f) * cw) / a0;
    b2 = A * ((A + 1.0f) + (A - 1.0f) * cw - k) / a0;
    a1 = 2.0f * ((A - 1.0f) - (A + 1.0f) * cw) / a0;
    a2 = ((A + 1.0f) - (A - 1.0f) * cw - k) / a0;
}

void SaturationCore::updateDrive (float drive) noexcept
{
    // The threshold in decibels is 22*drive - 68: drive 0 gives -68 dB and drive 0.5 gives -57 dB.
    gateThreshold = dbToGain (kThresholdDbPerDrive * drive - kThresholdDbAtZero);
    lastDrive = drive;

    // Worked: drive 1 gives 42 + 4 = 46 dB, split as 18.4, 16.1 and 11.5 dB; drive 0 leaves only
    // the 4 dB offset, split as 1.6, 1.4 and 1 dB.
    const float totalDb = kDriveDbRange * std::pow (drive, kDriveExponent) + kDriveDbOffset;
    stageGain1 = dbToGain (kStage1Share * totalDb);
    stageGain2 = dbToGain (kStage2Share * totalDb);
    stageGain3 = dbToGain (kStage3Share * totalDb);
}

float SaturationCore::process (float x, float drive) noexcept
{
    // Exact comparison on purpose: any change, however small, recomputes.
    if (! (drive == lastDrive))
        updateDrive (drive);

    x = x * kInputGain;
    // Subtracting the one-pole low-pass from its own input forms the input high-pass, so the gate
    // keys on the same filtered signal that feeds stage 1.
    x = x - inputHighPass.lowpass (x);

    gateEnv = follow (gateEnv, std::abs (x), gateAttackCoeff, gateReleaseCoeff);

    float gateTarget = 1.0f;

    // An envelope at or above the threshold reloads the hold, keeping the target at 1 for
    // holdSamples more samples after the level drops.
    if (gateEnv >= gateThreshold)
    {
        holdCounter = holdSamples;
    }
    else if (holdCounter > 0)
    {
        --holdCounter;
    }
    else
    {
        // Below the threshold the gate acts as a 1:2 downward expander with a floor.
        const float ratio = gateEnv / gateThreshold;
        gateTarget = ratio > kGateFloor ? ratio : kGateFloor;
    }

    // The gate opens fast and closes slowly.
    const float gateQ = gateGain > gateTarget ? gateCloseCoeff : gateOpenCoeff;
    // Moves gateGain toward gateTarget, keeping the fraction gateQ of the remaining gap on each
    // sample.
    gateGain = (gateGain - gateTarget) * gateQ + gateTarget;

    const float s1 = stage1.process (x, stageGain1);
    const float s2 = stage2.process (s1, stageGain2);

    // Sag follows the level of stage 2's output and lowers stage 3's gain: an envelope of 1
    // divides that gain by 1.35.
    sagEnv = follow (sagEnv, std::abs (s2), sagAttackCoeff, sagReleaseCoeff);
    const float s3 = stage3.process (s2, (1.0f / (1.0f + kSagAmount * sagEnv)) * stageGain3);

    // z1 must be updated before z2 because it uses z2's value from the previous sample.
    const float y = b0 * s3 + z1;
    z1 = (b1 * s3 - a1 * y) + z2;
    z2 = b2 * s3 - a2 * y;

    const float o = outputLowPass.lowpass (y);
    // The gate gain scales the finished output, after all shaping and filtering.
    return gateGain * (o * kOutputScale);
}

} // namespace fernwarden
