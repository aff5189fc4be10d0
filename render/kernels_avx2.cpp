// The fast rows compiled for AVX2; only this file gets its compiler flags.
#include "render/render_kernels.h"
#include "render/scene_colors.h"

#if defined(__x86_64__) || defined(__i386__)
#include "render/simd_lanes_avx2.h"

namespace dayarc {
namespace avx2_kernels {

#include "render/simd_kernels.inl"

}  // namespace avx2_kernels

void FillAvx2Kernels(TRenderKernels& table) {
  table.level = TSimdLevel::Avx2;
  table.DayBackgroundRow = avx2_kernels::DayBackgroundRowFast;
  table.NightBackgroundRow = avx2_kernels::NightBackgroundRowFast;
  table.BlendRun = avx2_kernels::BlendRunFast;
  table.DimRun = avx2_kernels::DimRunFast;
  table.CanvasRgbRun = avx2_kernels::CanvasRgbRunFast;
  table.RayPhaseRow = avx2_kernels::RayPhaseRowFast;
  table.RayRampRow = avx2_kernels::RayRampRowFast;
}

}  // namespace dayarc
#else
namespace dayarc {
void FillAvx2Kernels(TRenderKernels&) {}
}  // namespace dayarc
#endif
