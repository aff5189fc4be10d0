// The MATE and Cinnamon rows: their gsettings command lines, against a
// recorded double.
#include "platform/linux/gsettings_desktop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/linux/linux_desktop.h"
#include "tests/platform/recorded_commands.h"

namespace dayarc::platform::linux_desktop {
namespace {

// The two monitors stand side by side, so the screen is 1920 + 1280 = 3200 wide and as high as the
// taller one, 1080. The right monitor is only 1024 high, which makes the screen larger than the
// sum of the monitors' areas.
std::unique_ptr<TMonitorSource> Monitors(int count) {
  std::vector<TScreenMonitor> monitors = {{TMonitor{"L", {0, 0, 1920, 1080}, true}, "HDMI-1"}};
  if (count > 1) monitors.push_back({TMonitor{"R", {1920, 0, 1280, 1024}, false}, ""});
  return std::make_unique<TFixedMonitorSource>(monitors, TRect{0, 0, count > 1 ? 3200 : 1920, 1080});
}

// One run of the suite. Row is borrowed, not owned, so it has to point at a row that outlives the
// tests, as the two global ones at the end do.
struct TRowCase {
  const TGsettingsRow* Row;
  // How the row's picture key names the file.
  std::string (*Shown)(const std::string& path);
};

// googletest finds this by its name and signature when it prints a parameter. Without it a failure
// would show the raw bytes of the struct, which are just two pointers.
void PrintTo(const TRowCase& row_case, std::ostream* out) { *out << row_case.Row->Name; }

std::string AsPath(const std::string& path) { return path; }
std::string AsUri(const std::string& path) { return FileUri(path); }

class GsettingsDesktopTest : public ::testing::TestWithParam<TRowCase> {
 protected:
  // Makes a desktop and checks that making it ran one command, the probe of the schema. Answers a
  // test needs during creation must be registered before this call. EXPECT is used because
  // googletest's ASSERT macros return without a value and so do not compile in a function that
  // returns one.
  std::unique_ptr<TDesktop> Create(int monitors) {
    auto desktop = CreateGsettingsDesktop(Row(), reporter_, "test", commands_.Runner(), Monitors(monitors));
    EXPECT_NE(desktop, nullptr);
    // Take hands out the commands recorded so far and empties the record, so what a test takes
    // next holds only its own calls.
    EXPECT_EQ(commands_.Take(), std::vector<std::string>{"gsettings list-keys " + std::string(Row().Schema)});
    return desktop;
  }
  const TGsettingsRow& Row() const { return *GetParam().Row; }
  // The text goes in as it stands, so the caller passes it already quoted, such as 'zoom' with its
  // single quotes.
  std::string Set(const char* key, const std::string& text) const {
    return std::string("gsettings set ") + Row().Schema + " " + key + " " + text;
  }
  // First the row's form of the name, then the quoting: a row that uses URIs quotes the URI, not
  // the path. The order matters for names with characters that either step escapes.
  std::string Picture(const std::string& path) const { return QuoteGVariantString(GetParam().Shown(path)); }
  // lines with "gsettings VERB SCHEMA KEY [VALUE]" for the row's slide show
  // before (first) or after them; lines alone for a row without one.
  std::vector<std::string> WithSlideshow(std::vector<std::string> lines, const std::string& verb,
                                         const std::string& value, bool first) const {
    // A null key marks a row without a slide show, and its expected commands are then the given
    // lines unchanged.
    if (!Row().SlideshowKey) return lines;
    std::string line = "gsettings " + verb + " " + Row().SlideshowSchema + " " + Row().SlideshowKey;
    // A reset takes no value, so an empty one adds no trailing space; the comparison is on the
    // exact command line.
    if (!value.empty()) line += " " + value;
    lines.insert(first ? lines.begin() : lines.end(), line);
    return lines;
  }

