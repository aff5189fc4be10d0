// The fast rows compiled for SSE2; only this file gets its compiler flags.
#include "render/render_kernels.h"
#include "render/scene_colors.h"

#if defined(__x86_64__) || defined(__i386__)
#include "render/simd_lanes_sse2.h"

namespace dayarc {
namespace sse2_kernels {

#include "render/simd_kernels.inl"

}  // namespace sse2_kernels

void FillSse2Kernels(TRenderKernels& table) {
  table.level = TSimdLevel::Sse2;
  table.DayBackgroundRow = sse2_kernels::DayBackgroundRowFast;
  table.NightBackgroundRow = sse2_kernels::NightBackgroundRowFast;
  table.BlendRun = sse2_kernels::BlendRunFast;
  table.DimRun = sse2_kernels::DimRunFast;
  table.CanvasRgbRun = sse2_kernels::CanvasRgbRunFast;
  table.RayPhaseRow = sse2_kernels::RayPhaseRowFast;
  table.RayRampRow = sse2_kernels::RayRampRowFast;
}

}  // namespace dayarc
#else
namespace dayarc {
void FillSse2Kernels(TRenderKernels&) {}
}  // namespace dayarc
#endif
