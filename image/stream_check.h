// How much of a compressed image's own checking a decoder does.
#pragma once

#include <cstdint>

namespace dayarc {

enum class TStreamCheck : uint8_t {
  // Everything the format checks.
  Verify,
  // For the images built into the program: the checksum over a PNG's whole
  // decompressed stream (zlib's Adler-32) is left out, since the build
  // vouches for those bytes; the check of each chunk stays.
  TrustBuild,
};

}  // namespace dayarc
