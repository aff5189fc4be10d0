/*
 * Paints a whole frame from a plan in a single pass, finishing each row before the next:
 * background, layers in order, then canvas. PaintFrame cuts the frame into bands of rows, and
 * RunBands calls PaintFrameRows for each. Rows are always composed as RGBA, either directly in the
 * frame or in a buffer that is then converted to the frame's format. The single-step row functions
 * share the same inner code, so separate passes and the fused one treat a row alike.
 */
#include "render/frame_painter.h"

#include <algorithm>
#include <vector>

#include "image/pixel_convert.h"
#include "render/layer_blend.h"
#include "render/paint_threads.h"
#include "render/soft_light.h"

namespace dayarc {
namespace {

// Enough rows that a thread's share of a band outweighs taking it, few
// enough that the bands spread evenly and the message poll comes often.
constexpr int32_t BAND_ROWS = 16;

// p is a row of RGBA pixels, and the texture must be at least width pixels wide and reach row y;
// RequireCanvas checks this for the generator.
void CanvasOntoRow(uint8_t* p, int32_t width, const TPixmap& texture, int32_t y, const TRenderKernels& kernels) {
  const uint8_t* t = texture.PixelPtr(0, y);
  if (texture.format == FORMAT_RGB) {
    kernels.CanvasRgbRun(p, t, width);
    return;
  }
  // Any other format through its channel offsets.
  const TPixelFormatInfo& info = FormatInfo(texture.format);
  // A grey texture has one value for all three channels, read from the pixel's first byte.
  const int red = info.grey ? 0 : info.red;
  const int green = info.grey ? 0 : info.green;
  const int blue = info.grey ? 0 : info.blue;
  const int step = info.bytes_per_pixel;
  for (int32_t x = 0; x < width; ++x, p += 4, t += step) {
    p[0] = SoftLight(p[0], t[red]);
    p[1] = SoftLight(p[1], t[green]);
    p[2] = SoftLight(p[2], t[blue]);
    p[3] = 255;
  }
}

// Frame row y, width RGBA pixels at row: background, layers, canvas.
void PaintRow(const TPaintPlan& plan, uint8_t* row, int32_t width, int32_t y, const TRenderKernels& kernels) {
  // The background comes first because it fills the row; the layers blend with what is already
  // there.
  if (plan.night) {
    kernels.NightBackgroundRow(plan.night_sky, y, row);
  } else {
    kernels.DayBackgroundRow(plan.day, y, row);
  }
  for (const TLayerPlacement& layer : plan.layers) BlendLayerOntoRow(row, width, layer, y, kernels);
  if (plan.canvas) CanvasOntoRow(row, width, *plan.canvas, y, kernels);
}

}  // namespace

// r is the frame row and (x, y) the image's top left corner, which may lie outside the frame. With
// x = -10, a source 100 wide and a row 50 wide, columns 0 to 49 are painted from source columns 10
// to 59.
void BlendImageOntoRow(uint8_t* row, int32_t width, const TPixmap& source, int32_t x, int32_t y, uint32_t opacity,
                       int32_t r, const TRenderKernels& kernels) {
  const int64_t source_row = static_cast<int64_t>(r) - y;
  if (source_row < 0 || source_row >= source.height) return;
  const int64_t column_begin = std::max<int64_t>(0, x);
  const int64_t column_end = std::min<int64_t>(static_cast<int64_t>(x) + source.width, width);
  if (column_end <= column_begin) return;
  kernels.BlendRun(row + column_begin * 4,
                   source.PixelPtr(static_cast<int32_t>(column_begin - x), static_cast<int32_t>(source_row)),
                   static_cast<int32_t>(column_end - column_begin), opacity);
}

void BlendPixmapRow(TPixmap& destination, const TPixmap& source, int32_t x, int32_t y, uint32_t opacity, int32_t r,
                    const TRenderKernels& kernels) {
  if (static_cast<int64_t>(r) - y < 0 || static_cast<int64_t>(r) - y >= source.height) return;
  BlendImageOntoRow(destination.PixelPtr(0, r), destination.width, source, x, y, opacity, r, kernels);
}

void CanvasRow(TPixmap& frame, const TPixmap& texture, int32_t y, const TRenderKernels& kernels) {
  CanvasOntoRow(frame.PixelPtr(0, y), frame.width, texture, y, kernels);
}

void PaintFrameRows(const TPaintPlan& plan, TPixmap& frame, const TRenderKernels& kernels, int32_t y_begin,
                    int32_t y_end) {
  if (frame.format == FORMAT_RGBA) {
    for (int32_t y = y_begin; y < y_end; ++y) PaintRow(plan, frame.PixelPtr(0, y), frame.width, y, kernels);
    return;
  }
  // The row is converted while it is still in the cache, so the frame is
  // never held, nor read again, as RGBA.
  std::vector<uint8_t> rgba(static_cast<std::size_t>(frame.width) * 4);
  // The pixels' own bytes; the row's pitch may be larger.
  const std::size_t pixel_bytes = static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.BytesPerPixel());
  for (int32_t y = y_begin; y < y_end; ++y) {
    PaintRow(plan, rgba.data(), frame.width, y, kernels);
    uint8_t* out = frame.PixelPtr(0, y);
    ConvertPixels(rgba.data(), FORMAT_RGBA, out, frame.format, frame.width);
    // Clears the padding after the last pixel, so that it holds no leftover bytes.
    std::fill(out + pixel_bytes, out + frame.pitch, uint8_t{0});
  }
}

void PaintFrame(const TPaintPlan& plan, TPixmap& frame) {
  const TRenderKernels& kernels = RenderKernels();
  // Rounds up so that a short last band is not lost: 1080 rows give 1095 / 16 = 68 bands, the last
  // with 8 rows.
  const int32_t bands = (frame.height + BAND_ROWS - 1) / BAND_ROWS;
  // Each band writes only its own rows and merely reads the plan, and the conversion buffer
  // belongs to the call, so the bands need no order among themselves.
  RunBands(bands, [&](int32_t band) {
    const int32_t y_begin = band * BAND_ROWS;
    PaintFrameRows(plan, frame, kernels, y_begin, std::min(y_begin + BAND_ROWS, frame.height));
  });
}

}  // namespace dayarc
