#include "render/wallpaper_generator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

#include "assets/builtin_resources.h"
#include "image/image_decoder.h"
#include "image/resample.h"
#include "image/resource_store.h"
#include "solar/solar_clock.h"

namespace dayarc {
namespace {

struct TSize {
  int32_t w, h;
  bool operator==(const TSize&) const = default;
};

void PrintTo(const TSize& s, std::ostream* os) { *os << s.w << "x" << s.h; }

TSize SizeOf(const PPixmap& image) { return image ? TSize{image->width, image->height} : TSize{-1, -1}; }

class WallpaperGeneratorTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ClearResources();
    RegisterBuiltinResources();
  }
  static void TearDownTestSuite() { ClearResources(); }
};

TEST_F(WallpaperGeneratorTest, NewHoldsNothing) {
  const PWallpaperGenerator generator = TWallpaperGenerator::New();
  EXPECT_EQ(generator->ResW, 0);
  EXPECT_EQ(generator->ResH, 0);
  EXPECT_EQ(generator->ScaleW | generator->SceneX, 0);
  EXPECT_EQ(generator->DayRatio, 0.0);
  EXPECT_EQ(generator->SunX | generator->SunY | generator->MoonX | generator->MoonY, 0);
  EXPECT_FALSE(generator->Wallpaper);
  EXPECT_FALSE(generator->Sun);
  EXPECT_FALSE(generator->Clouds[0] || generator->Clouds[1] || generator->Clouds[2]);
  EXPECT_FALSE(generator->NightClouds[0] || generator->NightClouds[1] || generator->NightClouds[2]);
}

TEST_F(WallpaperGeneratorTest, CreateScalesEveryImageForTheScreen) {
  const PWallpaperGenerator g = TWallpaperGenerator::New();
  ASSERT_EQ(g->Create(1920, 1080), g.get());
  EXPECT_EQ(SizeOf(g->Zadovaza), (TSize{645, 623}));
  EXPECT_EQ(SizeOf(g->Doze), (TSize{645, 623}));
  EXPECT_EQ(SizeOf(g->Sun), (TSize{375, 377}));
  EXPECT_EQ(SizeOf(g->Landscape), (TSize{1920, 725}));
  EXPECT_EQ(SizeOf(g->LandscapeNight), (TSize{1920, 655}));
  EXPECT_EQ(SizeOf(g->Moon), (TSize{256, 256}));
  EXPECT_EQ(SizeOf(g->Stars), (TSize{1230, 926}));
  EXPECT_EQ(SizeOf(g->FallingStar), (TSize{303, 135}));
  EXPECT_EQ(SizeOf(g->Triangle), (TSize{190, 183}));
  EXPECT_EQ(SizeOf(g->Clouds[0]), (TSize{354, 1080}));
  EXPECT_EQ(SizeOf(g->Clouds[1]), (TSize{344, 1080}));
  EXPECT_EQ(SizeOf(g->Clouds[2]), (TSize{283, 1080}));
  EXPECT_EQ(SizeOf(g->NightClouds[0]), (TSize{345, 1080}));
  EXPECT_EQ(SizeOf(g->NightClouds[1]), (TSize{350, 1080}));
  EXPECT_EQ(SizeOf(g->NightClouds[2]), (TSize{295, 1080}));
  // Of the 1920 x 1279 that cover the frame, the top 1080 rows are kept.
  EXPECT_EQ(SizeOf(g->CanvasTexture), (TSize{1920, 1080}));
  EXPECT_EQ(g->CanvasTexture->format, FORMAT_RGB);
  EXPECT_EQ(SizeOf(g->Wallpaper), (TSize{1920, 1080}));
  EXPECT_EQ(g->Wallpaper->format, FORMAT_RGBA);
  EXPECT_EQ(g->Wallpaper->pitch, 4 * 1920);
  for (const PPixmap& layer : {g->Zadovaza, g->Sun, g->Landscape, g->Clouds[0], g->Doze, g->Moon, g->Stars,
                               g->FallingStar, g->NightClouds[2], g->Triangle, g->LandscapeNight}) {
    EXPECT_EQ(layer->format, FORMAT_RGBA);
  }
}

