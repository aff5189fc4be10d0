#include <cstdint>

#include "render/layer_blend.h"
#include "render/generator_images.h"
#include "render/layer_checks.h"
#include "render/layer_placement.h"
#include "render/message_poll.h"
#include "render/render_kernels.h"
#include "render/wallpaper_generator.h"

namespace dayarc {

// A vertical gradient, a purple haze towards the right edge and a pale halo
// around the moon.
int TWallpaperGenerator::DrawNightBackground() {
  RestoreImages(true);
  TPixmap& frame = RequireFrame(*this, "DrawNightBackground");
  const int64_t m = RequireLayerImage(*this, TGeneratorImage::Moon, "DrawNightBackground", "Moon").width;
  const TRenderKernels& kernels = RenderKernels();
  // Beyond 2.4:1 the haze keeps the width it has at 2.4:1, so the right end
  // of the sky looks as it does there.
  const TNightBackground params =
      NightBackgroundFor(ResW, ResH, RequireScaleWidth(*this, "DrawNightBackground"), MoonX, MoonY, m);
  for (int32_t y = 0; y < ResH; ++y) {
    kernels.NightBackgroundRow(params, y, frame.PixelPtr(0, y));
    PollMessages();
  }
  return 0;
}

int TWallpaperGenerator::DrawNightSky() {
  RestoreImages(true);
  TPixmap& frame = RequireFrame(*this, "DrawNightSky");
  for (const TLayerPlacement& layer : NightSkyPlacements(*this)) {
    BlendLayer(frame, layer);
  }
  return 0;
}

int TWallpaperGenerator::DrawNightForeground() {
  RestoreImages(true);
  TPixmap& frame = RequireFrame(*this, "DrawNightForeground");
  for (const TLayerPlacement& layer : NightForegroundPlacements(*this)) {
    BlendLayer(frame, layer);
  }
  return 0;
}

}  // namespace dayarc
