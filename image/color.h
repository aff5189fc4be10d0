// Colour words: 32-bit 0xAARRGGBB, as ReadPixel and WritePixel see a pixel.
#pragma once

#include <cstdint>

namespace dayarc {

using TColor = uint32_t;

constexpr uint32_t ColorBlue(TColor c) { return c & 0xFFu; }
constexpr uint32_t ColorGreen(TColor c) { return (c >> 8) & 0xFFu; }
constexpr uint32_t ColorRed(TColor c) { return (c >> 16) & 0xFFu; }
constexpr uint32_t ColorAlpha(TColor c) { return c >> 24; }

constexpr TColor MakeColor(uint32_t alpha, uint32_t red, uint32_t green, uint32_t blue) {
  return ((alpha & 0xFFu) << 24) | ((red & 0xFFu) << 16) | ((green & 0xFFu) << 8) | (blue & 0xFFu);
}

}  // namespace dayarc
