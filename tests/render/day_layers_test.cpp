/*
 * Checks the three layers of a day scene one at a time: the sky with its glow and rays, then the
 * sun and clouds, then the landscape and emblem. The background is compared by the colour of
 * chosen pixels. The image layers are drawn from marker images, which FindMarker locates in the
 * frame as a position and a count of visible pixels, even when part of the image is clipped. Each
 * layer needs a frame of exactly ResW x ResH and its images in place, and throws otherwise.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>

#include "render/wallpaper_generator.h"
#include "scene_fixtures.h"

namespace dayarc {
namespace {

using test::FindMarker;
using test::TPlacement;

// On a frame 1680 wide the inner glow radius R1 is 1000 pixels and the outer
// span R2 1500.
TEST(DayBackgroundTest, GlowAndRaysAroundTheSun) {
  struct Case {
    const char* what;
    int32_t sun_x, sun_y, x, y;
    TColor expected;
  };
  // Inside R1 the glow weight is d * 255 / R1, beyond it (d - R1) * 255 / (R1 + R2), held at 255.
  // At d 500 the weight is 127: green goes from 0xFB towards 0xDD, (251 * 128 + 221 * 127) >> 8 =
  // 235, and the second blend at weight 0 makes it 234 = 0xEA. Rays lie 36 degrees apart starting
  // at 10, with y pointing down, so 46 and 190 are ray centres too.
  const Case cases[] = {
      // BlendColor(BlendColor(0xFFFFFBCD, 0xFFFFDDCD, 0), 0xFFFFFFD2, 0).
      {"the sun's centre", 5, 1, 5, 1, 0xFDFDF9CB},
      // BlendColor(BlendColor(0xFFFFDDCD, 0xFFFFC8B2, 0), 0xFFFFFFD2, 0).
      {"exactly R1 takes the outer rule", 0, 1, 1000, 1, 0xFDFDDBCB},
      {"inner glow, right on the sun's row", 0, 1, 500, 1, 0xFDFDEACB},
      {"inner glow, left on the sun's row", 1600, 1, 1100, 1, 0xFDFDEACB},
      {"outer glow, weight 127", -1250, 1, 1000, 1, 0xFDFDD0BD},
      {"outer glow at 2 R1 + R2, weight 255", -3000, 1, 500, 1, 0xFDFDC6B0},
      {"outer glow beyond, held at 255", -4500, 1, 500, 1, 0xFDFDC6B0},
      {"ray centred on 10 degrees", 0, 0, 1000, 176, 0xFDFDEBCE},
      {"ray centred on 190 degrees", 1100, 178, 100, 2, 0xFDFDEBCE},
      {"45 degrees lies in the ray on 46", 0, 0, 1, 1, 0xFDFDFBCE},
  };
  for (const Case& c : cases) {
    // The frame is only as high as the sun and the tested pixel need, which keeps a frame 1680
    // wide cheap to paint.
    const int32_t height = std::max(c.y, c.sun_y) + 2;
    const PWallpaperGenerator g = test::FixtureGenerator(1680, height);
    g->SunX = c.sun_x;
    g->SunY = c.sun_y;
    test::TPollCounter polls;
    EXPECT_EQ(g->DrawDayBackground(), 0);
    EXPECT_EQ(g->Wallpaper->ReadPixel(c.x, c.y), c.expected) << c.what;
    EXPECT_EQ(polls.count(), height) << c.what;
  }
}

TEST(DayBackgroundTest, EveryPixelIsWrittenWhereverTheSunIs) {
  // The last pair puts the sun at the ends of the 32-bit range, where a 32-bit difference between
  // pixel and sun would overflow.
  for (const auto& [sun_x, sun_y] : {std::pair{3, 2}, {-5000, 7}, {40, -9000}, {INT32_MIN, INT32_MAX}}) {
    const PWallpaperGenerator g = test::FixtureGenerator(7, 5);
    // Clears alpha to 0, so a pixel that was skipped would fail the check below; a painted one has
    // 255 * 255 >> 8 = 254, then 254 * 255 >> 8 = 253 = 0xFD.
    g->Wallpaper->ClearPixels(0x00000000);
    g->SunX = sun_x;
    g->SunY = sun_y;
    g->DrawDayBackground();
    for (int32_t y = 0; y < 5; ++y) {
      for (int32_t x = 0; x < 7; ++x) {
        // Every day sky colour is opaque before it is blended twice.
        EXPECT_EQ(ColorAlpha(g->Wallpaper->ReadPixel(x, y)), 0xFDu) << x << "," << y << " sun " << sun_x;
      }
    }
  }
}

// Each cloud has its own speed: per unit of DayRatio they move 0.6, 0.8 and 1.0 frame widths.
// Clouds[0] gains 0.25 * 0.6 * 1920 = 288 by ratio 0.25, from 910 to 1198. At 0.5 Clouds[2] would
// stand at 1160 + 960 = 2120, past the 1920 columns.
TEST(DaySkyTest, SunCentredAndCloudsDriftingWithTheDay) {
  struct Case {
    double ratio;
    std::optional<int32_t> cloud_x[3];  // Clouds[0], [1], [2]
  };
  const Case cases[] = {
      {0.0, {910, 1060, 1160}},
      {0.25, {1198, 1444, 1640}},
      // At sunset Clouds[2] lies wholly right of the frame.
      {0.5, {1486, 1828, std::nullopt}},
  };
  for (const Case& c : cases) {
    const PWallpaperGenerator g = test::FixtureGenerator(1920, 24);
    g->Sun = test::MarkerImage(4, 2, 1);
    for (int i = 0; i < 3; ++i) g->Clouds[i] = test::MarkerImage(1, 24, static_cast<uint8_t>(10 + i));
    g->SunX = 100;
    g->SunY = 10;
    g->DayRatio = c.ratio;
    EXPECT_EQ(g->DrawDaySky(), 0);
    // The 4 x 2 sun is placed by its centre: 100 - 2 = 98, 10 - 1 = 9, with all 8 pixels visible.
    EXPECT_EQ(FindMarker(*g->Wallpaper, 1), (TPlacement{98, 9, 8})) << c.ratio;
    for (int i = 0; i < 3; ++i) {
      const auto found = FindMarker(*g->Wallpaper, static_cast<uint8_t>(10 + i));
      if (c.cloud_x[i]) {
        // Hung from 20 pixels above the top edge: 4 of its 24 rows show.
        EXPECT_EQ(found, (TPlacement{*c.cloud_x[i], -20, 4})) << "Clouds[" << i << "] at " << c.ratio;
      } else {
        EXPECT_EQ(found, std::nullopt) << "Clouds[" << i << "] at " << c.ratio;
      }
    }
  }
}

// The landscape's top is the frame height less its own: 30 - 5 = 25, or 30 - 35 = -5 with 30 rows
// visible. The emblem keeps 10 pixels from the left and bottom edges, 30 - 4 - 10 = 16. An emblem
// of size 0 x 0 is accepted and draws nothing.
TEST(DayForegroundTest, LandscapeOnTheBottomEdgeAndEmblemInTheCorner) {
  struct Case {
    int32_t landscape_h, emblem_w, emblem_h;
    TPlacement landscape;
    std::optional<TPlacement> emblem;
  };
  const Case cases[] = {
      {5, 3, 4, {0, 25, 40 * 5}, TPlacement{10, 16, 12}},
      // A landscape taller than the frame is clipped at the top.
      {35, 0, 0, {0, -5, 40 * 30}, std::nullopt},
  };
  for (const Case& c : cases) {
    const PWallpaperGenerator g = test::FixtureGenerator(40, 30);
    g->Landscape = test::MarkerImage(40, c.landscape_h, 1);
    g->Zadovaza = test::MarkerImage(c.emblem_w, c.emblem_h, 2);
    EXPECT_EQ(g->DrawDayForeground(), 0);
    EXPECT_EQ(FindMarker(*g->Wallpaper, 1), c.landscape) << c.landscape_h;
    EXPECT_EQ(FindMarker(*g->Wallpaper, 2), c.emblem) << c.landscape_h;
  }
}

TEST(DayLayersTest, RefuseAFrameOfAnotherSizeOrAMissingImage) {
  const PWallpaperGenerator g = test::FixtureGenerator(6, 4);
  g->ResH = 5;
  EXPECT_THROW(g->DrawDayBackground(), std::logic_error);
  // The right height is restored so that the throws that follow come from the missing images and
  // not from the frame's size.
  g->ResH = 4;
  g->Sun.reset();
  EXPECT_THROW(g->DrawDaySky(), std::logic_error);
  g->Landscape.reset();
  EXPECT_THROW(g->DrawDayForeground(), std::logic_error);
}

}  // namespace
}  // namespace dayarc
