// TPixelRuns: an RGBA image kept as the runs of its pixels that a blend at
// full opacity does not pass over. Such a blend gives a source pixel of alpha
// 0 or 1 the weight 0, whatever its colour; only the other pixels are kept,
// packed one row after the other, so a layer that is mostly transparent
// costs little more than its visible part, and an empty row a single index.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "image/pixmap.h"

namespace dayarc {

struct TPixelRuns;
using PPixelRuns = std::shared_ptr<TPixelRuns>;

// Columns begin to end - 1 of a row; their pixels start at pixel (counted in
// pixels) of TPixelRuns::pixels.
struct TPixelSpan {
  int32_t begin;
  int32_t end;
  uint32_t pixel;
};

struct TPixelRuns {
  int32_t width = 0;
  int32_t height = 0;
  // The spans of row y are spans[row_spans[y]] to spans[row_spans[y + 1] - 1],
  // left to right, never touching one another.
  std::vector<uint32_t> row_spans;
  std::vector<TPixelSpan> spans;
  std::vector<uint8_t> pixels;  // RGBA

  // Whether a blend at full opacity gives the pixel the weight 0.
  static bool PassedOver(const uint8_t* rgba) { return rgba[3] < 2; }

  // An empty image of width x height to which rows are appended in order.
  static PPixelRuns Start(int32_t width, int32_t height);
  // Appends the next row, width RGBA pixels; with the last row the vectors
  // are trimmed to what they hold.
  void AppendRow(const uint8_t* rgba);
  int32_t RowsAppended() const { return static_cast<int32_t>(row_spans.size()) - 1; }

  // The bytes held, for choosing between this form and a TPixmap.
  std::size_t HeldBytes() const;
};

// The runs of an RGBA image.
PPixelRuns PixelRunsOf(const TPixmap& image);

}  // namespace dayarc
