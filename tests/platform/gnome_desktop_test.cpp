// The GNOME binding against Debian's gsettings on the keyfile backend.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/linux/gnome_desktop.h"
#include "platform/linux/linux_desktop.h"
#include "tests/platform/recorded_commands.h"
#include "tests/support/scoped_environment.h"

namespace dayarc::platform::linux_desktop {
namespace {

namespace fs = std::filesystem;

// Drives the GNOME binding at two levels: through the real gsettings on a keyfile in a temporary
// folder, and through a recorded command runner whose command lines are compared. Both follow the
// same path. A frame file is written, the binding links it under a numbered name beside the file
// and points picture-uri and picture-uri-dark at that link, and a later hand-back restores or
// resets the keys and removes the link. Two numbers take turns within a run, so the URI changes
// with each accepted frame while only the link being shown stays in the folder.
constexpr const char* kSchema = "org.gnome.desktop.background";

class GnomeDesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "dayarc-gnome-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    fs::create_directories(root_ / "config");
    fs::create_directories(root_ / "temp");
    environment_.Unset("DISPLAY");
    environment_.Set("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
    // Processes started later inherit these variables, so they must be set before the first
    // gsettings call. The keyfile backend under XDG_CONFIG_HOME keeps the tests away from the
    // settings of whoever runs them.
    environment_.Set("GSETTINGS_BACKEND", "keyfile");
    environment_.Set("XDG_CONFIG_HOME", (root_ / "config").string());
    // Probes whether the schema can be read. Where CI is set its lack fails the test; elsewhere
    // the test is skipped.
    if (RunCommand({"gsettings", "list-keys", kSchema}, nullptr) != 0) {
      if (std::getenv("CI")) FAIL() << "gsettings or gsettings-desktop-schemas is missing";
      GTEST_SKIP() << "gsettings or gsettings-desktop-schemas is missing";
    }
    // Only the name is fixed here. The file appears with the first WriteFrame, and one test relies
    // on its absence.
    file_ = (root_ / "temp" / "Wallpaper.bmp").string();
  }

  void TearDown() override {
    environment_.Restore();
    fs::remove_all(root_);
  }

  // The result is GVariant text as gsettings prints it, without the final newline but with its
  // quotes, so a string compares equal to "'zoom'" and not to "zoom".
  static std::string Get(const char* key) {
    std::string output;
    EXPECT_EQ(RunCommand({"gsettings", "get", kSchema, key}, &output), 0) << key;
    if (!output.empty() && output.back() == '\n') output.pop_back();
    return output;
  }

  // value is GVariant text, so a string has to bring its own quotes. A failed ASSERT leaves only
  // this helper; the calling test carries on.
  static void Set(const char* key, const std::string& value) {
    ASSERT_EQ(RunCommand({"gsettings", "set", kSchema, key, value}, nullptr), 0) << key;
  }

  // A new frame replaces the file the way SaveBitmap does: a new file
  // renamed over the old one.
  void WriteFrame(const std::string& content) {
    const std::string next = file_ + ".next";
    std::ofstream(next, std::ios::binary) << content;
    // From here on file_ is a new inode, while a link made earlier still holds the old frame. That
    // is how SameFile can tell a fresh link from a stale one.
    fs::rename(next, file_);
  }

  // The path picture-uri names, after checking that picture-uri-dark names
  // the same and the picture is zoomed.
  std::string ShownPath() {
    const std::string uri_text = Get("picture-uri");
    EXPECT_EQ(Get("picture-uri-dark"), uri_text);
    EXPECT_EQ(Get("picture-options"), "'zoom'");
    const std::optional<std::string> uri = ParseGVariantString(uri_text);
    // A value that cannot be read comes back as a bracketed text, so the caller's comparison fails
    // and prints what was found.
    if (!uri) return "(not a string: " + uri_text + ")";
    return FilePathFromUri(*uri).value_or("(not a file URI: " + *uri + ")");
  }

  // Inode and device must both match, because inode numbers repeat from one file system to
  // another. A name that cannot be read gives false.
  static bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa;
    struct stat sb;
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_ino == sb.st_ino && sa.st_dev == sb.st_dev;
  }

  std::set<std::string> TempEntries() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(root_ / "temp")) names.insert(entry.path().filename().string());
    return names;
  }

  // The raw text shows whether a key is stored at all, which "gsettings get" cannot, since it
  // prints the default for a key that was reset. A missing file reads as empty text.
  std::string Keyfile() const {
    std::ifstream in(root_ / "config" / "glib-2.0" / "settings" / "keyfile");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path root_;
  std::string file_;
  testing_support::TScopedEnvironment environment_;
};

