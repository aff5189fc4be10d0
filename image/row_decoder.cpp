/*
 * Puts pixmaps and compressed blocks behind one row-by-row interface. A block that begins with
 * 0xFF 0xD8, the JPEG start marker, goes to the JPEG reader; any other goes to the PNG reader, the
 * only one given the check.
 */
#include "image/row_decoder.h"

#include <stdexcept>

namespace dayarc {
namespace {

class TPixmapRows : public TRowDecoder {
 public:
  explicit TPixmapRows(PPixmap image) : image_(std::move(image)) {
    width_ = image_->width;
    height_ = image_->height;
    format_ = image_->format;
  }
  const uint8_t* NextRow() override {
    if (next_ >= height_) throw std::runtime_error("read beyond the last row");
    return image_->PixelPtr(0, next_++);
  }

 private:
  PPixmap image_;
  int32_t next_ = 0;
};

}  // namespace

std::unique_ptr<TRowDecoder> OpenRowDecoder(PPixmap image) { return std::make_unique<TPixmapRows>(std::move(image)); }

std::unique_ptr<TRowDecoder> OpenRowDecoder(TResourceBytes bytes, TStreamCheck check) {
  // The size is tested first, so a shorter block is never indexed.
  if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8) return OpenJpegRows(bytes);
  return OpenPngRows(bytes, check);
}

}  // namespace dayarc
