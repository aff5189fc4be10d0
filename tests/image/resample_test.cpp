#include "image/resample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <stdexcept>
#include <vector>

#include "image/resample_rows.h"
#include "image/simd_level.h"
#include "tests/support/simd_level_test.h"

namespace dayarc {
namespace {

// A one-row RGBA image whose four channels all hold the given values, except
// alpha, which holds 255 - value so channels are seen to be independent.
PPixmap Row(const std::vector<uint8_t>& values) {
  PPixmap image = TPixmap::Create(static_cast<int32_t>(values.size()), 1, FORMAT_RGBA, 4);
  for (std::size_t i = 0; i < values.size(); ++i) {
    uint8_t* p = image->PixelPtr(static_cast<int32_t>(i), 0);
    p[0] = p[1] = p[2] = values[i];
    p[3] = static_cast<uint8_t>(255 - values[i]);
  }
  return image;
}

std::vector<uint8_t> RedChannel(const TPixmap& image) {
  std::vector<uint8_t> out;
  for (int32_t x = 0; x < image.width; ++x) out.push_back(image.PixelPtr(x, 0)[0]);
  return out;
}

TEST(ResampleTest, OneRowCases) {
  struct Case {
    const char* what;
    std::vector<uint8_t> source;
    int32_t width;
    std::vector<uint8_t> expected;
  };
  const std::vector<Case> cases = {
      // u = -0.25, 0.25, 0.75, 1.25: clamped left, two blends, clamped right.
      {"2x enlargement", {0, 100}, 4, {0, 25, 75, 100}},
      {"2x enlargement falling", {100, 0}, 4, {100, 75, 25, 0}},
      {"enlargement truncates", {0, 255}, 4, {0, 63, 191, 255}},
      // u = 0.5 and 2.5: the mean of each pair, truncated.
      {"2x reduction", {10, 20, 31, 40}, 2, {15, 35}},
      // u = 1.5 and 5.5: only pixels 1, 2, 5 and 6 are read.
      {"4x reduction reads four pixels only", {255, 0, 0, 255, 255, 0, 0, 255}, 2, {0, 0}},
      {"same size", {7, 200, 3, 99, 0}, 5, {7, 200, 3, 99, 0}},
      {"single source pixel", {42}, 3, {42, 42, 42}},
  };
  for (const Case& c : cases) {
    const PPixmap result = ResamplePixmap(*Row(c.source), c.width, 1);
    ASSERT_EQ(result->width, c.width) << c.what;
    ASSERT_EQ(result->height, 1) << c.what;
    EXPECT_EQ(RedChannel(*result), c.expected) << c.what;
    for (int32_t x = 0; x < result->width; ++x) {
      // The three colour channels hold the same values, so they come out alike.
      const uint8_t* p = result->PixelPtr(x, 0);
      EXPECT_EQ(p[1], p[0]) << c.what;
      EXPECT_EQ(p[2], p[0]) << c.what;
    }
  }
}

TEST(ResampleTest, AlphaIsNotPremultiplied) {
  PPixmap source = TPixmap::Create(2, 1, FORMAT_RGBA, 4);
  const uint8_t bytes[] = {200, 200, 200, 0, 0, 0, 0, 255};
  std::memcpy(source->pixels, bytes, sizeof(bytes));
  const PPixmap result = ResamplePixmap(*source, 4, 1);
  // Pixel 1 is a quarter of the way: colour 200 - 50, alpha 63.75.
  EXPECT_EQ(result->ReadPixel(1, 0), 0x3F969696u);
  EXPECT_EQ(result->ReadPixel(2, 0), 0xBF323232u);
}

TEST(ResampleTest, EnlargementClampsEdgesInBothDirections) {
  PPixmap source = TPixmap::Create(2, 2, FORMAT_RGBA, 4);
  source->WritePixel(0, 0, 0xFF000000);
  source->WritePixel(1, 0, 0xFF640000);
  source->WritePixel(0, 1, 0xFF00C800);
  source->WritePixel(1, 1, 0xFF6400C8);
  const PPixmap result = ResamplePixmap(*source, 4, 4);
  EXPECT_EQ(result->ReadPixel(0, 0), 0xFF000000u);
  EXPECT_EQ(result->ReadPixel(3, 0), 0xFF640000u);
  EXPECT_EQ(result->ReadPixel(0, 3), 0xFF00C800u);
  EXPECT_EQ(result->ReadPixel(3, 3), 0xFF6400C8u);
  // (1, 1): a quarter across and a quarter down.
  // red 25 on both rows; green 0 and 150, then 37.5; blue 0 and 50, then 12.5.
  EXPECT_EQ(result->ReadPixel(1, 1), 0xFF19250Cu);
}

TEST(ResampleTest, SameSizeIsAnExactCopyInEveryFormat) {
  for (TPixelFormat format : {FORMAT_RGBA, FORMAT_RGB, FORMAT_BGR, FORMAT_GREY}) {
    PPixmap source = TPixmap::Create(7, 5, format, 4);
    for (int32_t y = 0; y < 5; ++y) {
      for (int32_t x = 0; x < 7; ++x) {
        const uint32_t v = static_cast<uint32_t>(x * 37 + y * 91);
        // Grey images hold only grey levels.
        const TColor c = format == FORMAT_GREY ? MakeColor(255, v, v, v) : (v * 2654435761u);
        source->WritePixel(x, y, c);
      }
    }
    const PPixmap copy = ResamplePixmap(*source, 7, 5);
    ASSERT_EQ(copy->format, format);
    for (int32_t y = 0; y < 5; ++y) {
      EXPECT_EQ(0, std::memcmp(copy->PixelPtr(0, y), source->PixelPtr(0, y),
                               static_cast<std::size_t>(7 * source->BytesPerPixel())))
          << PixelFormatName(format) << " row " << y;
    }
  }
}

TEST(ResampleTest, KeepsTheSourceFormatAndLeavesTheSourceAlone) {
  PPixmap source = TPixmap::Create(4, 2, FORMAT_RGB, 4);
  source->ClearPixels(0xFF102030);
  const std::vector<uint8_t> before(source->pixels, source->pixels + source->capacity);
  const PPixmap result = ResamplePixmap(*source, 3, 5);
  EXPECT_EQ(result->format, FORMAT_RGB);
  EXPECT_EQ(result->width, 3);
  EXPECT_EQ(result->height, 5);
  for (int32_t y = 0; y < 5; ++y) {
    for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(result->ReadPixel(x, y), 0xFF102030u);
  }
  EXPECT_EQ(std::vector<uint8_t>(source->pixels, source->pixels + source->capacity), before);
}

TEST(ResampleTest, RefusesEmptySizes) {
  PPixmap source = TPixmap::Create(2, 2, FORMAT_RGBA, 4);
  EXPECT_THROW(ResamplePixmap(*source, 0, 2), std::invalid_argument);
  EXPECT_THROW(ResamplePixmap(*source, 2, 0), std::invalid_argument);
}

}  // namespace
}  // namespace dayarc

