// Small arithmetic shared by the layers of the scene.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "solar/degrees.h"

namespace dayarc {

// Toward zero. A value beyond int32 is pinned and a not-a-number gives 0, so
// a position is always an integer that the layers can offset and square.
inline int32_t TruncToInt32(double v) {
  if (std::isnan(v)) return 0;
  if (v <= -2147483649.0) return std::numeric_limits<int32_t>::min();
  if (v >= 2147483648.0) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(v);
}

inline int32_t ClampToInt32(int64_t v) {
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(v);
}

// The top-left corner that centres an image of that size on a position.
inline int32_t CentredCorner(int32_t centre, int32_t size) {
  return ClampToInt32(static_cast<int64_t>(centre) - size / 2);
}

// (px - bx)^2 + (py - by)^2 as an exact integer, for a pixel (px, py) of a
// frame (under 2^29 pixels a side) and any int32 position (bx, by): neither
// the squares nor their sum can overflow.
inline uint64_t SquaredDistance(int32_t px, int32_t py, int32_t bx, int32_t by) {
  const int64_t dx = static_cast<int64_t>(px) - bx;
  const int64_t dy = static_cast<int64_t>(py) - by;
  const auto ux = static_cast<uint64_t>(dx < 0 ? -dx : dx);
  const auto uy = static_cast<uint64_t>(dy < 0 ? -dy : dy);
  return ux * ux + uy * uy;
}

// The column of a layer that drifts to the right over its half of the cycle:
// trunc(base * W + offset + progress * W * span), evaluated as written.
inline int32_t DriftPosition(double base, double offset, double progress, double span, int32_t width) {
  const double W = width;
  return TruncToInt32(base * W + offset + progress * W * span);
}

// Writes a colour word 0xAARRGGBB into an RGBA pixel, as WritePixel does.
inline void StoreRgba(uint8_t* p, uint32_t c) {
  p[0] = static_cast<uint8_t>(c >> 16);
  p[1] = static_cast<uint8_t>(c >> 8);
  p[2] = static_cast<uint8_t>(c);
  p[3] = static_cast<uint8_t>(c >> 24);
}

}  // namespace dayarc
