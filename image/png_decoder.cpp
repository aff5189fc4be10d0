/*
 * Decodes PNG data held in memory through libpng, either into a whole image or one row at a time.
 * Both ways check the signature, then let ReadLayout reduce the file's colour types to grey, RGB
 * or RGBA at 8 bits a channel. A TPngSource carries the read position and the error text for
 * libpng's callbacks. Errors inside libpng come back by longjmp to the latest setjmp, and are
 * turned into exceptions only after that.
 */
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "image/image_decoder.h"
#include "image/row_decoder.h"

namespace dayarc {
namespace {

// The largest side we accept, so a damaged header cannot ask for gigabytes.
constexpr png_uint_32 kMaxSide = 1u << 15;

// Serves as both the error pointer and the read pointer of libpng, which keep only its address, so
// it must stay in place as long as the png_structp is used. The data is not copied either.
struct TPngSource {
  const uint8_t* data;
  std::size_t size;
  std::size_t position;
  char message[200];
};

// libpng requires that its error handler never return. The text is cut to fit message and kept
// there, where it can still be read after the jump and after the libpng structures are destroyed.
void PngError(png_structp png, png_const_charp message) {
  auto* source = static_cast<TPngSource*>(png_get_error_ptr(png));
  std::snprintf(source->message, sizeof(source->message), "%s", message ? message : "unknown error");
  png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

void PngRead(png_structp png, png_bytep out, png_size_t length) {
  auto* source = static_cast<TPngSource*>(png_get_io_ptr(png));
  // position never passes size, so the subtraction cannot wrap. With 10 bytes left, a request for
  // 12 ends the decoding instead of giving a short read.
  if (length > source->size - source->position) png_error(png, "unexpected end of data");
  std::memcpy(out, source->data + source->position, length);
  source->position += length;
}

struct TPngLayout {
  png_uint_32 width;
  png_uint_32 height;
  TPixelFormat format;
  bool interlaced;
};

// Reads the header and sets up the transformations; must run under the
// caller's setjmp.
TPngLayout ReadLayout(png_structp png, png_infop info, TStreamCheck check) {
  png_set_read_fn(png, png_get_error_ptr(png), PngRead);
  png_set_user_limits(png, kMaxSide, kMaxSide);
#if defined(PNG_IGNORE_ADLER32)
  // The chunks' own CRCs are still checked.
  if (check == TStreamCheck::TrustBuild) png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#else
  static_cast<void>(check);
#endif
  png_read_info(png, info);

  const int color_type = png_get_color_type(png, info);
  const bool has_trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  // Transformations have to be requested after png_read_info and before png_read_update_info; the
  // getters called after the update describe the converted rows. Expanding turns palette entries
  // into RGB, grey below 8 bits into 8 bits, and tRNS transparency into an alpha channel.
  png_set_strip_16(png);
  png_set_expand(png);
  // Grey with alpha would come out as two channels, which the switch below does not accept, so it
  // becomes RGBA. Plain grey stays at one channel.
  if (color_type == PNG_COLOR_TYPE_GRAY_ALPHA || (color_type == PNG_COLOR_TYPE_GRAY && has_trns)) {
    png_set_gray_to_rgb(png);
  }
  const bool interlaced = png_set_interlace_handling(png) > 1;
  png_read_update_info(png, info);

  TPngLayout layout{png_get_image_width(png, info), png_get_image_height(png, info), FORMAT_RGBA, interlaced};
  switch (png_get_channels(png, info)) {
    case 1: layout.format = FORMAT_GREY; break;
    case 3: layout.format = FORMAT_RGB; break;
    case 4: layout.format = FORMAT_RGBA; break;
    default: png_error(png, "unsupported channel layout");
  }
  // libpng writes this many bytes into each row, and the buffers are sized from BytesPerPixel, so
  // the two must agree: 10 RGB pixels need exactly 30 bytes.
  if (png_get_rowbytes(png, info) != layout.width * static_cast<png_uint_32>(BytesPerPixel(layout.format))) {
    png_error(png, "row size mismatch");
  }
  return layout;
}

// Everything between setjmp and the last libpng call lives in the caller's
// frame or is trivially destructible, so a longjmp out of libpng skips no
// destructor.
bool DecodeInto(png_structp png, png_infop info, TStreamCheck check, PPixmap* image, std::vector<png_bytep>* rows) {
  // An error in any libpng call below lands here a second time with a nonzero value, and the
  // caller finds the text in its TPngSource.
  if (setjmp(png_jmpbuf(png))) return false;
  const TPngLayout layout = ReadLayout(png, info, check);
  *image = TPixmap::Create(static_cast<int32_t>(layout.width), static_cast<int32_t>(layout.height), layout.format, 4);
  rows->resize(layout.height);
  for (png_uint_32 y = 0; y < layout.height; ++y) (*rows)[y] = (*image)->PixelPtr(0, static_cast<int32_t>(y));
  // Takes all row pointers at once because an interlaced image is filled in several passes over
  // the same rows. The pointers also let libpng step over the pitch padding.
  png_read_image(png, rows->data());
  // Reads on to the end of the file, so damage after the last row also fails the decoding;
  // TPngRows does not go that far.
  png_read_end(png, nullptr);
  return true;
}

// A PNG file read one row at a time into one row buffer.
class TPngRows : public TRowDecoder {
 public:
  TPngRows(TResourceBytes bytes, TStreamCheck check) : source_{bytes.data(), bytes.size(), 0, {0}} {
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source_, PngError, PngWarning);
    if (png_) info_ = png_create_info_struct(png_);
    if (!png_ || !info_) {
      // The destructor does not run when a constructor throws, so the libpng structures are
      // released by hand on both failure paths.
      Destroy();
      throw std::runtime_error("PNG decoding failed: out of memory");
    }
    TPngLayout layout{};
    if (!Start(check, &layout)) {
      const std::string message = source_.message;
      Destroy();
      throw std::runtime_error("PNG decoding failed: " + message);
    }
    interlaced_ = layout.interlaced;
    width_ = static_cast<int32_t>(layout.width);
    height_ = static_cast<int32_t>(layout.height);
    format_ = layout.format;
    row_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(BytesPerPixel(format_)) + 1);
  }
  ~TPngRows() override { Destroy(); }
  TPngRows(const TPngRows&) = delete;
  TPngRows& operator=(const TPngRows&) = delete;

