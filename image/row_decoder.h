// Images read row by row, top to bottom, so that scaling can consume each
// row as it is decoded instead of holding the whole decoded image.
#pragma once

#include <cstdint>
#include <memory>

#include "image/pixmap.h"
#include "image/resource_store.h"
#include "image/stream_check.h"

namespace dayarc {

class TRowDecoder {
 public:
  virtual ~TRowDecoder() = default;
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  TPixelFormat Format() const { return format_; }
  // The next row, Width() pixels of Format(); valid until the next call.
  // Throws std::runtime_error naming what failed.
  virtual const uint8_t* NextRow() = 0;

 protected:
  int32_t width_ = 0;
  int32_t height_ = 0;
  TPixelFormat format_ = FORMAT_RGBA;
};

// A PNG or JPEG byte block, told apart by its signature, with the
// transformations of DecodePng and DecodeJpeg (interlaced PNG files are
// decoded whole first). Throws std::runtime_error when it cannot be read.
std::unique_ptr<TRowDecoder> OpenRowDecoder(TResourceBytes bytes, TStreamCheck check = TStreamCheck::Verify);

// The rows of an image in memory.
std::unique_ptr<TRowDecoder> OpenRowDecoder(PPixmap image);

std::unique_ptr<TRowDecoder> OpenPngRows(TResourceBytes bytes, TStreamCheck check = TStreamCheck::Verify);
std::unique_ptr<TRowDecoder> OpenJpegRows(TResourceBytes bytes);

}  // namespace dayarc