TEST_F(GnomeDesktopTest, EachFrameIsShownUnderANewNameAndTheUsersPictureComesBack) {
  Set("picture-uri", "'file:///usr/share/backgrounds/user%20pic.jpg'");
  // The apostrophe inside the value calls for double quotes around it, so the saved wallpaper has
  // to carry both quoting styles.
  Set("picture-uri-dark", "\"file:///usr/share/backgrounds/it's-dark.jpg\"");
  Set("picture-options", "'centered'");
  // Read back instead of reusing the texts above, since gsettings prints values in its own quoting
  // and the hand-back is judged by that printed form.
  const std::string before_uri = Get("picture-uri");
  const std::string before_dark = Get("picture-uri-dark");

  const std::unique_ptr<TDesktop> desktop = CreateDesktop(SilentReporter());
  EXPECT_EQ(desktop->Layout().Monitors.front().Area.Width, 1920);
  EXPECT_EQ(desktop->Layout().Monitors.front().Area.Height, 1080);
  // This has to come before the first frame: once a frame is shown, the same call answers with the
  // path of our file, as checked further down.
  const std::string previous = desktop->GetDesktopWallpaper();
  EXPECT_TRUE(previous.starts_with(GNOME_SAVED_PREFIX)) << previous;

  WriteFrame("frame 1");
  desktop->SetDesktopWallpaper(file_);
  const std::string first = ShownPath();
  EXPECT_TRUE(SameFile(first, file_)) << first;

  WriteFrame("frame 2");
  desktop->SetDesktopWallpaper(file_);
  const std::string second = ShownPath();
  EXPECT_NE(second, first);
  EXPECT_TRUE(SameFile(second, file_)) << second;
  // The link of the frame before is gone; only the file and the shown link.
  EXPECT_EQ(TempEntries(), (std::set<std::string>{"Wallpaper.bmp", fs::path(second).filename().string()}));

  WriteFrame("frame 3");
  desktop->SetDesktopWallpaper(file_);
  // The two names take turns, so the third frame is back at the first name, which now leads to the
  // newest file.
  EXPECT_EQ(ShownPath(), first);
  EXPECT_TRUE(SameFile(first, file_));

  // The wallpaper now is ours: the binding says so by the file's path.
  EXPECT_EQ(desktop->GetDesktopWallpaper(), file_);

  // One saved value brings back all three keys, each with its own earlier content, and the last
  // link goes with it.
  desktop->SetDesktopWallpaper(previous);
  EXPECT_EQ(Get("picture-uri"), before_uri);
  EXPECT_EQ(Get("picture-uri-dark"), before_dark);
  EXPECT_EQ(Get("picture-options"), "'centered'");
  EXPECT_EQ(TempEntries(), (std::set<std::string>{"Wallpaper.bmp"}));
}

TEST_F(GnomeDesktopTest, TheNeutralChoiceResetsTheKeysAndRemovesTheLinks) {
  const std::unique_ptr<TDesktop> desktop = CreateDesktop(SilentReporter());
  WriteFrame("frame");
  desktop->SetDesktopWallpaper(file_);
  // Guards the checks below: without it, an empty or misplaced keyfile would pass for a successful
  // reset.
  ASSERT_NE(Keyfile().find("picture-uri"), std::string::npos);

  desktop->SetDesktopWallpaper(desktop->NeutralWallpaper());
  const std::string keyfile = Keyfile();
  EXPECT_EQ(keyfile.find("picture-uri"), std::string::npos) << keyfile;
  EXPECT_EQ(keyfile.find("picture-options"), std::string::npos) << keyfile;
  EXPECT_EQ(TempEntries(), (std::set<std::string>{"Wallpaper.bmp"}));
}

TEST_F(GnomeDesktopTest, ARunAfterAKilledOneRecognisesAndClearsItsLeftovers) {
  {
    const std::unique_ptr<TDesktop> killed = CreateDesktop(SilentReporter());
    WriteFrame("frame");
    killed->SetDesktopWallpaper(file_);
  }
  // The frame file and its link outlive the object. Destroying it cleans up neither, so leaving
  // the scope without a hand-back looks the same on disk as a kill.
  ASSERT_EQ(TempEntries().size(), 2u);

  const std::unique_ptr<TDesktop> desktop = CreateDesktop(SilentReporter());
  // A new object has only the setting and the folder to go by. The setting names the link, but the
  // answer is the path of the frame file.
  EXPECT_EQ(desktop->GetDesktopWallpaper(), file_);
  desktop->SetDesktopWallpaper(desktop->NeutralWallpaper());
  EXPECT_EQ(TempEntries(), (std::set<std::string>{"Wallpaper.bmp"}));
}

