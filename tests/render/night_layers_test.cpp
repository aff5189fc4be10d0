#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>

#include "render/wallpaper_generator.h"
#include "scene_fixtures.h"

namespace dayarc {
namespace {

using test::FindMarker;
using test::TPlacement;

constexpr TColor SKY_TOP = 0xFF504D9D;
constexpr TColor SKY_BOTTOM = 0xFF4D919D;
constexpr TColor HAZE_START = 0x00343265;
constexpr TColor HAZE_END = 0xAA7231BB;
constexpr TColor HALO_END = 0x40FFFFFF;

TColor Blend(TColor a, TColor b, uint32_t w) { return TWallpaperGenerator::BlendColor(a, b, w); }

// The night background from its three weights.
TColor NightPixel(uint32_t gradient, uint32_t haze, uint32_t halo) {
  const TColor g = Blend(SKY_TOP, SKY_BOTTOM, gradient);
  const TColor e = Blend(HAZE_START, HAZE_END, haze);
  const TColor f = Blend(g, e, e >> 24);
  const TColor l = Blend(0x00000000, HALO_END, halo);
  return Blend(f, l, l >> 24);
}

TEST(NightBackgroundTest, HaloOfA256PixelMoonIs383MinusTheDistance) {
  struct Case {
    int32_t x;  // the moon's centre is (0, 0)
    uint32_t halo;
  };
  const Case cases[] = {{0, 255}, {100, 255}, {128, 255}, {129, 254}, {200, 183}, {382, 1}, {383, 0}, {500, 0}};
  // One row 1000 wide: gradient weight 0, and no haze left of column 600.
  const PWallpaperGenerator g = test::FixtureGenerator(1000, 1);
  g->Moon = test::FilledImage(256, 1, 0);
  g->MoonX = 0;
  g->MoonY = 0;
  test::TPollCounter polls;
  EXPECT_EQ(g->DrawNightBackground(), 0);
  EXPECT_EQ(polls.count(), 1);
  for (const Case& c : cases) {
    EXPECT_EQ(g->Wallpaper->ReadPixel(c.x, 0), NightPixel(0, 0, c.halo)) << "distance " << c.x;
  }
  // With no haze and no gradient the sky is 0xFD4E4B9B, which the halo moves
  // towards white by at most a quarter.
  EXPECT_EQ(g->Wallpaper->ReadPixel(500, 0), Blend(0xFD4E4B9B, 0, 0));
}

TEST(NightBackgroundTest, GradientDownwardsAndHazeTowardsTheRightEdge) {
  struct Case {
    int32_t x, y;
    uint32_t gradient, haze;
  };
  // 1920 wide: the haze band is the rightmost 768 columns.
  const Case cases[] = {
      {0, 0, 0, 0},      {1152, 0, 0, 0},  {1155, 0, 0, 1},  {1536, 0, 0, 128},
      {1919, 0, 0, 255}, {0, 128, 128, 0}, {0, 255, 255, 0}, {1919, 255, 255, 255},
  };
  const PWallpaperGenerator g = test::FixtureGenerator(1920, 256);
  g->Moon = test::FilledImage(256, 1, 0);
  g->MoonX = -100000;
  g->MoonY = 0;
  test::TPollCounter polls;
  g->DrawNightBackground();
  EXPECT_EQ(polls.count(), 256);
  for (const Case& c : cases) {
    EXPECT_EQ(g->Wallpaper->ReadPixel(c.x, c.y), NightPixel(c.gradient, c.haze, 0)) << c.x << "," << c.y;
  }
}

TEST(NightBackgroundTest, NoHazeBandOrMoonWidthLeavesThoseWeightsAtZero) {
  // Two pixels wide: no haze band. A moon 0 pixels wide: no halo.
  const PWallpaperGenerator g = test::FixtureGenerator(2, 1);
  g->Moon = test::FilledImage(0, 0, 0);
  g->DrawNightBackground();
  EXPECT_EQ(g->Wallpaper->ReadPixel(0, 0), NightPixel(0, 0, 0));
  EXPECT_EQ(g->Wallpaper->ReadPixel(1, 0), NightPixel(0, 0, 0));
}

TEST(NightSkyTest, StarsFixedMoonCentredAndLayersDriftingWithTheNight) {
  struct Case {
    double ratio;
    // NightClouds[0], [1], [2], FallingStar, Triangle
    std::optional<int32_t> x[5];
  };
  const Case cases[] = {
      {0.5 + 1e-9, {960, 1060, 1160, 1344, 960}},
      // NightClouds[2] has left the frame (at 2119), the falling star shows
      // one column.
      {1 - 1e-9, {1535, 1827, std::nullopt, 1919, 1535}},
      // At the very end the falling star has left too.
      {std::nextafter(1.0, 0.0), {1536, 1828, std::nullopt, std::nullopt, 1536}},
  };
  constexpr int32_t kY[5] = {-20, -20, -20, 200, 50};
  for (const Case& c : cases) {
    const PWallpaperGenerator g = test::FixtureGenerator(1920, 210);
    g->Stars = test::MarkerImage(2, 2, 1);
    g->Moon = test::MarkerImage(4, 4, 2);
    for (int i = 0; i < 3; ++i) g->NightClouds[i] = test::MarkerImage(1, 24, static_cast<uint8_t>(10 + i));
    g->FallingStar = test::MarkerImage(2, 2, 13);
    g->Triangle = test::MarkerImage(2, 2, 14);
    g->MoonX = 300;
    g->MoonY = 100;
    g->DayRatio = c.ratio;
    EXPECT_EQ(g->DrawNightSky(), 0);
    EXPECT_EQ(FindMarker(*g->Wallpaper, 1), (TPlacement{50, 10, 4})) << c.ratio;
    EXPECT_EQ(FindMarker(*g->Wallpaper, 2), (TPlacement{298, 98, 16})) << c.ratio;
    for (int i = 0; i < 5; ++i) {
      const auto found = FindMarker(*g->Wallpaper, static_cast<uint8_t>(10 + i));
      if (c.x[i]) {
        const int64_t visible = i < 3 ? 4 : (*c.x[i] == 1919 ? 2 : 4);
        EXPECT_EQ(found, (TPlacement{*c.x[i], kY[i], visible})) << "layer " << i << " at " << c.ratio;
      } else {
        EXPECT_EQ(found, std::nullopt) << "layer " << i << " at " << c.ratio;
      }
    }
  }
}

TEST(NightForegroundTest, LandscapeOnTheBottomEdgeAndEmblemInTheCorner) {
  const PWallpaperGenerator g = test::FixtureGenerator(40, 30);
  g->LandscapeNight = test::MarkerImage(40, 6, 1);
  g->Doze = test::MarkerImage(3, 4, 2);
  EXPECT_EQ(g->DrawNightForeground(), 0);
  EXPECT_EQ(FindMarker(*g->Wallpaper, 1), (TPlacement{0, 24, 40 * 6}));
  EXPECT_EQ(FindMarker(*g->Wallpaper, 2), (TPlacement{10, 16, 12}));
}

}  // namespace
}  // namespace dayarc
