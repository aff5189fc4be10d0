// A short fingerprint of a whole frame's pixels, to hold a painted frame
// against the one an earlier build painted.
#pragma once

#include <zlib.h>

#include <cstdint>

#include "image/pixmap.h"

namespace dayarc::test {

// CRC-32 of the rows' pixel bytes, padding excluded.
inline uint32_t FrameDigest(const TPixmap& frame) {
  uLong crc = crc32(0L, Z_NULL, 0);
  const auto row_bytes = static_cast<uInt>(frame.width * frame.BytesPerPixel());
  for (int32_t y = 0; y < frame.height; ++y) crc = crc32(crc, frame.PixelPtr(0, y), row_bytes);
  return static_cast<uint32_t>(crc);
}

}  // namespace dayarc::test
