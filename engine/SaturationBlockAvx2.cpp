// The block path's passes compiled for AVX2. Only called after the processor
// has been found to support it; SaturationBlockPasses.h holds nothing that
// another translation unit could end up sharing. Built without contraction
// into fused multiply-adds, like the baseline build, so that both round every
// operation alike.

#if FERN_HAS_AVX2_BLOCK

  #include "SaturationBlockPasses.h"

namespace fernwarden::detail
{

void processSaturationBlockAvx2 (SaturationCore* const* cores, float* const* samples, int numChannels,
                                 const float* drive, int numSamples) noexcept
{
    runBlock (cores, samples, numChannels, drive, numSamples);
}

} // namespace fernwarden::detail

#endif
