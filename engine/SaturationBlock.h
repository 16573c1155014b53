#pragma once

#include "SaturationCore.h"

namespace fernwarden
{

// Runs numSamples samples of one or two channels through their cores, in
// place: channel c through cores[c], sample i with drive[i]. The result is
// that of calling cores[c]->process (samples[c][i], drive[i]) in sample order,
// and the cores are left in the same state, except that the hyperbolic
// tangent and the powers come from the vector maths of VectorMath.h, which may
// differ from the C library's in the last bits.
//
// Why it is faster: the two channels run side by side in the lanes of one
// vector; and since no feedback loop in the core passes through the shaper,
// the work splits into four passes of recursive filters with the shaper of a
// stage between two passes. The shaper then runs over many samples at once,
// as wide as the machine allows, and the four passes, each on its own run of
// samples, are interleaved so that their chains of dependent filter steps
// overlap. Allocates nothing; a few kilobytes of stack.
//
// numChannels is 1 or 2; any other count processes nothing. Any numSamples;
// longer calls amortise the filling and draining of the pipeline.
void processSaturationBlock (SaturationCore* const* cores, float* const* samples, int numChannels,
                             const float* drive, int numSamples) noexcept;

// Which build of the passes runs. Both do the same IEEE operations in the same
// order, so they give the same results bit for bit; the AVX2 build is faster
// for its three-operand and blend instructions alone (the lanes stay four
// wide). The widest build the processor supports is picked once at load time.
enum class BlockBuild
{
    baseline, // x86-64 baseline (SSE2), or plain vector extensions elsewhere
    avx2
};

bool isSupported (BlockBuild build) noexcept;
BlockBuild activeBlockBuild() noexcept;

// Switches to another supported build; false (and no change) for one this
// machine or build lacks. Only for tests that compare the builds, and never
// while audio runs.
bool useBlockBuild (BlockBuild build) noexcept;

namespace detail
{
    // The AVX2 build, in a file of its own compiled for AVX2.
    void processSaturationBlockAvx2 (SaturationCore* const* cores, float* const* samples, int numChannels,
                                     const float* drive, int numSamples) noexcept;
} // namespace detail

} // namespace fernwarden
