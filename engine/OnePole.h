#pragma once

namespace fernwarden
{

// One-pole filter in topology-preserving (trapezoidal) form. The high-pass
// output for an input x is x minus the low-pass output.
struct OnePole
{
    float g = 0.0f; // G(f) of the corner frequency at the core's rate
    float z = 0.0f; // integrator state

    float lowpass (float x) noexcept
    {
        const float v = (x - z) * g;
        const float y = z + v;
        z = y + v;
        return y;
    }
};

} // namespace fernwarden
