// Bilinear resampling of a whole image.
#pragma once

#include "image/pixmap.h"

namespace dayarc {

// A new image of width x height in the format of image, which is left
// unchanged. Four-pixel bilinear filter on the four channels independently
// (not premultiplied), in single precision; edges are clamped and no pixel
// outside the source is read; a reduction by a large factor does not average
// over larger areas. Resampling to the same size gives an exact copy.
PPixmap ResamplePixmap(const TPixmap& image, int32_t width, int32_t height);

}  // namespace dayarc