// A frame whose file could not be written: no link can be made of it.
TEST_F(GnomeDesktopTest, AFrameFileThatIsNotThereIsSetByItsOwnName) {
  const std::unique_ptr<TDesktop> desktop = CreateDesktop(SilentReporter());
  desktop->SetWallpapers(SingleMonitorLayout({1920, 1080}), {file_});
  EXPECT_EQ(ShownPath(), file_);
  EXPECT_TRUE(TempEntries().empty());
}

// Keeps each report as "topic: message" so that a test can count and search them. Clear is
// ignored, so Lines grows until the test empties it.
class TKeptReports final : public TReporter {
 public:
  void Report(std::string_view topic, std::string_view message) override {
    // Without a session bus the monitors are guessed; not what is tested.
    if (topic == "gnome-monitors") return;
    Lines.push_back(std::string(topic) + ": " + std::string(message));
  }
  void Clear(std::string_view) override {}
  std::vector<std::string> Lines;
};

// What is handed back is read back from gsettings; a value that is neither
// a file there is nor a saved setting is refused, and GNOME's default shown.
TEST_F(GnomeDesktopTest, EachHandBackSaysWhetherItWorkedAndAnUnknownValueGivesTheDefault) {
  TKeptReports reports;
  const std::unique_ptr<TDesktop> desktop = CreateDesktop(reports);
  Set("picture-uri", "'file:///home/u/mine.jpg'");
  const std::string previous = desktop->GetDesktopWallpaper();
  WriteFrame("frame");
  EXPECT_TRUE(desktop->SetDesktopWallpaper(file_));
  EXPECT_TRUE(desktop->SetDesktopWallpaper(previous));
  EXPECT_EQ(Get("picture-uri"), "'file:///home/u/mine.jpg'");
  // The front() after the stream operator runs only if the check fails, which is when Lines has an
  // element.
  EXPECT_TRUE(reports.Lines.empty()) << reports.Lines.front();

  for (const std::string& value : {std::string("x11-pixmap:0xZZ"), (root_ / "temp" / "gone.bmp").string()}) {
    // Showing our frame first in each round puts picture-uri into the keyfile again, so its
    // absence after the refusal comes from that refusal.
    EXPECT_TRUE(desktop->SetDesktopWallpaper(file_));
    reports.Lines.clear();
    EXPECT_FALSE(desktop->SetDesktopWallpaper(value));
    EXPECT_EQ(Keyfile().find("picture-uri"), std::string::npos) << Keyfile();
    ASSERT_EQ(reports.Lines.size(), 1u);
    EXPECT_NE(reports.Lines[0].find("\"" + value + "\""), std::string::npos) << reports.Lines[0];
  }
  EXPECT_EQ(TempEntries(), (std::set<std::string>{"Wallpaper.bmp"}));
}

// The command lines against a recorded double: what is set, what a refusal
// and a missing schema do, and the names a run after a kill hands over.
class GnomeCommandsTest : public ::testing::Test {
 protected:
  // The recorded runner stands in for gsettings, so no process is started. Taking the commands
  // here checks that creation does nothing but probe the schema, and it empties the record, so a
  // test then sees only the commands it caused itself.
  std::unique_ptr<TDesktop> Create() {
    environment_.Unset("DISPLAY");
    auto desktop = CreateGnomeDesktop(reporter_, "test", commands_.Runner(), false);
    EXPECT_NE(desktop, nullptr);
    EXPECT_EQ(commands_.Take(), std::vector<std::string>{"gsettings list-keys org.gnome.desktop.background"});
    return desktop;
  }
  void TearDown() override { environment_.Restore(); }

  // What the setting names now, as gsettings prints it.
  void Names(const std::string& path) {
    const std::string text = QuoteGVariantString(FileUri(path)) + "\n";
    commands_.Answer("gsettings get org.gnome.desktop.background picture-uri", {0, text});
    commands_.Answer("gsettings get org.gnome.desktop.background picture-uri-dark", {0, text});
  }
  // The commands for one frame in the order the binding has to issue them. The last is the dark
  // URI, which tests compare through back() when only the link's name matters. options is GVariant
  // text, quotes included.
  static std::vector<std::string> Sets(const std::string& options, const std::string& path) {
    const std::string uri = QuoteGVariantString(FileUri(path));
    return {"gsettings set org.gnome.desktop.background picture-options " + options,
            "gsettings set org.gnome.desktop.background picture-uri " + uri,
            "gsettings set org.gnome.desktop.background picture-uri-dark " + uri};
  }

