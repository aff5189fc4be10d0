#include "image/resample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "image/pixel_convert.h"
#include "image/resample_rows.h"

namespace dayarc {
namespace {

// Pixel-centre mapping: u = (j + 0.5) * (source / destination) - 0.5, in
// single precision, clamped so that no neighbour outside the image is read.
std::vector<TSamplePosition> SamplePositions(int32_t source_size, int32_t dest_size) {
  std::vector<TSamplePosition> positions(static_cast<std::size_t>(dest_size));
  const float ratio = static_cast<float>(source_size) / static_cast<float>(dest_size);
  for (int32_t j = 0; j < dest_size; ++j) {
    const float u = (static_cast<float>(j) + 0.5f) * ratio - 0.5f;
    const float base = std::floor(u);
    TSamplePosition& pos = positions[static_cast<std::size_t>(j)];
    if (base < 0.0f) {
      pos.base = 0;
      pos.fraction = 0.0f;
    } else if (base >= static_cast<float>(source_size - 1)) {
      pos.base = source_size - 1;
      pos.fraction = 0.0f;
    } else {
      pos.base = static_cast<int32_t>(base);
      pos.fraction = u - base;
    }
    pos.next = pos.base + 1 < source_size ? pos.base + 1 : pos.base;
  }
  return positions;
}

inline float Lerp(float a, float b, float f) { return a + (b - a) * f; }

inline uint8_t ToChannel(float v) {
  const int32_t i = static_cast<int32_t>(v);  // truncation toward zero
  return static_cast<uint8_t>(i < 0 ? 0 : (i > 255 ? 255 : i));
}

PPixmap ToRgba(const TPixmap& image) {
  PPixmap copy = TPixmap::Create(image.width, image.height, FORMAT_RGBA, 4);
  for (int32_t y = 0; y < image.height; ++y) {
    ConvertPixels(image.PixelPtr(0, y), image.format, copy->PixelPtr(0, y), FORMAT_RGBA, image.width);
  }
  return copy;
}

}  // namespace

PPixmap ResamplePixmap(const TPixmap& image, int32_t width, int32_t height) {
  if (width <= 0 || height <= 0 || image.width <= 0 || image.height <= 0) {
    throw std::invalid_argument("Cannot resample an empty image");
  }
  // Every position then falls on a pixel with fraction 0: the filter copies.
  if (width == image.width && height == image.height) {
    PPixmap copy = TPixmap::Create(width, height, image.format, 4);
    const auto row_bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(image.BytesPerPixel());
    for (int32_t y = 0; y < height; ++y) std::memcpy(copy->PixelPtr(0, y), image.PixelPtr(0, y), row_bytes);
    return copy;
  }

  PPixmap rgba_copy;
  const TPixmap* source = &image;
  if (image.format != FORMAT_RGBA) {
    rgba_copy = ToRgba(image);
    source = rgba_copy.get();
  }

  const std::vector<TSamplePosition> columns = SamplePositions(source->width, width);
  const std::vector<TSamplePosition> rows = SamplePositions(source->height, height);

  // Each source row is interpolated across once into a row of floats, and
  // kept while the next destination row still needs it: successive rows of a
  // mild reduction or of an enlargement share their source rows. The values
  // are the same as interpolating afresh for every destination pixel.
  const std::size_t row_floats = static_cast<std::size_t>(width) * 4;
  std::vector<float> across_a(row_floats);
  std::vector<float> across_b(row_floats);
  float* cached[2] = {across_a.data(), across_b.data()};
  int32_t cached_row[2] = {-1, -1};
  auto across = [&](int32_t source_row) -> const float* {
    for (int k = 0; k < 2; ++k) {
      if (cached_row[k] == source_row) return cached[k];
    }
    // Replace the entry the current destination row does not use.
    const int slot = cached_row[0] == -1 ? 0 : (cached_row[1] == -1 ? 1 : (cached_row[0] < cached_row[1] ? 0 : 1));
    float* out = cached[slot];
    const uint8_t* line = source->PixelPtr(0, source_row);
    for (int32_t x = 0; x < width; ++x, out += 4) {
      const TSamplePosition& col = columns[static_cast<std::size_t>(x)];
      const uint8_t* a = line + col.base * 4;
      const uint8_t* b = line + col.next * 4;
      for (int k = 0; k < 4; ++k) out[k] = Lerp(a[k], b[k], col.fraction);
    }
    cached_row[slot] = source_row;
    return cached[slot];
  };

  PPixmap result = TPixmap::Create(width, height, FORMAT_RGBA, 4);
  for (int32_t y = 0; y < height; ++y) {
    const TSamplePosition& row = rows[static_cast<std::size_t>(y)];
    const float* upper = across(row.base);
    // Rows only move down and next is at most base + 1, so fetching next
    // never evicts base.
    const float* lower = across(row.next);
    uint8_t* out = result->PixelPtr(0, y);
    for (std::size_t i = 0; i < row_floats; ++i) out[i] = ToChannel(Lerp(upper[i], lower[i], row.fraction));
  }

  if (image.format == FORMAT_RGBA) return result;
  PPixmap converted = TPixmap::Create(width, height, image.format, 4);
  for (int32_t y = 0; y < height; ++y) {
    ConvertPixels(result->PixelPtr(0, y), FORMAT_RGBA, converted->PixelPtr(0, y), image.format, width);
  }
  return converted;
}

void LerpAcrossReference(const uint8_t* line, const TSamplePosition* columns, int32_t count, float* out) {
  for (int32_t x = 0; x < count; ++x, out += 4) {
    const TSamplePosition& col = columns[x];
    const uint8_t* a = line + col.base * 4;
    const uint8_t* b = line + col.next * 4;
    for (int k = 0; k < 4; ++k) out[k] = Lerp(a[k], b[k], col.fraction);
  }
}

void LerpDownReference(const float* upper, const float* lower, float fraction, std::size_t count, uint8_t* out) {
  for (std::size_t i = 0; i < count; ++i) out[i] = ToChannel(Lerp(upper[i], lower[i], fraction));
}

const TResampleKernels& ResampleKernelsFor(TSimdLevel level) {
  static const auto tables = MakeSimdTables<TResampleKernels>([](TSimdLevel usable) {
    TResampleKernels kernels{LerpAcrossReference, LerpDownReference};
    if (usable >= TSimdLevel::Sse2) FillSse2ResampleKernels(kernels);
    if (usable >= TSimdLevel::Avx2) FillAvx2ResampleKernels(kernels);
    return kernels;
  });
  return SimdTableFor(tables, level);
}

const TResampleKernels& ResampleKernels() { return ResampleKernelsFor(ActiveSimdLevel()); }

namespace {

void CheckCropSizes(int32_t width, int32_t height, int32_t source_width, int32_t source_height, int32_t crop_width,
                    int32_t crop_height) {
  if (width <= 0 || height <= 0 || source_width <= 0 || source_height <= 0) {
    throw std::invalid_argument("Cannot resample an empty image");
  }
  if (crop_width <= 0 || crop_height <= 0 || crop_width > width || crop_height > height) {
    throw std::invalid_argument("The part kept must lie within the resampled image");
  }
}

// The two source rows, filtered across, that the destination row being
// written reads, for the resamplers built on the kernels: the same kernels on
// the same values whichever way the source rows arrive.
class TRowFilter {
 public:
  TRowFilter(const TResampleKernels& kernels, const std::vector<TSamplePosition>& columns, int32_t source_width,
             int32_t crop_width, TPixelFormat format)
      : kernels_(kernels),
        columns_(columns),
        source_width_(source_width),
        crop_width_(crop_width),
        format_(format),
        row_floats_(static_cast<std::size_t>(crop_width) * 4),
        across_a_(row_floats_),
        across_b_(row_floats_),
        rgba_line_(format == FORMAT_RGBA ? 0 : static_cast<std::size_t>(source_width) * 4),
        out_line_(format == FORMAT_RGBA ? 0 : row_floats_) {}
  TRowFilter(const TRowFilter&) = delete;
  TRowFilter& operator=(const TRowFilter&) = delete;

