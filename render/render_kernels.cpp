#include "render/render_kernels.h"

namespace dayarc {

const TRenderKernels& RenderKernelsFor(TSimdLevel level) {
  // One table per level, each filled once: the scalar entries first, then
  // those of every level up to this one, lowest first.
  static const auto tables = [] {
    struct TTables {
      TRenderKernels level[3];
    } t{};
    // A level's own code is not even entered on a machine without it.
    const int supported = static_cast<int>(SupportedSimdLevel());
    for (int i = 0; i < 3; ++i) {
      FillScalarKernels(t.level[i]);
      if (i >= 1 && supported >= 1) FillSse2Kernels(t.level[i]);
      if (i >= 2 && supported >= 2) FillAvx2Kernels(t.level[i]);
    }
    return t;
  }();
  if (level > SupportedSimdLevel()) level = SupportedSimdLevel();
  return tables.level[static_cast<int>(level)];
}

const TRenderKernels& RenderKernels() { return RenderKernelsFor(ActiveSimdLevel()); }

}  // namespace dayarc