  TRecordedCommands commands_;
  TRecordedReporter reporter_;
  TFrameFolder folder_;
  testing_support::TScopedEnvironment environment_;
};

TEST_F(GnomeCommandsTest, AMissingSchemaOrGsettingsGivesWayWithTheReason) {
  const struct {
    TAnswer answer;
    std::string said;
  } cases[] = {
      {{1, ""}, "gnome: The settings schema org.gnome.desktop.background cannot be read (gsettings exit status 1)"},
      {{-1, ""}, "gnome: The settings schema org.gnome.desktop.background cannot be read (gsettings could not"},
  };
  for (const auto& c : cases) {
    // New doubles for each row, so that the counts of one report and one command belong to that
    // row alone.
    TRecordedCommands commands;
    TRecordedReporter reporter;
    commands.Answer("gsettings list-keys", c.answer);
    EXPECT_EQ(CreateGnomeDesktop(reporter, "test", commands.Runner(), false), nullptr);
    ASSERT_EQ(reporter.Reports.size(), 1u);
    // Comparing the beginning is enough: the second row's text stops after "could not" and leaves
    // the rest of the reason open.
    EXPECT_TRUE(reporter.Reports[0].starts_with(c.said)) << reporter.Reports[0];
    // Nothing was set on the way.
    EXPECT_EQ(commands.Take().size(), 1u);
  }
}

TEST_F(GnomeCommandsTest, ARefusedPictureIsReportedUnderItsTopicAndTheShownLinkStays) {
  auto desktop = Create();
  const std::string file = folder_.Write("Wallpaper.bmp");
  const TDesktopLayout layout = desktop->Layout();
  desktop->SetWallpapers(layout, {file});
  EXPECT_EQ(commands_.Take(), Sets("'zoom'", folder_ / ".dayarc-1-Wallpaper.bmp"));
  EXPECT_TRUE(reporter_.Reports.empty());

  // The space at the end limits this answer to picture-uri. Without it the text would also be the
  // beginning of the picture-uri-dark command.
  commands_.Answer("gsettings set org.gnome.desktop.background picture-uri ", {4, ""});
  for (int frame = 0; frame < 3; ++frame) desktop->SetWallpapers(layout, {file});
  // Three refused frames give three equal reports, so the binding does not fold repeats itself.
  EXPECT_EQ(reporter_.Reports,
            std::vector<std::string>(
                3, "gnome: gsettings set org.gnome.desktop.background picture-uri: exit status 4"));
  // The frame GNOME still shows keeps its name.
  EXPECT_TRUE(folder_.Has(".dayarc-1-Wallpaper.bmp"));

  commands_.Answer("gsettings set org.gnome.desktop.background picture-uri ", {0, ""});
  commands_.Take();
  desktop->SetWallpapers(layout, {file});
  // The refused frames used up no name. Link 1 is still the one shown, so the next accepted frame
  // gets 2.
  EXPECT_EQ(commands_.Take().back(), Sets("'zoom'", folder_ / ".dayarc-2-Wallpaper.bmp").back());
  EXPECT_EQ(reporter_.Cleared.back(), "gnome");

  // A refused hand-back is said too.
  commands_.Answer("gsettings reset", {1, ""});
  desktop->SetDesktopWallpaper(desktop->NeutralWallpaper());
  EXPECT_EQ(reporter_.Reports.back(),
            "gnome: gsettings reset org.gnome.desktop.background picture-options: exit status 1");
}

