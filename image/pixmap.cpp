/*
 * Allocates image buffers with aligned rows, and reads, writes or fills their pixels. Create
 * settles pitch, capacity and storage together, and the pixel methods rely on those fields
 * agreeing. Colour words go through DecodePixel and EncodePixel with the image's own format, so
 * callers need not know the byte layout.
 */
#include "image/pixmap.h"

#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

#include "image/pixel_convert.h"

namespace dayarc {

PPixmap TPixmap::Create(int32_t width, int32_t height, TPixelFormat format, int32_t align) {
  if (width < 0 || height < 0) {
    throw std::invalid_argument("Invalid image size " + std::to_string(width) + "x" + std::to_string(height));
  }
  if (align < 1) align = 1;
  const int64_t row = static_cast<int64_t>(width) * dayarc::BytesPerPixel(format);
  // Rounded up in 64 bits, so that nothing overflows before the limits are tested: a 15-byte row
  // with align 4 gives (15 + 3) / 4 * 4 = 16.
  const int64_t pitch = (row + align - 1) / align * align;
  if (pitch > std::numeric_limits<int32_t>::max() ||
      static_cast<uint64_t>(pitch) * static_cast<uint64_t>(height) > (uint64_t{1} << 40)) {
    throw std::invalid_argument("Image too large: " + std::to_string(width) + "x" + std::to_string(height));
  }
  auto image = std::make_shared<TPixmap>();
  image->width = width;
  image->height = height;
  image->pitch = static_cast<int32_t>(pitch);
  image->format = format;
  image->capacity = static_cast<std::size_t>(pitch) * static_cast<std::size_t>(height);
  // Not value-initialised: a frame is cleared by its painter, a decoded image
  // overwritten by its decoder.
  image->storage_.reset(new uint8_t[image->capacity > 0 ? image->capacity : 1]);
  image->pixels = image->storage_.get();
  return image;
}

TColor TPixmap::ReadPixel(int32_t x, int32_t y) const { return DecodePixel(PixelPtr(x, y), format); }

void TPixmap::WritePixel(int32_t x, int32_t y, TColor color) { EncodePixel(PixelPtr(x, y), format, color); }

void TPixmap::ClearPixels(TColor value) {
  if (capacity == 0) return;
  if (value == 0) {
    std::memset(pixels, 0, capacity);
    return;
  }
  // The colour is encoded once and its bytes copied to each pixel, leaving row padding untouched,
  // unlike the memset above. A format may take at most the 4 bytes of pixel.
  const int bpp = BytesPerPixel();
  uint8_t pixel[4];
  EncodePixel(pixel, format, value);
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* p = PixelPtr(0, y);
    for (int32_t x = 0; x < width; ++x, p += bpp) std::memcpy(p, pixel, static_cast<std::size_t>(bpp));
  }
}

}  // namespace dayarc
