// TPixmap: an image buffer; pixel (x, y) lies at pixels + y * pitch + x * bytes per pixel.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "image/color.h"
#include "image/pixel_format.h"

namespace dayarc {

struct TPixmap;
// Images are shared by reference and freed when the last reference goes.
using PPixmap = std::shared_ptr<TPixmap>;

struct TPixmap {
  uint8_t* pixels = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t pitch = 0;
  TPixelFormat format = FORMAT_RGBA;
  std::size_t capacity = 0;  // bytes held by pixels

  // A new image whose pitch is width * bytes per pixel rounded up to a
  // multiple of align. Its pixels are not cleared. Throws
  // std::invalid_argument for a negative size or one too large to address.
  static PPixmap Create(int32_t width, int32_t height, TPixelFormat format, int32_t align = 4);

  int BytesPerPixel() const { return dayarc::BytesPerPixel(format); }

  uint8_t* PixelPtr(int32_t x, int32_t y) {
    assert(x >= 0 && x <= width && y >= 0 && y < height);
    return pixels + static_cast<std::ptrdiff_t>(y) * pitch + static_cast<std::ptrdiff_t>(x) * BytesPerPixel();
  }
  const uint8_t* PixelPtr(int32_t x, int32_t y) const {
    assert(x >= 0 && x <= width && y >= 0 && y < height);
    return pixels + static_cast<std::ptrdiff_t>(y) * pitch + static_cast<std::ptrdiff_t>(x) * BytesPerPixel();
  }

  // Colour word of a pixel; formats without alpha read as alpha 255.
  TColor ReadPixel(int32_t x, int32_t y) const;
  // Stores a colour word; formats without alpha drop it.
  void WritePixel(int32_t x, int32_t y, TColor color);
  // Every pixel becomes the colour word value.
  void ClearPixels(TColor value);

 private:
  std::unique_ptr<uint8_t[]> storage_;
};

}  // namespace dayarc
