#pragma once

#include "SaturationCore.h"

namespace fernwarden
{

// Samples worked through at a time: small enough for the intermediate values
// to stay in the first-level cache and on the stack.
constexpr int kSaturationBlockSize = 128;

// Runs numSamples samples of one or two channels through their cores, in
// place: channel c through cores[c], sample i with drive[i]. The result is
// that of calling cores[c]->process (samples[c][i], drive[i]) in sample order,
// and the cores are left in the same state, except that the hyperbolic
// tangent and the powers come from the vector maths of VectorMath.h, which may
// differ from the C library's in the last bits.
//
// Why it is faster: the two channels run side by side in the lanes of one
// vector; and since no feedback loop in the core passes through the shaper,
// the block is worked through in four passes of recursive filters, with the
// shaper of each stage applied to the whole block at once in between. Each
// pass keeps its filter states in registers and lets the processor overlap
// consecutive samples, and the tanh runs as wide as the machine allows.
//
// numChannels is 1 or 2; any other count processes nothing.
void processSaturationBlock (SaturationCore* const* cores, float* const* samples, int numChannels,
                             const float* drive, int numSamples) noexcept;

} // namespace fernwarden
