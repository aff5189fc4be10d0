// The XFCE binding's xfconf-query command lines, against a recorded double.
#include "platform/linux/xfce_desktop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/platform/recorded_commands.h"

namespace dayarc::platform::linux_desktop {
namespace {

// Ends in "monitor" without a slash because the output's name follows directly, as in
// monitorHDMI-1/workspace0/last-image. The bare line reads a property; " -n" and further arguments
// set it, " -r" resets it.
const std::string kBackdrop = "xfconf-query -c xfce4-desktop -p /backdrop/screen0/monitor";

// The second monitor's own name differs from its output's, and the third has an empty output name,
// so a test can tell which name the layout uses and which monitor it leaves out. The bounding
// rectangle is 1920 + 1280 = 3200 wide and 1080 + 480 = 1560 high.
std::unique_ptr<TMonitorSource> TwoMonitorsAndAVirtualOne() {
  return std::make_unique<TFixedMonitorSource>(
      std::vector<TScreenMonitor>{{TMonitor{"HDMI-1", {0, 0, 1920, 1080}, true}, "HDMI-1"},
                                  {TMonitor{"right", {1920, 0, 1280, 1024}, false}, "DP-2"},
                                  {TMonitor{"V", {0, 1080, 640, 480}, false}, ""}},
      TRect{0, 0, 3200, 1560});
}

class XfceDesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Two workspaces, which the properties number 0 and 1.
    commands_.Answer("xfconf-query -c xfwm4 -p /general/workspace_count", {0, "2\n"});
    // Only one backdrop is listed, yet the tests expect both outputs and both workspaces to be
    // written. A backdrop therefore need not be in xfconf's list to be set.
    commands_.Answer("xfconf-query -c xfce4-desktop -l",
                     {0, "/backdrop/screen0/monitorHDMI-1/workspace0/last-image\n"});
    // What the double was not told of does not exist.
    commands_.Answer("xfconf-query -c xfce4-desktop -p", {1, ""});
    // The answers above have to be in place first, because creating the desktop already runs
    // xfconf-query and gives null when that fails.
    desktop_ = CreateXfceDesktop(reporter_, "test", commands_.Runner(), TwoMonitorsAndAVirtualOne());
    ASSERT_NE(desktop_, nullptr);
    // Drops the commands recorded during creation, so that a test's own Take() starts from an
    // empty list.
    commands_.Take();
  }

  // Every other xfconf-query write succeeds.
  void AllowWrites() {
    // Covers 2 outputs x 2 workspaces x 3 keys = 12 properties, each for setting and for
    // resetting. A test that needs one of them to fail gives its own answer after this call.
    for (const char* output : {"HDMI-1", "DP-2"}) {
      for (const char* workspace : {"0", "1"}) {
        for (const char* key : {"last-image", "image-style", "backdrop-cycle-enable"}) {
          const std::string property = std::string(output) + "/workspace" + workspace + "/" + key;
          // The key stops at " -n" and so serves the longer line with any type and value, such as
          // "-n -t int -s 5".
          commands_.Answer(kBackdrop + property + " -n", {0, ""});
          commands_.Answer(kBackdrop + property + " -r", {0, ""});
        }
      }
    }
  }

  // Builds the exact lines expected for one frame: 2 queries, then 3 writes for each of 4
  // backdrops, 14 in all. The workspace count is asked again for each frame. Both workspaces of an
  // output get the same link, and the picture is written after its style and the slide-show
  // switch; since the lists are compared whole, a change of order in the binding fails the tests.
  std::vector<std::string> FrameCommands(const std::string& link_hdmi, const std::string& link_dp) {
    std::vector<std::string> lines = {"xfconf-query -c xfwm4 -p /general/workspace_count",
                                      "xfconf-query -c xfce4-desktop -l"};
    for (const auto& [output, link] : {std::pair{"HDMI-1", link_hdmi}, std::pair{"DP-2", link_dp}}) {
      for (const char* workspace : {"0", "1"}) {
        const std::string backdrop = kBackdrop + output + "/workspace" + workspace;
        lines.push_back(backdrop + "/image-style -n -t int -s 5");
        lines.push_back(backdrop + "/backdrop-cycle-enable -n -t bool -s false");
        lines.push_back(backdrop + "/last-image -n -t string -s " + link);
      }
    }
    return lines;
  }

  TRecordedCommands commands_;
  TRecordedReporter reporter_;
  TFrameFolder folder_;
  // Declared last and so destroyed first, while the reporter and the command double it was created
  // with still exist.
  std::unique_ptr<TDesktop> desktop_;
};

