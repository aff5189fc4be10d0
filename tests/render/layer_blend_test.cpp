// A layer blended from its pixel runs against the same layer blended from
// its pixels with the reference rows, on every instruction-set level this
// machine offers (a level it lacks is skipped, not passed).
#include "render/layer_blend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "image/simd_level.h"
#include "render/frame_painter.h"
#include "render/wallpaper_generator.h"
#include "tests/support/simd_level_test.h"

namespace dayarc {
namespace {

const TRenderKernels& Reference() { return RenderKernelsFor(TSimdLevel::Scalar); }

class LayerBlendTest : public testing_support::TSimdLevelTest {
 protected:
  const TRenderKernels& Fast() const { return RenderKernelsFor(GetParam()); }
};

std::vector<uint8_t> RandomBytes(std::mt19937& random, std::size_t size) {
  std::vector<uint8_t> bytes(size);
  std::uniform_int_distribution<int> byte(0, 255);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(byte(random));
  return bytes;
}

// Random colours; alpha 0 or 1 with the chance given, in stretches of up to
// nine pixels so that runs and gaps of every short length occur.
PPixmap RandomLayer(std::mt19937& random, int32_t width, int32_t height, double passed_over) {
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> seen(2, 255);
  std::uniform_int_distribution<int> stretch(1, 9);
  std::bernoulli_distribution skip(passed_over);
  PPixmap image = TPixmap::Create(width, height, FORMAT_RGBA, 4);
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* p = image->PixelPtr(0, y);
    for (int32_t x = 0; x < width;) {
      const bool clear = skip(random);
      for (int n = stretch(random); n > 0 && x < width; --n, ++x, p += 4) {
        for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>(byte(random));
        p[3] = static_cast<uint8_t>(clear ? byte(random) & 1 : seen(random));
      }
    }
  }
  return image;
}

// What the blend gives a destination under source pixels of weight 0.
TEST_P(LayerBlendTest, DimmingIsTheBlendOfWeightZero) {
  std::mt19937 random(21);
  for (int32_t count = 0; count <= 67; ++count) {
    // Alpha 0 and 1 both give the weight 0 at full opacity; a pixel of
    // margin on either side shows a write outside the run.
    std::vector<uint8_t> source = RandomBytes(random, 4 * static_cast<std::size_t>(count) + 8);
    for (std::size_t i = 3; i < source.size(); i += 4) source[i] &= 1;
    std::vector<uint8_t> expected = RandomBytes(random, source.size());
    expected[4] = 0;  // 0 stays 0
    expected[5] = 1;
    expected[6] = 255;
    std::vector<uint8_t> actual = expected;
    Reference().BlendRun(expected.data() + 4, source.data() + 4, count, 255);
    Fast().DimRun(actual.data() + 4, count);
    ASSERT_EQ(actual, expected) << count << " pixels";
  }
}

struct TPlacementCase {
  int32_t x, y;
};

TEST_P(LayerBlendTest, RunsGiveTheBytesOfTheImageWhereverTheLayerLies) {
  const struct {
    const char* what;
    int32_t width, height;
    double passed_over;
  } layers[] = {
      {"one pixel", 1, 1, 0.5},      {"odd width", 7, 5, 0.5},           {"mostly clear", 67, 9, 0.95},
      {"mostly seen", 45, 6, 0.1},   {"fully transparent", 23, 4, 1.0}, {"fully opaque", 19, 3, 0.0},
      {"one column", 1, 12, 0.5},
  };
  const int32_t frame_widths[] = {1, 13, 40, 131};
  std::mt19937 random(7);
  for (const auto& layer : layers) {
    const PPixmap image = RandomLayer(random, layer.width, layer.height, layer.passed_over);
    const PPixelRuns runs = PixelRunsOf(*image);
    for (const int32_t width : frame_widths) {
      const int32_t w = layer.width;
      // Inside, at both edges, partly and wholly off every side.
      const TPlacementCase placements[] = {{0, 0},         {-3, -2},           {width - w, 1}, {width - 1, 0},
                                           {width - w + 3, 2}, {-w + 1, 0},    {-w, 0},        {width, 0},
                                           {5, -layer.height}, {2, 4},         {-2 * w - 5, 1}};
      for (const TPlacementCase& at : placements) {
        for (int32_t r = -1; r <= layer.height + 4; ++r) {
          const std::vector<uint8_t> frame_row = RandomBytes(random, 4 * static_cast<std::size_t>(width));
          std::vector<uint8_t> expected = frame_row;
          std::vector<uint8_t> actual = frame_row;
          BlendImageOntoRow(expected.data(), width, *image, at.x, at.y, 255, r, Reference());
          BlendRunsOntoRow(actual.data(), width, *runs, at.x, at.y, r, Fast());
          ASSERT_EQ(actual, expected) << layer.what << " at (" << at.x << ", " << at.y << ") over a frame " << width
                                      << " wide, row " << r;
        }
      }
    }
  }
}

// The layer methods' form, over whole frames, row by row.
TEST_P(LayerBlendTest, AWholeLayerGivesTheBytesOfBlendPixmap) {
  ASSERT_TRUE(UseSimdLevel(GetParam()));
  std::mt19937 random(11);
  const PPixmap image = RandomLayer(random, 29, 17, 0.7);
  const PPixelRuns runs = PixelRunsOf(*image);
  for (const TPlacementCase at : {TPlacementCase{0, 0}, {-5, -4}, {10, 8}, {-40, 0}, {3, 30}}) {
    const PPixmap expected = TPixmap::Create(24, 20, FORMAT_RGBA, 4);
    for (int32_t y = 0; y < expected->height; ++y) {
      const std::vector<uint8_t> row = RandomBytes(random, 4 * 24);
      std::copy(row.begin(), row.end(), expected->PixelPtr(0, y));
    }
    const PPixmap actual = TPixmap::Create(24, 20, FORMAT_RGBA, 4);
    std::copy(expected->pixels, expected->pixels + expected->capacity, actual->pixels);
    ASSERT_TRUE(UseSimdLevel(TSimdLevel::Scalar));
    TWallpaperGenerator::BlendPixmap(*expected, *image, at.x, at.y, 255);
    ASSERT_TRUE(UseSimdLevel(GetParam()));
    BlendLayer(*actual, {nullptr, runs.get(), at.x, at.y});
    EXPECT_TRUE(std::equal(actual->pixels, actual->pixels + actual->capacity, expected->pixels))
        << "at (" << at.x << ", " << at.y << ")";
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, LayerBlendTest, ::testing::ValuesIn(ALL_SIMD_LEVELS),
                         testing_support::SimdLevelTestName);

}  // namespace
}  // namespace dayarc
