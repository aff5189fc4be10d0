// Blending a placed layer, held either as an image or as its pixel runs, at
// opacity 255. Both forms give the bytes of BlendPixmap: the runs blend their
// pixels with the same kernel, and the columns between them, which the image
// would have blended at weight 0, get what that weight does.
#pragma once

#include <cstdint>

#include "image/pixel_runs.h"
#include "image/pixmap.h"
#include "render/layer_placement.h"
#include "render/render_kernels.h"

namespace dayarc {

// Frame row r, width RGBA pixels at row, under the runs with their top-left
// corner at (x, y); a row outside them is left alone.
void BlendRunsOntoRow(uint8_t* row, int32_t width, const TPixelRuns& runs, int32_t x, int32_t y, int32_t r,
                      const TRenderKernels& kernels);

// The same for a layer in either form.
void BlendLayerOntoRow(uint8_t* row, int32_t width, const TLayerPlacement& layer, int32_t r,
                       const TRenderKernels& kernels);

// The whole layer over an RGBA frame, row by row with the message poll.
void BlendLayer(TPixmap& frame, const TLayerPlacement& layer);

}  // namespace dayarc