// The monitor without an output is missing from the layout, and "right" appears as "DP-2" with its
// rectangle unchanged. SetWallpapers takes its files in the order of this list.
TEST_F(XfceDesktopTest, OneFilePerMonitorThatAnOutputDrivesNamedAfterTheOutput) {
  const TDesktopLayout layout = desktop_->Layout();
  EXPECT_EQ(layout.Mode, TPictureMode::PerMonitor);
  ASSERT_EQ(layout.Monitors.size(), 2u);
  EXPECT_EQ(layout.Monitors[0], (TMonitor{"HDMI-1", {0, 0, 1920, 1080}, true}));
  EXPECT_EQ(layout.Monitors[1], (TMonitor{"DP-2", {1920, 0, 1280, 1024}, false}));
}

// The same two files are handed over twice, and the second time the backdrops must still receive
// different strings. The number in the link's name provides that: 1 for the first frame, 2 for the
// second. Comparing the whole command list also shows that Layout() runs no command of its own.
TEST_F(XfceDesktopTest, EachFrameSetsEveryWorkspaceOfEachMonitorUnderAFreshNameWithoutTheSlideShow) {
  AllowWrites();
  const std::vector<std::string> files = {folder_.Write("Wallpaper.bmp"), folder_.Write("Wallpaper-1280x1024.bmp")};
  desktop_->SetWallpapers(desktop_->Layout(), files);
  EXPECT_EQ(commands_.Take(),
            FrameCommands(folder_ / ".dayarc-1-Wallpaper.bmp", folder_ / ".dayarc-1-Wallpaper-1280x1024.bmp"));
  EXPECT_TRUE(folder_.Has(".dayarc-1-Wallpaper.bmp"));

  desktop_->SetWallpapers(desktop_->Layout(), files);
  EXPECT_EQ(commands_.Take(),
            FrameCommands(folder_ / ".dayarc-2-Wallpaper.bmp", folder_ / ".dayarc-2-Wallpaper-1280x1024.bmp"));
  // A link has to outlive the call that made it, since the backdrop names it; it is gone after the
  // next frame has put another in its place.
  EXPECT_FALSE(folder_.Has(".dayarc-1-Wallpaper.bmp"));
  EXPECT_FALSE(folder_.Has(".dayarc-1-Wallpaper-1280x1024.bmp"));
  EXPECT_TRUE(folder_.Has(".dayarc-2-Wallpaper-1280x1024.bmp"));
  EXPECT_TRUE(reporter_.Reports.empty());
}

// Four of the twelve properties have a value and the other eight answer with exit status 1, which
// counts as unset. Handing the saved string back must therefore give 4 writes and 8 resets,
// followed by one read of each of the 4 pictures.
TEST_F(XfceDesktopTest, TheUsersBackdropsComeBackInALaterRunAndWhatTheyLackedIsReset) {
  // The reply's final newline belongs to xfconf-query's output and not to the value, so the write
  // further down ends at ".jpg". The blank, the apostrophe and the tab inside the name must come
  // through unchanged.
  commands_.Answer(kBackdrop + "HDMI-1/workspace0/last-image", {0, "/home/u/it's a\tpicture.jpg\n"});
  commands_.Answer(kBackdrop + "HDMI-1/workspace0/image-style", {0, "3\n"});
  commands_.Answer(kBackdrop + "HDMI-1/workspace0/backdrop-cycle-enable", {0, "true\n"});
  commands_.Answer(kBackdrop + "DP-2/workspace1/last-image", {0, "/usr/share/backgrounds/xfce/xfce-shapes.svg\n"});
  const std::string saved = desktop_->GetDesktopWallpaper();
  EXPECT_TRUE(saved.starts_with("xfce-backdrop:")) << saved;
  EXPECT_EQ(saved.find('\t', saved.find("it's")), std::string::npos) << "the tab was not quoted: " << saved;

  // A second desktop object stands for the later run: it has seen none of the user's values, so
  // everything it restores has to come from the saved string.
  auto later = CreateXfceDesktop(reporter_, "test", commands_.Runner(), TwoMonitorsAndAVirtualOne());
  AllowWrites();
  // Puts frames up first, so that there are links which the hand-back has to remove.
  later->SetWallpapers(later->Layout(), {folder_.Write("Wallpaper.bmp"), folder_.Write("Wallpaper-1280x1024.bmp")});
  commands_.Take();
  EXPECT_TRUE(later->SetDesktopWallpaper(saved));
  const std::vector<std::string> expected = {
      kBackdrop + "HDMI-1/workspace0/last-image -n -t string -s /home/u/it's a\tpicture.jpg",
      kBackdrop + "HDMI-1/workspace0/image-style -n -t int -s 3",
      kBackdrop + "HDMI-1/workspace0/backdrop-cycle-enable -n -t bool -s true",
      kBackdrop + "HDMI-1/workspace1/last-image -r",
      kBackdrop + "HDMI-1/workspace1/image-style -r",
      kBackdrop + "HDMI-1/workspace1/backdrop-cycle-enable -r",
      kBackdrop + "DP-2/workspace0/last-image -r",
      kBackdrop + "DP-2/workspace0/image-style -r",
      kBackdrop + "DP-2/workspace0/backdrop-cycle-enable -r",
      kBackdrop + "DP-2/workspace1/last-image -n -t string -s /usr/share/backgrounds/xfce/xfce-shapes.svg",
      kBackdrop + "DP-2/workspace1/image-style -r",
      kBackdrop + "DP-2/workspace1/backdrop-cycle-enable -r",
      // Read back: the pictures as they were.
      kBackdrop + "HDMI-1/workspace0/last-image",
      kBackdrop + "HDMI-1/workspace1/last-image",
      kBackdrop + "DP-2/workspace0/last-image",
      kBackdrop + "DP-2/workspace1/last-image",
  };
  EXPECT_EQ(commands_.Take(), expected);
  // Once the user's pictures read back as they should, nothing names the links any longer and they
  // are gone.
  EXPECT_FALSE(folder_.Has(".dayarc-1-Wallpaper.bmp"));
  EXPECT_FALSE(folder_.Has(".dayarc-1-Wallpaper-1280x1024.bmp"));
  EXPECT_TRUE(reporter_.Reports.empty());
}

