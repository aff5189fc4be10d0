/*
 * Checks PNG and JPEG decoding on files encoded on the spot with libpng and libjpeg, so the
 * expected pixels are known exactly for PNG and within a small tolerance for JPEG. The encoded
 * bytes go straight to DecodePng or DecodeJpeg, or are registered as named resources and fetched
 * through LoadPixmap. Further tests alter the checksum inside a PNG's compressed stream and follow
 * how TStreamCheck and a resource's origin decide whether that is noticed, for whole images and
 * row by row. The resource registry outlives a single test, so the tests that use it clear it
 * first and last.
 */
#include "image/image_decoder.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include "assets/builtin_resources.h"
#include "image/row_decoder.h"

namespace dayarc {
namespace {

// Describes one PNG to encode. The size of rows must be a multiple of height, since EncodePng
// divides one by the other to find the bytes per row; an empty palette or trns leaves that chunk
// out.
struct TPngFixture {
  int width;
  int height;
  int color_type;
  int bit_depth;
  bool interlaced = false;
  std::vector<uint8_t> rows;  // packed rows as libpng expects them
  std::vector<png_color> palette = {};
  std::vector<uint8_t> trns = {};  // palette alpha, or one grey/RGB 16-bit key
};

// Called by libpng for each piece of output. The I/O pointer is the vector that EncodePng handed
// to png_set_write_fn.
void AppendToVector(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

std::vector<uint8_t> EncodePng(const TPngFixture& f) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back to this point, where setjmp then returns a nonzero
  // value; the write structures are freed here and the caller gets an empty vector.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    ADD_FAILURE() << "libpng could not write the fixture";
    return {};
  }
  png_set_write_fn(png, &out, AppendToVector, nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(f.width), static_cast<png_uint_32>(f.height), f.bit_depth,
               f.color_type, f.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!f.palette.empty()) png_set_PLTE(png, info, f.palette.data(), static_cast<int>(f.palette.size()));
  if (!f.trns.empty()) {
    if (f.color_type == PNG_COLOR_TYPE_PALETTE) {
      png_set_tRNS(png, info, f.trns.data(), static_cast<int>(f.trns.size()), nullptr);
    } else {
      png_color_16 key{};
      // For grey images the first byte of trns is the level that becomes transparent: with a key
      // of 50, the pixels 9 and 50 decode to 0xFF090909 and 0x00323232.
      key.gray = static_cast<png_uint_16>(f.trns[0]);
      png_set_tRNS(png, info, nullptr, 0, &key);
    }
  }
  png_write_info(png, info);
  // Derived from the data rather than from width and depth, so packed formats work too: four 2-bit
  // pixels make a row of one byte.
  const std::size_t row_bytes = f.rows.size() / static_cast<std::size_t>(f.height);
  std::vector<png_bytep> rows;
  // libpng's row pointers are not const. The whole image is passed as a table of rows because an
  // interlaced write goes over it in several passes.
  for (int y = 0; y < f.height; ++y) rows.push_back(const_cast<png_bytep>(f.rows.data() + row_bytes * y));
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// The pixels in reading order as colour words, with alpha in the top byte, then red, green and
// blue. Going through ReadPixel leaves out any padding at the row ends.
std::vector<TColor> AllPixels(const TPixmap& image) {
  std::vector<TColor> out;
  for (int32_t y = 0; y < image.height; ++y) {
    for (int32_t x = 0; x < image.width; ++x) out.push_back(image.ReadPixel(x, y));
  }
  return out;
}

TEST(PngDecoderTest, DecodesEveryColourTypeToItsFormat) {
  struct Case {
    const char* what;
    TPngFixture fixture;
    TPixelFormat format;
    std::vector<TColor> pixels;
  };
  // The bytes 10, 20, 30, 40 give the word 0x280A141E, because alpha is the fourth byte in the
  // file but the highest in the word. The 2-bit grey row 0x1B is 00 01 10 11 in binary, the levels
  // 0 to 3 in order.
  const std::vector<Case> cases = {
      {"RGBA 8",
       {2, 1, PNG_COLOR_TYPE_RGBA, 8, false, {10, 20, 30, 40, 50, 60, 70, 255}},
       FORMAT_RGBA,
       {0x280A141E, 0xFF323C46}},
      {"RGB 8", {2, 1, PNG_COLOR_TYPE_RGB, 8, false, {1, 2, 3, 4, 5, 6}}, FORMAT_RGB, {0xFF010203, 0xFF040506}},
      {"grey 8", {3, 1, PNG_COLOR_TYPE_GRAY, 8, false, {0, 128, 255}}, FORMAT_GREY,
       {0xFF000000, 0xFF808080, 0xFFFFFFFF}},
      // Two-bit grey levels are scaled up to eight bits: 0, 85, 170, 255.
      {"grey 2", {4, 1, PNG_COLOR_TYPE_GRAY, 2, false, {0x1B}}, FORMAT_GREY,
       {0xFF000000, 0xFF555555, 0xFFAAAAAA, 0xFFFFFFFF}},
      {"grey+alpha 8 copies the level into red, green and blue",
       {2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, {100, 7, 200, 255}},
       FORMAT_RGBA,
       {0x07646464, 0xFFC8C8C8}},
      {"grey with a transparent key", {2, 1, PNG_COLOR_TYPE_GRAY, 8, false, {9, 50}, {}, {50}}, FORMAT_RGBA,
       {0xFF090909, 0x00323232}},
      {"palette", {3, 1, PNG_COLOR_TYPE_PALETTE, 8, false, {2, 0, 1}, {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}},
       FORMAT_RGB,
       {0xFF0000FF, 0xFFFF0000, 0xFF00FF00}},
      {"palette with transparency",
       {2, 1, PNG_COLOR_TYPE_PALETTE, 8, false, {0, 1}, {{1, 2, 3}, {4, 5, 6}}, {0, 128}},
       FORMAT_RGBA,
       {0x00010203, 0x80040506}},
      // 16-bit samples keep their high byte.
      {"RGBA 16",
       {1, 1, PNG_COLOR_TYPE_RGBA, 16, false, {0x12, 0xFF, 0x34, 0x00, 0x56, 0x80, 0xFF, 0xFF}},
       FORMAT_RGBA,
       {0xFF123456}},
      {"RGB 16", {1, 1, PNG_COLOR_TYPE_RGB, 16, false, {0xAB, 0x01, 0xCD, 0x02, 0xEF, 0x03}}, FORMAT_RGB,
       {0xFFABCDEF}},
      {"interlaced RGBA",
       {3, 3, PNG_COLOR_TYPE_RGBA, 8, true, {1, 0, 0, 255, 2, 0, 0, 255, 3, 0, 0, 255, 4, 0, 0, 255, 5, 0, 0, 255,
                                             6, 0, 0, 255, 7, 0, 0, 255, 8, 0, 0, 255, 9, 0, 0, 255}},
       FORMAT_RGBA,
       {0xFF010000, 0xFF020000, 0xFF030000, 0xFF040000, 0xFF050000, 0xFF060000, 0xFF070000, 0xFF080000,
        0xFF090000}},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> bytes = EncodePng(c.fixture);
    const PPixmap image = DecodePng(bytes);
    // Stops the test when there is no image, since the checks below dereference it.
    ASSERT_TRUE(image) << c.what;
    EXPECT_EQ(image->format, c.format) << c.what;
    EXPECT_EQ(image->width, c.fixture.width) << c.what;
    EXPECT_EQ(image->height, c.fixture.height) << c.what;
    EXPECT_EQ(AllPixels(*image), c.pixels) << c.what;
  }
}

TEST(PngDecoderTest, DamagedDataGivesAClearError) {
  // 4 x 4 pixels of 3 bytes each make the 48 bytes of rows.
  const std::vector<uint8_t> good = EncodePng({4, 4, PNG_COLOR_TYPE_RGB, 8, false, std::vector<uint8_t>(48, 7)});
  // No bytes at all, bytes without a PNG signature, and a file that begins well but ends halfway.
  const std::vector<std::vector<uint8_t>> damaged = {
      {},
      {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'},
      std::vector<uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2)),
  };
  for (const std::vector<uint8_t>& bytes : damaged) {
    try {
      DecodePng(bytes);
      ADD_FAILURE() << "decoded " << bytes.size() << " damaged bytes";
    } catch (const std::runtime_error& e) {
      // The message need only contain this phrase, so further detail around it does not fail the
      // test.
      EXPECT_NE(std::string(e.what()).find("PNG decoding failed"), std::string::npos) << e.what();
    }
  }
}

// Compresses rows of samples, packed without padding, to a JPEG in memory. Three components are
// taken as RGB, any other number as grey.
std::vector<uint8_t> EncodeJpeg(int width, int height, int components, const std::vector<uint8_t>& samples,
                                bool progressive) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr error{};
  // libjpeg's standard handler ends the process on a fatal error, so a fixture that cannot be
  // encoded stops the whole test program.
  cinfo.err = jpeg_std_error(&error);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // Starting from a null buffer and size 0, libjpeg allocates the output itself and sets both
  // variables; the memory is the caller's to free.
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = components;
  cinfo.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
  // The defaults depend on in_color_space, which must therefore be set first; quality and
  // progression then adjust those defaults and have to come after.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 100, TRUE);
  if (progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  // jpeg_write_scanlines advances next_scanline, which both ends the loop and selects the next row
  // of samples.
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(samples.data() + cinfo.next_scanline * width * components);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  // The buffer and its size are final only after jpeg_finish_compress, so the copy is made here
  // and not earlier.
  std::vector<uint8_t> out(buffer, buffer + size);
  jpeg_destroy_compress(&cinfo);
  // jpeg_destroy_compress does not release the output buffer, which came from malloc.
  std::free(buffer);
  return out;
}

TEST(JpegDecoderTest, DecodesColourAndGrey) {
  struct Case {
    int components;
    bool progressive;
    TPixelFormat format;
  };
  for (const Case& c : {Case{3, false, FORMAT_RGB}, Case{3, true, FORMAT_RGB}, Case{1, false, FORMAT_GREY}}) {
    // A flat image survives the lossy round trip to within a step or two.
    const std::vector<uint8_t> samples(static_cast<std::size_t>(16 * 8 * c.components), 0);
    std::vector<uint8_t> flat = samples;
    // In an RGB image the index modulo 3 picks the channel, so each pixel is 200, 120, 40; a grey
    // image holds 90 throughout.
    for (std::size_t i = 0; i < flat.size(); ++i) flat[i] = c.components == 3 ? (i % 3 == 0 ? 200 : (i % 3 == 1 ? 120 : 40)) : 90;
    const PPixmap image = DecodeJpeg(EncodeJpeg(16, 8, c.components, flat, c.progressive));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->format, c.format);
    EXPECT_EQ(image->width, 16);
    EXPECT_EQ(image->height, 8);
    const TColor pixel = image->ReadPixel(5, 3);
    // Grey reads back as the same level in all three channels, hence 90 three times.
    const int expected[3] = {c.components == 3 ? 200 : 90, c.components == 3 ? 120 : 90, c.components == 3 ? 40 : 90};
    EXPECT_NEAR(static_cast<int>(ColorRed(pixel)), expected[0], 3);
    EXPECT_NEAR(static_cast<int>(ColorGreen(pixel)), expected[1], 3);
    EXPECT_NEAR(static_cast<int>(ColorBlue(pixel)), expected[2], 3);
    EXPECT_EQ(ColorAlpha(pixel), 255u);
  }
}

