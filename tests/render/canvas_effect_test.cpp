/*
 * Checks the soft-light blend that ApplyCanvasEffect lays over the finished frame, first channel
 * by channel and then with whole colours in each texture format. CanvasGenerator wires a frame and
 * a texture into a generator; the effect rewrites that frame in place, so the tests read their
 * results from the pixmap they passed in. The frame's alpha has no influence and comes out as 255.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>

#include "image/pixmap.h"
#include "render/wallpaper_generator.h"
#include "scene_fixtures.h"

namespace dayarc {
namespace {

// The resolution is taken from the frame because the effect refuses a frame of any other size; a
// test of that refusal changes ResW afterwards.
PWallpaperGenerator CanvasGenerator(const PPixmap& frame, const PPixmap& texture) {
  PWallpaperGenerator g = TWallpaperGenerator::New();
  g->ResW = frame->width;
  g->ResH = frame->height;
  g->Wallpaper = frame;
  g->CanvasTexture = texture;
  return g;
}

// Frame channel p (rows) under texture channel q (columns).
TEST(CanvasEffectTest, SoftLightOfEveryChannelValue) {
  constexpr uint32_t P[] = {0, 1, 64, 128, 192, 254, 255};
  constexpr uint32_t Q[] = {0, 64, 128, 192, 255};
  // The values follow p * (p + (2 * q * (255 - p) >> 8)) >> 8. For p 64 and q 255 the inner shift
  // gives 380, and 64 * 444 >> 8 = 111. At p 0 and p 255 the texture makes no difference.
  constexpr uint32_t EXPECTED[7][5] = {
      {0, 0, 0, 0, 0},           {0, 0, 0, 1, 1},           {16, 39, 63, 87, 111},     {64, 95, 127, 159, 190},
      {144, 167, 191, 214, 237}, {252, 252, 253, 253, 253}, {254, 254, 254, 254, 254},
  };
  PPixmap frame = TPixmap::Create(5, 7, FORMAT_RGBA, 4);
  // Alpha runs from 0 to 68 across the columns, to show that it does not affect the result.
  for (int32_t i = 0; i < 7; ++i) {
    for (int32_t j = 0; j < 5; ++j) frame->WritePixel(j, i, MakeColor(17 * j, P[i], P[i], P[i]));
  }
  // Larger than the frame, in padded three-byte rows: only its top-left 5 x 7
  // pixels may be read.
  PPixmap texture = test::FilledImage(8, 9, 0xFFFFFFFF, FORMAT_RGB, 16);
  for (int32_t i = 0; i < 7; ++i) {
    for (int32_t j = 0; j < 5; ++j) texture->WritePixel(j, i, MakeColor(255, Q[j], Q[j], Q[j]));
  }
  const PWallpaperGenerator g = CanvasGenerator(frame, texture);
  test::TPollCounter polls;
  EXPECT_EQ(g->ApplyCanvasEffect(), 0);
  // One poll for each of the frame's 7 rows, not for the texture's 9.
  EXPECT_EQ(polls.count(), 7);
  for (int32_t i = 0; i < 7; ++i) {
    for (int32_t j = 0; j < 5; ++j) {
      const uint32_t r = EXPECTED[i][j];
      EXPECT_EQ(frame->ReadPixel(j, i), MakeColor(255, r, r, r)) << "p " << P[i] << " q " << Q[j];
    }
  }
}

TEST(CanvasEffectTest, WholePixelsWithTexturesOfEveryFormat) {
  struct Case {
    TColor frame, texture, expected;
  };
  // In the first case red is p 200 under q 100: 2 * 100 * 55 >> 8 = 42, then 200 * 242 >> 8 = 189
  // = 0xBD.
  const Case cases[] = {
      {0x80C86440, 0xFF64C880, 0xFFBD853F},
      // A black texture: each channel p becomes p * p >> 8.
      {0x12345678, 0xFF000000, 0xFF0A1C38},
      {0xFFFFFFFF, 0xFF03B1FA, 0xFFFEFEFE},
      {0x63000000, 0xFFC80A5A, 0xFF000000},
      {0xFF808080, 0xFF808080, 0xFF7F7F7F},
  };
  constexpr int32_t n = sizeof(cases) / sizeof(cases[0]);
  // The formats differ in byte order or pixel size, so a channel mix-up shows in the cases with
  // unequal channels. The frame is made anew each time because the effect overwrites it.
  for (const TPixelFormat format : {FORMAT_RGB, FORMAT_BGR, FORMAT_RGBA}) {
    PPixmap frame = TPixmap::Create(n, 1, FORMAT_RGBA, 4);
    PPixmap texture = TPixmap::Create(n, 1, format, 4);
    for (int32_t i = 0; i < n; ++i) {
      frame->WritePixel(i, 0, cases[i].frame);
      texture->WritePixel(i, 0, cases[i].texture);
    }
    CanvasGenerator(frame, texture)->ApplyCanvasEffect();
    for (int32_t i = 0; i < n; ++i) {
      EXPECT_EQ(frame->ReadPixel(i, 0), cases[i].expected)
          << PixelFormatName(format) << " frame " << std::hex << cases[i].frame << " texture " << cases[i].texture;
    }
  }
}

// The single grey byte serves as q for all three channels, so the results equal those of the black
// and mid-grey colour textures above.
TEST(CanvasEffectTest, GreyTextureActsOnEveryChannel) {
  PPixmap frame = TPixmap::Create(2, 1, FORMAT_RGBA, 4);
  frame->WritePixel(0, 0, 0x12345678);
  frame->WritePixel(1, 0, 0xFF808080);
  PPixmap texture = TPixmap::Create(2, 1, FORMAT_GREY, 1);
  texture->WritePixel(0, 0, 0xFF000000);
  texture->WritePixel(1, 0, 0xFF808080);
  CanvasGenerator(frame, texture)->ApplyCanvasEffect();
  EXPECT_EQ(frame->ReadPixel(0, 0), 0xFF0A1C38u);
  EXPECT_EQ(frame->ReadPixel(1, 0), 0xFF7F7F7Fu);
}

TEST(CanvasEffectTest, RefusesATextureThatDoesNotCoverTheFrame) {
  PPixmap frame = test::FilledImage(4, 3, 0x11223344);
  for (const PPixmap& texture :
       {test::FilledImage(3, 3, 0, FORMAT_RGB), test::FilledImage(4, 2, 0, FORMAT_RGB), PPixmap{}}) {
    EXPECT_THROW(CanvasGenerator(frame, texture)->ApplyCanvasEffect(), std::logic_error);
  }
  // Nothing was painted before the refusal: even the alpha is still 0x11, which the effect would
  // have made 0xFF.
  EXPECT_EQ(frame->ReadPixel(3, 2), 0x11223344u);
  // A frame that is not ResW x ResH.
  const PWallpaperGenerator g = CanvasGenerator(frame, test::FilledImage(8, 8, 0, FORMAT_RGB));
  // The 8 x 8 texture covers both widths, so only the mismatch between ResW 5 and the frame's 4
  // columns can cause the throw.
  g->ResW = 5;
  EXPECT_THROW(g->ApplyCanvasEffect(), std::logic_error);
}

}  // namespace
}  // namespace dayarc
