/*
 * Checks how monitor layouts become BMP wallpaper files, and when those files and the frames
 * behind them come and go. PlanFrames and UsableLayout are called as plain functions, while
 * TFrameSet is driven in its order: Fit takes a layout, PaintAndWrite paints and saves, FrameOf
 * then gives the pixels, and ReleaseFrames or DeleteOwnFiles ends the pass or the run. The fixture
 * gives each test a temporary folder, and saved pictures are read back with LoadBitmap, so the
 * pixels on disk are compared and not only those in memory.
 */
#include "app/frame_set.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "assets/builtin_resources.h"
#include "image/bitmap_reader.h"

namespace dayarc {
namespace {

namespace fs = std::filesystem;
using platform::TDesktopLayout;
using platform::TMonitor;
using platform::TPictureMode;
using platform::TRect;
using platform::TScreenSize;

// A canvas left out stays the empty default, which is how a test makes UsableLayout work the
// canvas out from the monitors.
TDesktopLayout Layout(TPictureMode mode, std::vector<TMonitor> monitors, TRect canvas = {}) {
  TDesktopLayout layout;
  layout.Monitors = std::move(monitors);
  layout.Mode = mode;
  layout.Canvas = canvas;
  return layout;
}

class FrameSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "dayarc-frames-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's, so it needs a writable buffer, and dir_ can be
    // set only afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    // The first pass loads the scene, so the resources have to be registered before a test paints.
    RegisterBuiltinResources();
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string File(const char* name) const { return (dir_ / name).string(); }

  // A moment in daylight at 47N 8.5E, so frames are the day scene.
  static TDayPhase Noon() { return ComputeDayPhaseAt(47.37, -8.55, 1718877600); }

