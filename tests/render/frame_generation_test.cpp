#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "render/scene_choice.h"
#include "render/wallpaper_generator.h"
#include "scene_fixtures.h"
#include "solar/solar_clock.h"

namespace dayarc {
namespace {

struct TPoint {
  int32_t x, y;
  bool operator==(const TPoint&) const = default;
};

void PrintTo(const TPoint& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

TEST(SkyArcTest, SunAndMoonPositions) {
  struct Case {
    int32_t w, h;
    double ratio;
    TPoint sun, moon;
  };
  const Case cases[] = {
      {1920, 1080, 0.0, {0, 540}, {-876, 2248}},
      {1920, 1080, 0.1, {364, 368}, {-862, 1845}},
      {1920, 1080, 0.125, {461, 338}, {-844, 1745}},
      {1920, 1080, 0.25, {960, 270}, {-678, 1270}},
      {1920, 1080, 0.375, {1458, 338}, {-389, 858}},
      {1920, 1080, 0.5, {1919, 540}, {0, 540}},
      {1920, 1080, 0.625, {2309, 858}, {461, 338}},
      {1920, 1080, 0.75, {2598, 1270}, {960, 270}},
      {1920, 1080, 0.875, {2764, 1745}, {1458, 338}},
      {1280, 1024, 0.25, {640, 256}, {-286, 1138}},
      {1280, 1024, 0.75, {1566, 1138}, {640, 256}},
      {2048, 1365, 0.25, {1024, 341}, {-614, 1569}},
      // Twice as high as wide: the arc is a half circle, asin(1).
      {100, 200, 0.0, {0, 100}, {100, 100}},
      {100, 200, 0.25, {50, 50}, {49, 150}},
  };
  for (const Case& c : cases) {
    const PWallpaperGenerator g = TWallpaperGenerator::New();
    g->ResW = c.w;
    g->ResH = c.h;
    g->DayRatio = c.ratio;
    EXPECT_EQ(g->CalculateSunPosition(), 0);
    EXPECT_EQ((TPoint{g->SunX, g->SunY}), c.sun) << c.w << "x" << c.h << " at " << c.ratio;
    EXPECT_EQ((TPoint{g->MoonX, g->MoonY}), c.moon) << c.w << "x" << c.h << " at " << c.ratio;
  }
}

TDayPhase Phase(TSunCycle cycle, double ratio, double solar_day_fraction) {
  TDayPhase phase;
  phase.Cycle = cycle;
  phase.Ratio = ratio;
  phase.SolarDayFraction = solar_day_fraction;
  return phase;
}

TEST(SceneChoiceTest, RatioAndSceneForEveryCycle) {
  struct Case {
    TDayPhase phase;
    double ratio;
    TScene scene;
  };
  const double just_after_sunset = std::nextafter(0.5, 1.0);
  const Case cases[] = {
      {Phase(TSunCycle::Normal, 0.25, 0.6), 0.25, TScene::Day},
      {Phase(TSunCycle::Normal, 0.5, 0.9), 0.5, TScene::Day},
      {Phase(TSunCycle::Normal, just_after_sunset, 0.9), just_after_sunset, TScene::Night},
      {Phase(TSunCycle::Normal, 0.99, 0.2), 0.99, TScene::Night},
      {Phase(TSunCycle::Normal, NaN, 0.3), 0.0, TScene::Day},
      // Polar day: the sun highest at solar noon.
      {Phase(TSunCycle::PolarDay, NaN, 0.5), 0.25, TScene::PolarDay},
      {Phase(TSunCycle::PolarDay, NaN, 0.0), 0.0, TScene::PolarDay},
      {Phase(TSunCycle::PolarDay, NaN, 0.9), 0.45, TScene::PolarDay},
      // Polar night: the moon highest at solar midnight, a night scene even at
      // a ratio of exactly 0.5.
      {Phase(TSunCycle::PolarNight, NaN, 0.0), 0.75, TScene::PolarNight},
      {Phase(TSunCycle::PolarNight, NaN, 0.25), 0.875, TScene::PolarNight},
      {Phase(TSunCycle::PolarNight, NaN, 0.5), 0.5, TScene::PolarNight},
      {Phase(TSunCycle::PolarNight, NaN, 0.75), 0.625, TScene::PolarNight},
      {Phase(TSunCycle::PolarNight, NaN, 0.9), 0.7, TScene::PolarNight},
      // A fraction out of its range or not a number is read as 0.
      {Phase(TSunCycle::PolarDay, NaN, NaN), 0.0, TScene::PolarDay},
      {Phase(TSunCycle::PolarNight, NaN, 1.25), 0.875, TScene::PolarNight},
  };
  for (const Case& c : cases) {
    const double ratio = EffectiveDayRatio(c.phase);
    EXPECT_DOUBLE_EQ(ratio, c.ratio) << SceneName(c.scene) << " " << c.phase.Ratio << " " << c.phase.SolarDayFraction;
    EXPECT_GE(ratio, 0.0);
    EXPECT_LT(ratio, 1.0);
    EXPECT_EQ(SceneOf(c.phase), c.scene) << c.phase.Ratio << " " << c.phase.SolarDayFraction;
    const bool night = c.scene == TScene::Night || c.scene == TScene::PolarNight;
    EXPECT_EQ(IsNightScene(c.phase), night) << c.phase.Ratio << " " << c.phase.SolarDayFraction;
  }
  EXPECT_STREQ(SceneName(TScene::Day), "day");
  EXPECT_STREQ(SceneName(TScene::Night), "night");
  EXPECT_STREQ(SceneName(TScene::PolarDay), "polar day");
  EXPECT_STREQ(SceneName(TScene::PolarNight), "polar night");
}

// A 64 x 36 frame whose day landscape is one opaque red pixel and whose night
// landscape one opaque blue pixel, both at (0, 35): the scene shows there as
// (252, 0, 0) or (0, 0, 252) after the mid-grey canvas.
PWallpaperGenerator MarkedScenes() {
  PWallpaperGenerator g = test::FixtureGenerator(64, 36);
  g->Landscape = test::FilledImage(1, 1, 0xFFFF0000);
  g->LandscapeNight = test::FilledImage(1, 1, 0xFF0000FF);
  return g;
}

constexpr TColor DAY_MARK = 0xFFFC0000;
constexpr TColor NIGHT_MARK = 0xFF0000FC;

TEST(GenerateForTest, StoresTheRatioPlacesTheBodiesAndPaintsTheScene) {
  struct Case {
    TDayPhase phase;
    double ratio;
    TColor mark;
  };
  const Case cases[] = {
      {Phase(TSunCycle::Normal, 0.25, 0.5), 0.25, DAY_MARK},
      {Phase(TSunCycle::Normal, 0.5, 0.5), 0.5, DAY_MARK},
      {Phase(TSunCycle::Normal, std::nextafter(0.5, 1.0), 0.5), std::nextafter(0.5, 1.0), NIGHT_MARK},
      {Phase(TSunCycle::Normal, 0.75, 0.5), 0.75, NIGHT_MARK},
      {Phase(TSunCycle::Normal, NaN, 0.5), 0.0, DAY_MARK},
      {Phase(TSunCycle::PolarDay, NaN, 0.5), 0.25, DAY_MARK},
      {Phase(TSunCycle::PolarNight, NaN, 0.0), 0.75, NIGHT_MARK},
      {Phase(TSunCycle::PolarNight, NaN, 0.5), 0.5, NIGHT_MARK},
  };
  for (const Case& c : cases) {
    const PWallpaperGenerator g = MarkedScenes();
    EXPECT_EQ(g->GenerateFor(c.phase), 0);
    EXPECT_EQ(g->DayRatio, c.ratio) << c.phase.Ratio << " " << c.phase.SolarDayFraction;
    // The bodies stand where the arc puts them for the stored ratio. Several
    // of these ratios put a body exactly on an end of the arc, where the last
    // bit of the maths library's result decides the truncation, so the
    // places themselves are pinned by the arc's own tests, away from the ends.
    const PWallpaperGenerator arc = MarkedScenes();
    arc->DayRatio = c.ratio;
    arc->CalculateSunPosition();
    EXPECT_EQ((TPoint{g->SunX, g->SunY}), (TPoint{arc->SunX, arc->SunY})) << c.phase.Ratio;
    EXPECT_EQ((TPoint{g->MoonX, g->MoonY}), (TPoint{arc->MoonX, arc->MoonY})) << c.phase.Ratio;
    EXPECT_EQ(g->Wallpaper->ReadPixel(0, 35), c.mark) << c.phase.Ratio << " " << c.phase.SolarDayFraction;
  }
}

TEST(GenerateForTest, WhatTheFrameHeldBeforeDoesNotShow) {
  for (const TDayPhase& phase : {Phase(TSunCycle::Normal, 0.3, 0.5), Phase(TSunCycle::Normal, 0.8, 0.5)}) {
    const PWallpaperGenerator first = MarkedScenes();
    const PWallpaperGenerator second = MarkedScenes();
    first->Wallpaper->ClearPixels(0xFFFFFFFF);
    second->Wallpaper->ClearPixels(0x5A0000A5);
    first->GenerateFor(phase);
    second->GenerateFor(phase);
    const TPixmap& a = *first->Wallpaper;
    const TPixmap& b = *second->Wallpaper;
    bool opaque = true;
    for (int32_t y = 0; y < a.height; ++y) {
      EXPECT_EQ(std::memcmp(a.PixelPtr(0, y), b.PixelPtr(0, y), static_cast<std::size_t>(a.width) * 4), 0)
          << "row " << y << " at " << phase.Ratio;
      for (int32_t x = 0; x < a.width; ++x) opaque = opaque && a.PixelPtr(x, y)[3] == 255;
    }
    EXPECT_TRUE(opaque) << phase.Ratio;
  }
}

struct TProbe {
  int32_t x, y;
  TColor color;  // the opaque layer that must lie on top there
  const char* what;
};

// Close to the colour of the probe's layer: an opaque layer keeps 1/256 of
// what lies below and the mid-grey canvas lowers each channel by a step.
void ExpectOnTop(const TPixmap& frame, const TProbe& probe) {
  const TColor c = frame.ReadPixel(probe.x, probe.y);
  const auto near = [](uint32_t a, uint32_t b) { return (a > b ? a - b : b - a) <= 3; };
  EXPECT_TRUE(near(ColorRed(c), ColorRed(probe.color)) && near(ColorGreen(c), ColorGreen(probe.color)) &&
              near(ColorBlue(c), ColorBlue(probe.color)))
      << probe.what << " at (" << probe.x << ", " << probe.y << "): " << std::hex << c;
}

PPixmap Solid(int32_t w, int32_t h, TColor color) { return test::FilledImage(w, h, color); }

// Opaque layers of distinct colours placed to overlap pairwise; the probes
// lie where two of them overlap.
TEST(GenerateForTest, LayersStackInOrder) {
  {
    // At sunrise on 640 x 240: the sun's centre is (0, 120) and the clouds
    // stand at 270, 420 and 520.
    const PWallpaperGenerator g = test::FixtureGenerator(640, 240);
    g->Sun = Solid(600, 100, 0xFFFF0000);
    g->Clouds[0] = Solid(200, 240, 0xFF00FF00);
    g->Clouds[1] = Solid(150, 240, 0xFF0000FF);
    g->Clouds[2] = Solid(150, 240, 0xFFFFFF00);
    g->Landscape = Solid(640, 40, 0xFFFF00FF);
    g->Zadovaza = Solid(20, 20, 0xFF00FFFF);
    g->GenerateFor(Phase(TSunCycle::Normal, 0.0, 0.5));
    const TProbe probes[] = {
        {20, 100, 0xFFFF0000, "sun over the sky"},           {280, 100, 0xFF00FF00, "Clouds[0] over the sun"},
        {440, 5, 0xFF00FF00, "Clouds[0] over Clouds[1]"},    {540, 5, 0xFF0000FF, "Clouds[1] over Clouds[2]"},
        {300, 210, 0xFFFF00FF, "landscape over the clouds"}, {15, 215, 0xFF00FFFF, "emblem over the landscape"},
    };
    for (const TProbe& probe : probes) ExpectOnTop(*g->Wallpaper, probe);
  }
  {
    // Just after sunset: the moon's centre is (0, 120); the clouds stand at
    // 320, 420 and 520, the falling star at 448, the triangle at 320.
    const PWallpaperGenerator g = test::FixtureGenerator(640, 240);
    g->Stars = Solid(600, 230, 0xFF808080);
    g->Moon = Solid(140, 100, 0xFFFF0000);
    g->NightClouds[0] = Solid(150, 240, 0xFF00FF00);
    g->NightClouds[1] = Solid(150, 240, 0xFF0000FF);
    g->NightClouds[2] = Solid(150, 240, 0xFFFFFF00);
    g->FallingStar = Solid(100, 30, 0xFFFF8000);
    g->Triangle = Solid(80, 80, 0xFF400080);
    g->LandscapeNight = Solid(640, 20, 0xFFFF00FF);
    g->Doze = Solid(20, 20, 0xFF00FFFF);
    g->GenerateFor(Phase(TSunCycle::Normal, std::nextafter(0.5, 1.0), 0.5));
    const TProbe probes[] = {
        {100, 20, 0xFF808080, "stars over the sky"},
        {60, 120, 0xFFFF0000, "moon over the stars"},
        {540, 5, 0xFF0000FF, "NightClouds[1] over NightClouds[2]"},
        {440, 5, 0xFF00FF00, "NightClouds[0] over NightClouds[1]"},
        {450, 199, 0xFF00FF00, "NightClouds[0] above the falling star"},
        {450, 205, 0xFFFF8000, "falling star over NightClouds[0]"},
        {330, 60, 0xFF400080, "triangle over NightClouds[0]"},
        {500, 225, 0xFFFF00FF, "landscape over the falling star"},
        {15, 225, 0xFF00FFFF, "emblem over the landscape"},
    };
    for (const TProbe& probe : probes) ExpectOnTop(*g->Wallpaper, probe);
  }
}

TEST(GenerateForTest, NeedsAFrame) {
  const PWallpaperGenerator g = TWallpaperGenerator::New();
  EXPECT_THROW(g->GenerateFor(Phase(TSunCycle::Normal, 0.3, 0.5)), std::logic_error);
}

}  // namespace
}  // namespace dayarc
