// Whole frames painted from the built-in images, checked by what holds
// whatever the artwork looks like.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "assets/builtin_resources.h"
#include "image/resource_store.h"
#include "render/wallpaper_generator.h"
#include "scene_fixtures.h"
#include "solar/solar_clock.h"

namespace dayarc {
namespace {

TColor Blend(TColor a, TColor b, uint32_t w) { return TWallpaperGenerator::BlendColor(a, b, w); }

// One pixel of source blended over one of destination, opacity 255.
TColor Over(TColor destination, TColor source) {
  PPixmap d = test::FilledImage(1, 1, destination);
  const PPixmap s = test::FilledImage(1, 1, source);
  TWallpaperGenerator::BlendPixmap(*d, *s, 0, 0, 255);
  return d->ReadPixel(0, 0);
}

// One frame pixel after the canvas effect with one texture pixel.
TColor OnCanvas(TColor frame, TColor texture) {
  const PWallpaperGenerator g = TWallpaperGenerator::New();
  g->ResW = g->ResH = 1;
  g->Wallpaper = test::FilledImage(1, 1, frame);
  g->CanvasTexture = test::FilledImage(1, 1, texture, FORMAT_RGB);
  g->ApplyCanvasEffect();
  return g->Wallpaper->ReadPixel(0, 0);
}

TColor Centre(const PPixmap& image) { return image->ReadPixel(image->width / 2, image->height / 2); }

struct TFrameCase {
  int32_t w, h;
  double ratio;
  // Columns of the sun's row that no image rectangle covers (day only).
  std::vector<int32_t> open_columns;
};

void PrintTo(const TFrameCase& c, std::ostream* os) { *os << c.w << "x" << c.h << " at " << c.ratio; }

class SceneFrameTest : public ::testing::TestWithParam<TFrameCase> {
 protected:
  static void SetUpTestSuite() {
    ClearResources();
    RegisterBuiltinResources();
    generators_ = new std::map<std::pair<int32_t, int32_t>, PWallpaperGenerator>;
  }
  static void TearDownTestSuite() {
    delete generators_;
    generators_ = nullptr;
    ClearResources();
  }

  static PWallpaperGenerator For(int32_t w, int32_t h) {
    PWallpaperGenerator& g = (*generators_)[{w, h}];
    if (!g) {
      g = TWallpaperGenerator::New();
      g->Create(w, h);
    }
    return g;
  }

 private:
  static inline std::map<std::pair<int32_t, int32_t>, PWallpaperGenerator>* generators_ = nullptr;
};

std::vector<uint8_t> FrameBytes(const TPixmap& frame) {
  return {frame.pixels, frame.pixels + static_cast<std::ptrdiff_t>(frame.pitch) * frame.height};
}

TEST_P(SceneFrameTest, PropertiesOfTheWholeFrame) {
  const TFrameCase& c = GetParam();
  const PWallpaperGenerator g = For(c.w, c.h);
  TDayPhase phase;
  phase.Ratio = c.ratio;
  const bool night = c.ratio > 0.5;

  g->Wallpaper->ClearPixels(0xFFFFFFFF);
  g->GenerateFor(phase);
  const std::vector<uint8_t> first = FrameBytes(*g->Wallpaper);
  // Painted over a frame that held something else, the frame comes out the
  // same: nothing of what it held shows.
  g->Wallpaper->ClearPixels(0x5A0000A5);
  g->GenerateFor(phase);
  EXPECT_TRUE(FrameBytes(*g->Wallpaper) == first);

  const TPixmap& frame = *g->Wallpaper;
  int64_t translucent = 0;
  for (int32_t y = 0; y < frame.height; ++y) {
    const uint8_t* p = frame.PixelPtr(0, y);
    for (int32_t x = 0; x < frame.width; ++x, p += 4) translucent += p[3] != 255;
  }
  EXPECT_EQ(translucent, 0);

  // The body's centre: at these ratios no cloud, landscape or emblem covers
  // it, only the layers named here.
  const int32_t x = night ? g->MoonX : g->SunX;
  const int32_t y = night ? g->MoonY : g->SunY;
  ASSERT_TRUE(x >= 0 && x < c.w && y >= 0 && y < c.h);
  TColor expected;
  if (night) {
    const TColor sky = Blend(0xFF504D9D, 0xFF4D919D, static_cast<uint32_t>(y * 256 / c.h));
    const TColor haze = Blend(0x00343265, 0xAA7231BB, 0);  // the haze band starts right of the middle
    const TColor halo = Blend(0x00000000, 0x40FFFFFF, 255);
    const TColor background = Blend(Blend(sky, haze, haze >> 24), halo, halo >> 24);
    const TColor with_stars = Over(background, g->Stars->ReadPixel(x - 50, y - 10));
    expected = OnCanvas(Over(with_stars, Centre(g->Moon)), g->CanvasTexture->ReadPixel(x, y));
  } else {
    expected = OnCanvas(Over(0xFDFDF9CB, Centre(g->Sun)), g->CanvasTexture->ReadPixel(x, y));
  }
  EXPECT_EQ(frame.ReadPixel(x, y), expected) << "centre (" << x << ", " << y << ")";

  // Left and right of the sun its row lies in gaps between the rays.
  const double r1 = 1000.0 * c.w / 1680;
  for (const int32_t column : c.open_columns) {
    const double d = std::abs(column - x);
    ASSERT_LT(d, r1);
    const TColor sky = Blend(0xFFFFFBCD, 0xFFFFDDCD, static_cast<uint32_t>(d * 255 / r1));
    EXPECT_EQ(frame.ReadPixel(column, y), OnCanvas(Blend(sky, 0xFFFFFFD2, 0), g->CanvasTexture->ReadPixel(column, y)))
        << "column " << column;
  }
}

// 2048 x 1365 is the size the images are drawn for: none is resampled.
INSTANTIATE_TEST_SUITE_P(BuiltinImages, SceneFrameTest,
                         ::testing::Values(TFrameCase{2048, 1365, 0.25, {0, 500, 823, 1224, 1280}},
                                           TFrameCase{2048, 1365, 0.75, {}},
                                           TFrameCase{1920, 1080, 0.25, {0, 1, 400, 772, 1148, 1197}},
                                           TFrameCase{1920, 1080, 0.75, {}}));

}  // namespace
}  // namespace dayarc
