/*
 * Decodes JPEG data through libjpeg, either whole into a pixmap or row by row through TRowDecoder,
 * and shares the header handling of StartDecoding between the two. libjpeg reports fatal errors by
 * calling JpegErrorExit, which stores the text and jumps back to the setjmp of the function that
 * made the call; that function returns false, and an exception is thrown only after libjpeg's
 * frames are gone. The order is fixed: install the error manager, create, read the header, start,
 * read rows, destroy.
 */
#include <csetjmp>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include "image/image_decoder.h"
#include "image/row_decoder.h"

namespace dayarc {
namespace {

constexpr JDIMENSION kMaxSide = 1u << 15;

// The manager has to stay the first member: libjpeg holds a pointer to it, and JpegErrorExit casts
// that pointer back to the whole structure to reach jump and message.
struct TJpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void JpegErrorExit(j_common_ptr cinfo) {
  auto* error = reinterpret_cast<TJpegError*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, error->message);
  // libjpeg expects error_exit never to return, so control leaves by the jump; the setjmp it lands
  // in sees 1 and reports failure.
  std::longjmp(error->jump, 1);
}

void JpegOutputMessage(j_common_ptr) {}

// Reads the header, chooses the output and starts decompressing; must run
// under the caller's setjmp. False, with the reason in the message, for an
// image this decoder does not take.
bool StartDecoding(jpeg_decompress_struct* cinfo, TJpegError* error, TResourceBytes bytes, TPixelFormat* format) {
  jpeg_create_decompress(cinfo);
  jpeg_mem_src(cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(cinfo, TRUE);
  if (cinfo->num_components == 3) {
    // jpeg_read_header fills in default output settings, so the choice must come after it and
    // before jpeg_start_decompress, which fixes the output size and format.
    cinfo->out_color_space = JCS_RGB;
    *format = FORMAT_RGB;
  } else if (cinfo->num_components == 1) {
    cinfo->out_color_space = JCS_GRAYSCALE;
    *format = FORMAT_GREY;
  } else {
    std::snprintf(error->message, sizeof(error->message), "unsupported number of components (%d)",
                  cinfo->num_components);
    return false;
  }
  // The integer transform decodes alike with and without SIMD, on every system.
  cinfo->dct_method = JDCT_ISLOW;
  if (cinfo->image_width > kMaxSide || cinfo->image_height > kMaxSide) {
    std::snprintf(error->message, sizeof(error->message), "image too large");
    return false;
  }
  jpeg_start_decompress(cinfo);
  return true;
}

// As with the PNG decoder, nothing with a destructor lives in this frame.
bool DecodeInto(jpeg_decompress_struct* cinfo, TJpegError* error, TResourceBytes bytes, PPixmap* image) {
  if (setjmp(error->jump)) return false;
  TPixelFormat format;
  if (!StartDecoding(cinfo, error, bytes, &format)) return false;
  *image = TPixmap::Create(static_cast<int32_t>(cinfo->output_width), static_cast<int32_t>(cinfo->output_height),
                           format, 4);
  while (cinfo->output_scanline < cinfo->output_height) {
    // Rows are decoded straight into the pixmap; jpeg_read_scanlines advances output_scanline,
    // which ends the loop.
    JSAMPROW row = (*image)->PixelPtr(0, static_cast<int32_t>(cinfo->output_scanline));
    jpeg_read_scanlines(cinfo, &row, 1);
  }
  jpeg_finish_decompress(cinfo);
  return true;
}

// A JPEG image read one scanline at a time; when the reader stops early the
// rest is never decoded.
class TJpegRows : public TRowDecoder {
 public:
  explicit TJpegRows(TResourceBytes bytes) {
    cinfo_.err = jpeg_std_error(&error_.manager);
    error_.manager.error_exit = JpegErrorExit;
    error_.manager.output_message = JpegOutputMessage;
    if (!Start(bytes)) {
      // A constructor that throws never gets its destructor run, so libjpeg's memory is released
      // here before Fail.
      jpeg_destroy_decompress(&cinfo_);
      Fail();
    }
    width_ = static_cast<int32_t>(cinfo_.output_width);
    height_ = static_cast<int32_t>(cinfo_.output_height);
    row_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(BytesPerPixel(format_)));
  }
  ~TJpegRows() override { jpeg_destroy_decompress(&cinfo_); }
  TJpegRows(const TJpegRows&) = delete;
  TJpegRows& operator=(const TJpegRows&) = delete;

  const uint8_t* NextRow() override {
    if (cinfo_.output_scanline >= cinfo_.output_height) {
      throw std::runtime_error("JPEG decoding failed: read beyond the last row");
    }
    if (!Read()) Fail();
    return row_.data();
  }

 private:
  bool Start(TResourceBytes bytes) {
    // A jump target is valid only while the function that called setjmp is still running, so Start
    // and Read each set their own.
    if (setjmp(error_.jump)) return false;
    return StartDecoding(&cinfo_, &error_, bytes, &format_);
  }
  bool Read() {
    if (setjmp(error_.jump)) return false;
    JSAMPROW row = row_.data();
    jpeg_read_scanlines(&cinfo_, &row, 1);
    return true;
  }
  [[noreturn]] void Fail() { throw std::runtime_error(std::string("JPEG decoding failed: ") + error_.message); }

  jpeg_decompress_struct cinfo_{};
  TJpegError error_{};
  std::vector<uint8_t> row_;
};

}  // namespace

PPixmap DecodeJpeg(TResourceBytes bytes) {
  if (bytes.size() < 3 || bytes[0] != 0xFF || bytes[1] != 0xD8) {
    throw std::runtime_error("JPEG decoding failed: not a JPEG file");
  }
  jpeg_decompress_struct cinfo{};
  TJpegError error{};
  cinfo.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = JpegErrorExit;
  error.manager.output_message = JpegOutputMessage;
  // Owned by this frame, outside the reach of the jump, so an image left half decoded is still
  // released when the exception is thrown.
  PPixmap image;
  const bool ok = DecodeInto(&cinfo, &error, bytes, &image);
  jpeg_destroy_decompress(&cinfo);
  if (!ok) throw std::runtime_error(std::string("JPEG decoding failed: ") + error.message);
  return image;
}

std::unique_ptr<TRowDecoder> OpenJpegRows(TResourceBytes bytes) {
  if (bytes.size() < 3 || bytes[0] != 0xFF || bytes[1] != 0xD8) {
    throw std::runtime_error("JPEG decoding failed: not a JPEG file");
  }
  return std::make_unique<TJpegRows>(bytes);
}

}  // namespace dayarc
