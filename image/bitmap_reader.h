// LoadBitmap: reads back exactly the files that SaveBitmap writes.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "image/pixmap.h"

namespace dayarc {

// The largest width or height accepted; far beyond any screen.
inline constexpr int32_t BITMAP_MAX_SIDE = 16384;

// The image held by bytes, in FORMAT_BGR with row 0 at the top, when they are
// an uncompressed 24-bit bottom-up bitmap with the 54-byte headers SaveBitmap
// writes and nothing else; nullptr for anything else (another depth, a
// palette, compression, top-down rows, a size that does not match).
PPixmap DecodeBitmap(std::span<const uint8_t> bytes);

// DecodeBitmap of the file at path; nullptr when it cannot be read.
PPixmap LoadBitmap(const std::string& path);

}  // namespace dayarc
