// A whole frame painted in one pass over bands of rows: for each row the
// background, then every image over it in drawing order, then the canvas
// effect, while the row is still in the cache. Every step works on single
// pixels, so the bytes are those of the layers painted one after the other;
// the bands can be shared among threads.
#pragma once

#include <cstdint>
#include <vector>

#include "image/pixmap.h"
#include "render/layer_placement.h"
#include "render/render_kernels.h"

namespace dayarc {

struct TPaintPlan {
  bool night = false;
  TDayBackground day;
  TNightBackground night_sky;
  std::vector<TLayerPlacement> layers;
  const TPixmap* canvas = nullptr;
};

// Rows y_begin to y_end - 1 of frame, with the kernels given. An RGBA frame
// is painted in place; a BGR one (the bitmap file's rows) gets each row
// once it is finished, painted in RGBA beside it, its alpha left behind
// and the bytes after the pixels up to the pitch set to zero.
void PaintFrameRows(const TPaintPlan& plan, TPixmap& frame, const TRenderKernels& kernels, int32_t y_begin,
                    int32_t y_end);

// The whole frame in bands, on the paint threads, with the kernels in use.
void PaintFrame(const TPaintPlan& plan, TPixmap& frame);

// Blends the part of source that falls on destination row r, with source's
// top-left corner at (x, y); a row outside it is left alone.
void BlendPixmapRow(TPixmap& destination, const TPixmap& source, int32_t x, int32_t y, uint32_t opacity, int32_t r,
                    const TRenderKernels& kernels);

// The same on frame row r, width RGBA pixels at row.
void BlendImageOntoRow(uint8_t* row, int32_t width, const TPixmap& source, int32_t x, int32_t y, uint32_t opacity,
                       int32_t r, const TRenderKernels& kernels);

// The canvas effect on row y of frame, for a texture of any format.
void CanvasRow(TPixmap& frame, const TPixmap& texture, int32_t y, const TRenderKernels& kernels);

}  // namespace dayarc
