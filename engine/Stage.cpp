/*
 * Runs one saturating stage per sample: prepare sets the three one-pole filters and the bias from
 * the given corners, and process chains them around the shaper.
 */
#include "Stage.h"

#include "CoreMath.h"

namespace fernwarden
{

void Stage::prepare (float sampleRate, float highPassHz, float lowPassHz, float newBias) noexcept
{
    highPass.g = onePoleGain (highPassHz, sampleRate);
    lowPass.g = onePoleGain (lowPassHz, sampleRate);
    dcBlock.g = onePoleGain (dcBlockHz, sampleRate);
    bias = newBias;
    // Worked out once here, because bias changes only in prepare.
    biasShape = shape (runtimeValue (bias));
}

float Stage::process (float x, float gain) noexcept
{
    const float h = x - highPass.lowpass (x);
    const float u = h * gain + bias;
    const float y = shape (u) - biasShape;
    const float r = -lowPass.lowpass (y);
    // The DC blocker is the input minus its 8 Hz low-pass, which removes the slow offset the
    // asymmetric shaper leaves.
    return r - dcBlock.lowpass (r);
}

} // namespace fernwarden