TEST(JpegDecoderTest, DamagedDataGivesAClearError) {
  const std::vector<uint8_t> good = EncodeJpeg(8, 8, 3, std::vector<uint8_t>(8 * 8 * 3, 100), false);
  // A bare start-of-image marker, a file cut after 40 bytes, and bytes that do not start like a
  // JPEG.
  const std::vector<std::vector<uint8_t>> damaged = {
      {0xFF, 0xD8},
      std::vector<uint8_t>(good.begin(), good.begin() + 40),
      {1, 2, 3, 4},
  };
  for (const std::vector<uint8_t>& bytes : damaged) {
    EXPECT_THROW(DecodeJpeg(bytes), std::runtime_error) << bytes.size() << " bytes";
  }
}

TEST(LoadPixmapTest, DecodesRegisteredResourcesBySignature) {
  // Drops whatever an earlier test in the same process may have registered.
  ClearResources();
  // Static storage keeps the encoded bytes alive beyond the ClearResources at the end of the test.
  static const std::vector<uint8_t> png = EncodePng({1, 1, PNG_COLOR_TYPE_RGBA, 8, false, {1, 2, 3, 4}});
  static const std::vector<uint8_t> jpeg = EncodeJpeg(8, 8, 1, std::vector<uint8_t>(64, 128), false);
  ASSERT_TRUE(RegisterResource("Fixture/One.png", png));
  ASSERT_TRUE(RegisterResource("Fixture/Grey.jpg", jpeg));
  // The names end in .png and .jpg, and each resource must come out of the matching decoder: the
  // bytes 1, 2, 3, 4 read as alpha 4 over 1, 2, 3.
  EXPECT_EQ(LoadPixmap("Fixture/One.png")->ReadPixel(0, 0), 0x04010203u);
  EXPECT_EQ(LoadPixmap("Fixture/Grey.jpg")->format, FORMAT_GREY);
  try {
    LoadPixmap("Fixture/Missing.png");
    ADD_FAILURE() << "a missing resource loaded";
  } catch (const std::runtime_error& e) {
    // The error must name the resource that was asked for.
    EXPECT_NE(std::string(e.what()).find("Fixture/Missing.png"), std::string::npos) << e.what();
  }
  ClearResources();
}

