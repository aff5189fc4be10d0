// SaveBitmap: an image as an uncompressed 24-bit BMP file.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "image/bitmap_layout.h"
#include "image/pixmap.h"

namespace dayarc {

// Raised when a write to the bitmap file stores no byte (a full disk). The
// first line of its text is always "Error writing to stream"; the file and
// the system's reason follow on a second line where known.
class TStreamWriteError : public std::runtime_error {
 public:
  TStreamWriteError() : std::runtime_error("Error writing to stream") {}
  explicit TStreamWriteError(const std::string& detail)
      : std::runtime_error(detail.empty() ? std::string("Error writing to stream")
                                          : "Error writing to stream\n" + detail) {}
};

// Writes image to path: the 54 bytes of the two headers, then the rows from
// the bottom up in blue, green, red order, each padded with zeros to the
// stride. The file is written under a new name beside path and put in its
// place only when complete, so a reader never sees half a frame and a link
// planted at path is replaced, not followed. When the file cannot be created
// or put in place nothing is written, and *problem (when given) says why,
// naming the file; it is "" after a frame was written. A write that stores no byte
// removes the partial file; the frame before is then removed to make room and
// the frame written once more, and when that fails too TStreamWriteError is
// thrown.
void SaveBitmap(const TPixmap& image, const std::string& path, std::string* problem = nullptr);

// A picture that is never whole in memory, handed to the writer row by row.
class TBitmapRows {
 public:
  virtual ~TBitmapRows() = default;
  virtual int32_t Width() const = 0;
  virtual int32_t Height() const = 0;
  // Stores the Width() pixels of row y (0 the top row) at out, each as
  // blue, green, red.
  virtual void RowBgr(int32_t y, uint8_t* out) const = 0;
  // Where the picture is held in that form already: row y's pixels in
  // memory, which are written from there. nullptr for a picture that
  // must be converted.
  virtual const uint8_t* StoredBgrRow(int32_t /*y*/) const { return nullptr; }
};

// The same file, and the same handling of failures, for a picture given
// row by row.
void SaveBitmap(const TBitmapRows& rows, const std::string& path, std::string* problem = nullptr);

}  // namespace dayarc
