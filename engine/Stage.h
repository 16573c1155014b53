#pragma once

#include "OnePole.h"

namespace fernwarden
{

// One saturating stage: coupling high-pass, gain, static bias, asymmetric
// shaper, low-pass, polarity inversion and DC blocker.
struct Stage
{
    static constexpr float dcBlockHz = 8.0f;

    OnePole highPass;
    OnePole lowPass;
    OnePole dcBlock;
    float bias = 0.2f;
    float biasShape = 0.0f; // shaper output for the bias alone, so silence stays silent

    void prepare (float sampleRate, float highPassHz, float lowPassHz, float newBias) noexcept;
    float process (float x, float gain) noexcept;
};

} // namespace fernwarden