  // The desktops are locals of the test bodies, so they are destroyed before these doubles and the
  // folder they work with.
  TRecordedCommands commands_;
  TRecordedReporter reporter_;
  TFrameFolder folder_;
};

TEST_P(GsettingsDesktopTest, OneMonitorIsZoomedAndEachFrameHasAFreshName) {
  auto desktop = Create(1);
  const TDesktopLayout layout = desktop->Layout();
  EXPECT_EQ(layout, SingleMonitorLayout({1920, 1080}, "L"));
  const std::string file = folder_.Write("Wallpaper.bmp");
  desktop->SetWallpapers(layout, {file});
  // Compares the whole list, so the order counts too: slide show off, then the option, then the
  // picture last.
  EXPECT_EQ(commands_.Take(), WithSlideshow({Set(Row().OptionsKey, "'zoom'"),
                                             Set(Row().PictureKey, Picture(folder_ / ".dayarc-1-Wallpaper.bmp"))},
                                            "set", "false", true));
  // The same file again, yet the key must get another value: the number in the name goes from 1 to
  // 2. The link of the first frame is removed after the change.
  desktop->SetWallpapers(layout, {file});
  EXPECT_EQ(commands_.Take().back(), Set(Row().PictureKey, Picture(folder_ / ".dayarc-2-Wallpaper.bmp")));
  EXPECT_FALSE(folder_.Has(".dayarc-1-Wallpaper.bmp"));
}

TEST_P(GsettingsDesktopTest, SeveralMonitorsShareOnePictureOfTheWholeScreenSpanned) {
  auto desktop = Create(2);
  const TDesktopLayout layout = desktop->Layout();
  EXPECT_EQ(layout.Mode, TPictureMode::Spanned);
  EXPECT_EQ(layout.Canvas, (TRect{0, 0, 3200, 1080}));
  ASSERT_EQ(layout.Monitors.size(), 2u);
  EXPECT_EQ(layout.Monitors[1].Area, (TRect{1920, 0, 1280, 1024}));
  desktop->SetWallpapers(layout, {folder_.Write("Wallpaper.bmp")});
  // With a slide show key, command 0 switches the slide show off and the option follows as command
  // 1; without one the option is command 0.
  EXPECT_EQ(commands_.Take()[Row().SlideshowKey ? 1 : 0], Set(Row().OptionsKey, "'spanned'"));
}

TEST_P(GsettingsDesktopTest, TheUsersKeysAndSlideShowComeBackAsTheyWereAndTheNeutralChoiceResetsThem) {
  const std::string get = std::string("gsettings get ") + Row().Schema + " ";
  // The apostrophe in the name has to survive the quoting on the way into the saved value and back
  // out to the set command.
  const std::string users = Picture("/home/u/it's mine.png");
  commands_.Answer(get + Row().PictureKey, {0, users + "\n"});
  commands_.Answer(get + Row().OptionsKey, {0, "'scaled'\n"});
  if (Row().SlideshowKey) {
    commands_.Answer(std::string("gsettings get ") + Row().SlideshowSchema + " " + Row().SlideshowKey, {0, "true\n"});
  }
  auto desktop = Create(1);
  const std::string saved = desktop->GetDesktopWallpaper();
  // The saved value is the prefix and then one line per key in gsettings' own quoted text:
  // picture, option and, where the row has it, the slide show. The newline that ends each answer
  // is not kept twice.
  EXPECT_EQ(saved, std::string(Row().SavedPrefix) + users + "\n'scaled'" + (Row().SlideshowKey ? "\ntrue" : ""));
  commands_.Take();

  // A second desktop stands for a later run: it knows the user's settings only through the saved
  // string. It sets a frame first so that the hand-back has a link to remove.
  auto later = Create(1);
  later->SetWallpapers(later->Layout(), {folder_.Write("Wallpaper.bmp")});
  commands_.Take();
  // Each hand-back is read back from the picture key.
  const std::string read_back = get + Row().PictureKey;
  EXPECT_TRUE(later->SetDesktopWallpaper(saved));
  // The slide show comes last here, while setting a frame puts it first: it is turned on again
  // only after the picture is back. The read-back still gets the user's picture from the answer
  // above, so the call succeeds.
  std::vector<std::string> expected =
      WithSlideshow({Set(Row().OptionsKey, "'scaled'"), Set(Row().PictureKey, users)}, "set", "true", false);
  expected.push_back(read_back);
  EXPECT_EQ(commands_.Take(), expected);
  EXPECT_FALSE(folder_.Has(".dayarc-1-Wallpaper.bmp"));

  // The key still answers with the user's picture after the reset. For the neutral choice that is
  // enough, since it is none of the program's frames.
  EXPECT_TRUE(later->SetDesktopWallpaper(later->NeutralWallpaper()));
  const std::string reset = std::string("gsettings reset ") + Row().Schema + " ";
  expected = WithSlideshow({reset + Row().OptionsKey, reset + Row().PictureKey}, "reset", "", false);
  expected.push_back(read_back);
  EXPECT_EQ(commands_.Take(), expected);
  EXPECT_TRUE(reporter_.Reports.empty());
}

// The desktop that answers every command but keeps showing our frame, or
// another picture than the user's: the hand-back did not work, and says so.
TEST_P(GsettingsDesktopTest, AHandBackThatDoesNotReadBackFailsAndIsSaid) {
  const std::string read_back = std::string("gsettings get ") + Row().Schema + " " + Row().PictureKey;
  auto desktop = Create(1);
  const std::string saved = std::string(Row().SavedPrefix) + Picture("/home/u/mine.png") + "\n'scaled'" +
                            (Row().SlideshowKey ? "\ntrue" : "");
  // Three ways to fail: another picture than the saved one, a frame of the program's after a
  // reset, and a key that cannot be read at all. The frame is known by its name alone, as this
  // desktop has set none.
  const struct {
    std::string Value;
    std::string Shown;
  } cases[] = {
      {saved, Picture("/home/u/other.png")},
      {desktop->NeutralWallpaper(), Picture(folder_ / ".dayarc-2-Wallpaper.bmp")},
      {desktop->NeutralWallpaper(), ""},
  };
  for (const auto& c : cases) {
    // An empty Shown stands for a failing gsettings, exit status 1; the others answer with status
    // 0.
    commands_.Answer(read_back, {c.Shown.empty() ? 1 : 0, c.Shown + "\n"});
    reporter_.Reports.clear();
    EXPECT_FALSE(desktop->SetDesktopWallpaper(c.Value)) << c.Value << " shown as " << c.Shown;
    ASSERT_EQ(reporter_.Reports.size(), 1u) << c.Value;
    EXPECT_NE(reporter_.Reports[0].find(std::string("gsettings reads ") + Row().Schema + " " + Row().PictureKey),
              std::string::npos)
        << reporter_.Reports[0];
  }
}

// A damaged state file, or another binding's value: no such file is set.
// MATE's gsettings crashes on a picture-filename that is not UTF-8.
TEST_P(GsettingsDesktopTest, AFolderWhoseNameIsNotUtf8IsRefused) {
  // A lone byte E9 is no valid UTF-8, while C3 A9 is the two-byte form of the same letter. Neither
  // folder is created: the check is on the name.
  auto desktop = Create(1);
  EXPECT_NE(desktop->FolderProblem("/tmp/caf\xE9").find(std::string("which the ") + Row().Name + " desktop"),
            std::string::npos);
  EXPECT_EQ(desktop->FolderProblem("/tmp/caf\xC3\xA9"), "");
}

TEST_P(GsettingsDesktopTest, AValueNoBindingKnowsIsRefusedAndTheDefaultIsShown) {
  auto desktop = Create(1);
  // The read-back shows an ordinary picture, so the single report comes from the refused value and
  // not from the reset.
  commands_.Answer(std::string("gsettings get ") + Row().Schema + " " + Row().PictureKey, {0, "'/usr/x.png'\n"});
  for (const std::string& value : {std::string("x11-pixmap:0xZZ"), folder_ / "gone.bmp"}) {
    reporter_.Reports.clear();
    EXPECT_FALSE(desktop->SetDesktopWallpaper(value));
    const std::vector<std::string> calls = commands_.Take();
    ASSERT_FALSE(calls.empty());
    // The spaces around the word matter: without them the search would also match every reset
    // command.
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& c) { return c.find(" set ") != std::string::npos; }), 0);
    EXPECT_EQ(calls[0], std::string("gsettings reset ") + Row().Schema + " " + Row().OptionsKey);
    ASSERT_EQ(reporter_.Reports.size(), 1u);
    EXPECT_NE(reporter_.Reports[0].find("\"" + value + "\""), std::string::npos) << reporter_.Reports[0];
  }
}