  // line_of(source_row) gives a source row that neither kept row is.
  template <class LineOf>
  void WriteRow(const TSamplePosition& row, LineOf&& line_of, TPixmap& result, int32_t y) {
    uint8_t* out = format_ == FORMAT_RGBA ? result.PixelPtr(0, y) : out_line_.data();
    WriteRgbaRow(row, line_of, out);
    if (format_ != FORMAT_RGBA) ConvertPixels(out, FORMAT_RGBA, result.PixelPtr(0, y), format_, crop_width_);
  }

  // The row as RGBA, crop_width pixels at out, whatever the source's format.
  template <class LineOf>
  void WriteRgbaRow(const TSamplePosition& row, LineOf&& line_of, uint8_t* out) {
    const float* upper = Across(row.base, line_of);
    const float* lower = Across(row.next, line_of);
    kernels_.Down(upper, lower, row.fraction, row_floats_, out);
  }

 private:
  template <class LineOf>
  const float* Across(int32_t source_row, LineOf& line_of) {
    for (int k = 0; k < 2; ++k) {
      if (cached_row_[k] == source_row) return cached_[k];
    }
    const uint8_t* line = line_of(source_row);
    if (format_ != FORMAT_RGBA) {
      ConvertPixels(line, format_, rgba_line_.data(), FORMAT_RGBA, source_width_);
      line = rgba_line_.data();
    }
    const int slot =
        cached_row_[0] == -1 ? 0 : (cached_row_[1] == -1 ? 1 : (cached_row_[0] < cached_row_[1] ? 0 : 1));
    kernels_.Across(line, columns_.data(), crop_width_, cached_[slot]);
    cached_row_[slot] = source_row;
    return cached_[slot];
  }

