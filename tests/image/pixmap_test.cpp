/*
 * Checks the pixel image type and the conversions between its formats. The first group covers
 * memory layout, with pitch, alignment and capacity, and then the mapping between stored bytes and
 * colour words in ReadPixel, WritePixel and ClearPixels. The second group takes EncodePixel and
 * DecodePixel as the reference: ConvertPixels and the row loops for each SIMD level must give the
 * same bytes as going through the colour word pixel by pixel. Filler and guard bytes around the
 * targets reveal writes outside the intended pixels.
 */
#include "image/pixmap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "image/pixel_convert.h"
#include "image/pixel_convert_rows.h"
#include "image/simd_level.h"
#include "tests/support/simd_level_test.h"

namespace dayarc {
namespace {

TEST(PixmapTest, CreateRoundsPitchUpToAlignment) {
  struct Case {
    int32_t width;
    TPixelFormat format;
    int32_t align;
    int32_t pitch;
  };
  // The pitch is the row's bytes rounded up to a multiple of the alignment: 5 RGB pixels take 15
  // bytes and become 16, 1366 take 4098 and become 4100.
  const Case cases[] = {
      {5, FORMAT_RGBA, 4, 20}, {5, FORMAT_RGB, 4, 16}, {5, FORMAT_BGR, 1, 15},
      {5, FORMAT_GREY, 4, 8},  {3, FORMAT_GREY, 16, 16}, {1366, FORMAT_RGB, 4, 4100},
      {7, FORMAT_RGB, 0, 21},  // an alignment below 1 means none
  };
  for (const Case& c : cases) {
    const PPixmap image = TPixmap::Create(c.width, 3, c.format, c.align);
    EXPECT_EQ(image->pitch, c.pitch) << c.width << " " << PixelFormatName(c.format) << " align " << c.align;
    EXPECT_EQ(image->width, c.width);
    EXPECT_EQ(image->height, 3);
    EXPECT_EQ(image->format, c.format);
    // The last row counts with its padding too, so the capacity is simply the pitch times the 3
    // rows.
    EXPECT_EQ(image->capacity, static_cast<std::size_t>(c.pitch) * 3);
  }
}

TEST(PixmapTest, CreateRefusesImpossibleSizes) {
  EXPECT_THROW(TPixmap::Create(-1, 4, FORMAT_RGBA, 4), std::invalid_argument);
  EXPECT_THROW(TPixmap::Create(4, -1, FORMAT_RGBA, 4), std::invalid_argument);
  // Neither side is negative, but a single row would take 2^32 bytes, more than 32 bits can count.
  EXPECT_THROW(TPixmap::Create(1 << 30, 1 << 30, FORMAT_RGBA, 4), std::invalid_argument);
}

TEST(PixmapTest, PixelPtrHonoursPitch) {
  const PPixmap image = TPixmap::Create(3, 2, FORMAT_RGB, 8);  // pitch 16, not 9
  EXPECT_EQ(image->PixelPtr(0, 1) - image->PixelPtr(0, 0), 16);
  // One pitch of 16 down and two pixels of 3 bytes across: 22 bytes from the start.
  EXPECT_EQ(image->PixelPtr(2, 1) - image->pixels, 16 + 6);
}

// Bytes in memory and the colour word ReadPixel gives for them.
TEST(PixmapTest, ReadPixelMapsEachFormatToColourWords) {
  struct Case {
    TPixelFormat format;
    uint8_t bytes[4];
    TColor color;
  };
  const Case cases[] = {
      {FORMAT_RGBA, {0x11, 0x22, 0x33, 0x44}, 0x44112233},
      {FORMAT_RGB, {0x11, 0x22, 0x33, 0}, 0xFF112233},
      {FORMAT_BGR, {0x11, 0x22, 0x33, 0}, 0xFF332211},
      {FORMAT_GREY, {0x5A, 0, 0, 0}, 0xFF5A5A5A},
  };
  for (const Case& c : cases) {
    const PPixmap image = TPixmap::Create(2, 2, c.format, 4);
    // Pixel (1, 1) makes both the column offset and the pitch count. Copying just the pixel's own
    // size leaves out the filler zeros in the table.
    std::memcpy(image->PixelPtr(1, 1), c.bytes, static_cast<std::size_t>(image->BytesPerPixel()));
    EXPECT_EQ(image->ReadPixel(1, 1), c.color) << PixelFormatName(c.format);
  }
}

TEST(PixmapTest, WritePixelStoresBytesAndDropsMissingAlpha) {
  struct Case {
    TPixelFormat format;
    TColor color;
    uint8_t bytes[4];
    TColor read_back;
  };
  // The formats without alpha read back as 0xFF whatever was written. Pure red becomes grey level
  // 76, which is 0x4C in the word read back.
  const Case cases[] = {
      {FORMAT_RGBA, 0x80102030, {0x10, 0x20, 0x30, 0x80}, 0x80102030},
      {FORMAT_RGB, 0x80102030, {0x10, 0x20, 0x30, 0}, 0xFF102030},
      {FORMAT_BGR, 0x80102030, {0x30, 0x20, 0x10, 0}, 0xFF102030},
      // Grey keeps the level of an equal-channel colour and the luma of others.
      {FORMAT_GREY, 0x00777777, {0x77, 0, 0, 0}, 0xFF777777},
      {FORMAT_GREY, 0xFFFF0000, {76, 0, 0, 0}, 0xFF4C4C4C},
  };
  for (const Case& c : cases) {
    const PPixmap image = TPixmap::Create(3, 1, c.format, 4);
    // Filling the buffer, padding included, with a value that the cases never write makes a stray
    // write visible.
    std::memset(image->pixels, 0xEE, image->capacity);
    image->WritePixel(1, 0, c.color);
    const int bpp = image->BytesPerPixel();
    EXPECT_EQ(0, std::memcmp(image->PixelPtr(1, 0), c.bytes, static_cast<std::size_t>(bpp)))
        << PixelFormatName(c.format);
    EXPECT_EQ(image->ReadPixel(1, 0), c.read_back) << PixelFormatName(c.format);
    // Neighbours untouched.
    EXPECT_EQ(image->PixelPtr(0, 0)[0], 0xEE);
    // This byte directly follows the written pixel, so a write one byte too long changes it.
    EXPECT_EQ(image->PixelPtr(2, 0)[0], 0xEE);
  }
}

TEST(PixmapTest, ClearPixelsWritesEveryPixel) {
  for (TPixelFormat format : {FORMAT_RGBA, FORMAT_RGB, FORMAT_BGR, FORMAT_GREY}) {
    const PPixmap image = TPixmap::Create(5, 3, format, 8);
    // The filler differs from the cleared values, so a pixel that ClearPixels misses is noticed.
    std::memset(image->pixels, 0xAB, image->capacity);
    image->ClearPixels(0);
    for (int32_t y = 0; y < 3; ++y) {
      for (int32_t x = 0; x < 5; ++x) {
        // Clearing to 0 gives a fully transparent pixel only where alpha is stored; the three
        // smaller formats read back as opaque black.
        const TColor expected = BytesPerPixel(format) == 4 ? 0u : 0xFF000000u;
        EXPECT_EQ(image->ReadPixel(x, y), expected) << PixelFormatName(format) << " " << x << "," << y;
      }
    }
    image->ClearPixels(0xFF405060);
    // For grey the expected word is taken from the first pixel, so this part checks that the image
    // is uniform and not which level the colour becomes.
    const TColor expected = format == FORMAT_GREY ? image->ReadPixel(0, 0) : 0xFF405060u;
    for (int32_t y = 0; y < 3; ++y) {
      for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(image->ReadPixel(x, y), expected) << PixelFormatName(format);
    }
  }
}

// Every pair of formats: converting a run goes through the colour word.
TEST(PixelConvertTest, ConvertsRunsBetweenAllFormats) {
  const TPixelFormat formats[] = {FORMAT_RGBA, FORMAT_RGB, FORMAT_BGR, FORMAT_GREY};
  const TColor colors[] = {0x80FF0000, 0xFF00FF00, 0x000000FF, 0xFF123456, 0x7F999999};
  for (TPixelFormat from : formats) {
    // Sized for the widest format, 4 bytes a pixel; narrower formats use only the front of it.
    uint8_t src[5 * 4];
    for (int i = 0; i < 5; ++i) EncodePixel(src + i * BytesPerPixel(from), from, colors[i]);
    for (TPixelFormat to : formats) {
      uint8_t dst[5 * 4 + 1];
      dst[5 * BytesPerPixel(to)] = 0xCD;  // guard byte after the run
      ConvertPixels(src, from, dst, to, 5);
      for (int i = 0; i < 5; ++i) {
        uint8_t expected[4];
        // The expectation starts from the stored source and not from the original colour, because
        // the source format may already have lost something: 0x80FF0000 kept as RGB decodes to
        // 0xFFFF0000.
        EncodePixel(expected, to, DecodePixel(src + i * BytesPerPixel(from), from));
        EXPECT_EQ(0, std::memcmp(dst + i * BytesPerPixel(to), expected, static_cast<std::size_t>(BytesPerPixel(to))))
            << PixelFormatName(from) << " -> " << PixelFormatName(to) << " pixel " << i;
      }
      EXPECT_EQ(dst[5 * BytesPerPixel(to)], 0xCD) << PixelFormatName(from) << " -> " << PixelFormatName(to);
    }
  }
}

TEST(PixelConvertTest, RgbaToBgrTakesBytesTwoOneZero) {
  const uint8_t rgba[] = {1, 2, 3, 4, 5, 6, 7, 8};
  uint8_t bgr[6] = {};
  ConvertPixels(rgba, FORMAT_RGBA, bgr, FORMAT_BGR, 2);
  // Red and blue change places within each pixel, and the alphas 4 and 8 are dropped.
  const uint8_t expected[] = {3, 2, 1, 7, 6, 5};
  EXPECT_EQ(0, std::memcmp(bgr, expected, sizeof(expected)));
}

// Each level's conversion loops against the general one through the colour
// word, for runs around the sixteen pixels a step of the fast ones, with a
// guard after the run that none may touch.
using TConvertLevelTest = testing_support::TSimdLevelTest;

TEST_P(TConvertLevelTest, RowsMatchTheColourWordConversion) {
  const TConvertRows& rows = ConvertRowsFor(GetParam());
  struct Case {
    TPixelFormat from, to;
    void (*convert)(const uint8_t*, uint8_t*, int32_t);
  };
  // The function pointers come from the table for the level under test, so the same cases run
  // against each level's own loops.
  const Case cases[] = {
      {FORMAT_RGB, FORMAT_RGBA, rows.RgbToRgba},
      {FORMAT_RGBA, FORMAT_RGB, rows.RgbaToRgb},
      {FORMAT_RGBA, FORMAT_BGR, rows.RgbaToBgr},
  };
  // Lengths just below, at and just above 16, 32 and 48 exercise the full steps, the remainder and
  // the change between them. With a count of 0 nothing may be written.
  const int32_t counts[] = {0, 1, 2, 5, 15, 16, 17, 31, 32, 33, 47, 48, 49, 100, 1366, 1920};
  std::mt19937 random(7);
  std::uniform_int_distribution<int> byte(0, 255);
  for (const Case& c : cases) {
    const int from_bpp = BytesPerPixel(c.from);
    const int to_bpp = BytesPerPixel(c.to);
    for (const int32_t count : counts) {
      // Holds exactly the run with no spare bytes, so a loop that reads ahead of its last pixel
      // leaves the buffer.
      std::vector<uint8_t> src(static_cast<std::size_t>(count * from_bpp));
      for (uint8_t& b : src) b = static_cast<uint8_t>(byte(random));
      // The 16 extra bytes are the guard. They hold 0xCD in both vectors, so one comparison covers
      // the converted run and whatever lies after it.
      std::vector<uint8_t> expected(static_cast<std::size_t>(count * to_bpp) + 16, 0xCD);
      for (int32_t i = 0; i < count; ++i) {
        EncodePixel(expected.data() + i * to_bpp, c.to, DecodePixel(src.data() + i * from_bpp, c.from));
      }
      std::vector<uint8_t> got(expected.size(), 0xCD);
      c.convert(src.data(), got.data(), count);
      EXPECT_EQ(got, expected) << PixelFormatName(c.from) << " -> " << PixelFormatName(c.to) << ", " << count;
    }
  }
}

// Runs the test once for each entry of ALL_SIMD_LEVELS, which GetParam then returns inside the
// test.
INSTANTIATE_TEST_SUITE_P(Levels, TConvertLevelTest, ::testing::ValuesIn(ALL_SIMD_LEVELS),
                         testing_support::SimdLevelTestName);

}  // namespace
}  // namespace dayarc
