// Sixteen-lane kernels. This file alone is compiled for AVX-512F and is only
// called after the processor has been found to support it, so it holds
// nothing but these kernels: no library templates or inline functions that
// another translation unit could end up sharing.

#include "SaturationConstants.h"
#include "VectorMath.h"

#if FERN_HAS_SLEEF
  #include <immintrin.h>
  #include <sleef.h>

namespace fernwarden::vectormath::detail
{

namespace
{
    constexpr int avx512Lanes = 16;

    __m512 shape16 (__m512 u) noexcept
    {
        const __mmask16 positive = _mm512_cmp_ps_mask (u, _mm512_setzero_ps(), _CMP_GE_OQ);
        const __m512 factor = _mm512_set1_ps (kNegativeShapeFactor);
        const __m512 t = Sleef_tanhf16_u10avx512f (_mm512_mask_blend_ps (positive, _mm512_mul_ps (factor, u), u));
        return _mm512_mask_blend_ps (positive, _mm512_div_ps (t, factor), t);
    }

    __m512 dbToGain16 (__m512 dB) noexcept
    {
        return Sleef_exp10f16_u10avx512f (_mm512_mul_ps (dB, _mm512_set1_ps (kDbToExponent)));
    }

    // All of the first count lanes (count below 16).
    __mmask16 firstLanes (int count) noexcept
    {
        return static_cast<__mmask16> ((1u << static_cast<unsigned> (count)) - 1u);
    }

    void driveValues16 (__mmask16 lanes, const float* drive, float* gain1, float* gain2, float* gain3, float* threshold) noexcept
    {
        const __m512 d = _mm512_maskz_loadu_ps (lanes, drive);
        _mm512_mask_storeu_ps (threshold, lanes, dbToGain16 (_mm512_sub_ps (_mm512_mul_ps (_mm512_set1_ps (kThresholdDbPerDrive), d),
                                                                            _mm512_set1_ps (kThresholdDbAtZero))));
        const __m512 totalDb = _mm512_add_ps (_mm512_mul_ps (_mm512_set1_ps (kDriveDbRange),
                                                             Sleef_powf16_u10avx512f (d, _mm512_set1_ps (kDriveExponent))),
                                              _mm512_set1_ps (kDriveDbOffset));
        _mm512_mask_storeu_ps (gain1, lanes, dbToGain16 (_mm512_mul_ps (_mm512_set1_ps (kStage1Share), totalDb)));
        _mm512_mask_storeu_ps (gain2, lanes, dbToGain16 (_mm512_mul_ps (_mm512_set1_ps (kStage2Share), totalDb)));
        _mm512_mask_storeu_ps (gain3, lanes, dbToGain16 (_mm512_mul_ps (_mm512_set1_ps (kStage3Share), totalDb)));
    }
} // namespace

void shapeAvx512 (float* values, int count) noexcept
{
    int i = 0;

    for (; i + avx512Lanes <= count; i += avx512Lanes)
        _mm512_storeu_ps (values + i, shape16 (_mm512_loadu_ps (values + i)));

    if (i < count)
    {
        const __mmask16 lanes = firstLanes (count - i);
        _mm512_mask_storeu_ps (values + i, lanes, shape16 (_mm512_maskz_loadu_ps (lanes, values + i)));
    }
}

void driveValuesAvx512 (const float* drive, int count, float* gain1, float* gain2, float* gain3, float* threshold) noexcept
{
    int i = 0;

    for (; i + avx512Lanes <= count; i += avx512Lanes)
        driveValues16 (static_cast<__mmask16> (0xffff), drive + i, gain1 + i, gain2 + i, gain3 + i, threshold + i);

    if (i < count)
        driveValues16 (firstLanes (count - i), drive + i, gain1 + i, gain2 + i, gain3 + i, threshold + i);
}

} // namespace fernwarden::vectormath::detail

#endif