// Other screens: the width-scaled landscape, the height-capped clouds and the
// canvas that covers the frame, of which the frame's own part is kept.
TEST_F(WallpaperGeneratorTest, ScalingRulesOnOtherScreens) {
  struct Case {
    TSize screen;
    TSize landscape;
    TSize cloud3;  // the tallest strip, 317x1206 stored
    TSize canvas;
  };
  const Case cases[] = {
      {{1366, 768}, {1366, 516}, {201, 768}, {1366, 910}},
      {{1280, 1024}, {1280, 484}, {269, 1024}, {1536, 1024}},
      {{2048, 1365}, {2048, 773}, {317, 1206}, {2048, 1365}},
      {{1080, 1920}, {1080, 408}, {317, 1206}, {2880, 1920}},
      {{2560, 1440}, {2560, 967}, {317, 1206}, {2560, 1706}},
      // Large enough that the canvas is filtered in bands on every thread.
      {{3840, 2160}, {3840, 1450}, {317, 1206}, {3840, 2559}},
  };
  for (const Case& c : cases) {
    const PWallpaperGenerator g = TWallpaperGenerator::New();
    g->Create(c.screen.w, c.screen.h);
    EXPECT_EQ(SizeOf(g->Landscape), c.landscape) << c.screen.w << "x" << c.screen.h;
    EXPECT_EQ(SizeOf(g->Clouds[2]), c.cloud3) << c.screen.w << "x" << c.screen.h;
    ASSERT_EQ(SizeOf(g->CanvasTexture), c.screen) << c.screen.w << "x" << c.screen.h;
    const PPixmap cover = ResamplePixmap(*LoadPixmap("CanvasTexture.jpg"), c.canvas.w, c.canvas.h);
    bool same = true;
    for (int32_t y = 0; y < c.screen.h && same; ++y) {
      same = std::memcmp(g->CanvasTexture->PixelPtr(0, y), cover->PixelPtr(0, y), static_cast<std::size_t>(c.screen.w) * 3) == 0;
    }
    EXPECT_TRUE(same) << c.screen.w << "x" << c.screen.h << ": not the top-left part of the covering canvas";
  }
}

TEST_F(WallpaperGeneratorTest, AtTheDrawingWidthImagesKeepTheirExactPixels) {
  const PWallpaperGenerator g = TWallpaperGenerator::New();
  g->Create(2048, 1365);
  const std::pair<const char*, PPixmap> images[] = {
      {"Day/Sun.png", g->Sun},           {"Day/Landscape.png", g->Landscape}, {"Night/Moon.png", g->Moon},
      {"Night/Stars.png", g->Stars},     {"Day/DayCloud1.png", g->Clouds[0]}, {"CanvasTexture.jpg", g->CanvasTexture},
      {"Night/Triangle.png", g->Triangle},
  };
  for (const auto& [name, scaled] : images) {
    const PPixmap original = LoadPixmap(name);
    ASSERT_EQ(SizeOf(scaled), SizeOf(original)) << name;
    // A resampled copy, not the decoded image itself.
    EXPECT_NE(scaled->pixels, original->pixels) << name;
    bool same = true;
    for (int32_t y = 0; y < original->height && same; ++y) {
      same = std::memcmp(scaled->PixelPtr(0, y), original->PixelPtr(0, y),
                         static_cast<std::size_t>(original->width * original->BytesPerPixel())) == 0;
    }
    EXPECT_TRUE(same) << name;
  }
}

TEST_F(WallpaperGeneratorTest, LoadPixmapScaledRoundsUpAndNeverEnlargesByHeight) {
  const PWallpaperGenerator g = TWallpaperGenerator::New();
  g->ResW = g->ScaleW = 1000;
  // 400 x 1000 / 2048 = 195.3 and 402 x 1000 / 2048 = 196.3: both rounded up.
  EXPECT_EQ(SizeOf(g->LoadPixmapScaled("Day/Sun.png", 0)), (TSize{196, 197}));
  // A target above the stored height keeps the stored size; below it, the aspect.
  EXPECT_EQ(SizeOf(g->LoadPixmapScaled("Day/Sun.png", 5000)), (TSize{400, 402}));
  EXPECT_EQ(SizeOf(g->LoadPixmapScaled("Day/Sun.png", 201)), (TSize{200, 201}));
  EXPECT_THROW(g->LoadPixmapScaled("Day/NoSuchImage.png", 0), std::runtime_error);
}

TEST_F(WallpaperGeneratorTest, TinyFramesStillGetEveryImage) {
  // 390 x 3 / 1189 rounds to no column; the strip keeps one.
  const PWallpaperGenerator g = TWallpaperGenerator::New();
  g->Create(5, 3);
  EXPECT_EQ(SizeOf(g->Clouds[0]), (TSize{1, 3}));
  EXPECT_EQ(SizeOf(g->Sun), (TSize{1, 1}));
  EXPECT_EQ(SizeOf(g->Wallpaper), (TSize{5, 3}));
  EXPECT_EQ(SizeOf(g->CanvasTexture), (TSize{5, 3}));
}

