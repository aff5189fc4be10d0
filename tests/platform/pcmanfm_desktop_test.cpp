// The LXDE and LXQt rows: the pcmanfm command lines and the user's picture
// read back from the profile's settings.
#include "platform/linux/pcmanfm_desktop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/linux_desktop.h"
#include "tests/platform/recorded_commands.h"

namespace dayarc::platform::linux_desktop {
namespace {

// L is the primary monitor, and R stands directly to its right. The second rectangle argument is
// the whole screen: 1920 + 1280 = 3200 wide for two monitors and 1080 high, the taller of the two.
std::unique_ptr<TMonitorSource> Monitors(int count) {
  std::vector<TScreenMonitor> monitors = {{TMonitor{"L", {0, 0, 1920, 1080}, true}, "HDMI-1"}};
  if (count > 1) monitors.push_back({TMonitor{"R", {1920, 0, 1280, 1024}, false}, "DP-1"});
  return std::make_unique<TFixedMonitorSource>(monitors, TRect{0, 0, count > 1 ? 3200 : 1920, 1080});
}

// Stands in for everything around the binding: commands are recorded and not run, one temporary
// folder serves both for the frames and for the user's profile, and another holds the installed
// defaults. As nothing runs, a test that needs the profile changed by pcmanfm writes that change
// itself.
class PcmanfmDesktopTest : public ::testing::Test {
 protected:
  // An empty `missing` means the desktop is running; any other text is the reason it cannot be
  // used. Each call builds a new object, which knows of earlier ones only what lies in the
  // folders, much like a program started again.
  std::unique_ptr<TDesktop> Create(const TPcmanfmRow& row, int monitors, std::string missing = std::string()) {
    TPcmanfmTools tools{commands_.Runner(), Monitors(monitors), folder_.Path.string(), [missing]() { return missing; },
                        {defaults_.Path.string()}};
    return CreatePcmanfmDesktop(row, reporter_, "test", std::move(tools));
  }

  // The desktop's own default profile, as its package installs it.
  void WriteDefaults(const TPcmanfmRow& row, const std::string& text) {
    const std::filesystem::path path = defaults_.Path / row.SettingsFile;
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream closes at the end of this statement, so the text is on disk before a
    // desktop reads it.
    std::ofstream(path) << text;
  }

