#include "VectorMath.h"

#include "CoreMath.h"
#include "SaturationConstants.h"

#if FERN_HAS_SLEEF
  #include <immintrin.h>
  #include <sleef.h>
#endif

#include <algorithm>

namespace fernwarden::vectormath
{

namespace
{
    using ShapeKernel = void (*) (float*, int) noexcept;
    using DriveKernel = void (*) (const float*, int, float*, float*, float*, float*) noexcept;

    struct Kernels
    {
        InstructionSet set;
        ShapeKernel shape;
        DriveKernel driveValues;
    };

    // The C library's functions, one value at a time: the reference maths, and
    // the fallback where SLEEF is not available.
    void shapePortable (float* values, int count) noexcept
    {
        for (int i = 0; i < count; ++i)
            values[i] = fernwarden::shape (values[i]);
    }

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
#if FERN_HAS_SLEEF
    __builtin_cpu_init();

    switch (set)
    {
        case InstructionSet::portable:
        case InstructionSet::sse2:
            return true;
        case InstructionSet::avx2:
            return __builtin_cpu_supports ("avx2");
        case InstructionSet::avx512:
            return __builtin_cpu_supports ("avx512f");
    }

    return false;
#else
    return set == InstructionSet::portable;
#endif
}

InstructionSet active() noexcept { return activeKernels.set; }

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
// this translation unit; SLEEF's own dispatcher picks its best 128-bit code.
namespace detail
{
#if FERN_HAS_SLEEF
    namespace
    {
        constexpr int sseLanes = 4;

        __m128 select (__m128 mask, __m128 whereSet, __m128 whereClear) noexcept
        {
            return _mm_or_ps (_mm_and_ps (mask, whereSet), _mm_andnot_ps (mask, whereClear));
        }

        __m128 shape4 (__m128 u) noexcept
        {
            const __m128 positive = _mm_cmpge_ps (u, _mm_setzero_ps());
            const __m128 factor = _mm_set1_ps (kNegativeShapeFactor);
            const __m128 t = Sleef_tanhf4_u10 (select (positive, u, _mm_mul_ps (factor, u)));
            return select (positive, t, _mm_div_ps (t, factor));
        }

        __m128 dbToGain4 (__m128 dB) noexcept
        {
            return Sleef_exp10f4_u10 (_mm_mul_ps (dB, _mm_set1_ps (kDbToExponent)));
        }

        void driveValues4 (const float* drive, float* gain1, float* gain2, float* gain3, float* threshold) noexcept
        {
            const __m128 d = _mm_loadu_ps (drive);
            _mm_storeu_ps (threshold, dbToGain4 (_mm_sub_ps (_mm_mul_ps (_mm_set1_ps (kThresholdDbPerDrive), d),
                                                             _mm_set1_ps (kThresholdDbAtZero))));
            const __m128 totalDb = _mm_add_ps (_mm_mul_ps (_mm_set1_ps (kDriveDbRange),
                                                           Sleef_powf4_u10 (d, _mm_set1_ps (kDriveExponent))),
                                               _mm_set1_ps (kDriveDbOffset));
            _mm_storeu_ps (gain1, dbToGain4 (_mm_mul_ps (_mm_set1_ps (kStage1Share), totalDb)));
            _mm_storeu_ps (gain2, dbToGain4 (_mm_mul_ps (_mm_set1_ps (kStage2Share), totalDb)));
            _mm_storeu_ps (gain3, dbToGain4 (_mm_mul_ps (_mm_set1_ps (kStage3Share), totalDb)));
        }
    } // namespace

    void shapeSse2 (float* values, int count) noexcept
    {
        int i = 0;

        for (; i + sseLanes <= count; i += sseLanes)
            _mm_storeu_ps (values + i, shape4 (_mm_loadu_ps (values + i)));

        if (i < count)
        {
            float rest[sseLanes] = {};
            std::copy (values + i, values + count, rest);
            _mm_storeu_ps (rest, shape4 (_mm_loadu_ps (rest)));
            std::copy (rest, rest + (count - i), values + i);
        }
    }

    void driveValuesSse2 (const float* drive, int count, float* gain1, float* gain2, float* gain3, float* threshold) noexcept
    {
        int i = 0;

        for (; i + sseLanes <= count; i += sseLanes)
            driveValues4 (drive + i, gain1 + i, gain2 + i, gain3 + i, threshold + i);

        if (i < count)
        {
            float d[sseLanes] = {}, g1[sseLanes], g2[sseLanes], g3[sseLanes], t[sseLanes];
            const int rest = count - i;
            std::copy (drive + i, drive + count, d);
            driveValues4 (d, g1, g2, g3, t);
            std::copy (g1, g1 + rest, gain1 + i);
            std::copy (g2, g2 + rest, gain2 + i);
            std::copy (g3, g3 + rest, gain3 + i);
            std::copy (t, t + rest, threshold + i);
        }
    }
#else
    // Without SLEEF only the portable kernels exist; isSupported keeps these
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
