// Eight-lane kernels. This file alone is compiled for AVX2 and is only called
// after the processor has been found to support it, so it holds nothing but
// these kernels (see VectorMathKernels.h for what keeps their code apart).

#include "VectorMath.h"

#if FERN_HAS_VECTOR_MATH
  #include "VectorMathKernels.h"

namespace fernwarden::vectormath::detail
{

void shapeAvx2 (float* values, int count) noexcept { VectorKernels<xsimd::avx2>::shapeValues (values, count); }

void driveValuesAvx2 (const float* drive, int count, float* gain1, float* gain2, float* gain3,
                      float* threshold) noexcept
{
    VectorKernels<xsimd::avx2>::driveValues (drive, count, gain1, gain2, gain3, threshold);
}

} // namespace fernwarden::vectormath::detail

#endif
