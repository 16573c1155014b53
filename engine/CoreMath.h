#pragma once

#include "SaturationConstants.h"

#include <cmath>

namespace fernwarden
{

// The single place where the core's filter and shaper maths lives, so that the
// values computed while preparing (the bias shape, the corner gains) come from
// exactly the functions the audio path uses.

constexpr float kPi = 3.14159274f;            // single-precision pi
constexpr float kCornerLimitRatio = 0.45f;    // corners are kept below 0.45 of the rate

// The compiler may evaluate a maths function of a constant at build time with a
// result that differs from the run-time library in the last bit. Routing such an
// argument through a volatile keeps the run-time function in charge.
inline float runtimeValue (float v) noexcept
{
    volatile float opaque = v;
    return opaque;
}

// Asymmetric hyperbolic-tangent shaper: slope 1 at zero on both sides, limit +1
// above and -1/0.6 below.
inline float shape (float u) noexcept
{
    if (u >= 0.0f)
        return std::tanh (u);

    return std::tanh (kNegativeShapeFactor * u) / kNegativeShapeFactor;
}

// Gain of a one-pole filter with corner frequency cornerHz at sampleRate.
inline float onePoleGain (float cornerHz, float sampleRate) noexcept
{
    const float limit = kCornerLimitRatio * sampleRate;
    const float fc = limit < cornerHz ? limit : cornerHz;
    const float t = std::tan ((fc * kPi) / sampleRate);
    return t / (t + 1.0f);
}

// Coefficient of an envelope follower with time constant seconds at sampleRate.
inline float timeConstantCoeff (float seconds, float sampleRate) noexcept
{
    return std::exp (-1.0f / (seconds * sampleRate));
}

// Rises with riseCoeff while level is above env, falls with fallCoeff otherwise.
inline float follow (float env, float level, float riseCoeff, float fallCoeff) noexcept
{
    const float q = level > env ? riseCoeff : fallCoeff;
    return (env - level) * q + level;
}

// 10 to the power (dB / 20), with no lower limit.
inline float dbToGain (float dB) noexcept
{
    return std::pow (10.0f, dB * kDbToExponent);
}

} // namespace fernwarden
