// The fast forms against the reference, byte for byte: every instruction-set
// level this machine offers (a level it lacks is skipped, not passed), one
// painting thread and several, per row kernel and per whole frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "assets/builtin_resources.h"
#include "image/resource_store.h"
#include "image/simd_level.h"
#include "render/frame_painter.h"
#include "render/paint_threads.h"
#include "render/render_kernels.h"
#include "render/scene_choice.h"
#include "render/wallpaper_generator.h"
#include "scene_fixtures.h"
#include "solar/degrees.h"
#include "tests/support/simd_level_test.h"

namespace dayarc {
namespace {

const TRenderKernels& Reference() { return RenderKernelsFor(TSimdLevel::Scalar); }

class TLevelTest : public testing_support::TSimdLevelTest {
 protected:
  void TearDown() override {
    TSimdLevelTest::TearDown();
    SetPaintThreads(0);
  }
  const TRenderKernels& Fast() const { return RenderKernelsFor(GetParam()); }
};

constexpr auto LevelName = testing_support::SimdLevelTestName;

std::vector<uint8_t> RandomBytes(std::mt19937& random, std::size_t size) {
  std::vector<uint8_t> bytes(size);
  std::uniform_int_distribution<int> byte(0, 255);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(byte(random));
  return bytes;
}

using KernelTest = TLevelTest;

TEST_P(KernelTest, BlendRunsOfEveryShortLengthAndOpacity) {
  std::mt19937 random(15);
  for (int32_t count = 0; count <= 67; ++count) {
    for (uint32_t opacity : {0u, 1u, 127u, 128u, 254u, 255u}) {
      // One pixel of margin on both sides shows a write outside the run.
      const std::vector<uint8_t> source = RandomBytes(random, 4 * static_cast<std::size_t>(count) + 8);
      std::vector<uint8_t> expected = RandomBytes(random, 4 * static_cast<std::size_t>(count) + 8);
      std::vector<uint8_t> actual = expected;
      Reference().BlendRun(expected.data() + 4, source.data() + 4, count, opacity);
      Fast().BlendRun(actual.data() + 4, source.data() + 4, count, opacity);
      ASSERT_EQ(actual, expected) << count << " pixels at opacity " << opacity;
    }
  }
  // Every source alpha over every destination value of one channel.
  std::vector<uint8_t> source(256 * 256 * 4);
  std::vector<uint8_t> destination(source.size());
  for (int a = 0; a < 256; ++a) {
    for (int v = 0; v < 256; ++v) {
      uint8_t* s = &source[(a * 256 + v) * 4];
      uint8_t* d = &destination[(a * 256 + v) * 4];
      s[0] = s[1] = s[2] = static_cast<uint8_t>(255 - v);
      s[3] = static_cast<uint8_t>(a);
      d[0] = d[1] = d[2] = d[3] = static_cast<uint8_t>(v);
    }
  }
  std::vector<uint8_t> expected = destination;
  Reference().BlendRun(expected.data(), source.data(), 256 * 256, 255);
  Fast().BlendRun(destination.data(), source.data(), 256 * 256, 255);
  EXPECT_EQ(destination, expected);
}

TEST_P(KernelTest, CanvasRunsStopAtTheEndOfTheTextureRow) {
  std::mt19937 random(4);
  for (int32_t count = 0; count <= 67; ++count) {
    // The texture run ends exactly where its buffer ends: a read past it
    // shows under AddressSanitizer.
    const std::vector<uint8_t> texture = RandomBytes(random, 3 * static_cast<std::size_t>(count));
    std::vector<uint8_t> expected = RandomBytes(random, 4 * static_cast<std::size_t>(count) + 8);
    std::vector<uint8_t> actual = expected;
    Reference().CanvasRgbRun(expected.data() + 4, texture.data(), count);
    Fast().CanvasRgbRun(actual.data() + 4, texture.data(), count);
    ASSERT_EQ(actual, expected) << count << " pixels";
  }
  // Every frame value with every texture value.
  std::vector<uint8_t> frame(256 * 256 * 4);
  std::vector<uint8_t> texture(256 * 256 * 3);
  for (int p = 0; p < 256; ++p) {
    for (int q = 0; q < 256; ++q) {
      const int i = p * 256 + q;
      frame[i * 4] = frame[i * 4 + 1] = frame[i * 4 + 2] = static_cast<uint8_t>(p);
      frame[i * 4 + 3] = static_cast<uint8_t>(q);
      texture[i * 3] = static_cast<uint8_t>(q);
      texture[i * 3 + 1] = static_cast<uint8_t>(255 - q);
      texture[i * 3 + 2] = static_cast<uint8_t>(q ^ 0x55);
    }
  }
  std::vector<uint8_t> expected = frame;
  Reference().CanvasRgbRun(expected.data(), texture.data(), 256 * 256);
  Fast().CanvasRgbRun(frame.data(), texture.data(), 256 * 256);
  EXPECT_EQ(frame, expected);
}

// The fast ray phase stays within its stated bound of the reference's over
// every pixel of a large frame around the sun.
TEST_P(KernelTest, RayPhaseStaysWithinItsErrorBound) {
  if (!Fast().RayPhaseRow) GTEST_SKIP() << "the reference has no estimate of its own";
  double worst = 0;
  std::vector<float> phases(4200);
  for (int32_t dy = -2100; dy <= 2100; dy += 3) {
    Fast().RayPhaseRow(-2100, dy, 4200, phases.data());
    for (int32_t i = 0; i < 4200; ++i) {
      const double a = std::atan2(static_cast<double>(dy), static_cast<double>(i - 2100)) * RAD_TO_DEG;
      const double exact = std::fmod(a + 360, 36);
      double error = std::fabs(phases[static_cast<std::size_t>(i)] - exact);
      error = std::min(error, 36 - error);  // both ends of the sector are the same direction
      worst = std::max(worst, error);
    }
  }
  // The bound adds up the worst case of every step; half of it shows that
  // the estimate is not creeping up on it.
  EXPECT_LT(worst, RAY_PHASE_ERROR_DEG / 2) << "worst error " << worst << " degrees";
}

// Within a ramp the fast rows turn the pixel's offset by the ramp's middle
// direction and take a short series; their weight before truncation stays
// within its stated bound of the exact one for every ramp, over the pixels
// of a large frame around the sun and of rows far from it, and the series
// reaches the pixels it is meant for.
TEST_P(KernelTest, RayRampWeightStaysWithinItsErrorBound) {
  if (!Fast().RayRampRow) GTEST_SKIP() << "the reference has no estimate of its own";
  const TDayBackground params = DayBackgroundFor(1920, 1920, 0, 0);
  const double bound = 24.0 * RAY_RAMP_ERROR_DEG;
  double worst = 0;
  for (int ramp = 0; ramp < TDayBackground::RAY_RAMPS; ++ramp) {
    const double middle = 36.0 * (ramp / 2) + (ramp % 2 == 0 ? 3.5 : 16.5);
    int64_t reached = 0;
    int64_t ramp_pixels = 0;
    std::vector<float> weights(4200);
    const auto check_row = [&](int32_t dx0, int32_t dy) {
      Fast().RayRampRow(params, ramp, dx0, dy, 4200, weights.data());
      for (int32_t i = 0; i < 4200; ++i) {
        const int32_t dx = dx0 + i;
        double offset = std::atan2(static_cast<double>(dy), static_cast<double>(dx)) * RAD_TO_DEG - middle;
        offset -= 360 * std::round(offset / 360);
        const bool in_ramp = std::fabs(offset) <= 2.5 && (dx != 0 || dy != 0);
        ramp_pixels += in_ramp;
        const float w = weights[static_cast<std::size_t>(i)];
        if (std::isnan(w)) continue;
        // Where the series is used at all, the pixel lies within its reach.
        ASSERT_LE(std::fabs(offset), 5.0) << "ramp " << ramp << " (" << dx << ", " << dy << ")";
        reached += in_ramp;
        const double exact = 60 + (ramp % 2 == 0 ? 24 : -24) * offset;
        worst = std::max(worst, std::fabs(w - exact));
      }
    };
    for (int32_t dy = -2100; dy <= 2100; dy += 7) check_row(-2100, dy);
    for (const int32_t dy : {-32000, -17001, 17001, 32000}) {
      for (int32_t dx0 = -32000; dx0 < 32000; dx0 += 4200) check_row(dx0, dy);
    }
    // Only steps that straddle more than a ramp's reach go without it.
    EXPECT_GT(reached, ramp_pixels * 95 / 100) << "ramp " << ramp;
  }
  EXPECT_LT(worst, bound / 2) << "worst error " << worst << " of a weight step";
}

struct TRowCase {
  int32_t width, height, body_x, body_y;
};

const TRowCase ROW_CASES[] = {
    {1, 1, 0, 0},
    {7, 5, 3, 2},
    {33, 17, -5, 40},
    {67, 3, 66, 1},
    {1001, 777, 500, 200},
    {1001, 777, -862, 1845},
    {1920, 40, 960, 20},
    {2000, 9, 1999, -3000},
    {64, 64, 4194304, 5},
    {64, 64, 5, -4194304},
    {64, 8, INT32_MIN, INT32_MAX},
};

// Row y of the day background as the fast level paints it, against the
// reference's; a difference names the first column that differs.
::testing::AssertionResult DayRowMatches(const TRenderKernels& fast, const TDayBackground& params, int32_t y) {
  std::vector<uint8_t> expected(4 * static_cast<std::size_t>(params.width));
  std::vector<uint8_t> actual(expected.size());
  Reference().DayBackgroundRow(params, y, expected.data());
  fast.DayBackgroundRow(params, y, actual.data());
  const auto differs = std::mismatch(expected.begin(), expected.end(), actual.begin());
  if (differs.first == expected.end()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "column " << (differs.first - expected.begin()) / 4 << " differs";
}

TEST_P(KernelTest, DayBackgroundRowsAroundTheSun) {
  for (const TRowCase& c : ROW_CASES) {
    // A frame wider than 2.4:1 sizes its glow by a narrower width.
    for (const int32_t scale_width : {c.width, (c.width + 2) / 3}) {
      const TDayBackground params = DayBackgroundFor(c.width, scale_width, c.body_x, c.body_y);
      for (int32_t y = 0; y < c.height; ++y) {
        ASSERT_TRUE(DayRowMatches(Fast(), params, y))
            << c.width << "x" << c.height << " sun (" << c.body_x << ", " << c.body_y << ") glow for " << scale_width
            << ", row " << y;
      }
    }
  }
}

// The fast rows cut each row where it crosses a ray's edge and take the
// glow from float roots: a sun in every part of the sky and beyond it, with
// rows right beside it, crosses every kind of edge and step.
TEST_P(KernelTest, DayBackgroundRowsForSunsAllOverTheSky) {
  const int32_t width = 480;
  const int32_t height = 270;
  for (int32_t sun_x = -700; sun_x <= 1180; sun_x += 94) {
    for (const int32_t sun_y : {-900, -41, 0, 1, 134, 269, 270, 611}) {
      const TDayBackground params = DayBackgroundFor(width, width, sun_x, sun_y);
      for (int32_t y = 0; y < height; ++y) {
        ASSERT_TRUE(DayRowMatches(Fast(), params, y)) << "sun (" << sun_x << ", " << sun_y << "), row " << y;
      }
    }
  }
  // Two pixels whose glow weight a float root alone gets one off, so that
  // their colour changes (found by a search): (218, 28) and (38, 92) of a
  // frame 296 pixels wide with the sun at (0, -300).
  const TDayBackground above = DayBackgroundFor(296, 296, 0, -300);
  for (const int32_t y : {28, 92}) {
    ASSERT_TRUE(DayRowMatches(Fast(), above, y)) << "296 wide, sun at (0, -300), row " << y;
  }
}

// On a 7680x4320 frame most squared distances from the sun pass 2^24, the
// last exact float integer, within a row: each step of a row takes the
// float roots or the exact ones by its own distances. Every 61st row, and
// those beside the sun and at the edges, for suns inside and outside.
TEST_P(KernelTest, DayBackgroundRowsOfAnEightKFrame) {
  const int32_t width = 7680;
  const int32_t height = 4320;
  for (const auto& [sun_x, sun_y] : {std::pair{3840, 1080}, {0, 2160}, {7679, 4000}, {-2000, -300}}) {
    const TDayBackground params = DayBackgroundFor(width, width, sun_x, sun_y);
    std::set<int32_t> rows = {0, 1, height - 1};
    for (int32_t y = 0; y < height; y += 61) rows.insert(y);
    for (int32_t y = sun_y - 2; y <= sun_y + 2; ++y) {
      if (y >= 0 && y < height) rows.insert(y);
    }
    for (const int32_t y : rows) {
      ASSERT_TRUE(DayRowMatches(Fast(), params, y)) << "sun (" << sun_x << ", " << sun_y << "), row " << y;
    }
  }
}

// In a ray gap or core the fast rows blend the sky and the ray in shorter
// forms of their own: every glow weight, inside the inner radius and beyond
// it, under both, row by row. The sun in the corner of a frame that reaches
// past the last outer step, its glow wide enough for weight 0 to reach the
// diagonal pixel in a core; the weights come from the reference formulas.
TEST_P(KernelTest, DayBackgroundRowsMeetEveryGlowWeightInGapsAndCores) {
  const int32_t size = 1400;
  const TDayBackground params = DayBackgroundFor(size, 640, 0, 0);
  // Which (side, weight) each ray weight has met, by 256 side + weight.
  std::set<uint32_t> met[2];
  for (int32_t y = 0; y < size; ++y) {
    for (int32_t x = 0; x < size; ++x) {
      const uint32_t ray = DayRayWeight(x, y);
      if (ray != 0 && ray != 120) continue;
      const double d = std::sqrt(static_cast<double>(int64_t{x} * x + int64_t{y} * y));
      const bool inside = d < params.r1;
      const double outer = std::min((d - params.r1) * 255 / (params.r1 + params.r2), 255.0);
      const auto weight = static_cast<uint32_t>(inside ? d * 255 / params.r1 : outer);
      met[ray == 0 ? 0 : 1].insert((inside ? 0 : 256) + weight);
    }
    ASSERT_TRUE(DayRowMatches(Fast(), params, y)) << "row " << y;
  }
  // Inside, d < r1 keeps the weight below 255.
  std::set<uint32_t> every;
  for (uint32_t w = 0; w < 512; ++w) {
    if (w != 255) every.insert(w);
  }
  EXPECT_EQ(met[0], every) << "under a gap";
  EXPECT_EQ(met[1], every) << "under a core";
}

TEST_P(KernelTest, NightBackgroundRowsAroundTheMoon) {
  for (const int64_t moon_width : {int64_t{0}, int64_t{1}, int64_t{2}, int64_t{256}, int64_t{273}}) {
    for (const TRowCase& c : ROW_CASES) {
      const int32_t scale_width = moon_width == 2 ? (c.width + 2) / 3 : c.width;
      const TNightBackground params =
          NightBackgroundFor(c.width, c.height, scale_width, c.body_x, c.body_y, moon_width);
      std::vector<uint8_t> expected(4 * static_cast<std::size_t>(c.width));
      std::vector<uint8_t> actual(expected.size());
      for (int32_t y = 0; y < c.height; ++y) {
        Reference().NightBackgroundRow(params, y, expected.data());
        Fast().NightBackgroundRow(params, y, actual.data());
        ASSERT_EQ(actual, expected) << c.width << "x" << c.height << " moon (" << c.body_x << ", " << c.body_y << ") "
                                    << moon_width << " wide, row " << y;
      }
    }
  }
}

// Up to a halo 4096 pixels wide the fast rows take its distances from
// float roots, beyond it from double ones: halos either side of that
// size, with rows through the moon and across the halo's far reach, where
// the squared distances come closest to 2^24.
TEST_P(KernelTest, NightBackgroundRowsOfTheLargestHalos) {
  std::set<bool> float_roots;
  for (const int64_t moon_width : {int64_t{2736}, int64_t{2737}, int64_t{2738}}) {
    const int32_t width = 8300;
    const TNightBackground params = NightBackgroundFor(width, 8300, width, 4150, 4150, moon_width);
    float_roots.insert(params.halo_size <= 4096);
    std::vector<uint8_t> expected(4 * static_cast<std::size_t>(width));
    std::vector<uint8_t> actual(expected.size());
    for (const int32_t dy : {0, 1, 2, 3, 17, 640, 2048, 2895, 4000, 4094, 4095, 4096}) {
      for (const int32_t y : {4150 + dy, 4150 - dy}) {
        Reference().NightBackgroundRow(params, y, expected.data());
        Fast().NightBackgroundRow(params, y, actual.data());
        ASSERT_EQ(actual, expected) << "moon " << moon_width << " wide, halo " << params.halo_size << ", row " << y;
      }
    }
  }
  EXPECT_EQ(float_roots, (std::set<bool>{false, true})) << "the halos lie on both sides of 4096";
}

INSTANTIATE_TEST_SUITE_P(Levels, KernelTest, ::testing::ValuesIn(ALL_SIMD_LEVELS), LevelName);

// --- Whole frames ------------------------------------------------------------

struct TFrameCase {
  int32_t width, height;
  std::vector<TDayPhase> phases;
};

TDayPhase Ratio(double ratio) {
  TDayPhase phase;
  phase.Ratio = ratio;
  return phase;
}

TDayPhase Polar(TSunCycle cycle, double solar_day_fraction) {
  TDayPhase phase;
  phase.Cycle = cycle;
  phase.Ratio = std::nan("");
  phase.SolarDayFraction = solar_day_fraction;
  return phase;
}

std::vector<TDayPhase> AllPhases() {
  std::vector<TDayPhase> phases;
  for (double r : {0.0, 0.03, 0.125, 0.25, 0.37, 0.5, 0.5000001, 0.55, 0.75, 0.875, 0.999999}) {
    phases.push_back(Ratio(r));
  }
  phases.push_back(Ratio(std::nan("")));
  phases.push_back(Polar(TSunCycle::PolarDay, 0.3));
  phases.push_back(Polar(TSunCycle::PolarNight, 0.9));
  return phases;
}

std::string Describe(const TDayPhase& phase) {
  const char* cycle =
      phase.Cycle == TSunCycle::Normal ? "ratio" : (phase.Cycle == TSunCycle::PolarDay ? "polar day" : "polar night");
  return std::string(cycle) + " " +
         std::to_string(phase.Cycle == TSunCycle::Normal ? phase.Ratio : phase.SolarDayFraction);
}

// Generators and the reference frames, made once for all levels: the
// reference paints the layers one after the other with the scalar rows.
class FrameTest : public ::testing::TestWithParam<std::tuple<TSimdLevel, int>> {
 protected:
  static void SetUpTestSuite() {
    ClearResources();
    RegisterBuiltinResources();
  }
  static void TearDownTestSuite() {
    generators_.clear();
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

  static TWallpaperGenerator& For(int32_t width, int32_t height) {
    PWallpaperGenerator& g = generators_[{width, height}];
    if (!g) {
      g = TWallpaperGenerator::New();
      g->Create(width, height);
    }
    return *g;
  }

  static const std::vector<uint8_t>& ReferenceFrame(TWallpaperGenerator& g, const TDayPhase& phase, std::size_t index) {
    std::vector<uint8_t>& frame = references_[{g.ResW, g.ResH, index}];
    if (frame.empty()) {
      const TSimdLevel active = ActiveSimdLevel();
      UseSimdLevel(TSimdLevel::Scalar);
      g.Wallpaper->ClearPixels(0);
      g.DayRatio = EffectiveDayRatio(phase);
      g.CalculateSunPosition();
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
      frame = Bytes(*g.Wallpaper);
      UseSimdLevel(active);
    }
    return frame;
  }

  // RGBA rows of width pixels as the rows of a 24-bit bitmap file, top
  // row first: each pixel's bytes 2, 1, 0, then zeros up to the stride.
  static std::vector<uint8_t> FileRows(const std::vector<uint8_t>& rgba, int32_t width, int32_t height) {
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    std::vector<uint8_t> rows(stride * static_cast<std::size_t>(height), 0);
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x) {
        const uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
        uint8_t* q = &rows[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * 3];
        q[0] = p[2];
        q[1] = p[1];
        q[2] = p[0];
      }
    }
    return rows;
  }

  static std::vector<uint8_t> Bytes(const TPixmap& frame) {
    return {frame.pixels, frame.pixels + static_cast<std::ptrdiff_t>(frame.pitch) * frame.height};
  }

  void ExpectFramesMatch(const TFrameCase& c) {
    TWallpaperGenerator& g = For(c.width, c.height);
    for (std::size_t i = 0; i < c.phases.size(); ++i) {
      const std::vector<uint8_t>& expected = ReferenceFrame(g, c.phases[i], i);
      ASSERT_TRUE(UseSimdLevel(level_));
      SetPaintThreads(std::get<1>(GetParam()));
      // Whatever the frame held before does not show.
      g.Wallpaper->ClearPixels(0x5A0000A5);
      g.GenerateFor(c.phases[i]);
      EXPECT_TRUE(Bytes(*g.Wallpaper) == expected) << c.width << "x" << c.height << " at " << Describe(c.phases[i]);
      // Painted in the bitmap file's rows instead: the same pixels without
      // their alpha, and zeros up to the stride.
      const PPixmap rgba = g.Wallpaper;
      g.Wallpaper = TPixmap::Create(c.width, c.height, FORMAT_BGR, 4);
      std::memset(g.Wallpaper->pixels, 0x5A, g.Wallpaper->capacity);
      g.GenerateFor(c.phases[i]);
      EXPECT_TRUE(Bytes(*g.Wallpaper) == FileRows(expected, c.width, c.height))
          << c.width << "x" << c.height << " at " << Describe(c.phases[i]) << " in BGR";
      g.Wallpaper = rgba;
      SetPaintThreads(0);
    }
  }

  TSimdLevel level_ = TSimdLevel::Scalar;

 private:
  TSimdLevel previous_ = TSimdLevel::Scalar;
  static inline std::map<std::pair<int32_t, int32_t>, PWallpaperGenerator> generators_;
  static inline std::map<std::tuple<int32_t, int32_t, std::size_t>, std::vector<uint8_t>> references_;
};

TEST_P(FrameTest, SmallAndOddSizes) {
  for (const auto& [w, h] : {std::pair{1, 1}, {7, 5}, {33, 17}, {5, 40}, {1001, 777}}) {
    ExpectFramesMatch({w, h, AllPhases()});
  }
}

TEST_P(FrameTest, ScreenSizes) {
  ExpectFramesMatch({1920, 1080, {Ratio(0.2), Ratio(0.5), Ratio(0.7), Polar(TSunCycle::PolarNight, 0.1)}});
  ExpectFramesMatch({3840, 2160, {Ratio(0.1), Ratio(0.8)}});
}

// Beyond 2.4:1 the images are scaled by the height and continued in
// mirrored copies; the fast forms follow.
TEST_P(FrameTest, WideFrames) {
  ExpectFramesMatch({3840, 1080, {Ratio(0.0), Ratio(0.25), Ratio(0.6), Ratio(0.999999)}});
  ExpectFramesMatch({301, 40, AllPhases()});
}

std::string FrameName(const ::testing::TestParamInfo<std::tuple<TSimdLevel, int>>& info) {
  return std::string(SimdLevelName(std::get<0>(info.param))) + "_" + std::to_string(std::get<1>(info.param)) +
         "_threads";
}

INSTANTIATE_TEST_SUITE_P(Levels, FrameTest,
                         ::testing::Combine(::testing::ValuesIn(ALL_SIMD_LEVELS), ::testing::Values(1, 3)), FrameName);

// --- Choices and threads -----------------------------------------------------

TEST(SimdChoiceTest, TheCapLowersTheLevelAndNeverRaisesIt) {
  const struct {
    TSimdLevel supported;
    const char* cap;
    TSimdLevel expected;
    bool error;
  } cases[] = {
      {TSimdLevel::Avx2, nullptr, TSimdLevel::Avx2, false}, {TSimdLevel::Avx2, "", TSimdLevel::Avx2, false},
      {TSimdLevel::Avx2, "sse2", TSimdLevel::Sse2, false},  {TSimdLevel::Avx2, "scalar", TSimdLevel::Scalar, false},
      {TSimdLevel::Sse2, "avx2", TSimdLevel::Sse2, false},  {TSimdLevel::Scalar, "avx2", TSimdLevel::Scalar, false},
      {TSimdLevel::Avx2, "AVX2", TSimdLevel::Avx2, true},   {TSimdLevel::Sse2, "neon", TSimdLevel::Sse2, true},
  };
  for (const auto& c : cases) {
    const TSimdChoice choice = ChooseSimdLevel(c.supported, c.cap);
    EXPECT_EQ(choice.level, c.expected) << (c.cap ? c.cap : "unset");
    EXPECT_EQ(!choice.error.empty(), c.error) << (c.cap ? c.cap : "unset");
    if (c.error) {
      EXPECT_NE(choice.error.find("DAYARC_SIMD"), std::string_view::npos);
    }
  }
  EXPECT_FALSE(UseSimdLevel(static_cast<TSimdLevel>(static_cast<int>(SupportedSimdLevel()) + 1)));
  EXPECT_EQ(ParseSimdLevel(SimdLevelName()), ActiveSimdLevel());
}

TEST(PaintThreadsTest, ChoiceFollowsTheHardwareUpToACap) {
  const struct {
    unsigned hardware;
    const char* setting;
    int expected;
    bool error;
  } cases[] = {
      {0, nullptr, 1, false}, {1, nullptr, 1, false}, {4, nullptr, 4, false}, {32, nullptr, 8, false},
      {4, "1", 1, false},     {4, "12", 12, false},   {4, "0", 4, true},      {4, "65", 4, true},
      {4, "three", 4, true},  {4, "2x", 4, true},     {4, "", 4, false},
  };
  for (const auto& c : cases) {
    const TThreadChoice choice = ChoosePaintThreads(c.hardware, c.setting);
    EXPECT_EQ(choice.threads, c.expected) << c.hardware << " " << (c.setting ? c.setting : "unset");
    EXPECT_EQ(choice.error != nullptr, c.error) << c.hardware << " " << (c.setting ? c.setting : "unset");
  }
}

TEST(PaintThreadsTest, EveryBandOnceAndOnlyTheCallingThreadPolls) {
  static std::atomic<int> polls_elsewhere{0};
  static std::thread::id caller;
  caller = std::this_thread::get_id();
  test::TPollCounter polls;
  SetMessagePoll([] {
    if (std::this_thread::get_id() != caller) ++polls_elsewhere;
  });
  for (int threads : {1, 2, 5}) {
    SetPaintThreads(threads);
    for (int32_t bands : {0, 1, 7, 200}) {
      std::vector<std::atomic<int>> painted(static_cast<std::size_t>(bands));
      std::mutex mutex;
      std::set<std::thread::id> painters;
      RunBands(bands, [&](int32_t band) {
        ++painted[static_cast<std::size_t>(band)];
        std::lock_guard<std::mutex> lock(mutex);
        painters.insert(std::this_thread::get_id());
      });
      for (int32_t band = 0; band < bands; ++band) {
        EXPECT_EQ(painted[static_cast<std::size_t>(band)].load(), 1) << threads << " threads, band " << band;
      }
      EXPECT_LE(painters.size(), static_cast<std::size_t>(threads));
      if (threads == 1 && bands > 0) {
        EXPECT_EQ(painters, (std::set<std::thread::id>{caller}));
      }
    }
  }
  SetPaintThreads(0);
  SetMessagePoll(nullptr);
  EXPECT_EQ(polls_elsewhere.load(), 0);
}

}  // namespace
}  // namespace dayarc
