// Sixteen-lane kernels. This file alone is compiled for AVX-512F and is only called
// after the processor has been found to support it, so it holds nothing but
// these kernels (see VectorMathKernels.h for what keeps their code apart).

#include "VectorMath.h"

#if FERN_HAS_VECTOR_MATH
  // GCC 12's AVX-512 intrinsics start some results from a deliberately
  // undefined vector, which its own -Wuninitialized reports once xsimd's
  // functions are inlined around them: a false alarm located in the
  // compiler's header, silenced for the library's headers only.
  #pragma GCC diagnostic push
  #pragma GCC diagnostic ignored "-Wuninitialized"
  #include <xsimd/xsimd.hpp>
  #pragma GCC diagnostic pop

  #include "VectorMathKernels.h"

namespace fernwarden::vectormath::detail
{

void shapeAvx512 (float* values, int count) noexcept { VectorKernels<xsimd::avx512f>::shapeValues (values, count); }

void driveValuesAvx512 (const float* drive, int count, float* gain1, float* gain2, float* gain3,
                        float* threshold) noexcept
{
    VectorKernels<xsimd::avx512f>::driveValues (drive, count, gain1, gain2, gain3, threshold);
}

} // namespace fernwarden::vectormath::detail

#endif
