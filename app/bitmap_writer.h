// SaveBitmap: an image as an uncompressed 24-bit BMP file.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "image/bitmap_layout.h"
#include "image/pixmap.h"

namespace dayarc {

// Raised when a write to the bitmap file stores no byte (a full disk).
class TStreamWriteError : public std::runtime_error {
 public:
  TStreamWriteError() : std::runtime_error("Error writing to stream") {}
};

// Writes image to path: the 54 bytes of the two headers, then the rows from
// the bottom up in blue, green, red order, each padded with zeros to the
// stride. The file is written under a new name beside path and put in its
// place only when complete, so a reader never sees half a frame and a link
// planted at path is replaced, not followed. When the file cannot be created
// nothing is written and nothing is reported. A write that stores no byte
// removes the partial file; the frame before is then removed to make room and
// the frame written once more, and when that fails too TStreamWriteError is
// thrown.
void SaveBitmap(const TPixmap& image, const std::string& path);

}  // namespace dayarc