TDayPhase AtRatio(double ratio) {
  TDayPhase phase;
  phase.Ratio = ratio;
  return phase;
}

// The images of the scene not shown are let go before a frame of the other
// scene loads its own, so that only one set is held after the first frame,
// right at the changes too; frames come out as those of a generator that
// keeps all.
TEST_F(WallpaperGeneratorTest, HoldsOnlyTheImagesOfTheSceneShown) {
  const PWallpaperGenerator g = TWallpaperGenerator::New();
  g->Create(64, 36);
  EXPECT_EQ(g->HeldImageCount(), 16);

  const struct {
    double ratio;
    bool day_set;
  } steps[] = {
      {0.2, true}, {0.7, false}, {0.495, true}, {0.5, true}, {0.505, false}, {0.75, false}, {0.3, true}, {0.995, false},
  };
  for (const auto& step : steps) {
    // A new generator, which still holds every image, paints the same frame.
    const PWallpaperGenerator keeping = TWallpaperGenerator::New();
    keeping->Create(64, 36);
    ASSERT_EQ(keeping->GenerateFor(AtRatio(step.ratio)), 0);
    ASSERT_EQ(g->GenerateFor(AtRatio(step.ratio)), 0);
    EXPECT_EQ(std::memcmp(g->Wallpaper->pixels, keeping->Wallpaper->pixels, g->Wallpaper->capacity), 0) << step.ratio;
    EXPECT_EQ(g->Sun != nullptr && g->Clouds[2] != nullptr, step.day_set) << step.ratio;
    EXPECT_EQ(g->Moon != nullptr || g->NightClouds[0] != nullptr, !step.day_set) << step.ratio;
    EXPECT_EQ(g->HeldImageCount(), 1 + (step.day_set ? 6 : 9)) << step.ratio;
    EXPECT_NE(g->CanvasTexture, nullptr);
  }
}

// Prepare loads nothing; each frame loads its scene and makes the frame,
// which ReleaseFrame lets go again once it is written out.
TEST_F(WallpaperGeneratorTest, APreparedGeneratorLoadsOnlyWhatItsFramesNeed) {
  const PWallpaperGenerator g = TWallpaperGenerator::New();
  g->Prepare(64, 36);
  EXPECT_EQ(g->HeldImageCount(), 0);
  EXPECT_EQ(g->Wallpaper, nullptr);
  for (const double ratio : {0.7, 0.2, 0.2, 0.9}) {
    const PWallpaperGenerator keeping = TWallpaperGenerator::New();
    keeping->Create(64, 36);
    ASSERT_EQ(keeping->GenerateFor(AtRatio(ratio)), 0);
    ASSERT_EQ(g->GenerateFor(AtRatio(ratio)), 0);
    ASSERT_NE(g->Wallpaper, nullptr);
    EXPECT_EQ(std::memcmp(g->Wallpaper->pixels, keeping->Wallpaper->pixels, g->Wallpaper->capacity), 0) << ratio;
    EXPECT_EQ(g->HeldImageCount(), 1 + (ratio <= 0.5 ? 6 : 9)) << ratio;
    g->ReleaseFrame();
    EXPECT_EQ(g->Wallpaper, nullptr);
  }
  // A frame set by hand is the caller's.
  const PPixmap own = TPixmap::Create(64, 36, FORMAT_RGBA, 4);
  g->Wallpaper = own;
  g->ReleaseFrame();
  EXPECT_EQ(g->Wallpaper, own);
  // A generator that was never made ready still says so.
  EXPECT_THROW(TWallpaperGenerator::New()->GenerateFor(AtRatio(0.2)), std::logic_error);
}

TEST_F(WallpaperGeneratorTest, AnImageSetByHandIsNeitherLetGoNorReplaced) {
  const PWallpaperGenerator g = TWallpaperGenerator::New();
  g->Create(64, 36);
  const PPixmap stars = TPixmap::Create(3, 3, FORMAT_RGBA, 4);
  stars->ClearPixels(0xFF102030);
  g->Stars = stars;
  g->GenerateFor(AtRatio(0.2));
  EXPECT_EQ(g->Stars, stars);
  EXPECT_EQ(g->Moon, nullptr);
  g->GenerateFor(AtRatio(0.7));
  EXPECT_EQ(g->Stars, stars);
  EXPECT_NE(g->Moon, nullptr);
}

}  // namespace
}  // namespace dayarc
