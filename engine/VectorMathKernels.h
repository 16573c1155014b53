#pragma once

// The vector maths kernels, written once over xsimd's batch of floats and
// compiled by each of VectorMath.cpp (SSE2), VectorMathAvx2.cpp (AVX2) and
// VectorMathAvx512.cpp (AVX-512F) for its own instruction set.
//
// A function built for AVX2 and left out of line, where the linker could keep
// that copy for another translation unit's callers too, would run AVX2
// instructions where only the baseline may be assumed. So everything here has
// internal linkage, and the entry points are flattened: every library
// function they reach (xsimd's templates and the standard library's inline
// functions under them) is inlined into them, and nothing is left for another
// file to share. Builds that do not optimise still compile the kernel files
// lightly optimised so that this happens (cmake/VectorMath.cmake), and
// tests/BuiltBinariesTest.cpp checks their objects for shareable code.

#include "SaturationConstants.h"

#include <xsimd/xsimd.hpp>

#include <cstddef>

namespace fernwarden::vectormath::detail
{

namespace
{
    template <class Arch>
    struct VectorKernels
    {
        using Batch = xsimd::batch<float, Arch>;
        static constexpr std::size_t size = Batch::size;
        static constexpr int lanes = static_cast<int> (size);

        // The per-sample core's shape, lane by lane.
        static Batch shape (Batch u) noexcept
        {
            const auto positive = u >= Batch (0.0f);
            const Batch factor (kNegativeShapeFactor);
            const Batch t = xsimd::tanh (xsimd::select (positive, u, factor * u));
            return xsimd::select (positive, t, t / factor);
        }

        static Batch dbToGain (Batch dB) noexcept { return xsimd::exp10 (dB * Batch (kDbToExponent)); }

        // The four outputs for one batch of drive values, in the order of
        // operations of SaturationCore's drive update.
        static void driveBatch (const float* drive, float* gain1, float* gain2, float* gain3, float* threshold) noexcept
        {
            const Batch d = Batch::load_unaligned (drive);
            dbToGain (Batch (kThresholdDbPerDrive) * d - Batch (kThresholdDbAtZero)).store_unaligned (threshold);
            const Batch totalDb =
                Batch (kDriveDbRange) * xsimd::pow (d, Batch (kDriveExponent)) + Batch (kDriveDbOffset);
            dbToGain (Batch (kStage1Share) * totalDb).store_unaligned (gain1);
            dbToGain (Batch (kStage2Share) * totalDb).store_unaligned (gain2);
            dbToGain (Batch (kStage3Share) * totalDb).store_unaligned (gain3);
        }

        static void copy (const float* from, int count, float* to) noexcept
        {
            for (int i = 0; i < count; ++i)
                to[i] = from[i];
        }

        [[gnu::flatten]] static void shapeValues (float* values, int count) noexcept
        {
            int i = 0;

            for (; i + lanes <= count; i += lanes)
                shape (Batch::load_unaligned (values + i)).store_unaligned (values + i);

            if (i < count)
            {
                float rest[size] = {};
                copy (values + i, count - i, rest);
                shape (Batch::load_unaligned (rest)).store_unaligned (rest);
                copy (rest, count - i, values + i);
            }
        }

        [[gnu::flatten]] static void driveValues (const float* drive, int count, float* gain1, float* gain2,
                                                  float* gain3, float* threshold) noexcept
        {
            int i = 0;

            for (; i + lanes <= count; i += lanes)
                driveBatch (drive + i, gain1 + i, gain2 + i, gain3 + i, threshold + i);

            if (i < count)
            {
                // The unused lanes get drive 0, which the maths handle like any other.
                float d[size] = {}, g1[size], g2[size], g3[size], t[size];
                const int rest = count - i;
                copy (drive + i, rest, d);
                driveBatch (d, g1, g2, g3, t);
                copy (g1, rest, gain1 + i);
                copy (g2, rest, gain2 + i);
                copy (g3, rest, gain3 + i);
                copy (t, rest, threshold + i);
            }
        }
    };
} // namespace

} // namespace fernwarden::vectormath::detail