namespace dayarc {
namespace {

// The filter written out pixel by pixel, as plainly as it reads: the
// reference that the row-caching implementation must match byte for byte.
// Only the top-left crop_width x crop_height of the result is worked out
// when those are given.
PPixmap ReferenceResample(const TPixmap& source, int32_t width, int32_t height, int32_t crop_width = 0,
                          int32_t crop_height = 0) {
  if (crop_width == 0) crop_width = width;
  if (crop_height == 0) crop_height = height;
  auto position = [](int32_t j, int32_t from, int32_t to, int32_t& base, int32_t& next, float& fraction) {
    const float ratio = static_cast<float>(from) / static_cast<float>(to);
    const float u = (static_cast<float>(j) + 0.5f) * ratio - 0.5f;
    const float b = std::floor(u);
    if (b < 0.0f) {
      base = 0;
      fraction = 0.0f;
    } else if (b >= static_cast<float>(from - 1)) {
      base = from - 1;
      fraction = 0.0f;
    } else {
      base = static_cast<int32_t>(b);
      fraction = u - b;
    }
    next = base + 1 < from ? base + 1 : base;
  };
  PPixmap out = TPixmap::Create(crop_width, crop_height, FORMAT_RGBA, 4);
  for (int32_t y = 0; y < crop_height; ++y) {
    int32_t y0, y1;
    float fy;
    position(y, source.height, height, y0, y1, fy);
    for (int32_t x = 0; x < crop_width; ++x) {
      int32_t x0, x1;
      float fx;
      position(x, source.width, width, x0, x1, fx);
      for (int k = 0; k < 4; ++k) {
        const float a = source.PixelPtr(x0, y0)[k];
        const float b = source.PixelPtr(x1, y0)[k];
        const float c = source.PixelPtr(x0, y1)[k];
        const float d = source.PixelPtr(x1, y1)[k];
        const float upper = a + (b - a) * fx;
        const float lower = c + (d - c) * fx;
        out->PixelPtr(x, y)[k] = static_cast<uint8_t>(static_cast<int32_t>(upper + (lower - upper) * fy));
      }
    }
  }
  return out;
}

TEST(ResampleTest, MatchesThePlainFilterByteForByte) {
  PPixmap source = TPixmap::Create(37, 29, FORMAT_RGBA, 4);
  uint32_t seed = 12345;
  for (std::size_t i = 0; i < source->capacity; ++i) {
    seed = seed * 1103515245u + 12345u;
    source->pixels[i] = static_cast<uint8_t>(seed >> 24);
  }
  const int32_t sizes[][2] = {{37, 29}, {35, 27}, {18, 14}, {5, 3}, {1, 1}, {74, 58}, {100, 31}, {36, 90}, {2048 / 40, 13}};
  for (const auto& size : sizes) {
    const PPixmap fast = ResamplePixmap(*source, size[0], size[1]);
    const PPixmap plain = ReferenceResample(*source, size[0], size[1]);
    for (int32_t y = 0; y < size[1]; ++y) {
      ASSERT_EQ(0, std::memcmp(fast->PixelPtr(0, y), plain->PixelPtr(0, y), static_cast<std::size_t>(size[0]) * 4))
          << size[0] << "x" << size[1] << " row " << y;
    }
  }
}

// Pixels from a fixed sequence, the spare bytes at the rows' ends included;
// the seed carries on from one image to the next.
void FillWithNoise(TPixmap& image, uint32_t& seed) {
  for (std::size_t i = 0; i < image.capacity; ++i) {
    seed = seed * 1103515245u + 12345u;
    image.pixels[i] = static_cast<uint8_t>(seed >> 16);
  }
}

// A source resampled to w x h, of which the top-left crop_w x crop_h is kept.
struct TCropCase {
  int32_t source_w, source_h, w, h, crop_w, crop_h;
};

std::string CaseName(TPixelFormat format, const TCropCase& c) {
  return std::string(PixelFormatName(format)) + " " + std::to_string(c.source_w) + "x" + std::to_string(c.source_h) +
         " to " + std::to_string(c.w) + "x" + std::to_string(c.h);
}

// The first width pixels of the first height rows, byte for byte.
::testing::AssertionResult SameRows(const TPixmap& got, const TPixmap& expected, int32_t width, int32_t height) {
  const auto row_bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(got.BytesPerPixel());
  for (int32_t y = 0; y < height; ++y) {
    if (std::memcmp(got.PixelPtr(0, y), expected.PixelPtr(0, y), row_bytes) != 0) {
      return ::testing::AssertionFailure() << "row " << y;
    }
  }
  return ::testing::AssertionSuccess();
}

using TResampleLevelTest = testing_support::TSimdLevelTest;

// Fed row by row, the filter gives the bytes of the whole-image form, also
// when only the top-left part is kept; sources and sizes with odd shapes.
TEST_P(TResampleLevelTest, RowByRowMatchesTheWholeImage) {
  const TCropCase cases[] = {
      {1, 1, 1, 1, 1, 1},     {1, 1, 5, 3, 5, 3},     {7, 5, 3, 2, 3, 2},      {7, 5, 7, 5, 4, 3},
      {33, 17, 67, 35, 67, 1}, {67, 40, 13, 11, 13, 11}, {200, 150, 61, 200, 50, 150}, {9, 300, 9, 7, 9, 7},
      {3, 5, 1920, 1080, 1920, 1080}, {1920, 1080, 1366, 768, 1366, 768},
  };
  uint32_t seed = 1;
  for (const TPixelFormat format : {FORMAT_RGBA, FORMAT_RGB, FORMAT_GREY}) {
    for (const TCropCase& c : cases) {
      // Rows with spare bytes at their ends.
      const PPixmap source = TPixmap::Create(c.source_w, c.source_h, format, 16);
      FillWithNoise(*source, seed);
      const PPixmap whole = ResamplePixmap(*source, c.w, c.h);
      const std::unique_ptr<TRowDecoder> rows = OpenRowDecoder(source);
      const PPixmap part = ResampleRows(*rows, c.w, c.h, c.crop_w, c.crop_h);
      ASSERT_EQ(part->format, format);
      ASSERT_EQ(part->width, c.crop_w);
      ASSERT_EQ(part->height, c.crop_h);
      ASSERT_TRUE(SameRows(*part, *whole, c.crop_w, c.crop_h)) << CaseName(format, c);
    }
  }
  const PPixmap source = TPixmap::Create(4, 4, FORMAT_RGBA, 4);
  const std::unique_ptr<TRowDecoder> rows = OpenRowDecoder(source);
  EXPECT_THROW(ResampleRows(*rows, 2, 2, 3, 2), std::invalid_argument);
}

// In bands run in any order, the filter gives the bytes of the row-by-row
// form: every band once, rows past a band's end left to the next.
TEST_P(TResampleLevelTest, BandsInAnyOrderMatchRowByRow) {
  const TCropCase cases[] = {
      {1, 1, 5, 3, 5, 3},       {7, 5, 7, 5, 4, 3},       {20, 13, 61, 100, 61, 100}, {33, 17, 67, 35, 67, 1},
      {67, 40, 13, 11, 13, 11}, {9, 30, 90, 97, 45, 65}, {16, 9, 16, 9, 16, 9},
  };
  // The bands backwards, on this thread.
  const TBandRunner backwards = [](const void*, int32_t bands, const std::function<void(int32_t)>& work) {
    for (int32_t band = bands - 1; band >= 0; --band) work(band);
  };
  uint32_t seed = 7;
  for (const TPixelFormat format : {FORMAT_RGBA, FORMAT_RGB, FORMAT_GREY}) {
    for (const TCropCase& c : cases) {
      const PPixmap source = TPixmap::Create(c.source_w, c.source_h, format, 16);
      FillWithNoise(*source, seed);
      const std::unique_ptr<TRowDecoder> rows = OpenRowDecoder(source);
      const PPixmap streamed = ResampleRows(*rows, c.w, c.h, c.crop_w, c.crop_h);
      const PPixmap banded = ResampleBands(*source, c.w, c.h, c.crop_w, c.crop_h, backwards, nullptr);
      const std::string name = CaseName(format, c);
      ASSERT_EQ(banded->format, format) << name;
      ASSERT_EQ(banded->width, c.crop_w) << name;
      ASSERT_EQ(banded->height, c.crop_h) << name;
      ASSERT_TRUE(SameRows(*banded, *streamed, c.crop_w, c.crop_h)) << name;
    }
  }
}

// Fractions where rounding is most likely to part: none, the smallest,
// values just below one, and random ones.
std::vector<float> Fractions(std::mt19937& random, std::size_t count) {
  const float special[] = {0.0f, 1e-7f, 0.5f, 0.99999994f, 0.9999f, 0.25f, 0.75f};
  std::uniform_real_distribution<float> any(0.0f, 1.0f);
  std::vector<float> fractions(count);
  for (std::size_t i = 0; i < count; ++i) {
    fractions[i] = i % 3 == 0 ? special[(i / 3) % std::size(special)] : any(random);
    if (fractions[i] >= 1.0f) fractions[i] = 0.99999994f;
  }
  return fractions;
}

// Each level's two loops against the reference, for counts around the
// widths of the vectors and with columns that go back, repeat and jump.
TEST_P(TResampleLevelTest, KernelsMatchTheReference) {
  const TResampleKernels& fast = ResampleKernelsFor(GetParam());
  const int32_t counts[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 33, 64, 67, 1366, 1920};
  std::mt19937 random(2024);
  std::uniform_int_distribution<int> byte(0, 255);
  for (const int32_t count : counts) {
    const int32_t source_width = count + 5;
    std::vector<uint8_t> line(static_cast<std::size_t>(source_width) * 4);
    for (uint8_t& b : line) b = static_cast<uint8_t>(byte(random));
    // Extremes next to each other, where the difference is largest.
    if (source_width >= 2) {
      std::fill(line.begin(), line.begin() + 4, uint8_t{255});
      std::fill(line.begin() + 4, line.begin() + 8, uint8_t{0});
    }
    std::uniform_int_distribution<int32_t> column(0, source_width - 1);
    const std::vector<float> fractions = Fractions(random, static_cast<std::size_t>(count));
    std::vector<TSamplePosition> columns(static_cast<std::size_t>(count));
    for (int32_t x = 0; x < count; ++x) {
      const int32_t base = x % 4 == 3 ? 0 : column(random);
      columns[static_cast<std::size_t>(x)] = {base, base + 1 < source_width ? base + 1 : base,
                                              fractions[static_cast<std::size_t>(x)]};
    }
    const std::size_t floats = static_cast<std::size_t>(count) * 4;
    // One float past the end, which neither may write.
    std::vector<float> expected(floats + 1, -1.0f);
    std::vector<float> got(floats + 1, -1.0f);
    LerpAcrossReference(line.data(), columns.data(), count, expected.data());
    fast.Across(line.data(), columns.data(), count, got.data());
    ASSERT_EQ(0, std::memcmp(got.data(), expected.data(), (floats + 1) * sizeof(float))) << "across, " << count;

    // Rows filtered across from other rows, and the extremes of the range.
    std::vector<float> upper(floats);
    std::vector<float> lower(floats);
    std::uniform_real_distribution<float> value(0.0f, 255.0f);
    for (std::size_t i = 0; i < floats; ++i) {
      upper[i] = i % 5 == 0 ? 255.0f : value(random);
      lower[i] = i % 7 == 0 ? 0.0f : (i % 11 == 0 ? 255.0f : value(random));
      // Past either end, where the reference limits the value.
      if (i % 13 == 0) upper[i] = -3.75f;
      if (i % 17 == 0) lower[i] = 300.25f;
    }
    for (const float fraction : Fractions(random, 8)) {
      std::vector<uint8_t> expected_bytes(floats + 1, 0xCD);
      std::vector<uint8_t> got_bytes(floats + 1, 0xCD);
      LerpDownReference(upper.data(), lower.data(), fraction, floats, expected_bytes.data());
      fast.Down(upper.data(), lower.data(), fraction, floats, got_bytes.data());
      ASSERT_EQ(0, std::memcmp(got_bytes.data(), expected_bytes.data(), floats + 1))
          << "down, " << count << " pixels, fraction " << fraction;
    }
  }
}

// Row by row and in bands, against the filter written out pixel by pixel,
// for frame-sized results and crops of them.
TEST_P(TResampleLevelTest, FrameSizesMatchThePlainFilter) {
  const TCropCase cases[] = {
      {1, 1, 1, 1, 1, 1},           {3, 5, 1920, 1080, 1920, 1080}, {1920, 1080, 7680, 4320, 7680, 3},
      {1920, 1080, 7680, 4320, 101, 77}, {2000, 1100, 1920, 1080, 1920, 40}, {1280, 853, 1921, 1279, 1921, 33},
  };
  const TBandRunner in_order = [](const void*, int32_t bands, const std::function<void(int32_t)>& work) {
    for (int32_t band = 0; band < bands; ++band) work(band);
  };
  uint32_t seed = 99;
  for (const TCropCase& c : cases) {
    const PPixmap source = TPixmap::Create(c.source_w, c.source_h, FORMAT_RGBA, 4);
    FillWithNoise(*source, seed);
    const PPixmap plain = ReferenceResample(*source, c.w, c.h, c.crop_w, c.crop_h);
    const std::unique_ptr<TRowDecoder> rows = OpenRowDecoder(source);
    const PPixmap streamed = ResampleRows(*rows, c.w, c.h, c.crop_w, c.crop_h);
    const PPixmap banded = ResampleBands(*source, c.w, c.h, c.crop_w, c.crop_h, in_order, nullptr);
    const std::string name = CaseName(FORMAT_RGBA, c);
    ASSERT_TRUE(SameRows(*streamed, *plain, c.crop_w, c.crop_h)) << name;
    ASSERT_TRUE(SameRows(*banded, *plain, c.crop_w, c.crop_h)) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, TResampleLevelTest, ::testing::ValuesIn(ALL_SIMD_LEVELS),
                         testing_support::SimdLevelTestName);

}  // namespace
}  // namespace dayarc
