/*
 * Picks the saturation block kernel once, while the library loads: the AVX2 build where the build
 * includes it and the processor supports it, otherwise the baseline runBlock. Every block then
 * goes through one indirect call to the chosen kernel, and tests can switch it through
 * useBlockBuild.
 */
#include "SaturationBlock.h"

#include "SaturationBlockPasses.h"

namespace fernwarden
{

namespace
{
    using BlockKernel = void (*) (SaturationCore* const*, float* const*, int, const float*, int) noexcept;

    // When the AVX2 build is not compiled in, every build falls back to runBlock.
    BlockKernel kernelFor ([[maybe_unused]] BlockBuild build) noexcept
    {
    #if FERN_HAS_AVX2_BLOCK
        if (build == BlockBuild::avx2)
            return detail::processSaturationBlockAvx2;
    #endif

        return runBlock;
    }

    BlockBuild widestBlockBuild() noexcept
    {
        return isSupported (BlockBuild::avx2) ? BlockBuild::avx2 : BlockBuild::baseline;
    }

    // Chosen once while the library loads, before any audio can run.
    BlockBuild activeBuild = widestBlockBuild();
    BlockKernel activeKernel = kernelFor (activeBuild);
} // namespace

// Asks the processor at run time for AVX2 through the compiler's CPU builtins.
bool isSupported (BlockBuild build) noexcept
{
    if (build == BlockBuild::baseline)
        return true;

#if FERN_HAS_AVX2_BLOCK
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2");
#else
    return false;
#endif
}

BlockBuild activeBlockBuild() noexcept { return activeBuild; }

bool useBlockBuild (BlockBuild build) noexcept
{
    if (! isSupported (build))
        return false;

    // Build and kernel are set together, so activeBlockBuild names the kernel that actually runs.
    activeBuild = build;
    activeKernel = kernelFor (build);
    return true;
}

void processSaturationBlock (SaturationCore* const* cores, float* const* samples, int numChannels,
                             const float* drive, int numSamples) noexcept
{
    activeKernel (cores, samples, numChannels, drive, numSamples);
}

} // namespace fernwarden
