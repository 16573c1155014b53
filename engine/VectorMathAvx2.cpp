// Eight-lane kernels. This file alone is compiled for AVX2 and is only called
// after the processor has been found to support it, so it holds nothing but
// these kernels: no library templates or inline functions that another
// translation unit could end up sharing.

#include "SaturationConstants.h"
#include "VectorMath.h"

#if FERN_HAS_SLEEF
  #include <immintrin.h>
  #include <sleef.h>

namespace fernwarden::vectormath::detail
{

namespace
{
    constexpr int avxLanes = 8;

    __m256 shape8 (__m256 u) noexcept
    {
        const __m256 positive = _mm256_cmp_ps (u, _mm256_setzero_ps(), _CMP_GE_OQ);
        const __m256 factor = _mm256_set1_ps (kNegativeShapeFactor);
        const __m256 t = Sleef_tanhf8_u10avx2 (_mm256_blendv_ps (_mm256_mul_ps (factor, u), u, positive));
        return _mm256_blendv_ps (_mm256_div_ps (t, factor), t, positive);
    }

    __m256 dbToGain8 (__m256 dB) noexcept
    {
        return Sleef_exp10f8_u10avx2 (_mm256_mul_ps (dB, _mm256_set1_ps (kDbToExponent)));
    }

    void driveValues8 (const float* drive, float* gain1, float* gain2, float* gain3, float* threshold) noexcept
    {
        const __m256 d = _mm256_loadu_ps (drive);
        _mm256_storeu_ps (threshold, dbToGain8 (_mm256_sub_ps (_mm256_mul_ps (_mm256_set1_ps (kThresholdDbPerDrive), d),
                                                               _mm256_set1_ps (kThresholdDbAtZero))));
        const __m256 totalDb = _mm256_add_ps (_mm256_mul_ps (_mm256_set1_ps (kDriveDbRange),
                                                             Sleef_powf8_u10avx2 (d, _mm256_set1_ps (kDriveExponent))),
                                              _mm256_set1_ps (kDriveDbOffset));
        _mm256_storeu_ps (gain1, dbToGain8 (_mm256_mul_ps (_mm256_set1_ps (kStage1Share), totalDb)));
        _mm256_storeu_ps (gain2, dbToGain8 (_mm256_mul_ps (_mm256_set1_ps (kStage2Share), totalDb)));
        _mm256_storeu_ps (gain3, dbToGain8 (_mm256_mul_ps (_mm256_set1_ps (kStage3Share), totalDb)));
    }

    // Lanes of a partial vector at the end of an array: all ones for the
    // first count lanes.
    __m256i firstLanes (int count) noexcept
    {
        const __m256i index = _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7);
        return _mm256_cmpgt_epi32 (_mm256_set1_epi32 (count), index);
    }
} // namespace

void shapeAvx2 (float* values, int count) noexcept
{
    int i = 0;

    for (; i + avxLanes <= count; i += avxLanes)
        _mm256_storeu_ps (values + i, shape8 (_mm256_loadu_ps (values + i)));

    if (i < count)
    {
        const __m256i mask = firstLanes (count - i);
        _mm256_maskstore_ps (values + i, mask, shape8 (_mm256_maskload_ps (values + i, mask)));
    }
}

void driveValuesAvx2 (const float* drive, int count, float* gain1, float* gain2, float* gain3, float* threshold) noexcept
{
    int i = 0;

    for (; i + avxLanes <= count; i += avxLanes)
        driveValues8 (drive + i, gain1 + i, gain2 + i, gain3 + i, threshold + i);

    if (i < count)
    {
        alignas (32) float d[avxLanes] = {}, g1[avxLanes], g2[avxLanes], g3[avxLanes], t[avxLanes];
        const __m256i mask = firstLanes (count - i);
        _mm256_store_ps (d, _mm256_maskload_ps (drive + i, mask));
        driveValues8 (d, g1, g2, g3, t);
        _mm256_maskstore_ps (gain1 + i, mask, _mm256_load_ps (g1));
        _mm256_maskstore_ps (gain2 + i, mask, _mm256_load_ps (g2));
        _mm256_maskstore_ps (gain3 + i, mask, _mm256_load_ps (g3));
        _mm256_maskstore_ps (threshold + i, mask, _mm256_load_ps (t));
    }
}

} // namespace fernwarden::vectormath::detail

#endif
