/*
 * Builds the kernel tables once, on first use, and hands them out by level.
 */
#include "render/render_kernels.h"

namespace dayarc {

const TRenderKernels& RenderKernelsFor(TSimdLevel level) {
  static const auto tables = MakeSimdTables<TRenderKernels>([](TSimdLevel usable) {
    TRenderKernels kernels{};
    // Scalar goes first: wider sets then replace only the entries they speed up.
    FillScalarKernels(kernels);
    if (usable >= TSimdLevel::Sse2) FillSse2Kernels(kernels);
    if (usable >= TSimdLevel::Avx2) FillAvx2Kernels(kernels);
    return kernels;
  });
  return SimdTableFor(tables, level);
}

const TRenderKernels& RenderKernels() { return RenderKernelsFor(ActiveSimdLevel()); }

}  // namespace dayarc