  // Shows what the binding left in the profile after editing it; a file that does not exist reads
  // as empty text.
  std::string Settings(const TPcmanfmRow& row) const {
    std::ifstream in(folder_.Path / row.SettingsFile);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  void WriteSettings(const TPcmanfmRow& row, const std::string& text) {
    const std::filesystem::path path = folder_.Path / row.SettingsFile;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
  }

  // Take() hands over the commands recorded since the last Take(), which is why tests call it just
  // to drop the ones they do not check.
  TRecordedCommands commands_;
  TRecordedReporter reporter_;
  TFrameFolder folder_;
  TFrameFolder defaults_;
};

// The frames alternate between two link names, so two calls with the same file still give two
// different commands. Layout and command form are the same for both rows on one monitor; only the
// program and the profile differ.
TEST_F(PcmanfmDesktopTest, EachFrameIsHandedToTheRunningDesktopUnderAFreshName) {
  const std::string file = folder_.Write("Wallpaper.bmp");
  for (const TPcmanfmRow* row : {&kLxdeRow, &kLxqtRow}) {
    auto desktop = Create(*row, 1);
    EXPECT_EQ(desktop->Layout(), SingleMonitorLayout({1920, 1080}, "L"));
    desktop->SetWallpapers(desktop->Layout(), {file});
    desktop->SetWallpapers(desktop->Layout(), {file});
    const std::string start = std::string(row->Program) + " --profile=" + row->Profile + " --set-wallpaper=";
    EXPECT_EQ(commands_.Take(),
              (std::vector<std::string>{start + (folder_ / ".dayarc-1-Wallpaper.bmp") + " --wallpaper-mode=stretch",
                                        start + (folder_ / ".dayarc-2-Wallpaper.bmp") + " --wallpaper-mode=stretch"}));
    // The first link goes once the second frame has been handed over, as the desktop no longer
    // needs it.
    EXPECT_FALSE(folder_.Has(".dayarc-1-Wallpaper.bmp"));
    // No default profile is written in this test, so the neutral choice comes down to colour mode
    // without a picture, and the last link goes with it.
    desktop->SetDesktopWallpaper(desktop->NeutralWallpaper());
    EXPECT_EQ(commands_.Take(), (std::vector<std::string>{std::string(row->Program) + " --profile=" + row->Profile +
                                                          " --wallpaper-mode=color"}));
    EXPECT_FALSE(folder_.Has(".dayarc-2-Wallpaper.bmp"));
  }
}

// LXDE spans one picture over the whole screen; pcmanfm-qt has no such mode
// and gets the primary monitor's frame, zoomed onto each.
TEST_F(PcmanfmDesktopTest, SeveralMonitorsGetOneSpannedPictureOnLxdeAndTheZoomedPrimaryOnLxqt) {
  const std::string file = folder_.Write("Wallpaper.bmp");
  auto lxde = Create(kLxdeRow, 2);
  // The LXDE layout keeps both monitors on one canvas, so the single file handed over below is a
  // picture of the full 3200 by 1080.
  const TDesktopLayout spanned = lxde->Layout();
  EXPECT_EQ(spanned.Canvas, (TRect{0, 0, 3200, 1080}));
  EXPECT_EQ(spanned.Monitors.size(), 2u);
  lxde->SetWallpapers(spanned, {file});
  EXPECT_TRUE(commands_.Take().back().ends_with(" --wallpaper-mode=screen"));

  // LXQt reports only the primary monitor, so the caller draws a 1920 by 1080 frame and the second
  // monitor does not appear in the layout.
  auto lxqt = Create(kLxqtRow, 2);
  EXPECT_EQ(lxqt->Layout(), SingleMonitorLayout({1920, 1080}, "L"));
  lxqt->SetWallpapers(lxqt->Layout(), {file});
  EXPECT_TRUE(commands_.Take().back().ends_with(" --wallpaper-mode=zoom"));
}

// The two programs write their settings differently: LXDE's comma stands bare, while LXQt's value
// is quoted and has \x65e5 for one character, which must come back as the bytes E6 97 A5. Only the
// [Desktop] group counts for LXQt, so the decoy under [Behavior] is passed over. The mode none is
// handed back as stretch, whereas crop stays crop.
TEST_F(PcmanfmDesktopTest, TheUsersPictureIsReadFromTheProfileAndComesBack) {
  const std::string sea = folder_.Write("sea, 1.jpg");
  const std::string sun = folder_.Write("sea, \xE6\x97\xA5 1.jpg");
  const struct {
    const TPcmanfmRow* Row;
    std::string Settings;
    std::string Restore;
  } cases[] = {
      {&kLxdeRow, "[*]\nwallpaper_mode=crop\nwallpaper_common=1\nwallpaper=" + sea + "\n",
       "pcmanfm --profile=LXDE --set-wallpaper=" + sea + " --wallpaper-mode=crop"},
      {&kLxqtRow,
       "[Behavior]\nWallpaper=/not/this\n\n[Desktop]\nWallpaper=\"" + (folder_ / "sea, \\x65e5 1.jpg") +
           "\"\nWallpaperMode=none\n",
       "pcmanfm-qt --profile=lxqt --set-wallpaper=" + sun + " --wallpaper-mode=stretch"},
      // A fresh profile: the desktop's own default, here none installed.
      {&kLxqtRow, "[Desktop]\nWallpaperMode=zoom\n", "pcmanfm-qt --profile=lxqt --wallpaper-mode=color"},
      {&kLxdeRow, "", "pcmanfm --profile=LXDE --wallpaper-mode=color"},
  };
  for (const auto& c : cases) {
    WriteSettings(*c.Row, c.Settings);
    // Saving and restoring go through separate objects, so the saved text must carry the picture
    // and the mode by itself.
    const std::string saved = Create(*c.Row, 1)->GetDesktopWallpaper();
    // The prefix tells which binding wrote the value.
    EXPECT_TRUE(saved.starts_with(c.Row->SavedPrefix)) << saved;
    // The double does not save the profile: it reads as before, which is
    // what the picture is handed back to.
    EXPECT_TRUE(Create(*c.Row, 1)->SetDesktopWallpaper(saved)) << c.Settings;
    EXPECT_EQ(commands_.Take(), std::vector<std::string>{c.Restore}) << c.Settings;
  }
  EXPECT_TRUE(reporter_.Reports.empty());
}

// With no picture of the user's the desktop shows its own default again,
// and the profile names no file of ours, even where pcmanfm kept the name.
TEST_F(PcmanfmDesktopTest, TheNeutralChoiceIsTheDesktopsDefaultAndLeavesNoNameOfOurs) {
  // Three neutral choices in turn: a default picture that exists, a default whose file is missing,
  // and no default at all. The first two share one LXQt object, so its second frame takes link 2.
  const std::string frame = folder_.Write("Wallpaper.bmp");
  const std::string waves = defaults_.Write("waves.png");
  WriteDefaults(kLxqtRow, "[Desktop]\nWallpaperMode=fit\nWallpaper=" + waves + "\n");
  auto lxqt = Create(kLxqtRow, 1);
  lxqt->SetWallpapers(lxqt->Layout(), {frame});
  commands_.Take();
  // Plays the part of pcmanfm-qt, which would have written the default into the profile; the
  // binding compares the profile with what it handed over.
  WriteSettings(kLxqtRow, "[Desktop]\nWallpaper=" + waves + "\nWallpaperMode=fit\n");
  EXPECT_TRUE(lxqt->SetDesktopWallpaper(lxqt->NeutralWallpaper()));
  EXPECT_EQ(commands_.Take(), std::vector<std::string>{"pcmanfm-qt --profile=lxqt --set-wallpaper=" + waves +
                                                       " --wallpaper-mode=fit"});
  EXPECT_FALSE(folder_.Has(".dayarc-1-Wallpaper.bmp"));

  // The default names a picture that is not installed: handed over all the
  // same (the desktop shows its colour, as before the start), and as
  // pcmanfm-qt keeps it out of the profile, the frame's name is taken out.
  WriteDefaults(kLxqtRow, "[Desktop]\nWallpaperMode=stretch\nWallpaper=/usr/share/no-such/waves.png\n");
  lxqt->SetWallpapers(lxqt->Layout(), {frame});
  commands_.Take();
  // Here the profile still holds the frame's name, as if the missing default had not been stored.
  WriteSettings(kLxqtRow, "[Desktop]\nWallpaper=" + (folder_ / ".dayarc-2-Wallpaper.bmp") + "\nBgColor=#000000\n");
  EXPECT_TRUE(lxqt->SetDesktopWallpaper(lxqt->NeutralWallpaper()));
  EXPECT_EQ(commands_.Take(), std::vector<std::string>{"pcmanfm-qt --profile=lxqt "
                                                       "--set-wallpaper=/usr/share/no-such/waves.png "
                                                       "--wallpaper-mode=stretch"});
  // Only the line naming the frame is gone; the group header and the colour remain.
  EXPECT_EQ(Settings(kLxqtRow), "[Desktop]\nBgColor=#000000\n");

  // LXDE has no default picture; pcmanfm keeps the frame's name in the
  // profile, which is taken out, the user's other lines kept.
  auto lxde = Create(kLxdeRow, 1);
  lxde->SetWallpapers(lxde->Layout(), {frame});
  commands_.Take();
  WriteSettings(kLxdeRow, "[*]\nwallpaper_mode=stretch\nwallpaper=" + (folder_ / ".dayarc-1-Wallpaper.bmp") +
                              "\ndesktop_bg=#102030\n[other]\nwallpaper=keep\n");
  EXPECT_TRUE(lxde->SetDesktopWallpaper(lxde->NeutralWallpaper()));
  EXPECT_EQ(commands_.Take(), std::vector<std::string>{"pcmanfm --profile=LXDE --wallpaper-mode=color"});
  // The removal is limited to the line in [*] that names the frame. The line with the same key in
  // [other] belongs to a different group and stays.
  EXPECT_EQ(Settings(kLxdeRow), "[*]\nwallpaper_mode=stretch\ndesktop_bg=#102030\n[other]\nwallpaper=keep\n");
  EXPECT_TRUE(reporter_.Reports.empty());
}

// A dead picture (a frame of another folder's run, a deleted file) or a
// value of no binding is never handed over.
TEST_F(PcmanfmDesktopTest, AValueThatNamesNothingThereIsRefusedAndTheDefaultShown) {
  // Written in the form of a saved value: prefix, quoted path, newline, mode. It is well formed,
  // but the folder "other" does not exist, so it is refused for its missing file, while the second
  // value is refused for its foreign prefix.
  const std::string dead_frame = "lxde-wallpaper:'" + (folder_ / "other/.dayarc-1-Wallpaper.bmp") + "'\nstretch";
  for (const std::string& value : {dead_frame, std::string("x11-pixmap:0xZZ")}) {
    reporter_.Reports.clear();
    // The answer is false although the default is shown: it tells whether the given value was
    // restored, not whether a command went out.
    EXPECT_FALSE(Create(kLxdeRow, 1)->SetDesktopWallpaper(value)) << value;
    EXPECT_EQ(commands_.Take(), std::vector<std::string>{"pcmanfm --profile=LXDE --wallpaper-mode=color"});
    ASSERT_EQ(reporter_.Reports.size(), 1u);
    EXPECT_TRUE(reporter_.Reports[0].starts_with("lxde-value: ")) << reporter_.Reports[0];
  }
}

// pcmanfm-qt exits 0 also where it did not take the picture.
TEST_F(PcmanfmDesktopTest, AProfileThatDoesNotNameTheHandedPictureIsAFailureSaid) {
  const std::string mine = folder_.Write("mine.jpg");
  WriteSettings(kLxqtRow, "[Desktop]\nWallpaper=/usr/share/other.png\n");
  // The recorded command succeeds, so the failure can come only from reading the profile
  // afterwards, where other.png is still named in place of mine.jpg.
  EXPECT_FALSE(Create(kLxqtRow, 1)->SetDesktopWallpaper("lxqt-wallpaper:'" + mine + "'\nstretch"));
  ASSERT_EQ(reporter_.Reports.size(), 1u);
  EXPECT_EQ(reporter_.Reports[0], "lxqt: pcmanfm-qt names /usr/share/other.png in " + (folder_ / std::string(kLxqtRow.SettingsFile)) +
                                      " after it was given " + mine);
}

TEST_F(PcmanfmDesktopTest, AFrameLeftByAKilledRunIsKnownAsTheProgramsFile) {
  // Neither the link nor Wallpaper.bmp is on disk here: the answer comes from the name alone, with
  // ".dayarc-2-" taken off.
  WriteSettings(kLxdeRow, "[*]\nwallpaper=" + (folder_ / ".dayarc-2-Wallpaper.bmp") + "\n");
  EXPECT_EQ(Create(kLxdeRow, 1)->GetDesktopWallpaper(), folder_ / "Wallpaper.bmp");
}

// The desktop would take a frame under the name it shows already for the
// same picture.
TEST_F(PcmanfmDesktopTest, TheNameAKilledRunLeftShownIsNotTakenAgain) {
  const std::string file = folder_.Write("Wallpaper.bmp");
  // An ordinary file is enough to play the leftover link, as its name is what counts. It is there
  // before the desktop is created, so the first frame has to start at link 2, and the old name is
  // removed once that frame has been handed over.
  folder_.Write(".dayarc-1-Wallpaper.bmp");
  auto desktop = Create(kLxdeRow, 1);
  desktop->SetWallpapers(desktop->Layout(), {file});
  EXPECT_NE(commands_.Take().back().find("--set-wallpaper=" + (folder_ / ".dayarc-2-Wallpaper.bmp")),
            std::string::npos);
  EXPECT_FALSE(folder_.Has(".dayarc-1-Wallpaper.bmp"));
}

// After a log-out the runtime folder and its links are gone: only the
// setting still knows the name.
TEST_F(PcmanfmDesktopTest, TheNameTheSettingHoldsIsNotTakenAgainWhenItsLinkIsGone) {
  const std::string file = folder_.Write("Wallpaper.bmp");
  const struct {
    const TPcmanfmRow* Row;
    const char* Settings;
  } rows[] = {{&kLxdeRow, "[*]\nwallpaper="}, {&kLxqtRow, "[Desktop]\nWallpaper="}};
  for (const auto& [row, settings] : rows) {
    SCOPED_TRACE(row->Name);
    auto desktop = Create(*row, 1);
    // Written after the desktop object was made, so the name cannot have been learnt while
    // creating it; it has to come from reading the setting later.
    WriteSettings(*row, settings + (folder_ / ".dayarc-1-Wallpaper.bmp") + "\n");
    EXPECT_EQ(desktop->GetDesktopWallpaper(), file);
    commands_.Take();
    desktop->SetWallpapers(desktop->Layout(), {file});
    EXPECT_NE(commands_.Take().back().find("--set-wallpaper=" + (folder_ / ".dayarc-2-Wallpaper.bmp")),
              std::string::npos);
    // Drops the link of this round, so the second row does not start with a leftover in the shared
    // folder.
    desktop->SetDesktopWallpaper(desktop->NeutralWallpaper());
  }
}

// Three states of the setting: a picture that exists, one whose file is gone and no picture line
// at all. The last two both count as no picture, so there is nothing to restore for them later.
// DescribeWallpaper turns the saved text back into the bare path.
TEST_F(PcmanfmDesktopTest, NoPictureOrAGoneFileIsNothingToKeep) {
  const std::string there = folder_.Write("lake.jpg");
  auto desktop = Create(kLxdeRow, 1);
  WriteSettings(kLxdeRow, "[*]\nwallpaper=" + there + "\n");
  const std::string kept = desktop->GetDesktopWallpaper();
  EXPECT_FALSE(desktop->NamesNoPicture(kept)) << kept;
  EXPECT_EQ(desktop->DescribeWallpaper(kept), there);
  WriteSettings(kLxdeRow, "[*]\nwallpaper=" + (folder_ / "gone.jpg") + "\n");
  EXPECT_TRUE(desktop->NamesNoPicture(desktop->GetDesktopWallpaper()));
  WriteSettings(kLxdeRow, "[*]\nwallpaper_mode=color\n");
  EXPECT_TRUE(desktop->NamesNoPicture(desktop->GetDesktopWallpaper()));
}

// The desktop does not run in the program's folder.
TEST_F(PcmanfmDesktopTest, AFileInARelativeFolderIsHandedOverByItsAbsoluteName) {
  folder_.Write("Wallpaper.bmp");
  const std::filesystem::path before = std::filesystem::current_path();
  // Makes the relative name used below valid: from the parent folder, the folder's own name
  // followed by Wallpaper.bmp leads to the file.
  std::filesystem::current_path(folder_.Path.parent_path());
  auto desktop = Create(kLxqtRow, 1);
  desktop->SetWallpapers(desktop->Layout(), {(folder_.Path.filename() / "Wallpaper.bmp").string()});
  // The working directory belongs to the whole process, so it is put back before the check,
  // whatever the check finds.
  std::filesystem::current_path(before);
  // The blank at the end closes the file name, so a longer name that merely begins like this would
  // not match.
  EXPECT_NE(commands_.Take().back().find("--set-wallpaper=" + (folder_ / ".dayarc-1-Wallpaper.bmp") + " "),
            std::string::npos);
}

TEST_F(PcmanfmDesktopTest, WithoutItsDesktopOrWhenTheCommandFailsTheReasonIsSaid) {
  // While the desktop is absent no command is sent at all; the reason is reported under the row's
  // name instead.
  auto absent = Create(kLxdeRow, 1, "pcmanfm is not drawing the desktop");
  absent->SetWallpapers(absent->Layout(), {folder_.Write("Wallpaper.bmp")});
  EXPECT_TRUE(commands_.Take().empty());
  // -1 is the status RunCommand gives for a program it cannot run, which the report spells out as
  // "could not be run".
  commands_.Answer("pcmanfm-qt", {-1, ""});
  auto failing = Create(kLxqtRow, 1);
  failing->SetWallpapers(failing->Layout(), {folder_.Write("Wallpaper.bmp")});
  EXPECT_EQ(reporter_.Reports,
            (std::vector<std::string>{
                "lxde: pcmanfm is not drawing the desktop",
                "lxqt: pcmanfm-qt could not set the wallpaper: could not be run"}));
}

// At log-in pcmanfm may start after dayarc.
TEST_F(PcmanfmDesktopTest, ADesktopThatComesLaterCallsForAFrameAtOnce) {
  // The text is shared with the probe so that the test can empty it after the tools have been
  // moved into the desktop. The fixture's Create would copy the text once and could not show a
  // desktop that appears later.
  auto missing = std::make_shared<std::string>("pcmanfm is not drawing the desktop");
  TPcmanfmTools tools{commands_.Runner(), Monitors(1), folder_.Path.string(), [missing]() { return *missing; }, {}};
  auto desktop = CreatePcmanfmDesktop(kLxdeRow, reporter_, "test", std::move(tools));
  // This frame is lost, since no desktop is there to take it. That is why the later wake has to
  // make the caller draw again.
  desktop->SetWallpapers(desktop->Layout(), {folder_.Write("Wallpaper.bmp")});
  EXPECT_TRUE(commands_.Take().empty());
  missing->clear();
  // Ten minutes is far longer than the wait should take. Returning LayoutChanged before that time
  // shows that the wait noticed the desktop itself and did not merely run out.
  const auto deadline = std::chrono::system_clock::now() + std::chrono::minutes(10);
  EXPECT_EQ(desktop->WaitUntil(deadline), TWake::LayoutChanged);
  EXPECT_LT(std::chrono::system_clock::now(), deadline);
}

// pcmanfm-qt shows nothing for a name that is not UTF-8; pcmanfm (GTK)
// takes the bytes.
TEST_F(PcmanfmDesktopTest, OnlyLxqtRefusesAFolderWhoseNameIsNotUtf8) {
  // E9 announces two more bytes in UTF-8 and none follow, so the name is invalid. The same letter
  // written as C3 A9 is accepted for LXQt below.
  const std::string folder = "/tmp/caf\xE9";
  EXPECT_NE(Create(kLxqtRow, 1)->FolderProblem(folder).find("not valid UTF-8, which the lxqt desktop"),
            std::string::npos);
  EXPECT_EQ(Create(kLxdeRow, 1)->FolderProblem(folder), "");
  EXPECT_EQ(Create(kLxqtRow, 1)->FolderProblem("/tmp/caf\xC3\xA9"), "");
}

// Each \x escape holds one UTF-16 unit, so characters beyond the first 65536 need two: d83c and
// df05 join to U+1F305, the bytes F0 9F 8C 85. A lone d83c is refused. A bare comma separates the
// items of a list, so a path with a comma is accepted only in quotes. An open quote or a backslash
// at the very end is refused as well.
TEST(QtSettingsValue, ReadsWhatQSettingsWrites) {
  const struct {
    const char* Text;
    std::optional<std::string> Value;
  } cases[] = {
      {"/home/u/a.png", "/home/u/a.png"},
      {"\"/home/u/a, b.png\"", "/home/u/a, b.png"},
      {"/home/u/\\x65e5\\x672c.png", "/home/u/\xE6\x97\xA5\xE6\x9C\xAC.png"},
      {"/u/\\xd83c\\xdf05.png", "/u/\xF0\x9F\x8C\x85.png"},
      {"/u/\\\\share\\\"d", "/u/\\share\"d"},
      {"a,b", std::nullopt},
      {"\"open", std::nullopt},
      {"/u/\\xd83c.png", std::nullopt},
      {"trailing\\", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseQtSettingsValue(c.Text), c.Value) << c.Text;
}

}  // namespace
}  // namespace dayarc::platform::linux_desktop
