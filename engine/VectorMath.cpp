/*
 * Routes the block versions of the shaper and of the drive-to-gain maths through a table of
 * function pointers. At library load the table is set to the widest instruction set the processor
 * reports. use can switch it later to any supported set. Each entry point only forwards to the
 * active kernels. Without vector maths, every set resolves to the portable loops.
 */
#include "VectorMath.h"

#include "CoreMath.h"
#include "SaturationConstants.h"

#if FERN_HAS_VECTOR_MATH
  #include "VectorMathKernels.h"
#endif

namespace fernwarden::vectormath
{

namespace
{
    using ShapeKernel = void (*) (float*, int) noexcept;
    using DriveKernel = void (*) (const float*, int, float*, float*, float*, float*) noexcept;

    // One dispatch entry: set records which kernels were actually installed, and active() reports
    // it.
    struct Kernels
    {
        InstructionSet set;
        ShapeKernel shape;
        DriveKernel driveValues;
    };

    // The C library's functions, one value at a time: the reference maths, and
    // all there is off x86-64.
    void shapePortable (float* values, int count) noexcept
    {
        for (int i = 0; i < count; ++i)
            values[i] = fernwarden::shape (values[i]);
    }

    // Uses the same formulas as SaturationCore::updateDrive, element by element; each of the four
    // output arrays must hold count floats.
    void driveValuesPortable (const float* drive, int count, float* gain1, float* gain2, float* gain3, float* threshold) noexcept
    {
        for (int i = 0; i < count; ++i)
        {
            threshold[i] = dbToGain (kThresholdDbPerDrive * drive[i] - kThresholdDbAtZero);
            const float totalDb = kDriveDbRange * std::pow (drive[i], kDriveExponent) + kDriveDbOffset;
            gain1[i] = dbToGain (kStage1Share * totalDb);
            gain2[i] = dbToGain (kStage2Share * totalDb);
            gain3[i] = dbToGain (kStage3Share * totalDb);
        }
    }

    // Any set without its own case, portable included, gets the portable kernels, and the returned
    // set is then portable.
    Kernels kernelsFor (InstructionSet set) noexcept
    {
        switch (set)
        {
            case InstructionSet::sse2:
                return { set, detail::shapeSse2, detail::driveValuesSse2 };
            case InstructionSet::avx2:
                return { set, detail::shapeAvx2, detail::driveValuesAvx2 };
            case InstructionSet::avx512:
                return { set, detail::shapeAvx512, detail::driveValuesAvx512 };
            case InstructionSet::portable:
                break;
        }

        return { InstructionSet::portable, shapePortable, driveValuesPortable };
    }

    // Tries the widest set first, so the first supported one wins; sse2 always passes when vector
    // maths is built, so portable is returned only otherwise.
    InstructionSet widestSupported() noexcept
    {
        for (const auto set : { InstructionSet::avx512, InstructionSet::avx2, InstructionSet::sse2 })
            if (isSupported (set))
                return set;

        return InstructionSet::portable;
    }

    // Chosen once while the library loads, before any audio can run.
    Kernels activeKernels = kernelsFor (widestSupported());
} // namespace

bool isSupported (InstructionSet set) noexcept
{
#if FERN_HAS_VECTOR_MATH
    // Must run before __builtin_cpu_supports, because this code also runs during static
    // initialisation, before the processor data may be filled in.
    __builtin_cpu_init();

    switch (set)
    {
        // SSE2 is part of the x86-64 baseline, so it needs no runtime query.
        case InstructionSet::portable:
        case InstructionSet::sse2:
            return true;
        case InstructionSet::avx2:
            return __builtin_cpu_supports ("avx2");
        case InstructionSet::avx512:
            return __builtin_cpu_supports ("avx512f");
    }

    // Reached only for a value that matches no enumerator.
    return false;
#else
    return set == InstructionSet::portable;
#endif
}

InstructionSet active() noexcept { return activeKernels.set; }

// For an unsupported set, nothing changes and the caller gets false; otherwise later shape and
// driveValues calls use the new kernels.
bool use (InstructionSet set) noexcept
{
    if (! isSupported (set))
        return false;

    activeKernels = kernelsFor (set);
    return true;
}

void shape (float* values, int count) noexcept { activeKernels.shape (values, count); }

void driveValues (const float* drive, int count, float* gain1, float* gain2, float* gain3, float* threshold) noexcept
{
    activeKernels.driveValues (drive, count, gain1, gain2, gain3, threshold);
}

//==============================================================================
// Four lanes. The baseline of every x86-64 processor, so these kernels live in
// this translation unit.
namespace detail
{
#if FERN_HAS_VECTOR_MATH
    // Four-lane versions of the shared kernel templates.
    void shapeSse2 (float* values, int count) noexcept { VectorKernels<xsimd::sse2>::shapeValues (values, count); }

    void driveValuesSse2 (const float* drive, int count, float* gain1, float* gain2, float* gain3,
                          float* threshold) noexcept
    {
        VectorKernels<xsimd::sse2>::driveValues (drive, count, gain1, gain2, gain3, threshold);
    }
#else
    // Off x86-64 only the portable kernels exist; isSupported keeps these
    // from being chosen.
    void shapeSse2 (float* values, int count) noexcept { shapePortable (values, count); }
    void driveValuesSse2 (const float* d, int n, float* g1, float* g2, float* g3, float* t) noexcept { driveValuesPortable (d, n, g1, g2, g3, t); }
    void shapeAvx2 (float* values, int count) noexcept { shapePortable (values, count); }
    void driveValuesAvx2 (const float* d, int n, float* g1, float* g2, float* g3, float* t) noexcept { driveValuesPortable (d, n, g1, g2, g3, t); }
    void shapeAvx512 (float* values, int count) noexcept { shapePortable (values, count); }
    void driveValuesAvx512 (const float* d, int n, float* g1, float* g2, float* g3, float* t) noexcept { driveValuesPortable (d, n, g1, g2, g3, t); }
#endif
} // namespace detail

} // namespace fernwarden::vectormath
