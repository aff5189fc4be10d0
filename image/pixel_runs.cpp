/*
 * Builds the run form of an RGBA image row by row: Start checks the size and opens the row index,
 * AppendRow adds the spans and pixels of the next row, and PixelRunsOf drives both for a finished
 * pixmap.
 */
#include "image/pixel_runs.h"

#include <stdexcept>

namespace dayarc {

PPixelRuns TPixelRuns::Start(int32_t width, int32_t height) {
  if (width < 0 || height < 0) throw std::invalid_argument("Invalid size for pixel runs");
  auto runs = std::make_shared<TPixelRuns>();
  runs->width = width;
  runs->height = height;
  runs->row_spans.reserve(static_cast<std::size_t>(height) + 1);
  // The leading 0 lets row y be bounded by entries y and y + 1, and an empty row simply repeats
  // the previous entry.
  runs->row_spans.push_back(0);
  return runs;
}

void TPixelRuns::AppendRow(const uint8_t* rgba) {
  if (RowsAppended() >= height) throw std::logic_error("TPixelRuns: more rows appended than the image has");
  int32_t x = 0;
  while (x < width) {
    while (x < width && PassedOver(rgba + static_cast<std::ptrdiff_t>(x) * 4)) ++x;
    if (x == width) break;
    const int32_t begin = x;
    while (x < width && !PassedOver(rgba + static_cast<std::ptrdiff_t>(x) * 4)) ++x;
    // In a first row with alphas 0, 255, 255, 1, 9 the spans are {1, 3, 0} and {4, 5, 2}: the
    // pixel index is taken before the pixels are appended.
    spans.push_back({begin, x, static_cast<uint32_t>(pixels.size() / 4)});
    pixels.insert(pixels.end(), rgba + static_cast<std::ptrdiff_t>(begin) * 4, rgba + static_cast<std::ptrdiff_t>(x) * 4);
  }
  row_spans.push_back(static_cast<uint32_t>(spans.size()));
  if (RowsAppended() == height) {
    // Growing by doubling leaves up to half again unused.
    spans.shrink_to_fit();
    pixels.shrink_to_fit();
  }
}

std::size_t TPixelRuns::HeldBytes() const {
  return row_spans.capacity() * sizeof(uint32_t) + spans.capacity() * sizeof(TPixelSpan) + pixels.capacity();
}

PPixelRuns PixelRunsOf(const TPixmap& image) {
  if (image.format != FORMAT_RGBA) throw std::invalid_argument("Pixel runs are made of RGBA images only");
  PPixelRuns runs = TPixelRuns::Start(image.width, image.height);
  for (int32_t y = 0; y < image.height; ++y) runs->AppendRow(image.PixelPtr(0, y));
  return runs;
}

}  // namespace dayarc
