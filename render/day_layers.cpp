#include <cstdint>

#include "render/layer_blend.h"
#include "render/layer_checks.h"
#include "render/layer_placement.h"
#include "render/message_poll.h"
#include "render/render_kernels.h"
#include "render/wallpaper_generator.h"

namespace dayarc {

// A warm glow centred on the sun and ten rays fanning out from it; the rows
// themselves live with the other pixel loops in the kernel tables.
int TWallpaperGenerator::DrawDayBackground() {
  RestoreImages(false);
  TPixmap& frame = RequireFrame(*this, "DrawDayBackground");
  const TRenderKernels& kernels = RenderKernels();
  // The glow keeps its size around the sun on a frame wider than 2.4:1.
  const TDayBackground params = DayBackgroundFor(ResW, RequireScaleWidth(*this, "DrawDayBackground"), SunX, SunY);
  for (int32_t y = 0; y < ResH; ++y) {
    kernels.DayBackgroundRow(params, y, frame.PixelPtr(0, y));
    PollMessages();
  }
  return 0;
}

int TWallpaperGenerator::DrawDaySky() {
  RestoreImages(false);
  TPixmap& frame = RequireFrame(*this, "DrawDaySky");
  for (const TLayerPlacement& layer : DaySkyPlacements(*this)) BlendLayer(frame, layer);
  return 0;
}

int TWallpaperGenerator::DrawDayForeground() {
  RestoreImages(false);
  TPixmap& frame = RequireFrame(*this, "DrawDayForeground");
  for (const TLayerPlacement& layer : DayForegroundPlacements(*this)) {
    BlendLayer(frame, layer);
  }
  return 0;
}

}  // namespace dayarc
