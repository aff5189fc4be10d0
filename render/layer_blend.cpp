/*
 * Blends placed layers into RGBA rows, choosing between pixel runs and a plain image by whether
 * the layer has runs. BlendLayerOntoRow makes that choice for one row, while BlendLayer makes it
 * once, then walks the frame rows the layer covers. Run rows end in BlendRunsOntoRow, which
 * alternates dimmed gaps with blended spans.
 */
#include "render/layer_blend.h"

#include <algorithm>
#include <stdexcept>

#include "render/frame_painter.h"
#include "render/message_poll.h"
#include "render/wallpaper_generator.h"

namespace dayarc {

void BlendRunsOntoRow(uint8_t* row, int32_t width, const TPixelRuns& runs, int32_t x, int32_t y, int32_t r,
                      const TRenderKernels& kernels) {
  const int64_t source_row = static_cast<int64_t>(r) - y;
  if (source_row < 0 || source_row >= runs.height) return;
  const int64_t column_begin = std::max<int64_t>(0, x);
  const int64_t column_end = std::min<int64_t>(static_cast<int64_t>(x) + runs.width, width);
  if (column_end <= column_begin) return;
  // Entry r of row_spans is where row r's spans start and entry r + 1 where they end, so the table
  // needs height + 1 entries.
  const TPixelSpan* span = runs.spans.data() + runs.row_spans[static_cast<std::size_t>(source_row)];
  const TPixelSpan* const spans_end = runs.spans.data() + runs.row_spans[static_cast<std::size_t>(source_row) + 1];
  int64_t done = column_begin;  // frame columns before it are blended
  for (; span != spans_end; ++span) {
    // Starting no earlier than done keeps the gap count below from going negative.
    const int64_t begin = std::max<int64_t>(static_cast<int64_t>(x) + span->begin, done);
    const int64_t end = std::min<int64_t>(static_cast<int64_t>(x) + span->end, column_end);
    // Stopping here relies on spans standing in ascending column order.
    if (begin >= column_end) break;
    if (end <= begin) continue;
    kernels.DimRun(row + done * 4, static_cast<int32_t>(begin - done));
    // Skips pixels cut off at the left: with x = -10 and a span from 4 to 20, begin is 0 and
    // blending starts 6 pixels into the span.
    const int64_t first_pixel = span->pixel + (begin - x - span->begin);
    kernels.BlendRun(row + begin * 4, runs.pixels.data() + first_pixel * 4, static_cast<int32_t>(end - begin), 255);
    done = end;
  }
  kernels.DimRun(row + done * 4, static_cast<int32_t>(column_end - done));
}

void BlendLayerOntoRow(uint8_t* row, int32_t width, const TLayerPlacement& layer, int32_t r,
                       const TRenderKernels& kernels) {
  if (layer.runs) {
    BlendRunsOntoRow(row, width, *layer.runs, layer.x, layer.y, r, kernels);
  } else {
    BlendImageOntoRow(row, width, *layer.image, layer.x, layer.y, 255, r, kernels);
  }
}

void BlendLayer(TPixmap& frame, const TLayerPlacement& layer) {
  if (!layer.runs) {
    TWallpaperGenerator::BlendPixmap(frame, *layer.image, layer.x, layer.y, 255);
    return;
  }
  // The kernels step four bytes per pixel, which would overrun narrower rows.
  if (frame.format != FORMAT_RGBA) throw std::invalid_argument("BlendPixmap blends RGBA images only");
  const int64_t row_begin = std::max<int64_t>(0, layer.y);
  const int64_t row_end = std::min<int64_t>(static_cast<int64_t>(layer.y) + layer.runs->height, frame.height);
  const TRenderKernels& kernels = RenderKernels();
  for (int64_t r = row_begin; r < row_end; ++r) {
    BlendRunsOntoRow(frame.PixelPtr(0, static_cast<int32_t>(r)), frame.width, *layer.runs, layer.x, layer.y,
                     static_cast<int32_t>(r), kernels);
    PollMessages();
  }
}

}  // namespace dayarc
