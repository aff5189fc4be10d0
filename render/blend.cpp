/*
 * Mixes two packed colours, and blends one RGBA image over another at a given position and
 * opacity. The image is clipped to the destination, then handed on row by row, with a message poll
 * after each row.
 */
#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "render/frame_painter.h"
#include "render/message_poll.h"
#include "render/render_kernels.h"
#include "render/wallpaper_generator.h"

namespace dayarc {

// The factors add up to 255 and the divisor is 256: the slight darkening is
// part of the look.
TColor TWallpaperGenerator::BlendColor(TColor a, TColor b, uint32_t w) {
  // w must lie in 0 to 255, or this wraps round. With w = 0 a channel of 255 becomes 255 * 255 >>
  // 8 = 254.
  const uint32_t v = 255u - w;
  TColor result = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t ak = (a >> shift) & 0xFFu;
    const uint32_t bk = (b >> shift) & 0xFFu;
    result |= (((ak * v + bk * w) >> 8) & 0xFFu) << shift;
  }
  return result;
}

int TWallpaperGenerator::BlendPixmap(TPixmap& destination, const TPixmap& source, int32_t x, int32_t y,
                                     int32_t opacity) {
  if (destination.format != FORMAT_RGBA || source.format != FORMAT_RGBA) {
    throw std::invalid_argument("BlendPixmap blends RGBA images only");
  }
  // 64-bit sums keep y + height and x + width from overflowing for positions near the int32_t
  // limits.
  const int64_t row_begin = std::max<int64_t>(0, y);
  const int64_t row_end = std::min<int64_t>(static_cast<int64_t>(y) + source.height, destination.height);
  if (row_begin >= row_end) return 0;
  const int64_t column_begin = std::max<int64_t>(0, x);
  const int64_t column_end = std::min<int64_t>(static_cast<int64_t>(x) + source.width, destination.width);
  const int64_t count = column_end - column_begin;
  const auto o = static_cast<uint32_t>(opacity);

  const TRenderKernels& kernels = RenderKernels();
  for (int64_t r = row_begin; r < row_end; ++r) {
    // An image wholly beside the frame draws nothing, yet its rows still poll.
    if (count > 0) BlendPixmapRow(destination, source, x, y, o, static_cast<int32_t>(r), kernels);
    PollMessages();
  }
  return 0;
}

}  // namespace dayarc