  bool Interlaced() const { return interlaced_; }

  // The returned pointer refers to row_, which the next call overwrites.
  const uint8_t* NextRow() override {
    if (next_ >= height_) throw std::runtime_error("PNG decoding failed: read beyond the last row");
    if (!Read(row_.data())) Fail();
    ++next_;
    return row_.data();
  }

 private:
  bool Start(TStreamCheck check, TPngLayout* layout) {
    // A jump target is valid only while the function that called setjmp is still running, so Start
    // and Read each set their own before entering libpng.
    if (setjmp(png_jmpbuf(png_))) return false;
    *layout = ReadLayout(png_, info_, check);
    return true;
  }
  bool Read(uint8_t* row) {
    if (setjmp(png_jmpbuf(png_))) return false;
    png_read_row(png_, row, nullptr);
    return true;
  }
  [[noreturn]] void Fail() { throw std::runtime_error(std::string("PNG decoding failed: ") + source_.message); }
  // Copes with a half-built state, where info_ or both pointers are null, and clears them so that
  // a second call does nothing.
  void Destroy() {
    if (png_) png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr);
    png_ = nullptr;
    info_ = nullptr;
  }

  TPngSource source_;
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  bool interlaced_ = false;
  int32_t next_ = 0;
  std::vector<uint8_t> row_;
};

}  // namespace

PPixmap DecodePng(TResourceBytes bytes, TStreamCheck check) {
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
  // The result is examined only after the structures are destroyed, so success and a libpng error
  // share one cleanup.
  const bool ok = DecodeInto(png, info, check, &image, &rows);
  png_destroy_read_struct(&png, &info, nullptr);
  if (!ok) throw std::runtime_error(std::string("PNG decoding failed: ") + source.message);

  return image;
}

std::unique_ptr<TRowDecoder> OpenPngRows(TResourceBytes bytes, TStreamCheck check) {
  if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) {
    throw std::runtime_error("PNG decoding failed: not a PNG file");
  }
  // The decoder keeps a pointer into the data, which must therefore outlive it. For an interlaced
  // file this object has only read the header; DecodePng starts again from the first byte.
  auto rows = std::make_unique<TPngRows>(bytes, check);
  // Interlaced rows come in passes: the whole image first.
  if (rows->Interlaced()) return OpenRowDecoder(DecodePng(bytes, check));
  return rows;
}

}  // namespace dayarc
