#include <png.h>

#include <csetjmp>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "image/image_decoder.h"

namespace dayarc {
namespace {

// The largest side we accept, so a damaged header cannot ask for gigabytes.
constexpr png_uint_32 kMaxSide = 1u << 15;

struct TPngSource {
  const uint8_t* data;
  std::size_t size;
  std::size_t position;
  char message[200];
};

void PngError(png_structp png, png_const_charp message) {
  auto* source = static_cast<TPngSource*>(png_get_error_ptr(png));
  std::snprintf(source->message, sizeof(source->message), "%s", message ? message : "unknown error");
  png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

void PngRead(png_structp png, png_bytep out, png_size_t length) {
  auto* source = static_cast<TPngSource*>(png_get_io_ptr(png));
  if (length > source->size - source->position) png_error(png, "unexpected end of data");
  std::memcpy(out, source->data + source->position, length);
  source->position += length;
}

// Everything between setjmp and the last libpng call lives in the caller's
// frame or is trivially destructible, so a longjmp out of libpng skips no
// destructor.
bool DecodeInto(png_structp png, png_infop info, PPixmap* image, std::vector<png_bytep>* rows) {
  if (setjmp(png_jmpbuf(png))) return false;

  png_set_read_fn(png, png_get_error_ptr(png), PngRead);
  png_set_user_limits(png, kMaxSide, kMaxSide);
  png_read_info(png, info);

  const int color_type = png_get_color_type(png, info);
  const bool has_trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  png_set_strip_16(png);
  png_set_expand(png);
  if (color_type == PNG_COLOR_TYPE_GRAY_ALPHA || (color_type == PNG_COLOR_TYPE_GRAY && has_trns)) {
    png_set_gray_to_rgb(png);
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, info);

  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  const int channels = png_get_channels(png, info);
  TPixelFormat format = FORMAT_RGBA;
  switch (channels) {
    case 1: format = FORMAT_GREY; break;
    case 3: format = FORMAT_RGB; break;
    case 4: format = FORMAT_RGBA; break;
    default: png_error(png, "unsupported channel layout");
  }
  *image = TPixmap::Create(static_cast<int32_t>(width), static_cast<int32_t>(height), format, 4);
  if (png_get_rowbytes(png, info) > static_cast<std::size_t>((*image)->pitch)) png_error(png, "row size mismatch");
  rows->resize(height);
  for (png_uint_32 y = 0; y < height; ++y) (*rows)[y] = (*image)->PixelPtr(0, static_cast<int32_t>(y));
  png_read_image(png, rows->data());
  png_read_end(png, nullptr);
  return true;
}

}  // namespace

PPixmap DecodePng(TResourceBytes bytes) {
  if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) {
    throw std::runtime_error("PNG decoding failed: not a PNG file");
  }
  TPngSource source{bytes.data(), bytes.size(), 0, {0}};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, PngError, PngWarning);
  if (!png) throw std::runtime_error("PNG decoding failed: out of memory");
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    throw std::runtime_error("PNG decoding failed: out of memory");
  }
  PPixmap image;
  std::vector<png_bytep> rows;
  const bool ok = DecodeInto(png, info, &image, &rows);
  png_destroy_read_struct(&png, &info, nullptr);
  if (!ok) throw std::runtime_error(std::string("PNG decoding failed: ") + source.message);

  return image;
}

}  // namespace dayarc