TEST_P(GsettingsDesktopTest, AFrameLeftByAKilledRunIsKnownAsTheProgramsFile) {
  commands_.Answer(std::string("gsettings get ") + Row().Schema + " " + Row().PictureKey,
                   {0, Picture(folder_ / ".dayarc-1-Wallpaper.bmp") + "\n"});
  // The link's name is turned back into the plain path of the frame's file, without the saved
  // prefix. Neither file exists here, so the name alone decides.
  EXPECT_EQ(Create(1)->GetDesktopWallpaper(), folder_ / "Wallpaper.bmp");
}

TEST_P(GsettingsDesktopTest, TheNextRunHandsOverTheOtherNameThanTheSettingHolds) {
  // The link itself went with the session's runtime folder; the desktop may
  // still hold the picture under its name.
  const std::string file = folder_.Write("Wallpaper.bmp");
  commands_.Answer(std::string("gsettings get ") + Row().Schema + " " + Row().PictureKey,
                   {0, Picture(folder_ / ".dayarc-1-Wallpaper.bmp") + "\n"});
  auto desktop = Create(1);
  EXPECT_EQ(desktop->GetDesktopWallpaper(), file);
  commands_.Take();
  // A fresh desktop would start with number 1, but the setting already holds that name, so the
  // first frame must go out as number 2.
  desktop->SetWallpapers(desktop->Layout(), {file});
  EXPECT_EQ(commands_.Take().back(), Set(Row().PictureKey, Picture(folder_ / ".dayarc-2-Wallpaper.bmp")));
}

