// Pixel formats of the image service and the one table that says where each
// channel lives.
#pragma once

#include <array>
#include <cstdint>

namespace dayarc {

enum class TPixelFormat : uint8_t {
  Rgba,  // red, green, blue, alpha: the frame and every layer image
  Rgb,   // red, green, blue: colour JPEG images
  Bgr,   // blue, green, red: the rows of the bitmap file
  Grey,  // one byte of grey level
};

inline constexpr TPixelFormat FORMAT_RGBA = TPixelFormat::Rgba;
inline constexpr TPixelFormat FORMAT_RGB = TPixelFormat::Rgb;
inline constexpr TPixelFormat FORMAT_BGR = TPixelFormat::Bgr;
inline constexpr TPixelFormat FORMAT_GREY = TPixelFormat::Grey;

inline constexpr int kPixelFormatCount = 4;

struct TPixelFormatInfo {
  TPixelFormat format;
  int8_t bytes_per_pixel;
  // Byte offsets within a pixel; -1 where the format has no such channel.
  // A grey pixel keeps its level at offset 0 and has no colour offsets.
  int8_t red, green, blue, alpha;
  bool grey;
};

inline constexpr std::array<TPixelFormatInfo, kPixelFormatCount> kPixelFormats{{
    {TPixelFormat::Rgba, 4, 0, 1, 2, 3, false},
    {TPixelFormat::Rgb, 3, 0, 1, 2, -1, false},
    {TPixelFormat::Bgr, 3, 2, 1, 0, -1, false},
    {TPixelFormat::Grey, 1, -1, -1, -1, -1, true},
}};

constexpr bool PixelFormatTableInOrder() {
  for (int i = 0; i < kPixelFormatCount; ++i) {
    if (static_cast<int>(kPixelFormats[i].format) != i) return false;
  }
  return true;
}
static_assert(PixelFormatTableInOrder(), "kPixelFormats must list every format in enum order");
static_assert(static_cast<int>(TPixelFormat::Grey) + 1 == kPixelFormatCount, "a format is missing from kPixelFormats");

constexpr const TPixelFormatInfo& FormatInfo(TPixelFormat format) {
  return kPixelFormats[static_cast<int>(format)];
}

constexpr int BytesPerPixel(TPixelFormat format) { return FormatInfo(format).bytes_per_pixel; }

const char* PixelFormatName(TPixelFormat format);

}  // namespace dayarc
