// Bilinear resampling of a whole image.
#pragma once

#include <functional>

#include "image/pixel_runs.h"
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

// The bytes of ResampleRows(rows, width, height, width, height) as pixel
// runs, for an RGBA image that is mostly transparent: the rows are turned
// into runs one by one as they are filtered, and no dense image of the
// result is ever held.
PPixelRuns ResampleRowsToRuns(TRowDecoder& rows, int32_t width, int32_t height);

// Runs work(band) once for every band from 0 to band_count - 1, in any
// order and on any thread, and returns when all are done.
using TBandRunner = void (*)(const void* context, int32_t band_count, const std::function<void(int32_t)>& work);

// The bytes of ResampleRows for a source held whole, whose rows are filtered
// in bands of rows that run side by side: for a result much larger than its
// source, where one thread filtering every row would take longest.
PPixmap ResampleBands(const TPixmap& source, int32_t width, int32_t height, int32_t crop_width, int32_t crop_height,
                      TBandRunner run, const void* context);

}  // namespace dayarc