TEST_F(GnomeCommandsTest, ARunAfterAKillNeverHandsOverTheNameTheSettingHolds) {
  // The setting names a link of a killed run, whether the link is still in
  // the folder or went with an emptied runtime folder; GNOME may show its
  // cached picture for that name.
  const struct {
    const char* what;
    const char* named;
    bool link_left;
    const char* expected;
  } cases[] = {
      {"first link, gone", ".dayarc-1-Wallpaper.bmp", false, ".dayarc-2-Wallpaper.bmp"},
      {"first link, left", ".dayarc-1-Wallpaper.bmp", true, ".dayarc-2-Wallpaper.bmp"},
      {"second link, gone", ".dayarc-2-Wallpaper.bmp", false, ".dayarc-1-Wallpaper.bmp"},
      {"second link, left", ".dayarc-2-Wallpaper.bmp", true, ".dayarc-1-Wallpaper.bmp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TFrameFolder folder;
    const std::string file = folder.Write("Wallpaper.bmp");
    if (c.link_left) {
      // A hard link, so that the leftover is a second name of the same file, like the links the
      // binding makes.
      ASSERT_EQ(link(file.c_str(), (folder / c.named).c_str()), 0);
    }
    // Drops the answers and commands of the row before. Names has to come after this line and
    // before the desktop reads the setting.
    commands_ = TRecordedCommands();
    Names(folder / c.named);
    auto desktop = Create();
    // The answer is the same whether or not the link still exists, so the name in the setting is
    // enough to recognise the wallpaper as ours.
    EXPECT_EQ(desktop->GetDesktopWallpaper(), file);
    // Discards the commands that reading the setting took, so that the next comparison sees those
    // of the frame alone.
    commands_.Take();
    desktop->SetWallpapers(desktop->Layout(), {file});
    // If the setting holds name 1 the first frame goes to 2, and the other way round. Repeating
    // the name would leave the URI unchanged.
    EXPECT_EQ(commands_.Take(), Sets("'zoom'", folder / c.expected));
    // The killed run's link is gone once the new one shows.
    EXPECT_FALSE(folder.Has(c.named));
    desktop->SetWallpapers(desktop->Layout(), {file});
    // The old name may be used again now, because the setting has named the other one in between.
    EXPECT_EQ(commands_.Take().back(), Sets("'zoom'", folder / c.named).back());
    desktop->SetDesktopWallpaper(desktop->NeutralWallpaper());
    EXPECT_FALSE(folder.Has(".dayarc-1-Wallpaper.bmp"));
    EXPECT_FALSE(folder.Has(".dayarc-2-Wallpaper.bmp"));
  }
}

TEST_F(GnomeCommandsTest, EachRunTakesSlotsOfItsOwnAndClearsAnEarlierRunsLink) {
  // GNOME Shell keeps what an earlier run in the same session showed under
  // .dayarc-1 and .dayarc-2; this run's pair is 7 and 8.
  const std::string file = folder_.Write("Wallpaper.bmp");
  ASSERT_EQ(link(file.c_str(), (folder_ / ".dayarc-1-Wallpaper.bmp").c_str()), 0);
  Names(folder_ / ".dayarc-1-Wallpaper.bmp");
  environment_.Unset("DISPLAY");
  // The last argument shifts the pair of numbers: 6 gives 6 + 1 = 7 and 6 + 2 = 8. Create leaves
  // it out and gets 1 and 2, which is why it is not used here.
  auto desktop = CreateGnomeDesktop(reporter_, "test", commands_.Runner(), false, 6);
  ASSERT_NE(desktop, nullptr);
  EXPECT_EQ(desktop->GetDesktopWallpaper(), file);
  commands_.Take();
  desktop->SetWallpapers(desktop->Layout(), {file});
  EXPECT_EQ(commands_.Take(), Sets("'zoom'", folder_ / ".dayarc-7-Wallpaper.bmp"));
  // The earlier link lies outside this run's pair of 7 and 8 and is still removed once the new one
  // shows.
  EXPECT_FALSE(folder_.Has(".dayarc-1-Wallpaper.bmp"));
  desktop->SetWallpapers(desktop->Layout(), {file});
  EXPECT_EQ(commands_.Take(), Sets("'zoom'", folder_ / ".dayarc-8-Wallpaper.bmp"));
  EXPECT_FALSE(folder_.Has(".dayarc-7-Wallpaper.bmp"));
  desktop->SetDesktopWallpaper(desktop->NeutralWallpaper());
  EXPECT_FALSE(folder_.Has(".dayarc-8-Wallpaper.bmp"));
}

TEST_F(GnomeCommandsTest, APictureWhoseFileIsGoneIsNothingToKeep) {
  auto desktop = Create();
  const std::string there = folder_.Write("lake.jpg");
  const auto token = [](const std::string& path) {
    // The parts are GVariant texts with their quotes, so "''" is a string that is empty and not a
    // part left out.
    return FormatGnomeToken({QuoteGVariantString(FileUri(path)), "''", "'zoom'"});
  };
  EXPECT_FALSE(desktop->NamesNoPicture(token(there)));
  // The token is well formed and names a file. Only the missing file on disk makes it count as no
  // picture.
  EXPECT_TRUE(desktop->NamesNoPicture(token(folder_ / "gone.jpg")));
  EXPECT_TRUE(desktop->NamesNoPicture(""));
  EXPECT_TRUE(desktop->NamesNoPicture(desktop->NeutralWallpaper()));
  // Not a file: a colour alone is the user's choice.
  EXPECT_FALSE(desktop->NamesNoPicture(FormatGnomeToken({"''", "''", "'none'"})));
  EXPECT_EQ(desktop->DescribeWallpaper(token(there)), there);
}

}  // namespace
}  // namespace dayarc::platform::linux_desktop
