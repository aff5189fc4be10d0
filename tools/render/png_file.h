// Writing a frame as a PNG file (libpng).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/pixmap.h"

namespace dayarc::render_tool {

// The PNG bytes of an image, 8-bit RGB; the alpha is not kept.
std::vector<uint8_t> EncodePng(const TPixmap& image);

// Writes bytes under a new name beside path and puts the file in its place
// only when complete. Throws std::runtime_error naming path when it fails;
// path is then left as it was.
void WriteFileReplacing(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace dayarc::render_tool