  const TResampleKernels& kernels_;
  const std::vector<TSamplePosition>& columns_;
  const int32_t source_width_;
  const int32_t crop_width_;
  const TPixelFormat format_;
  const std::size_t row_floats_;
  std::vector<float> across_a_;
  std::vector<float> across_b_;
  float* cached_[2] = {across_a_.data(), across_b_.data()};
  int32_t cached_row_[2] = {-1, -1};
  std::vector<uint8_t> rgba_line_;
  std::vector<uint8_t> out_line_;
};

}  // namespace

PPixmap ResampleBands(const TPixmap& source, int32_t width, int32_t height, int32_t crop_width, int32_t crop_height,
                      TBandRunner run, const void* context) {
  const int32_t source_width = source.width;
  const int32_t source_height = source.height;
  CheckCropSizes(width, height, source_width, source_height, crop_width, crop_height);
  const TPixelFormat format = source.format;
  PPixmap result = TPixmap::Create(crop_width, crop_height, format, 4);
  if (width == source_width && height == source_height) {
    const auto row_bytes = static_cast<std::size_t>(crop_width) * static_cast<std::size_t>(BytesPerPixel(format));
    for (int32_t y = 0; y < crop_height; ++y) std::memcpy(result->PixelPtr(0, y), source.PixelPtr(0, y), row_bytes);
    return result;
  }
  const std::vector<TSamplePosition> columns = SamplePositions(source_width, width);
  const std::vector<TSamplePosition> positions = SamplePositions(source_height, height);
  const TResampleKernels& kernels = ResampleKernels();
  // Enough rows that a band outweighs taking it.
  constexpr int32_t BAND_ROWS = 32;
  const int32_t bands = (crop_height + BAND_ROWS - 1) / BAND_ROWS;
  run(context, bands, [&](int32_t band) {
    // Each band filters the source rows it needs itself, exactly as the
    // row-by-row filter does: the same kernels on the same values.
    TRowFilter filter(kernels, columns, source_width, crop_width, format);
    const auto line_of = [&](int32_t source_row) { return source.PixelPtr(0, source_row); };
    const int32_t y_end = std::min(crop_height, (band + 1) * BAND_ROWS);
    for (int32_t y = band * BAND_ROWS; y < y_end; ++y) {
      filter.WriteRow(positions[static_cast<std::size_t>(y)], line_of, *result, y);
    }
  });
  return result;
}

namespace {

// The rows the filter asks for never go back beyond the two it keeps, so
// the decoder can run ahead row by row; the rows in between are decoded
// and dropped. write(filter, position, line_of, y) makes row y.
template <class Write>
void FilterDecodedRows(TRowDecoder& rows, int32_t width, int32_t height, int32_t crop_width, int32_t crop_height,
                       Write&& write) {
  const std::vector<TSamplePosition> columns = SamplePositions(rows.Width(), width);
  const std::vector<TSamplePosition> positions = SamplePositions(rows.Height(), height);
  TRowFilter filter(ResampleKernels(), columns, rows.Width(), crop_width, rows.Format());
  int32_t next_row = 0;  // the next row the decoder gives
  const uint8_t* last_line = nullptr;
  const auto line_of = [&](int32_t source_row) {
    if (source_row < next_row - 1) throw std::logic_error("ResampleRows: a row was asked for again");
    while (next_row <= source_row) {
      last_line = rows.NextRow();
      ++next_row;
    }
    return last_line;
  };
  for (int32_t y = 0; y < crop_height; ++y) write(filter, positions[static_cast<std::size_t>(y)], line_of, y);
}

}  // namespace

PPixmap ResampleRows(TRowDecoder& rows, int32_t width, int32_t height, int32_t crop_width, int32_t crop_height) {
  const int32_t source_width = rows.Width();
  const int32_t source_height = rows.Height();
  CheckCropSizes(width, height, source_width, source_height, crop_width, crop_height);
  const TPixelFormat format = rows.Format();
  PPixmap result = TPixmap::Create(crop_width, crop_height, format, 4);
  if (width == source_width && height == source_height) {
    const auto row_bytes = static_cast<std::size_t>(crop_width) * static_cast<std::size_t>(BytesPerPixel(format));
    for (int32_t y = 0; y < crop_height; ++y) std::memcpy(result->PixelPtr(0, y), rows.NextRow(), row_bytes);
    return result;
  }
  FilterDecodedRows(rows, width, height, crop_width, crop_height,
                    [&](TRowFilter& filter, const TSamplePosition& position, auto& line_of, int32_t y) {
                      filter.WriteRow(position, line_of, *result, y);
                    });
  return result;
}

PPixelRuns ResampleRowsToRuns(TRowDecoder& rows, int32_t width, int32_t height) {
  CheckCropSizes(width, height, rows.Width(), rows.Height(), width, height);
  if (rows.Format() != FORMAT_RGBA) throw std::invalid_argument("Pixel runs are made of RGBA images only");
  PPixelRuns runs = TPixelRuns::Start(width, height);
  if (width == rows.Width() && height == rows.Height()) {
    for (int32_t y = 0; y < height; ++y) runs->AppendRow(rows.NextRow());
    return runs;
  }
  // One row of the result at a time, never the whole image.
  std::vector<uint8_t> line(static_cast<std::size_t>(width) * 4);
  FilterDecodedRows(rows, width, height, width, height,
                    [&](TRowFilter& filter, const TSamplePosition& position, auto& line_of, int32_t) {
                      filter.WriteRgbaRow(position, line_of, line.data());
                      runs->AppendRow(line.data());
                    });
  return runs;
}

}  // namespace dayarc
