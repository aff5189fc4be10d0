// The layout of the 24-bit bitmap files the program writes and reads back.
#pragma once

#include <cstdint>

namespace dayarc {

// The 14-byte file header and the 40-byte information header.
inline constexpr int BITMAP_HEADER_SIZE = 54;

// Bytes from one pixel row of the file to the next: width * 3 rounded up to a
// multiple of 4.
constexpr int64_t BitmapStride(int32_t width) { return (static_cast<int64_t>(width) * 3 + 3) / 4 * 4; }

}  // namespace dayarc
