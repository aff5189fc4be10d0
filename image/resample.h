// Bilinear resampling of a whole image.
#pragma once

#include "image/pixmap.h"
#include "image/row_decoder.h"

namespace dayarc {

// A new image of width x height in the format of image, which is left
// unchanged. Four-pixel bilinear filter on the four channels independently
// (not premultiplied), in single precision; edges are clamped and no pixel
// outside the source is read; a reduction by a large factor does not average
// over larger areas. Resampling to the same size gives an exact copy.
PPixmap ResamplePixmap(const TPixmap& image, int32_t width, int32_t height);

// The same filter fed row by row as an image is decoded, keeping only the
// top-left crop_width x crop_height pixels of the width x height result:
// the same bytes as ResamplePixmap of the whole image, cut. It reads no row
// beyond the last one the kept part needs, and holds two filtered rows
// instead of the whole source.
PPixmap ResampleRows(TRowDecoder& rows, int32_t width, int32_t height, int32_t crop_width, int32_t crop_height);

}  // namespace dayarc
