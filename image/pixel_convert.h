// Moving pixels between formats through their colour words.
#pragma once

#include <cstdint>

#include "image/color.h"
#include "image/pixel_format.h"

namespace dayarc {

// The colour word of the pixel at p. Formats without alpha read as opaque;
// a grey level reads as equal red, green and blue.
TColor DecodePixel(const uint8_t* p, TPixelFormat format);

// Stores a colour word at p. Formats without alpha drop it; grey stores the
// luma of the colour (an equal-channel colour keeps its level exactly).
void EncodePixel(uint8_t* p, TPixelFormat format, TColor color);

// Converts count pixels starting at src into dst. The two runs must not
// overlap unless the formats are the same and src == dst.
void ConvertPixels(const uint8_t* src, TPixelFormat src_format, uint8_t* dst, TPixelFormat dst_format,
                   int32_t count);

}  // namespace dayarc