  fs::path dir_;
};

// Sizes holds the distinct sizes in monitor order, Handed one file per monitor, and Written each
// file once. The first size takes the base name; a later one adds its width and height. In the
// second case A and C are both 2560x1440, so Handed is base, the 1080x1920 file, base, while
// Written has two names. Spanned mode still plans a frame per size but hands over and writes the
// base file alone.
TEST_F(FrameSetTest, PlansOneFilePerDistinctSizeOrOnePictureOfTheCanvas) {
  const std::string base = "/run/u/dayarc/Wallpaper.bmp";
  const struct {
    const char* what;
    TDesktopLayout layout;
    std::vector<TScreenSize> sizes;
    std::vector<std::string> handed;
    std::vector<std::string> written;
  } cases[] = {
      {"two monitors, each its own file",
       Layout(TPictureMode::PerMonitor, {{"DP-1", {0, 0, 1920, 1080}, true}, {"HDMI-1", {1920, 0, 1280, 1024}, false}}),
       {{1920, 1080}, {1280, 1024}},
       {base, "/run/u/dayarc/Wallpaper-1280x1024.bmp"},
       {base, "/run/u/dayarc/Wallpaper-1280x1024.bmp"}},
      {"three monitors, two of one size share a frame; one left of the primary and one portrait",
       Layout(TPictureMode::PerMonitor, {{"A", {0, 0, 2560, 1440}, true},
                                         {"B", {-1080, -200, 1080, 1920}, false},
                                         {"C", {2560, 0, 2560, 1440}, false}}),
       {{2560, 1440}, {1080, 1920}},
       {base, "/run/u/dayarc/Wallpaper-1080x1920.bmp", base},
       {base, "/run/u/dayarc/Wallpaper-1080x1920.bmp"}},
      {"spanned: one picture whatever the monitors",
       Layout(TPictureMode::Spanned, {{"A", {0, 0, 1920, 1080}, true}, {"B", {1920, 0, 1280, 1024}, false}},
              {0, 0, 3200, 1080}),
       {{1920, 1080}, {1280, 1024}},
       {base},
       {base}},
  };
  for (const auto& c : cases) {
    const TFramePlan plan = PlanFrames(c.layout, base);
    EXPECT_EQ(plan.Sizes, c.sizes) << c.what;
    EXPECT_EQ(plan.Handed, c.handed) << c.what;
    EXPECT_EQ(plan.Written, c.written) << c.what;
  }
}

TEST_F(FrameSetTest, AnUnusableLayoutStillGivesAFrameAndASpannedOneACanvas) {
  // A monitor 0 pixels wide cannot hold a frame. With no other monitor left, a 1920x1080 one at
  // the origin takes its place.
  const TDesktopLayout none = UsableLayout(Layout(TPictureMode::PerMonitor, {{"X", {0, 0, 0, 768}, true}}));
  ASSERT_EQ(none.Monitors.size(), 1u);
  EXPECT_EQ(none.Monitors[0].Area, (TRect{0, 0, 1920, 1080}));
  EXPECT_EQ(none.Mode, TPictureMode::PerMonitor);

  // Without a canvas the bounding box of the monitors, negative places kept.
  const TDesktopLayout boxed = UsableLayout(
      Layout(TPictureMode::Spanned, {{"A", {0, 0, 1920, 1080}, true}, {"B", {-1280, 100, 1280, 1024}, false}}));
  // Left is -1280 and right 1920, which gives the width 3200. Top is 0 and bottom 100 + 1024 =
  // 1124, which gives the height.
  EXPECT_EQ(boxed.Canvas, (TRect{-1280, 0, 3200, 1124}));
}

TEST_F(FrameSetTest, OneMonitorWritesExactlyTheGeneratorsFrame) {
  TFrameSet frames(File("Wallpaper.bmp"));
  // An odd width on purpose of the file format: 33 pixels of 3 bytes are 99 bytes, and BMP rows
  // are padded to a multiple of 4, so a slip in the padding would shift the later rows.
  frames.Fit(platform::SingleMonitorLayout({33, 17}));
  ASSERT_TRUE(frames.PaintAndWrite(Noon()).empty());

  // A generator outside the frame set is the reference. The comparison relies on equal size and
  // day phase giving equal pixels.
  const PWallpaperGenerator alone = TWallpaperGenerator::New();
  alone->Create(33, 17);
  alone->GenerateFor(Noon());
  const PPixmap saved = LoadBitmap(File("Wallpaper.bmp"));
  ASSERT_NE(saved, nullptr);
  ASSERT_EQ(saved->width, 33);
  ASSERT_EQ(saved->height, 17);
  for (int32_t y = 0; y < 17; ++y) {
    for (int32_t x = 0; x < 33; ++x) {
      // The mask drops the top byte of each pixel, so only the three colour bytes have to agree.
      ASSERT_EQ(saved->ReadPixel(x, y) & 0xFFFFFFu, alone->Wallpaper->ReadPixel(x, y) & 0xFFFFFFu) << x << "," << y;
    }
  }
}

TEST_F(FrameSetTest, ASpannedCanvasHoldsEachMonitorsOwnFrameAtItsPlace) {
  // A portrait monitor left of and above the primary, a gap below it.
  const TDesktopLayout layout = Layout(
      TPictureMode::Spanned, {{"A", {0, 0, 20, 12}, true}, {"B", {-9, -3, 9, 13}, false}}, {-9, -3, 29, 16});
  TFrameSet frames(File("Wallpaper.bmp"));
  frames.Fit(layout);
  ASSERT_TRUE(frames.PaintAndWrite(Noon()).empty());
  const PPixmap saved = LoadBitmap(File("Wallpaper.bmp"));
  ASSERT_NE(saved, nullptr);
  ASSERT_EQ(saved->width, 29);
  ASSERT_EQ(saved->height, 16);
  // Taken after the pass, because FrameOf throws before one, and read while the frames are still
  // held.
  const TPixmap& a = frames.FrameOf({20, 12});
  const TPixmap& b = frames.FrameOf({9, 13});
  // A canvas position is the monitor's place less the canvas origin (-9,-3). A therefore covers x
  // 9 to 28 and y 3 to 14, and canvas pixel (9,3) is its pixel (0,0). B covers x 0 to 8 and y 0 to
  // 12. Row 15 lies below both monitors and has to be black across its whole width.
  for (int32_t y = 0; y < 16; ++y) {
    for (int32_t x = 0; x < 29; ++x) {
      uint32_t expected = 0;  // black where no monitor is
      if (x >= 9 && y >= 3 && y < 15) expected = a.ReadPixel(x - 9, y - 3);
      if (x < 9 && y < 13) expected = b.ReadPixel(x, y);
      ASSERT_EQ(saved->ReadPixel(x, y) & 0xFFFFFFu, expected & 0xFFFFFFu) << x << "," << y;
    }
  }
  // The two frames are scenes of their own, not crops of one.
  EXPECT_NE(a.ReadPixel(0, 0), b.ReadPixel(0, 0));
}

// A and C are both 16x9 and share a frame, so three monitors lead to two files.
TEST_F(FrameSetTest, PerMonitorFilesAreTheFramesOfTheirSizes) {
  const TDesktopLayout layout = Layout(
      TPictureMode::PerMonitor,
      {{"A", {0, 0, 16, 9}, true}, {"B", {16, 0, 5, 4}, false}, {"C", {-16, 0, 16, 9}, false}});
  TFrameSet frames(File("Wallpaper.bmp"));
  frames.Fit(layout);
  ASSERT_TRUE(frames.PaintAndWrite(Noon()).empty());
  const PPixmap first = LoadBitmap(File("Wallpaper.bmp"));
  const PPixmap second = LoadBitmap(File("Wallpaper-5x4.bmp"));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->width, 16);
  EXPECT_EQ(second->width, 5);
  // (4,3) is the last pixel of a 5x4 frame, where a wrong row length or row order in the file
  // would show.
  EXPECT_EQ(second->ReadPixel(4, 3) & 0xFFFFFFu, frames.FrameOf({5, 4}).ReadPixel(4, 3) & 0xFFFFFFu);
  EXPECT_EQ(frames.WrittenFiles().size(), 2u);
}