// xfconfd answers every write, yet a backdrop still names our frame (or
// another picture): the hand-back failed and is said with the property.
TEST_F(XfceDesktopTest, AHandBackThatDoesNotReadBackFailsAndIsSaidByName) {
  AllowWrites();
  const std::string property = "/backdrop/screen0/monitorDP-2/workspace1/last-image";
  // A saved value is the prefix followed by the property, a tab, the value in quotes and a
  // newline.
  const std::string saved = "xfce-backdrop:" + property + "\t'/home/u/mine.jpg'\n";
  const struct {
    std::string Value;
    std::string Shown;
    std::string Said;
  } cases[] = {
      {saved, "/home/u/other.jpg", "\"/home/u/other.jpg\" after setting it to \"/home/u/mine.jpg\""},
      {"xfce-default-backdrop", folder_ / ".dayarc-1-Wallpaper.bmp",
       "\"" + (folder_ / ".dayarc-1-Wallpaper.bmp") + "\" after setting it to unset"},
  };
  for (const auto& c : cases) {
    // The double gives this reply whatever was written before, which imitates a write that is
    // accepted but has no effect. The first case expects mine.jpg and reads other.jpg; the second
    // expects no value and still reads a frame's link.
    commands_.Answer(kBackdrop + "DP-2/workspace1/last-image", {0, c.Shown + "\n"});
    reporter_.Reports.clear();
    EXPECT_FALSE(desktop_->SetDesktopWallpaper(c.Value)) << c.Value;
    ASSERT_EQ(reporter_.Reports.size(), 1u);
    EXPECT_EQ(reporter_.Reports[0], "xfce: xfconf-query reads " + property + " as " + c.Said);
  }
}

// Refusal still leaves the desktop in a defined state: all 2 x 2 x 3 = 12 properties are reset and
// none is set, but the result is false and the report quotes the value. A path is refused in the
// same way when its file does not exist.
TEST_F(XfceDesktopTest, AValueNoBindingKnowsIsRefusedAndEveryBackdropIsReset) {
  AllowWrites();
  for (const std::string& value : {std::string("x11-pixmap:0xZZ"), folder_ / "gone.bmp"}) {
    reporter_.Reports.clear();
    EXPECT_FALSE(desktop_->SetDesktopWallpaper(value));
    const std::vector<std::string> calls = commands_.Take();
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& c) { return c.ends_with(" -r"); }), 12);
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& c) { return c.find(" -s ") != std::string::npos; }), 0);
    ASSERT_EQ(reporter_.Reports.size(), 1u);
    EXPECT_TRUE(reporter_.Reports[0].starts_with("xfce-value: ")) << reporter_.Reports[0];
    EXPECT_NE(reporter_.Reports[0].find(value), std::string::npos) << reporter_.Reports[0];
  }
}

// The link's name alone is enough: neither the link nor the picture exists in the folder here.
// Removing ".dayarc-2-" gives Wallpaper.bmp, returned as a plain path and not as a saved list of
// backdrops.
TEST_F(XfceDesktopTest, AFrameLeftByAKilledRunIsKnownAsTheProgramsFile) {
  commands_.Answer(kBackdrop + "HDMI-1/workspace0/last-image", {0, folder_ / ".dayarc-2-Wallpaper.bmp\n"});
  EXPECT_EQ(desktop_->GetDesktopWallpaper(), folder_ / "Wallpaper.bmp");
}

