#pragma once

namespace fernwarden::vectormath
{

// The saturation core's costly maths over whole arrays: the shaper, and the
// stage gains and gate threshold for a run of drive values. Each function
// gives the per-sample core's result up to the last bits of the hyperbolic
// tangent, power and 10-to-the-power, which come from xsimd's vector functions
// (compiled into the plug-in) instead of the C library.
//
// The widest instruction set that the processor running the code offers is
// picked once at load time; the build itself assumes no more than the x86-64
// baseline (SSE2), so the plug-in runs on any x86-64 machine.

enum class InstructionSet
{
    portable, // plain C++ with the C library's functions (the only choice off x86-64)
    sse2,     // four lanes
    avx2,     // eight lanes
    avx512    // sixteen lanes
};

bool isSupported (InstructionSet set) noexcept;
InstructionSet active() noexcept;

// Switches to another supported set; false (and no change) for one this
// machine or build lacks. Only for tests that compare the sets, and never
// while audio runs.
bool use (InstructionSet set) noexcept;

// values[i] = S(values[i]) for the asymmetric shaper: tanh(u) for u >= 0, else
// tanh(0.6 u) / 0.6.
void shape (float* values, int count) noexcept;

// For each drive d: threshold = 10^((22 d - 68) / 20); with the total gain
// t = 42 d^1.25 + 4 dB, gain1..3 = 10^(share * t / 20) for the three stages.
void driveValues (const float* drive, int count,
                  float* gain1, float* gain2, float* gain3, float* threshold) noexcept;

// The kernels of each instruction set, in their own translation units.
namespace detail
{
    void shapeSse2 (float* values, int count) noexcept;
    void driveValuesSse2 (const float*, int, float*, float*, float*, float*) noexcept;
    void shapeAvx2 (float* values, int count) noexcept;
    void driveValuesAvx2 (const float*, int, float*, float*, float*, float*) noexcept;
    void shapeAvx512 (float* values, int count) noexcept;
    void driveValuesAvx512 (const float*, int, float*, float*, float*, float*) noexcept;
} // namespace detail

} // namespace fernwarden::vectormath
