/*
 * Composes a canvas from several monitors' frames and compares it pixel by pixel with one built by
 * hand. A layout and a lookup for the frames go into a TSpannedPicture, whose rows are read back
 * as colours. TFrames supplies the frames by size, each pixel carrying its own coordinates, so a
 * shifted, swapped or wrongly clipped frame gives a colour that names where it came from. Rows and
 * At reduce both sides to the same 24 bits first.
 */
#include "app/spanned_picture.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "image/pixel_convert.h"

namespace dayarc {
namespace {

using platform::TDesktopLayout;
using platform::TMonitor;
using platform::TPictureMode;
using platform::TScreenSize;

// Frames whose every pixel tells its own place: red is x, green y, blue
// the frame's number.
struct TFrames {
  // Keyed by size alone, so the monitors of one case need different sizes: a second frame of the
  // same size would replace the first.
  std::map<std::pair<int32_t, int32_t>, PPixmap> by_size;

  void Add(int32_t width, int32_t height, uint8_t number, TPixelFormat format = FORMAT_RGBA) {
    PPixmap frame = TPixmap::Create(width, height, format, 4);
    for (int32_t y = 0; y < height; ++y) {
      // Rows and At keep just the low 24 bits, so the 0x40 given first does not enter a
      // comparison.
      for (int32_t x = 0; x < width; ++x) frame->WritePixel(x, y, MakeColor(0x40, x, y, number));
    }
    by_size[{width, height}] = std::move(frame);
  }
  // A plain function with the frames passed as untyped context, the shape the picture's
  // constructor takes. at() throws for a size that was not added, so asking for a wrong size fails
  // the test.
  static const TPixmap& Of(const void* self, TScreenSize size) {
    return *static_cast<const TFrames*>(self)->by_size.at({size.Width, size.Height});
  }
};

// The canvas as the colour words that the rows hold.
std::vector<std::vector<TColor>> Rows(const TSpannedPicture& picture) {
  std::vector<std::vector<TColor>> rows;
  // One byte more than a row needs, 28 for a width of 9: the last holds 0xCD and shows whether
  // RowBgr ran past the row.
  std::vector<uint8_t> bgr(static_cast<std::size_t>(picture.Width()) * 3 + 1, 0xCD);
  for (int32_t y = 0; y < picture.Height(); ++y) {
    picture.RowBgr(y, bgr.data());
    EXPECT_EQ(bgr.back(), 0xCD) << "row " << y << " wrote past its end";
    std::vector<TColor> row;
    for (int32_t x = 0; x < picture.Width(); ++x) row.push_back(DecodePixel(bgr.data() + 3 * x, FORMAT_BGR) & 0xFFFFFFu);
    rows.push_back(std::move(row));
  }
  return rows;
}

TColor At(int32_t x, int32_t y, uint8_t number) { return MakeColor(0, x, y, number) & 0xFFFFFFu; }

TEST(SpannedPictureTest, EachMonitorsFrameAtItsPlaceBlackElsewhereLaterOnTop) {
  struct Case {
    const char* name;
    std::vector<TMonitor> monitors;
    platform::TRect canvas;
    // The frame number and its top-left corner on the canvas, in the order
    // that decides which lies on top.
    std::vector<std::pair<uint8_t, std::pair<int32_t, int32_t>>> placed;
  };
  // A corner is the monitor's origin less the canvas's. In the third case A lands at -2 + 3 = 1
  // and -1 + 1 = 0, B at -1 and 2, so B loses its first column and its second row.
  const std::vector<Case> cases = {
      {"side by side with a gap below the shorter",
       {{"A", {0, 0, 5, 3}, true}, {"B", {5, 0, 4, 2}, false}},
       {0, 0, 9, 3},
       {{1, {0, 0}}, {2, {5, 0}}}},
      {"overlapping: the later one wins",
       {{"A", {0, 0, 5, 3}, true}, {"B", {3, 1, 4, 2}, false}},
       {0, 0, 7, 3},
       {{1, {0, 0}}, {2, {3, 1}}}},
      {"negative origin, one monitor beyond the canvas on both sides",
       {{"A", {-2, -1, 5, 3}, true}, {"B", {-4, 1, 4, 2}, false}},
       {-3, -1, 6, 3},
       {{1, {1, 0}}, {2, {-1, 2}}}},
  };
  for (const Case& c : cases) {
    TFrames frames;
    for (std::size_t i = 0; i < c.monitors.size(); ++i) {
      frames.Add(c.monitors[i].Area.Width, c.monitors[i].Area.Height, c.placed[i].first);
    }
    TDesktopLayout layout;
    layout.Mode = TPictureMode::Spanned;
    layout.Monitors = c.monitors;
    layout.Canvas = c.canvas;
    const TSpannedPicture picture(layout, &TFrames::Of, &frames);
    ASSERT_EQ(picture.Width(), c.canvas.Width) << c.name;
    ASSERT_EQ(picture.Height(), c.canvas.Height) << c.name;
    std::vector<std::vector<TColor>> expected(static_cast<std::size_t>(c.canvas.Height),
                                              std::vector<TColor>(static_cast<std::size_t>(c.canvas.Width), 0));
    // Filling in list order lets a later monitor overwrite an earlier one, which is the stacking
    // the picture must show.
    for (std::size_t i = 0; i < c.monitors.size(); ++i) {
      const auto [left, top] = c.placed[i].second;
      for (int32_t y = 0; y < c.monitors[i].Area.Height; ++y) {
        for (int32_t x = 0; x < c.monitors[i].Area.Width; ++x) {
          if (left + x < 0 || left + x >= c.canvas.Width || top + y < 0 || top + y >= c.canvas.Height) continue;
          expected[static_cast<std::size_t>(top + y)][static_cast<std::size_t>(left + x)] = At(x, y, c.placed[i].first);
        }
      }
    }
    EXPECT_EQ(Rows(picture), expected) << c.name;
  }
}

// A frame in a format of its own still shows its colours, not its bytes.
TEST(SpannedPictureTest, AFrameOfAnotherFormatIsConverted) {
  TFrames frames;
  frames.Add(3, 2, 7, FORMAT_RGB);
  TDesktopLayout layout;
  layout.Mode = TPictureMode::Spanned;
  layout.Monitors = {{"A", {0, 0, 3, 2}, true}};
  // One column wider than the monitor, so each row must end in black.
  layout.Canvas = {0, 0, 4, 2};
  const std::vector<std::vector<TColor>> expected = {{At(0, 0, 7), At(1, 0, 7), At(2, 0, 7), 0},
                                                     {At(0, 1, 7), At(1, 1, 7), At(2, 1, 7), 0}};
  EXPECT_EQ(Rows(TSpannedPicture(layout, &TFrames::Of, &frames)), expected);
}

}  // namespace
}  // namespace dayarc