TEST_F(XfceDesktopTest, TheNextRunHandsOverTheOtherNameThanTheBackdropHolds) {
  // Logged out and in: the runtime folder and its links are gone, xfdesktop
  // still names the killed run's link.
  commands_.Answer(kBackdrop + "HDMI-1/workspace0/last-image", {0, folder_ / ".dayarc-1-Wallpaper.bmp\n"});
  EXPECT_EQ(desktop_->GetDesktopWallpaper(), folder_ / "Wallpaper.bmp");
  AllowWrites();
  commands_.Take();
  desktop_->SetWallpapers(desktop_->Layout(),
                          {folder_.Write("Wallpaper.bmp"), folder_.Write("Wallpaper-1280x1024.bmp")});
  // The number is chosen for each monitor separately. HDMI-1 already holds name 1 and gets 2,
  // while DP-2 holds nothing and starts at 1; a repeated 1 on HDMI-1 would leave its property
  // unchanged.
  EXPECT_EQ(commands_.Take(),
            FrameCommands(folder_ / ".dayarc-2-Wallpaper.bmp", folder_ / ".dayarc-1-Wallpaper-1280x1024.bmp"));
}

TEST_F(XfceDesktopTest, BackdropsWithoutAPictureThatIsThereAreNothingToKeep) {
  const std::string there = folder_.Write("lake.jpg");
  // Changes what one backdrop shows and returns the value saved for it; the other three backdrops
  // stay unset throughout.
  const auto shown = [&](const std::string& hdmi_picture) {
    commands_.Answer(kBackdrop + "HDMI-1/workspace0/last-image", {0, hdmi_picture + "\n"});
    return desktop_->GetDesktopWallpaper();
  };
  // Only the unset backdrops and one of a file that is gone.
  EXPECT_TRUE(desktop_->NamesNoPicture(shown(folder_ / "gone.jpg")));
  // One picture that exists is enough to make the whole saved value worth keeping.
  const std::string kept = shown(there);
  EXPECT_FALSE(desktop_->NamesNoPicture(kept));
  EXPECT_EQ(desktop_->DescribeWallpaper(kept), there);
  EXPECT_TRUE(desktop_->NamesNoPicture(desktop_->NeutralWallpaper()));
}

// One failing reset does not stop the others: all 12 are still tried, and the single report names
// the property that failed.
TEST_F(XfceDesktopTest, TheNeutralChoiceResetsEveryBackdropAndAFailureIsSaidOnceByName) {
  AllowWrites();
  commands_.Answer(kBackdrop + "DP-2/workspace1/image-style -r", {1, ""});
  desktop_->SetDesktopWallpaper(desktop_->NeutralWallpaper());
  const std::vector<std::string> calls = commands_.Take();
  EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& c) { return c.ends_with(" -r"); }), 12);
  ASSERT_EQ(reporter_.Reports.size(), 1u);
  EXPECT_EQ(reporter_.Reports[0],
            "xfce: xfconf-query could not set /backdrop/screen0/monitorDP-2/workspace1/image-style: exit status 1");

  // With the same reset now succeeding, no report is added and the earlier one is cleared under
  // its key "xfce".
  commands_.Answer(kBackdrop + "DP-2/workspace1/image-style -r", {0, ""});
  desktop_->SetDesktopWallpaper(desktop_->NeutralWallpaper());
  EXPECT_EQ(reporter_.Reports.size(), 1u);
  EXPECT_EQ(reporter_.Cleared.back(), "xfce");
}

TEST(XfceDesktopCreate, WithoutXfconfOrADisplayTheBindingGivesWayAndSaysWhy) {
  TRecordedCommands commands;
  TRecordedReporter reporter;
  commands.Answer("xfconf-query -l", {1, ""});
  EXPECT_EQ(CreateXfceDesktop(reporter, "test", commands.Runner(), TwoMonitorsAndAVirtualOne()), nullptr);
  // xfconf-query still fails in this call, yet the one report added is about the display, so a
  // missing monitor source takes precedence.
  EXPECT_EQ(CreateXfceDesktop(reporter, "test", commands.Runner(), nullptr), nullptr);
  ASSERT_EQ(reporter.Reports.size(), 2u);
  EXPECT_EQ(reporter.Reports[0], "xfce: xfconf-query cannot read the xfce4-desktop settings: exit status 1");
  EXPECT_NE(reporter.Reports[1].find("X display"), std::string::npos) << reporter.Reports[1];
}

}  // namespace
}  // namespace dayarc::platform::linux_desktop
