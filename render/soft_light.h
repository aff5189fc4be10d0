// The canvas effect's blend of one channel, for the scalar code. The
// instruction-set files have lane forms of their own and must not include
// this (an inline function shared with them could be linked in a copy built
// for the wrong processor).
#pragma once

#include <cstdint>

namespace dayarc {

// Soft light with the frame as the base, p * (p + 2q(1 - p)) (Pegtop's
// formula), in integers divided by 256.
inline uint8_t SoftLight(uint32_t p, uint32_t q) {
  const uint32_t s = (2 * q * (255 - p)) >> 8;
  return static_cast<uint8_t>((p * (p + s)) >> 8);
}

}  // namespace dayarc
