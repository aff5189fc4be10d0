#include "render/frame_painter.h"

#include <algorithm>

#include "render/paint_threads.h"
#include "render/soft_light.h"

namespace dayarc {
namespace {

// Enough rows that a thread's share of a band outweighs taking it, few
// enough that the bands spread evenly and the message poll comes often.
constexpr int32_t BAND_ROWS = 16;

}  // namespace

void BlendPixmapRow(TPixmap& destination, const TPixmap& source, int32_t x, int32_t y, uint32_t opacity, int32_t r,
                    const TRenderKernels& kernels) {
  const int64_t source_row = static_cast<int64_t>(r) - y;
  if (source_row < 0 || source_row >= source.height) return;
  const int64_t column_begin = std::max<int64_t>(0, x);
  const int64_t column_end = std::min<int64_t>(static_cast<int64_t>(x) + source.width, destination.width);
  if (column_end <= column_begin) return;
  kernels.BlendRun(destination.PixelPtr(static_cast<int32_t>(column_begin), r),
                   source.PixelPtr(static_cast<int32_t>(column_begin - x), static_cast<int32_t>(source_row)),
                   static_cast<int32_t>(column_end - column_begin), opacity);
}

void CanvasRow(TPixmap& frame, const TPixmap& texture, int32_t y, const TRenderKernels& kernels) {
  uint8_t* p = frame.PixelPtr(0, y);
  const uint8_t* t = texture.PixelPtr(0, y);
  if (texture.format == FORMAT_RGB) {
    kernels.CanvasRgbRun(p, t, frame.width);
    return;
  }
  // Any other format through its channel offsets.
  const TPixelFormatInfo& info = FormatInfo(texture.format);
  const int red = info.grey ? 0 : info.red;
  const int green = info.grey ? 0 : info.green;
  const int blue = info.grey ? 0 : info.blue;
  const int step = info.bytes_per_pixel;
  for (int32_t x = 0; x < frame.width; ++x, p += 4, t += step) {
    p[0] = SoftLight(p[0], t[red]);
    p[1] = SoftLight(p[1], t[green]);
    p[2] = SoftLight(p[2], t[blue]);
    p[3] = 255;
  }
}

void PaintFrameRows(const TPaintPlan& plan, TPixmap& frame, const TRenderKernels& kernels, int32_t y_begin,
                    int32_t y_end) {
  for (int32_t y = y_begin; y < y_end; ++y) {
    uint8_t* row = frame.PixelPtr(0, y);
    if (plan.night) {
      kernels.NightBackgroundRow(plan.night_sky, y, row);
    } else {
      kernels.DayBackgroundRow(plan.day, y, row);
    }
    for (const TLayerPlacement& layer : plan.layers) {
      BlendPixmapRow(frame, *layer.image, layer.x, layer.y, 255, y, kernels);
    }
    if (plan.canvas) CanvasRow(frame, *plan.canvas, y, kernels);
  }
}

void PaintFrame(const TPaintPlan& plan, TPixmap& frame) {
  const TRenderKernels& kernels = RenderKernels();
  const int32_t bands = (frame.height + BAND_ROWS - 1) / BAND_ROWS;
  RunBands(bands, [&](int32_t band) {
    const int32_t y_begin = band * BAND_ROWS;
    PaintFrameRows(plan, frame, kernels, y_begin, std::min(y_begin + BAND_ROWS, frame.height));
  });
}

}  // namespace dayarc
