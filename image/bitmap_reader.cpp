/*
 * Turns a 24-bit bottom-up bitmap, held in memory or read from disk, into a pixmap whose row 0 is
 * the top row. Both entry points pass the 54 header bytes through ReadHeaders, which either
 * returns a complete layout or refuses the image, and both then demand that the real length equals
 * the length this layout implies. Pixels are touched after that, so the in-memory copy can run
 * without bounds checks.
 */
#include "image/bitmap_reader.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "image/bitmap_layout.h"
#include "platform/files.h"

namespace dayarc {
namespace {

constexpr std::size_t kHeaderSize = BITMAP_HEADER_SIZE;

uint32_t Le16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8; }
uint32_t Le32(const uint8_t* p) { return Le16(p) | Le16(p + 2) << 16; }

struct TBitmapLayout {
  int32_t width;
  int32_t height;
  std::size_t stride;
  std::size_t file_size;
};

// The layout the 54 header bytes describe, when they are what SaveBitmap
// writes.
std::optional<TBitmapLayout> ReadHeaders(const uint8_t* h) {
  if (h[0] != 'B' || h[1] != 'M') return std::nullopt;
  if (Le32(h + 10) != kHeaderSize || Le32(h + 14) != 40) return std::nullopt;
  const auto width = static_cast<int32_t>(Le32(h + 18));
  const auto height = static_cast<int32_t>(Le32(h + 22));
  // A negative height would mean top-down rows, which SaveBitmap never writes.
  if (width < 1 || height < 1 || width > BITMAP_MAX_SIDE || height > BITMAP_MAX_SIDE) return std::nullopt;
  if (Le16(h + 26) != 1 || Le16(h + 28) != 24 || Le32(h + 30) != 0 || Le32(h + 46) != 0) return std::nullopt;

  // The largest accepted image, 16384 by 16384, takes 49152 * 16384 = 805306368 bytes, so the
  // sizes still fit the header's 32-bit fields. A 5 by 2 image has 15 pixel bytes a row, a stride
  // of 16 and a file of 54 + 32 = 86 bytes.
  const auto stride = static_cast<uint64_t>(BitmapStride(width));
  const uint64_t image_size = stride * static_cast<uint64_t>(height);
  if (Le32(h + 34) != image_size || Le32(h + 2) != kHeaderSize + image_size) return std::nullopt;
  return TBitmapLayout{width, height, static_cast<std::size_t>(stride),
                       static_cast<std::size_t>(kHeaderSize + image_size)};
}

PPixmap UnpackRows(const TBitmapLayout& layout, const uint8_t* rows) {
  PPixmap image = TPixmap::Create(layout.width, layout.height, FORMAT_BGR, 4);
  const std::size_t row_bytes = static_cast<std::size_t>(layout.width) * 3;
  // The file's first row is the bottom of the picture, so y counts down while rows moves forward
  // by the padded stride; the copy takes row_bytes and leaves the padding behind.
  for (int32_t y = layout.height - 1; y >= 0; --y, rows += layout.stride) {
    std::memcpy(image->PixelPtr(0, y), rows, row_bytes);
  }
  return image;
}

struct TFileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

PPixmap DecodeBitmap(std::span<const uint8_t> bytes) {
  if (bytes.size() < kHeaderSize) return nullptr;
  const std::optional<TBitmapLayout> layout = ReadHeaders(bytes.data());
  if (!layout || bytes.size() != layout->file_size) return nullptr;
  return UnpackRows(*layout, bytes.data() + kHeaderSize);
}

PPixmap LoadBitmap(const std::string& path) {
  std::unique_ptr<std::FILE, TFileCloser> file(platform::OpenFile(path, "rb"));
  if (!file) return nullptr;
  uint8_t header[kHeaderSize];
  if (std::fread(header, 1, kHeaderSize, file.get()) != kHeaderSize) return nullptr;
  // Nothing large is allocated before the headers and the file's length agree.
  const std::optional<TBitmapLayout> layout = ReadHeaders(header);
  if (!layout) return nullptr;
  if (std::fseek(file.get(), 0, SEEK_END) != 0) return nullptr;
  const long size = std::ftell(file.get());
  if (size < 0 || static_cast<unsigned long>(size) != layout->file_size) return nullptr;
  // Measuring the length left the position at the end; reading must resume at the first pixel row.
  if (std::fseek(file.get(), static_cast<long>(kHeaderSize), SEEK_SET) != 0) return nullptr;

  PPixmap image = TPixmap::Create(layout->width, layout->height, FORMAT_BGR, 4);
  std::vector<uint8_t> row(layout->stride);
  const std::size_t row_bytes = static_cast<std::size_t>(layout->width) * 3;
  for (int32_t y = layout->height - 1; y >= 0; --y) {
    // The whole stride is read, padding included, so that the next read begins on a row boundary;
    // a short read drops the partly filled image.
    if (std::fread(row.data(), 1, row.size(), file.get()) != row.size()) return nullptr;
    std::memcpy(image->PixelPtr(0, y), row.data(), row_bytes);
  }
  return image;
}

}  // namespace dayarc