uint32_t BigEndian32(const uint8_t* p) {
  // Each byte is widened to unsigned before it is shifted; as a plain int, a first byte of 0x80 or
  // more would run into the sign bit.
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// The same PNG file with the Adler-32 at the end of its compressed stream
// changed and the chunk's CRC made right again: only the stream's own
// checksum can tell.
std::vector<uint8_t> WithStreamChecksumChanged(std::vector<uint8_t> png) {
  // 0 can stand for none found, because the first chunk starts at 8, after the PNG signature.
  std::size_t last_idat = 0;
  // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, so it takes 12 bytes
  // more than its data, and at + 12 must fit before its fields are read.
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const uint32_t length = BigEndian32(&png[at]);
    if (std::equal(png.begin() + static_cast<std::ptrdiff_t>(at + 4), png.begin() + static_cast<std::ptrdiff_t>(at + 8),
                   "IDAT")) {
      last_idat = at;
    }
    at += 12 + length;
  }
  EXPECT_NE(last_idat, 0u) << "no IDAT chunk";
  if (last_idat == 0) return png;
  const uint32_t length = BigEndian32(&png[last_idat]);
  // The stream ends with its Adler-32, so the last data byte of the last IDAT chunk belongs to
  // that checksum. XOR with a nonzero value is certain to change it.
  png[last_idat + 8 + length - 1] ^= 0x5A;
  // A chunk's CRC covers its type and data but not its length, so it starts 4 bytes into the chunk
  // and runs over length + 4 bytes.
  const uLong crc = crc32(crc32(0L, Z_NULL, 0), &png[last_idat + 4], length + 4);
  for (int i = 0; i < 4; ++i) png[last_idat + 8 + length + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
  return png;
}

// Every row the row decoder gives, one after the other.
std::vector<uint8_t> DecodedRows(TResourceBytes bytes, TStreamCheck check) {
  const std::unique_ptr<TRowDecoder> rows = OpenRowDecoder(bytes, check);
  // The bytes of the pixels alone: a row of 37 RGBA pixels is 148 bytes.
  const std::size_t row_bytes = static_cast<std::size_t>(rows->Width()) * BytesPerPixel(rows->Format());
  std::vector<uint8_t> out;
  for (int32_t y = 0; y < rows->Height(); ++y) {
    const uint8_t* row = rows->NextRow();
    // The row is copied before the next one is asked for, so the result does not lean on how long
    // the pointer stays valid.
    out.insert(out.end(), row, row + row_bytes);
  }
  return out;
}

// The built-in images are decoded without the stream's checksum; a changed
// checksum is then the only damage that goes unseen, and only for a block
// from the build.
TEST(PngDecoderTest, OnlyTheBuildsImagesLeaveOutTheStreamChecksum) {
  for (const bool interlaced : {false, true}) {
    // Both forms are tried because interlaced rows reach the decoder in several passes rather than
    // from top to bottom.
    TPngFixture fixture{37, 23, PNG_COLOR_TYPE_RGBA, 8, interlaced, {}};
    // 3404 bytes of varied values, so a shifted or repeated row would show up in the comparison.
    for (int i = 0; i < 37 * 23 * 4; ++i) fixture.rows.push_back(static_cast<uint8_t>(i * 131 + i / 7));
    const std::vector<uint8_t> good = EncodePng(fixture);
    const std::vector<uint8_t> changed = WithStreamChecksumChanged(good);
    // If the checksum had not really changed, the checks below would compare a file with itself.
    ASSERT_NE(changed, good);
    const char* form = interlaced ? "interlaced" : "plain";

    EXPECT_THROW(DecodePng(changed), std::runtime_error) << form;
    EXPECT_THROW(DecodedRows(changed, TStreamCheck::Verify), std::runtime_error) << form;
    // Without the check, the pixels must equal those of the unchanged file; only the checksum
    // bytes differ between the two.
    EXPECT_EQ(AllPixels(*DecodePng(changed, TStreamCheck::TrustBuild)), AllPixels(*DecodePng(good))) << form;
    EXPECT_EQ(DecodedRows(changed, TStreamCheck::TrustBuild), DecodedRows(good, TStreamCheck::Verify)) << form;

    ClearResources();
    // The same bytes go in under two names, so the origin alone decides the outcome: without an
    // origin given, the resource does not count as from the build and its load must throw.
    ASSERT_TRUE(RegisterResource("Fixture/Outside.png", changed));
    ASSERT_TRUE(RegisterResource("Fixture/Built.png", changed, TResourceOrigin::Build));
    EXPECT_FALSE(ResourceFromBuild("Fixture/Outside.png"));
    EXPECT_TRUE(ResourceFromBuild("Fixture/Built.png"));
    EXPECT_THROW(LoadPixmap("Fixture/Outside.png"), std::runtime_error) << form;
    EXPECT_EQ(AllPixels(*LoadPixmap("Fixture/Built.png")), AllPixels(*DecodePng(good))) << form;
    // Leaves the registry empty before the next round registers the same names with other bytes.
    ClearResources();
  }
}

// Each built-in PNG gives the same pixels, row for row, with its checksum
// left out as with it checked.
TEST(PngDecoderTest, EveryBuiltinImageDecodesAlikeWithoutTheStreamChecksum) {
  ClearResources();
  RegisterBuiltinResources();
  int pngs = 0;
  for (std::string_view name : kBuiltinResourceNames) {
    if (!name.ends_with(".png")) continue;
    ++pngs;
    const std::optional<TResourceBytes> bytes = OpenResource(name);
    // A name without bytes must stop the test here, because the optional is dereferenced below.
    ASSERT_TRUE(bytes) << name;
    EXPECT_TRUE(ResourceFromBuild(name)) << name;
    const std::vector<uint8_t> checked = DecodedRows(*bytes, TStreamCheck::Verify);
    // Two empty results would compare equal and let the next check pass without any pixels.
    EXPECT_FALSE(checked.empty()) << name;
    // Compared inside EXPECT_TRUE, so a mismatch reports the image's name and not the bytes.
    EXPECT_TRUE(DecodedRows(*bytes, TStreamCheck::TrustBuild) == checked) << name;
  }
  // Guards against a loop that skipped everything. The number has to follow the list of built-in
  // images when a PNG is added or removed.
  EXPECT_EQ(pngs, 15);
  ClearResources();
}

}  // namespace
}  // namespace dayarc
