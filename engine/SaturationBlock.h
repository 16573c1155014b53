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

} // namespace fernwarden
