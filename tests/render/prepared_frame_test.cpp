// Whole frames of a prepared generator, which holds its layers as pixel
// runs, against the reference: the same images held as pixels and painted
// layer after layer with the scalar rows. Every instruction-set level this
// machine offers (a level it lacks is skipped, not passed), one painting
// thread and several, both scenes, sizes up to 3840x2160 and beyond 2.4:1.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "assets/builtin_resources.h"
#include "image/resource_store.h"
#include "image/simd_level.h"
#include "render/generator_images.h"
#include "render/paint_threads.h"
#include "render/scene_choice.h"
#include "render/wallpaper_generator.h"

namespace dayarc {
namespace {

TDayPhase Ratio(double ratio) {
  TDayPhase phase;
  phase.Ratio = ratio;
  return phase;
}

std::vector<uint8_t> Bytes(const TPixmap& frame) {
  return {frame.pixels, frame.pixels + static_cast<std::ptrdiff_t>(frame.pitch) * frame.height};
}

// A copy of the image with pixels of its own: a field set by hand, which
// the layers blend from its pixels whatever the generator keeps.
PPixmap Copy(const TPixmap& image) {
  PPixmap copy = TPixmap::Create(image.width, image.height, image.format, 4);
  std::copy(image.pixels, image.pixels + image.capacity, copy->pixels);
  return copy;
}

// The scene of the phase, one layer method after the other, the canvas last.
void PaintLayerByLayer(TWallpaperGenerator& g, const TDayPhase& phase) {
  if (IsNightScene(phase)) {
    g.DrawNightBackground();
    g.DrawNightSky();
    g.DrawNightForeground();
  } else {
    g.DrawDayBackground();
    g.DrawDaySky();
    g.DrawDayForeground();
  }
  g.ApplyCanvasEffect();
}

class PreparedFrameTest : public ::testing::TestWithParam<std::tuple<TSimdLevel, int>> {
 protected:
  static void SetUpTestSuite() {
    ClearResources();
    RegisterBuiltinResources();
  }
  static void TearDownTestSuite() {
    references_.clear();
    ClearResources();
  }
  void SetUp() override {
    level_ = std::get<0>(GetParam());
    if (level_ > SupportedSimdLevel()) GTEST_SKIP() << SimdLevelName(level_) << " is not offered by this machine";
    previous_ = ActiveSimdLevel();
  }
  void TearDown() override {
    UseSimdLevel(previous_);
    SetPaintThreads(0);
  }

  // The reference frame: every image held as pixels of its own, each layer
  // painted over the whole frame with the scalar rows, the canvas last.
  static const std::vector<uint8_t>& ReferenceFrame(int32_t width, int32_t height, double ratio) {
    std::vector<uint8_t>& frame = references_[{width, height, ratio}];
    if (!frame.empty()) return frame;
    const TSimdLevel active = ActiveSimdLevel();
    UseSimdLevel(TSimdLevel::Scalar);
    const PWallpaperGenerator g = TWallpaperGenerator::New();
    g->Create(width, height);
    for (const TGeneratorImageRow& row : GENERATOR_IMAGES) row.field(*g) = Copy(*row.field(*g));
    const TDayPhase phase = Ratio(ratio);
    g->DayRatio = EffectiveDayRatio(phase);
    g->CalculateSunPosition();
    PaintLayerByLayer(*g, phase);
    frame = Bytes(*g->Wallpaper);
    UseSimdLevel(active);
    return frame;
  }

  // A prepared generator painting the ratios in turn, so that the scenes
  // change and their images are let go and loaded again as runs; each
  // frame is painted whole, then once more layer by layer.
  void ExpectFramesMatch(int32_t width, int32_t height, const std::vector<double>& ratios) {
    for (const double ratio : ratios) ReferenceFrame(width, height, ratio);
    ASSERT_TRUE(UseSimdLevel(level_));
    SetPaintThreads(std::get<1>(GetParam()));
    const PWallpaperGenerator g = TWallpaperGenerator::New();
    g->Prepare(width, height);
    for (const double ratio : ratios) {
      const std::string what = std::to_string(width) + "x" + std::to_string(height) + " at " + std::to_string(ratio);
      const TDayPhase phase = Ratio(ratio);
      ASSERT_EQ(g->GenerateFor(phase), 0);
      EXPECT_TRUE(Bytes(*g->Wallpaper) == ReferenceFrame(width, height, ratio)) << what;
      // The runs stand in for the layers' images, which are not held.
      EXPECT_EQ(IsNightScene(phase) ? g->Stars : g->Clouds[0], nullptr) << what;
      g->Wallpaper->ClearPixels(0x5A0000A5);
      PaintLayerByLayer(*g, phase);
      EXPECT_TRUE(Bytes(*g->Wallpaper) == ReferenceFrame(width, height, ratio)) << what << ", layer by layer";
    }
  }

 private:
  TSimdLevel level_ = TSimdLevel::Scalar;
  TSimdLevel previous_ = TSimdLevel::Scalar;
  static inline std::map<std::tuple<int32_t, int32_t, double>, std::vector<uint8_t>> references_;
};

TEST_P(PreparedFrameTest, SmallAndOddSizes) {
  for (const auto& [w, h] : {std::pair{1, 1}, {7, 5}, {33, 17}, {333, 199}}) {
    ExpectFramesMatch(w, h, {0.2, 0.7, 0.45, 0.95});
  }
}

TEST_P(PreparedFrameTest, ScreenSizes) {
  ExpectFramesMatch(1920, 1080, {0.1, 0.3, 0.6, 0.85});
  ExpectFramesMatch(3840, 2160, {0.8, 0.25});
}

// Beyond 2.4:1 the layers are composed whole first and their runs made of
// them.
TEST_P(PreparedFrameTest, WideFrames) { ExpectFramesMatch(3840, 1080, {0.0, 0.6, 0.25, 0.999999}); }

std::string FrameName(const ::testing::TestParamInfo<std::tuple<TSimdLevel, int>>& info) {
  return std::string(SimdLevelName(std::get<0>(info.param))) + "_" + std::to_string(std::get<1>(info.param)) +
         "_threads";
}

INSTANTIATE_TEST_SUITE_P(Levels, PreparedFrameTest,
                         ::testing::Combine(::testing::ValuesIn(ALL_SIMD_LEVELS), ::testing::Values(1, 3)), FrameName);

}  // namespace
}  // namespace dayarc
