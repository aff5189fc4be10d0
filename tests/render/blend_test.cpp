/*
 * Pins the integer arithmetic of BlendColor and BlendPixmap, where the weights add up to 255 but
 * the sum is divided by 256, so that even blending a colour with itself darkens it by a step.
 * Single pixels check the arithmetic. Clipping is checked with sources whose pixels carry a
 * letter's index, which Lettered turns back into text after the blend, so an expected picture can
 * be read row by row. A poll counter around each clipped blend shows how many rows were visited.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "render/wallpaper_generator.h"
#include "scene_fixtures.h"

namespace dayarc {
namespace {

using test::BytesAt;
using test::TBytes;

// Each of the four channels, alpha included, becomes (a * (255 - w) + b * w) >> 8. For 0 and 255
// at weight 128 that is 32640 >> 8 = 127, or 0x7F. At weight 0 a nonzero channel still loses one:
// 0x4D = 77 gives 19635 >> 8 = 76 = 0x4C.
TEST(BlendColorTest, MovesEveryChannelByTheWeightOver256) {
  struct Case {
    TColor a, b;
    uint32_t w;
    TColor expected;
  };
  const Case cases[] = {
      {0xFF000000, 0xFFFFFFFF, 128, 0xFE7F7F7F},
      {0xFF4D919D, 0x12345678, 0, 0xFE4C909C},
      {0xFF4D919D, 0xFFFFFFFF, 0, 0xFE4C909C},
      {0xFFFFFFFF, 0xFFFFFFFF, 77, 0xFEFEFEFE},
      // Weight 255 gives b, one step darker; zero channels stay zero.
      {0x00000000, 0xFFFFFFFF, 255, 0xFEFEFEFE},
      {0xFFFFFFFF, 0x00000000, 255, 0x00000000},
      // Each channel on its own: (a * 191 + b * 64) >> 8.
      {0x10203040, 0x50607080, 64, 0x1F2F3F4F},
      {0x00343265, 0xAA7231BB, 0, 0x00333164},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TWallpaperGenerator::BlendColor(c.a, c.b, c.w), c.expected)
        << std::hex << c.a << " " << c.b << " w " << std::dec << c.w;
  }
}

PPixmap OnePixel(TBytes bytes) {
  PPixmap image = TPixmap::Create(1, 1, FORMAT_RGBA, 4);
  // Sets the bytes in memory order, without going through TColor, so the tables below list
  // channels as they are stored.
  for (int i = 0; i < 4; ++i) image->pixels[i] = bytes[i];
  return image;
}

// With e = opacity * source alpha >> 8 and f = 255 - e, a colour channel becomes (source * e +
// destination * f) >> 8, and alpha uses e itself in place of the source value. In the first case e
// = 65025 >> 8 = 254 and f = 1: 200 gives 50800 >> 8 = 198, and alpha gives (254 * 254 + 255) >> 8
// = 253.
TEST(BlendPixmapTest, PixelArithmetic) {
  struct Case {
    TBytes source, destination;
    int32_t opacity;
    TBytes expected;
  };
  const Case cases[] = {
      {{200, 100, 50, 255}, {0, 0, 255, 255}, 255, {198, 99, 50, 253}},
      {{255, 255, 255, 255}, {0, 0, 0, 0}, 255, {253, 253, 253, 252}},
      {{255, 255, 255, 255}, {255, 255, 255, 255}, 255, {254, 254, 254, 253}},
      // A transparent source pixel still darkens the destination, alpha too.
      {{99, 99, 99, 0}, {10, 128, 255, 255}, 255, {9, 127, 254, 254}},
      {{0, 0, 0, 128}, {100, 100, 100, 255}, 255, {50, 50, 50, 190}},
      // The opacity scales the source alpha: e = 127, f = 128.
      {{255, 255, 255, 255}, {0, 0, 0, 0}, 128, {126, 126, 126, 63}},
      {{255, 255, 255, 255}, {40, 80, 120, 160}, 0, {39, 79, 119, 159}},
  };
  for (const Case& c : cases) {
    PPixmap destination = OnePixel(c.destination);
    const PPixmap source = OnePixel(c.source);
    EXPECT_EQ(TWallpaperGenerator::BlendPixmap(*destination, *source, 0, 0, c.opacity), 0);
    EXPECT_EQ(BytesAt(*destination, 0, 0), c.expected)
        << "source " << int{c.source[0]} << "," << int{c.source[3]} << " opacity " << c.opacity;
  }
}

// One letter per source pixel, row by row: the pixel (c, r) of a w-wide
// source is CODES[c + w * r].
constexpr char CODES[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// A source whose byte 0 is 1 + its letter's index, opaque, in padded rows.
PPixmap LetteredSource(int32_t width, int32_t height) {
  // A row of three pixels takes 12 bytes but is padded to 64, so a blend that stepped by width
  // instead of pitch would read the wrong letters.
  PPixmap image = TPixmap::Create(width, height, FORMAT_RGBA, 64);
  for (int32_t r = 0; r < height; ++r) {
    for (int32_t c = 0; c < width; ++c) {
      uint8_t* p = image->PixelPtr(c, r);
      // The extra 1 makes up for the blend's rounding: over zero at full opacity, index 2 is
      // stored as 3 and comes out as 3 * 254 >> 8 = 2. This holds for stored values up to 128,
      // well above the 48 pixels of the largest source here.
      p[0] = static_cast<uint8_t>(1 + c + width * r);
      p[1] = p[2] = 0;
      p[3] = 255;
    }
  }
  return image;
}

// The destination as letters: '.' for a pixel left at zero; a blended pixel
// over zero is (index, 0, 0, 252); '?' for anything else.
std::vector<std::string> Lettered(const TPixmap& destination) {
  std::vector<std::string> rows;
  for (int32_t y = 0; y < destination.height; ++y) {
    std::string row;
    for (int32_t x = 0; x < destination.width; ++x) {
      const TBytes b = BytesAt(destination, x, y);
      // Alpha has to be part of this test: a blended 'a' is (0, 0, 0, 252) and differs from an
      // untouched pixel in that byte alone.
      if (b == TBytes{0, 0, 0, 0}) {
        row += '.';
      } else if (b[1] == 0 && b[2] == 0 && b[3] == 252 && b[0] < sizeof(CODES) - 1) {
        row += CODES[b[0]];
      } else {
        row += '?';
      }
    }
    rows.push_back(row);
  }
  return rows;
}

// Rows are clipped before polling but columns are not counted: a source wholly to the left still
// polls for its 2 rows without painting, and one wholly above polls 0 times. For the 8 x 6 source
// at (-1, -1) the first visible pixel is CODES[1 + 8 * 1], the letter j.
TEST(BlendPixmapTest, ClipsToTheDestinationAndPollsOncePerOverlappingRow) {
  // At these positions a 32-bit sum such as kMax + 3 would overflow, so they check that clipping
  // copes with the whole range of coordinates.
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  struct Case {
    const char* what;
    int32_t source_w, source_h, x, y;
    std::vector<std::string> expected;  // the 6 x 4 destination
    int polls;
  };
  const std::vector<std::string> untouched = {"......", "......", "......", "......"};
  const Case cases[] = {
      {"inside", 3, 2, 1, 1, {"......", ".abc..", ".def..", "......"}, 2},
      {"left columns skipped", 3, 2, -1, 0, {"bc....", "ef....", "......", "......"}, 2},
      {"top rows skipped", 3, 3, 2, -2, {"..ghi.", "......", "......", "......"}, 1},
      {"right and top clipped", 3, 2, 4, -1, {"....de", "......", "......", "......"}, 1},
      {"bottom clipped", 3, 2, 0, 3, {"......", "......", "......", "abc..."}, 1},
      {"larger on all four sides", 8, 6, -1, -1, {"jklmno", "rstuvw", "zABCDE", "HIJKLM"}, 4},
      {"wholly left", 3, 2, -3, 1, untouched, 2},
      {"wholly right", 3, 2, 6, 2, untouched, 2},
      {"wholly above", 3, 2, 1, -2, untouched, 0},
      {"wholly below", 3, 2, 1, 4, untouched, 0},
      {"far right", 3, 2, kMax, 0, untouched, 2},
      {"far left", 3, 2, kMin, 1, untouched, 2},
      {"far below", 3, 2, 0, kMax, untouched, 0},
      {"far above", 3, 2, 0, kMin, untouched, 0},
  };
  for (const Case& c : cases) {
    PPixmap destination = test::FilledImage(6, 4, 0);
    const PPixmap source = LetteredSource(c.source_w, c.source_h);
    test::TPollCounter polls;
    TWallpaperGenerator::BlendPixmap(*destination, *source, c.x, c.y, 255);
    EXPECT_EQ(Lettered(*destination), c.expected) << c.what;
    EXPECT_EQ(polls.count(), c.polls) << c.what;
  }
}

// Either argument alone is enough for the refusal, and it comes before any pixel of the
// destination is changed.
TEST(BlendPixmapTest, RefusesImagesThatAreNotRgba) {
  PPixmap rgba = test::FilledImage(2, 2, 0xFF102030);
  PPixmap rgb = test::FilledImage(2, 2, 0xFF102030, FORMAT_RGB);
  EXPECT_THROW(TWallpaperGenerator::BlendPixmap(*rgba, *rgb, 0, 0, 255), std::invalid_argument);
  EXPECT_THROW(TWallpaperGenerator::BlendPixmap(*rgb, *rgba, 0, 0, 255), std::invalid_argument);
  EXPECT_EQ(rgb->ReadPixel(1, 1), 0xFF102030u);
}

}  // namespace
}  // namespace dayarc