TEST_F(FrameSetTest, ALayoutChangeCreatesOnlyTheNewSizesAndRemovesFilesOfSizesGone) {
  TFrameSet frames(File("Wallpaper.bmp"));
  const TDesktopLayout two =
      Layout(TPictureMode::PerMonitor, {{"A", {0, 0, 16, 9}, true}, {"B", {16, 0, 5, 4}, false}});
  // Fit returns the sizes it had to add. On a fresh set these are all the distinct sizes of the
  // layout.
  EXPECT_EQ(frames.Fit(two), (std::vector<TScreenSize>{{16, 9}, {5, 4}}));
  // No frame before the first pass: the first frame loads its scene.
  EXPECT_THROW(frames.FrameOf({16, 9}), std::logic_error);
  ASSERT_TRUE(frames.PaintAndWrite(Noon()).empty());
  // The address is kept to show below that a size present in both layouts keeps its very frame
  // object, not just an equal one.
  const TPixmap* kept = &frames.FrameOf({16, 9});
  ASSERT_TRUE(fs::exists(File("Wallpaper-5x4.bmp")));

  const TDesktopLayout changed =
      Layout(TPictureMode::PerMonitor, {{"A", {0, 0, 16, 9}, true}, {"B", {16, 0, 7, 7}, false}});
  EXPECT_EQ(frames.Fit(changed), (std::vector<TScreenSize>{{7, 7}}));
  EXPECT_EQ(&frames.FrameOf({16, 9}), kept);
  // Fit itself removes the file of a size that has gone; no pass runs between the layout change
  // and this check.
  EXPECT_FALSE(fs::exists(File("Wallpaper-5x4.bmp")));
  EXPECT_TRUE(fs::exists(File("Wallpaper.bmp")));
  // A size outside the layout gives out_of_range, which is narrower than the logic_error for a
  // known size without a frame, as the standard derives the first from the second.
  EXPECT_THROW(frames.FrameOf({5, 4}), std::out_of_range);
}

