// Pixel runs against the dense image they are made of, and the resampler's
// runs against its dense result.
#include "image/pixel_runs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "image/resample.h"
#include "image/row_decoder.h"

namespace dayarc {
namespace {

// width x height RGBA pixels of random colours; each pixel's alpha is 0 or
// 1 with the chance given (the two a full blend passes over), else 2 to 255.
PPixmap RandomLayer(int32_t width, int32_t height, double passed_over, unsigned seed) {
  // A fixed seed makes the layer the same on each run, so a failure can be repeated.
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> seen(2, 255);
  std::bernoulli_distribution skip(passed_over);
  PPixmap image = TPixmap::Create(width, height, FORMAT_RGBA, 4);
  for (int32_t y = 0; y < height; ++y) {
    // The pointer is taken anew for each row, so any padding at the row ends is stepped over.
    uint8_t* p = image->PixelPtr(0, y);
    for (int32_t x = 0; x < width; ++x, p += 4) {
      for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>(byte(random));
      // The lowest bit of a random byte gives alpha 0 or 1, so both passed-over values turn up in
      // the same layer.
      p[3] = static_cast<uint8_t>(skip(random) ? byte(random) & 1 : seen(random));
    }
  }
  return image;
}

// Every pixel a full blend does not pass over lies in exactly one span of
// its row, with its own bytes; no other pixel does.
void ExpectRunsOf(const TPixelRuns& runs, const TPixmap& image, const std::string& what) {
  ASSERT_EQ(runs.width, image.width) << what;
  ASSERT_EQ(runs.height, image.height) << what;
  // Row y owns the spans from row_spans[y] up to, but not including, row_spans[y + 1]. That takes
  // one entry more than there are rows, and the last entry equals the number of spans. The loops
  // below index by these values, hence the assertions.
  ASSERT_EQ(runs.row_spans.size(), static_cast<std::size_t>(image.height) + 1) << what;
  ASSERT_EQ(runs.row_spans.back(), runs.spans.size()) << what;
  std::size_t pixels = 0;
  for (int32_t y = 0; y < image.height; ++y) {
    std::vector<int> covered(static_cast<std::size_t>(image.width), 0);
    // Starting at -1 lets the first span begin at 0. Later spans must begin beyond the previous
    // end, so neighbouring spans need a gap: 0 to 3 followed by 3 to 5 is refused, as it should be
    // one span.
    int32_t last_end = -1;
    for (uint32_t s = runs.row_spans[y]; s < runs.row_spans[y + 1]; ++s) {
      const TPixelSpan& span = runs.spans[s];
      ASSERT_TRUE(span.begin > last_end && span.begin < span.end && span.end <= image.width)
          << what << ": row " << y << " span " << span.begin << " to " << span.end;
      // span.pixel counts pixels, not bytes: a span of 3 pixels starting at pixel 10 needs 52
      // bytes. Checked before the comparison below reads them.
      ASSERT_LE((span.pixel + static_cast<std::size_t>(span.end - span.begin)) * 4, runs.pixels.size()) << what;
      EXPECT_EQ(std::memcmp(&runs.pixels[span.pixel * std::size_t{4}], image.PixelPtr(span.begin, y),
                            static_cast<std::size_t>(span.end - span.begin) * 4),
                0)
          << what << ": row " << y << " from " << span.begin;
      for (int32_t x = span.begin; x < span.end; ++x) covered[static_cast<std::size_t>(x)] = 1;
      pixels += static_cast<std::size_t>(span.end - span.begin);
      last_end = span.end;
    }
    for (int32_t x = 0; x < image.width; ++x) {
      // Works in both directions: a seen pixel outside the spans fails, and so does a passed-over
      // pixel inside one.
      ASSERT_EQ(covered[static_cast<std::size_t>(x)] == 1, image.PixelPtr(x, y)[3] >= 2)
          << what << ": pixel " << x << ", " << y << " of alpha " << int{image.PixelPtr(x, y)[3]};
    }
  }
  // Rules out stored pixels that no span refers to, which the checks on single spans would not
  // notice.
  EXPECT_EQ(runs.pixels.size(), pixels * 4) << what << ": only the pixels of the spans are kept";
}

struct TRunsCase {
  const char* what;
  int32_t width, height;
  double passed_over;
};

// A chance of 0.0 makes each pixel seen and 1.0 makes each one passed over; the values between mix
// spans and gaps within a row.
const TRunsCase RUNS_CASES[] = {
    {"one pixel", 1, 1, 0.5},          {"one opaque pixel", 1, 1, 0.0}, {"one clear pixel", 1, 1, 1.0},
    {"odd width", 7, 5, 0.5},          {"mostly clear", 67, 9, 0.97},   {"mostly seen", 33, 17, 0.1},
    {"fully transparent", 31, 4, 1.0}, {"fully opaque", 29, 3, 0.0},    {"one column", 1, 40, 0.5},
};

TEST(PixelRunsTest, HoldExactlyThePixelsAFullBlendDoesNotPassOver) {
  unsigned seed = 1;
  for (const TRunsCase& c : RUNS_CASES) {
    // The seed moves on with each case, so no two cases draw from the same sequence.
    const PPixmap image = RandomLayer(c.width, c.height, c.passed_over, seed++);
    ExpectRunsOf(*PixelRunsOf(*image), *image, c.what);
  }
}

TEST(PixelRunsTest, SpansTouchTheRowEndsAndEmptyRowsHoldNothing) {
  // Row 0 seen end to end, row 1 clear, row 2 seen at both ends only, row 3
  // a single pixel at the right end.
  const PPixmap image = TPixmap::Create(5, 4, FORMAT_RGBA, 4);
  image->ClearPixels(0x01FFFFFF);  // alpha 1: passed over
  for (int32_t x = 0; x < 5; ++x) image->WritePixel(x, 0, 0xFF102030);
  // Alpha 2 is the lowest that is kept, even on a black pixel.
  image->WritePixel(0, 2, 0x02000000);
  image->WritePixel(4, 2, 0x80FFFFFF);
  image->WritePixel(4, 3, 0x40ABCDEF);
  const PPixelRuns runs = PixelRunsOf(*image);
  ExpectRunsOf(*runs, *image, "row ends");
  ASSERT_EQ(runs->spans.size(), 4u);
  // Row 0 owns span 0, row 1 goes from 1 to 1 and so owns none, row 2 owns spans 1 and 2, and row
  // 3 owns span 3.
  EXPECT_EQ(runs->row_spans, (std::vector<uint32_t>{0, 1, 1, 3, 4}));
  EXPECT_EQ(runs->spans[0].end, 5);
  EXPECT_EQ(runs->spans[1].end, 1);
  EXPECT_EQ(runs->spans[2].begin, 4);
  EXPECT_EQ(runs->spans[3].begin, 4);

  const PPixmap clear = TPixmap::Create(640, 480, FORMAT_RGBA, 4);
  clear->ClearPixels(0);
  const PPixelRuns none = PixelRunsOf(*clear);
  EXPECT_TRUE(none->spans.empty() && none->pixels.empty());
  // An image with nothing to see still costs its row index: 481 entries of 4 bytes, 1924 in all.
  EXPECT_EQ(none->HeldBytes(), (480u + 1) * sizeof(uint32_t));
}

TEST(PixelRunsTest, RefuseOtherFormatsAndRowsBeyondTheImage) {
  EXPECT_THROW(PixelRunsOf(*TPixmap::Create(2, 2, FORMAT_RGB, 4)), std::invalid_argument);
  // Started for one row of 2 pixels, so the first AppendRow fills it and the second must throw.
  // The 8 zero bytes are two clear RGBA pixels.
  const PPixelRuns runs = TPixelRuns::Start(2, 1);
  const uint8_t row[8] = {};
  runs->AppendRow(row);
  EXPECT_THROW(runs->AppendRow(row), std::logic_error);
}

// Straight from the filter, row by row: the runs of the dense result.
TEST(PixelRunsTest, ResampledRowsGiveTheRunsOfTheResampledImage) {
  // The sizes cover an unchanged image, shrinking, enlarging, a single source pixel, and one side
  // shrinking while the other grows.
  const struct {
    int32_t source_w, source_h, w, h;
  } cases[] = {{1, 1, 1, 1}, {1, 1, 5, 3}, {7, 5, 7, 5}, {40, 30, 13, 11}, {13, 11, 40, 29}, {64, 9, 3, 70}};
  unsigned seed = 50;
  for (const auto& c : cases) {
    const PPixmap source = RandomLayer(c.source_w, c.source_h, 0.6, seed++);
    const std::string what = std::to_string(c.source_w) + "x" + std::to_string(c.source_h) + " to " +
                             std::to_string(c.w) + "x" + std::to_string(c.h);
    const std::unique_ptr<TRowDecoder> dense_rows = OpenRowDecoder(source);
    const PPixmap dense = ResampleRows(*dense_rows, c.w, c.h, c.w, c.h);
    // A row decoder is read from top to bottom and is used up by the dense pass, so the runs need
    // a second one on the same source.
    const std::unique_ptr<TRowDecoder> rows = OpenRowDecoder(source);
    ExpectRunsOf(*ResampleRowsToRuns(*rows, c.w, c.h), *dense, what);
  }
  const std::unique_ptr<TRowDecoder> rgb = OpenRowDecoder(TPixmap::Create(4, 4, FORMAT_RGB, 4));
  // Runs are chosen by alpha, which RGB rows do not have.
  EXPECT_THROW(ResampleRowsToRuns(*rgb, 2, 2), std::invalid_argument);
}

}  // namespace
}  // namespace dayarc
