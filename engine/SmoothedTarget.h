#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace fernwarden
{

// True when b lies within max(smallest normal, epsilon x the larger magnitude)
// of a; values that are not finite only match exactly.
inline bool approximatelyEqual (float a, float b) noexcept
{
    if (! (std::isfinite (a) && std::isfinite (b)))
        return a == b;

    const float tolerance = std::max (std::numeric_limits<float>::min(),
                                      std::numeric_limits<float>::epsilon() * std::max (std::abs (a), std::abs (b)));
    return std::abs (a - b) <= tolerance;
}

// A new target within that tolerance of the present one is ignored, so a host
// resending a value that rounds differently does not restart a ramp.
inline void setTargetValue (juce::SmoothedValue<float>& smoother, float target) noexcept
{
    if (! approximatelyEqual (target, smoother.getTargetValue()))
        smoother.setTargetValue (target);
}

} // namespace fernwarden