// Between passes only the images are held; the next pass paints the same
// frames into new ones.
TEST_F(FrameSetTest, FramesAreLetGoBetweenPasses) {
  TFrameSet frames(File("Wallpaper.bmp"));
  frames.Fit(Layout(TPictureMode::PerMonitor, {{"A", {0, 0, 8, 6}, true}, {"B", {8, 0, 5, 4}, false}}));
  ASSERT_TRUE(frames.PaintAndWrite(Noon()).empty());
  const uint32_t first = frames.FrameOf({8, 6}).ReadPixel(3, 2);
  // The layout outlives the release: the pass below needs no new Fit.
  frames.ReleaseFrames();
  EXPECT_THROW(frames.FrameOf({8, 6}), std::logic_error);
  EXPECT_THROW(frames.FrameOf({5, 4}), std::logic_error);
  ASSERT_TRUE(frames.PaintAndWrite(Noon()).empty());
  EXPECT_EQ(frames.FrameOf({8, 6}).ReadPixel(3, 2), first);
}

TEST_F(FrameSetTest, TheExitPathLeavesAFileThatSomeoneWroteSince) {
  TFrameSet frames(File("Wallpaper.bmp"));
  frames.Fit(Layout(TPictureMode::PerMonitor, {{"A", {0, 0, 8, 6}, true}, {"B", {8, 0, 5, 4}, false}}));
  ASSERT_TRUE(frames.PaintAndWrite(Noon()).empty());
  // A newer copy of the program put its own frame in place of one file.
  fs::remove(File("Wallpaper-5x4.bmp"));
  { std::FILE* f = std::fopen(File("Wallpaper-5x4.bmp").c_str(), "wb"); std::fputs("newer", f); std::fclose(f); }
  // The name alone does not make a file ours. Both names belong to the current layout, yet only
  // the file left as this set wrote it is deleted.
  frames.DeleteOwnFiles();
  EXPECT_FALSE(fs::exists(File("Wallpaper.bmp")));
  EXPECT_TRUE(fs::exists(File("Wallpaper-5x4.bmp")));
}

// The folder turned read-only before the stop: the file that stays is
// named with the reason, for the exit path to say.
TEST_F(FrameSetTest, AFileTheExitPathCannotDeleteIsNamedWithTheReason) {
  // A mount of its own, since the test needs root, and root is not held back by a folder's
  // permission bits.
  const fs::path folder = dir_ / "mounted";
  fs::create_directory(folder);
  if (mount("dayarc-test", folder.c_str(), "tmpfs", 0, "size=1m") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs (needs root): " << std::strerror(errno);
  }
  const std::string file = (folder / "Wallpaper.bmp").string();
  TFrameSet frames(file);
  frames.Fit(platform::SingleMonitorLayout({8, 6}));
  ASSERT_TRUE(frames.PaintAndWrite(Noon()).empty());
  // Switched to read-only only now, because the frame has to be written first for there to be
  // something to delete.
  ASSERT_EQ(mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0) << std::strerror(errno);
  const std::vector<std::string> problems = frames.DeleteOwnFiles();
  // Detached before the check, so that it happens whatever the result. TearDown could not remove a
  // folder that is still a mount point.
  umount2(folder.c_str(), MNT_DETACH);
  EXPECT_EQ(problems, std::vector<std::string>{file + ": Read-only file system"});
}

TEST_F(FrameSetTest, AFileThatCannotBeWrittenIsReportedWithItsNameAndReason) {
  // The folder "gone" is never created, so the file has nowhere to go.
  TFrameSet frames((dir_ / "gone" / "Wallpaper.bmp").string());
  frames.Fit(platform::SingleMonitorLayout({8, 6}));
  const std::vector<std::string> problems = frames.PaintAndWrite(Noon());
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find((dir_ / "gone" / "Wallpaper.bmp").string()), std::string::npos) << problems[0];
  EXPECT_NE(problems[0].find("No such file or directory"), std::string::npos) << problems[0];
  // The same failure reads the same the next time, so it is said once.
  EXPECT_EQ(frames.PaintAndWrite(Noon()), problems);
}

}  // namespace
}  // namespace dayarc
