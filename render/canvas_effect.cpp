/*
 * Lays the canvas texture over the finished frame in a pass of its own, row by row, polling for
 * messages after each.
 */
#include <cstdint>
#include <stdexcept>

#include "render/frame_painter.h"
#include "render/layer_checks.h"
#include "render/message_poll.h"
#include "render/render_kernels.h"
#include "render/wallpaper_generator.h"

namespace dayarc {

const TPixmap& RequireCanvas(const TWallpaperGenerator& generator) {
  const TPixmap& texture = RequireImage(generator.CanvasTexture, "ApplyCanvasEffect", "CanvasTexture");
  // A larger texture is fine: rows are read from its top left corner, without scaling or
  // repeating. A smaller one would be read past its end.
  if (texture.width < generator.ResW || texture.height < generator.ResH) {
    throw std::logic_error("ApplyCanvasEffect: the canvas texture does not cover the frame");
  }
  return texture;
}

int TWallpaperGenerator::ApplyCanvasEffect() {
  TPixmap& frame = RequireFrame(*this, "ApplyCanvasEffect");
  const TPixmap& texture = RequireCanvas(*this);
  const TRenderKernels& kernels = RenderKernels();
  for (int32_t y = 0; y < ResH; ++y) {
    CanvasRow(frame, texture, y, kernels);
    PollMessages();
  }
  return 0;
}

}  // namespace dayarc