TEST_P(GsettingsDesktopTest, AClearedKeyOrAGoneFileIsNoPictureToKeep) {
  auto desktop = Create(1);
  const std::string there = folder_.Write("lake.jpg");
  // Registers the answers anew on each call, so one desktop can be asked about several states of
  // the settings.
  const auto token = [&](const std::string& picture_text) {
    commands_.Answer(std::string("gsettings get ") + Row().Schema + " " + Row().PictureKey, {0, picture_text + "\n"});
    commands_.Answer(std::string("gsettings get ") + Row().Schema + " " + Row().OptionsKey, {0, "'zoom'\n"});
    if (Row().SlideshowKey) {
      commands_.Answer(std::string("gsettings get ") + Row().SlideshowSchema, {0, "false\n"});
    }
    return desktop->GetDesktopWallpaper();
  };
  const std::string kept = token(Picture(there));
  EXPECT_FALSE(desktop->NamesNoPicture(kept)) << kept;
  // The description is the plain path, also for the row whose key holds a URI.
  EXPECT_EQ(desktop->DescribeWallpaper(kept), there);
  // caja's answer to a picture whose file went with the session.
  EXPECT_TRUE(desktop->NamesNoPicture(token("''")));
  EXPECT_TRUE(desktop->NamesNoPicture(token(Picture(folder_ / "gone.jpg"))));
  EXPECT_TRUE(desktop->NamesNoPicture(desktop->NeutralWallpaper()));
  EXPECT_TRUE(desktop->NamesNoPicture(""));
}

TEST_P(GsettingsDesktopTest, AFailedKeyIsSaidOnceAndAMissingSchemaGivesWay) {
  auto desktop = Create(1);
  // Only the picture key fails; the other commands succeed, so exactly one report is expected.
  commands_.Answer("gsettings set " + std::string(Row().Schema) + " " + Row().PictureKey, {1, ""});
  desktop->SetWallpapers(desktop->Layout(), {folder_.Write("Wallpaper.bmp")});
  ASSERT_EQ(reporter_.Reports.size(), 1u);
  EXPECT_EQ(reporter_.Reports[0],
            std::string(Row().Name) + ": gsettings set " + Row().Schema + " " + Row().PictureKey + ": exit status 1");
  // The frame before stays until one is set.
  EXPECT_TRUE(folder_.Has(".dayarc-1-Wallpaper.bmp"));

  commands_.Answer("gsettings list-keys", {1, ""});
  // Called directly because Create expects a desktop, and here the unreadable schema must give
  // null and a report.
  EXPECT_EQ(CreateGsettingsDesktop(Row(), reporter_, "test", commands_.Runner(), Monitors(1)), nullptr);
  EXPECT_EQ(reporter_.Reports.back(), std::string(Row().Name) + ": The settings schema " + Row().Schema +
                                          " cannot be read (gsettings exit status 1)");
}

// Runs each test above once per row and ends its name with the row's name, which googletest needs
// to be unique and free of characters other than letters, digits and underscores. A new row needs
// an entry here with the form its picture key uses.
INSTANTIATE_TEST_SUITE_P(Rows, GsettingsDesktopTest,
                         ::testing::Values(TRowCase{&kMateRow, AsPath}, TRowCase{&kCinnamonRow, AsUri}),
                         [](const auto& info) { return std::string(info.param.Row->Name); });

}  // namespace
}  // namespace dayarc::platform::linux_desktop
