#include "app/program.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/program_paths.h"
#include "app/saved_wallpaper.h"
#include "app/theme_schedule.h"
#include "assets/builtin_resources.h"
#include "image/bitmap_reader.h"
#include "platform/instance_lock.h"
#include "platform/folders.h"

namespace dayarc {
namespace {

namespace fs = std::filesystem;
using platform::TDesktopLayout;
using platform::TPictureMode;
using platform::TWake;

// The test's clock: 2024-06-20 10:00 UTC, moved only by the desktop double.
const TClockPoint kStart = std::chrono::system_clock::from_time_t(1718877600);
TClockPoint fake_now = kStart;

long long MinutesFromStart(TClockPoint t) {
  return std::chrono::duration_cast<std::chrono::minutes>(t - kStart).count();
}

struct TCall {
  std::string Name;
  std::string Argument;
  bool operator==(const TCall&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TCall& call) {
  return out << call.Name << "(" << call.Argument << ")";
}

// A step of the script: what WaitUntil answers, and how the clock moves
// first (Due: to the deadline).
struct TStep {
  TStep(TWake wake = TWake::Due, std::chrono::minutes clock_move = std::chrono::minutes(0))
      : Wake(wake), ClockMove(clock_move) {}

  TWake Wake = TWake::Due;
  std::chrono::minutes ClockMove{0};
  // The layout from this wake on.
  std::optional<TDesktopLayout> Layout;
  // A picture the user set with the desktop's own tool during this wait.
  std::optional<std::string> UserPicture;
  // Config.ini's new contents (ISO 8859-1), saved during this wait.
  std::optional<std::string> SavedConfig;
  // Ends the process as a kill would: nothing of the program runs.
  bool Kill = false;
};

// Runs the script and writes every call to a file, one line each, for the
// parent process to read.
class TScriptedDesktop final : public platform::TDesktop {
 public:
  TDesktopLayout Current = platform::SingleMonitorLayout({9, 7});
  std::string Wallpaper;
  std::deque<TStep> Steps;
  std::string LogPath;
  std::string ConfigPath;
  // Says to the reporter, at every frame, that the picture was refused.
  bool Refuses = false;
  // What SetDesktopWallpaper answers: whether the desktop took the value.
  bool HandsBack = true;
  // Refuses every folder, as a desktop that cannot take its name would.
  std::string FolderRefusal;
  platform::TReporter* Reporter = nullptr;

  std::string Name() const override { return "double"; }
  TDesktopLayout Layout() override { return Current; }
  void SetWallpapers(const TDesktopLayout&, const std::vector<std::string>& files) override {
    std::string joined;
    for (const std::string& file : files) joined += (joined.empty() ? "" : ",") + file;
    for (const std::string& file : files) {
      if (!fs::exists(file)) joined += " [missing " + file + "]";
    }
    Record("SetWallpapers", joined);
    if (!files.empty()) Wallpaper = files.front();
    if (Refuses && Reporter) Reporter->Report("double", "the double refused the picture");
  }
  bool SetDesktopWallpaper(const std::string& path) override {
    Record("SetDesktopWallpaper", path);
    if (HandsBack) Wallpaper = path;
    return HandsBack;
  }
  std::string GetDesktopWallpaper() override {
    Record("GetDesktopWallpaper", "");
    return Wallpaper;
  }
  std::string NeutralWallpaper() override { return "neutral-choice"; }
  std::string FolderProblem(const std::string& folder) override {
    return FolderRefusal.empty() ? std::string() : FolderRefusal + " " + folder;
  }
  void PollMessages() override {}
  TWake WaitUntil(TClockPoint deadline) override {
    Record("WaitUntil", std::to_string(MinutesFromStart(deadline)));
    if (Steps.empty()) throw std::runtime_error("the script ran out");
    const TStep step = Steps.front();
    Steps.pop_front();
    if (step.Kill) _exit(137);
    fake_now = step.Wake == TWake::Due ? deadline : fake_now + step.ClockMove;
    if (step.Layout) Current = *step.Layout;
    if (step.UserPicture) Wallpaper = *step.UserPicture;
    if (step.SavedConfig) std::ofstream(ConfigPath, std::ios::binary | std::ios::trunc) << *step.SavedConfig;
    if (step.Wake == TWake::Stop) stop_ = true;
    return step.Wake;
  }
  bool StopRequested() override { return stop_; }

 private:
  void Record(const char* name, const std::string& argument) {
    if (std::FILE* log = std::fopen(LogPath.c_str(), "a")) {
      std::fprintf(log, "%s\t%s\n", name, argument.c_str());
      std::fclose(log);
    }
  }
  bool stop_ = false;
};

// The desktop's theme as one value, each call written to the calls' file.
class TScriptedTheme final : public platform::TThemeChannel {
 public:
  explicit TScriptedTheme(std::string log_path) : log_path_(std::move(log_path)) {}
  std::string Name() const override { return "double"; }
  std::string Current() override { return value_; }
  bool Show(platform::TThemeMode mode, const std::string&, const platform::TThemeNames&) override {
    value_ = platform::ThemeModeName(mode);
    Record("ShowTheme", value_);
    return true;
  }
  bool Restore(const std::string& value) override {
    value_ = value;
    Record("RestoreTheme", value);
    return true;
  }

 private:
  void Record(const char* name, const std::string& argument) {
    if (std::FILE* log = std::fopen(log_path_.c_str(), "a")) {
      std::fprintf(log, "%s\t%s\n", name, argument.c_str());
      std::fclose(log);
    }
  }
  std::string log_path_;
  std::string value_ = "the user's own";
};

// Writes beyond the limit then fail instead of raising SIGXFSZ: a full disk.
void LimitFileSize(rlim_t bytes) {
  signal(SIGXFSZ, SIG_IGN);
  const rlimit limit = {bytes, bytes};
  setrlimit(RLIMIT_FSIZE, &limit);
}

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "dayarc-program-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    fs::create_directories(root_ / "bin");
    fs::create_directories(root_ / "temp");
    fs::create_directories(root_ / "runtime");
    chmod((root_ / "runtime").c_str(), 0700);
    // The one-copy lock is per display or session as well: none of the
    // machine's, so that tests running side by side never meet.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_ID"}) unsetenv(name);
    std::ofstream(root_ / "bin" / "Config.ini", std::ios::binary)
        << "Latitude = 47\xB0" "22'N\r\nLongitude = 8\xB0" "33'E\r\nUpdateDelay = 2\r\n";
    RegisterBuiltinResources();
  }
  void TearDown() override { fs::remove_all(root_); }

  // Runs the program in a child process with desktop; returns the calls.
  // The child's standard output and error go to files.
  void Run(TScriptedDesktop& desktop, int expected_status, const std::string& stderr_pattern = "",
           const std::string& tmpdir = "") {
    fs::remove(root_ / "calls.log");
    desktop.LogPath = (root_ / "calls.log").string();
    const std::string program = (root_ / "bin" / "dayarc").string();
    const std::string temp = tmpdir.empty() ? TempDir() : tmpdir;
    EXPECT_EXIT(
        {
          setenv("TMPDIR", temp.c_str(), 1);
          setenv("XDG_RUNTIME_DIR", (root_ / "runtime").c_str(), 1);
          setenv("XDG_STATE_HOME", (root_ / "state").c_str(), 1);
          setenv("HOME", (root_ / "home").c_str(), 1);
          unsetenv("DAYARC_FRAME_TIME");
          fake_now = kStart;
          TProgramHooks hooks;
          hooks.MakeDesktop = [&](platform::TReporter& reporter) {
            desktop.Reporter = &reporter;
            return &desktop;
          };
          hooks.Now = [] { return fake_now; };
          hooks.MakeThemeChannel = [&](const std::string&, platform::TReporter&) {
            return std::make_unique<TScriptedTheme>(desktop.LogPath);
          };
          hooks.Out = std::fopen((root_ / "stdout.txt").c_str(), "w");
          if (one_stream_) hooks.Err = hooks.Out;
          RunProgram({}, program, hooks);
        },
        testing::ExitedWithCode(expected_status), stderr_pattern);
  }

  std::vector<TCall> Calls() const {
    std::vector<TCall> calls;
    std::ifstream in(root_ / "calls.log");
    std::string line;
    while (std::getline(in, line)) {
      const std::size_t tab = line.find('\t');
      calls.push_back({line.substr(0, tab), tab == std::string::npos ? "" : line.substr(tab + 1)});
    }
    return calls;
  }

  std::string Read(const fs::path& path) const {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::vector<std::string> Entries(const fs::path& dir) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    return names;
  }

  std::string TempDir() const { return (root_ / "temp").string(); }
  std::string OwnFile() const { return BuildWallpaperFile(TempDir(), TPathSyntax::Posix); }
  fs::path StateFolder() const { return root_ / "state" / "dayarc"; }

  fs::path root_;
  // Standard error into stdout.txt too, to see the order of both.
  bool one_stream_ = false;
};

TEST_F(ProgramTest, OwnFilesAreTheFramesOfTheWallpaperFolderOnly) {
  const std::string own = OwnFile();
  const struct {
    std::string path;
    bool own;
  } cases[] = {
      {own, true},
      {TempDir() + "/Wallpaper-1280x1024.bmp", true},
      {TempDir() + "/./Wallpaper.bmp", true},
      {TempDir() + "/wallpaper.bmp", false},
      {TempDir() + "/Wallpaper-1280.bmp", false},
      {TempDir() + "/Wallpaper-x1024.bmp", false},
      {"/home/ann/Wallpaper.bmp", false},
      {"x11-pixmap:0x400001,0x0", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsOwnWallpaper(c.path, own), c.own) << c.path;
}

TEST_F(ProgramTest, TheUsersWallpaperIsKeptAndOursGivesWayToTheKeptOne) {
  const std::string own = OwnFile();
  platform::TReporter& quiet = platform::SilentReporter();
  TScriptedDesktop desktop;
  desktop.LogPath = (root_ / "calls.log").string();
  fs::create_directories(StateFolder());

  desktop.Wallpaper = "/home/ann/Pictures/lake.jpg";
  EXPECT_EQ(ChoosePreviousWallpaper(desktop, own, StateFolder().string(), quiet), "/home/ann/Pictures/lake.jpg");
  // A later start finds our own file (the run before was killed).
  desktop.Wallpaper = own;
  EXPECT_EQ(ChoosePreviousWallpaper(desktop, own, StateFolder().string(), quiet), "/home/ann/Pictures/lake.jpg");
  // What another binding kept means nothing to this one.
  ASSERT_EQ(WriteSavedWallpaper(StateFolder().string(), {"x11", "x11-pixmap:0x1,0x0"}), "");
  EXPECT_EQ(ChoosePreviousWallpaper(desktop, own, StateFolder().string(), quiet), "neutral-choice");
  RemoveSavedWallpaper(StateFolder().string());
  EXPECT_EQ(ChoosePreviousWallpaper(desktop, own, StateFolder().string(), quiet), "neutral-choice");
  EXPECT_EQ(ChoosePreviousWallpaper(desktop, own, "", quiet), "neutral-choice");
}

TEST_F(ProgramTest, RunsStartUpTheLoopAndAPoliteStopHandsTheWallpaperBack) {
  const std::string file = OwnFile();
  TScriptedDesktop desktop;
  desktop.Wallpaper = "/home/ann/Pictures/lake.jpg";
  desktop.Steps = {{TWake::Due}, {TWake::Due}, {TWake::Stop}};
  Run(desktop, 0);

  // The pause comes from Config.ini beside the program (2 minutes), kept
  // by the clock: 2, 4, 6 minutes after the start.
  // The desktop is asked before every frame, and again before it is
  // handed over, whether the user chose a picture of their own.
  const TCall get{"GetDesktopWallpaper", ""};
  const std::vector<TCall> expected = {
      get, get, get, {"SetWallpapers", file}, {"WaitUntil", "2"},
      get, get, {"SetWallpapers", file},      {"WaitUntil", "4"},
      get, get, {"SetWallpapers", file},      {"WaitUntil", "6"},
      {"SetDesktopWallpaper", "/home/ann/Pictures/lake.jpg"},
  };
  EXPECT_EQ(Calls(), expected);
  EXPECT_TRUE(Entries(root_ / "temp").empty());
  // Handed back: nothing is kept any more.
  EXPECT_FALSE(fs::exists(StateFolder() / SAVED_WALLPAPER_FILE_NAME));

  const std::string report = Read(root_ / "stdout.txt");
  for (const char* line : {"dayarc ", "Config.ini: ", "Place: 47.3667N 8.5500E", "Pace: a new frame every 2 minutes",
                           "Wallpaper file: ", "Desktop: double", "Monitors: 9x7+0+0 (primary)"}) {
    EXPECT_NE(report.find(line), std::string::npos) << line << " in\n" << report;
  }
}

TEST_F(ProgramTest, TheReportStartsWithTheBannerAndNamesNoMonitorThatWasNotAsked) {
  // A line Config.ini cannot use: a warning while starting.
  std::ofstream(root_ / "bin" / "Config.ini", std::ios::binary | std::ios::app) << "Colour = blue\r\n";
  TScriptedDesktop desktop;
  desktop.Current.Assumed = "a common screen size: without a desktop no monitor can be asked";
  desktop.Steps = {{TWake::Stop}};
  one_stream_ = true;
  Run(desktop, 0);
  const std::string report = Read(root_ / "stdout.txt");
  EXPECT_TRUE(report.starts_with("dayarc ")) << report;
  const std::size_t warning = report.find("\ndayarc: ");
  EXPECT_NE(warning, std::string::npos) << report;
  EXPECT_NE(report.find("\nMonitors: none known; the picture is 9x7, a common screen size: without a desktop no "
                        "monitor can be asked\n"),
            std::string::npos)
      << report;
  EXPECT_EQ(report.find("(primary)"), std::string::npos) << report;
}

TEST_F(ProgramTest, AfterAKillTheNextRunStillHandsBackTheOriginalWallpaper) {
  TScriptedDesktop first;
  first.Wallpaper = "/home/ann/Pictures/lake.jpg";
  TStep kill;
  kill.Kill = true;
  first.Steps = {kill};
  Run(first, 137);
  // Killed: the file stays, and so does what was kept.
  EXPECT_TRUE(fs::exists(OwnFile()));
  EXPECT_TRUE(fs::exists(StateFolder() / SAVED_WALLPAPER_FILE_NAME));

  TScriptedDesktop second;
  second.Wallpaper = OwnFile();
  second.Steps = {{TWake::Stop}};
  Run(second, 0);
  const std::vector<TCall> calls = Calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back(), (TCall{"SetDesktopWallpaper", "/home/ann/Pictures/lake.jpg"}));
  EXPECT_TRUE(Entries(root_ / "temp").empty());
}

// A desktop that does not take the wallpaper back: what was kept stays for
// the next start, which hands it back, and the stop says where it is.
TEST_F(ProgramTest, AHandBackThatFailedKeepsTheSavedWallpaperForTheNextStart) {
  TScriptedDesktop refusing;
  refusing.Wallpaper = "/home/ann/Pictures/lake.jpg";
  refusing.HandsBack = false;
  refusing.Steps = {{TWake::Stop}};
  Run(refusing, 0, "could not be handed back; it is kept in .*previous-wallpaper for the next start\n");
  EXPECT_EQ(Calls().back(), (TCall{"SetDesktopWallpaper", "/home/ann/Pictures/lake.jpg"}));
  EXPECT_TRUE(fs::exists(StateFolder() / SAVED_WALLPAPER_FILE_NAME));

  // Our frame is still shown: the next start knows it by its file.
  TScriptedDesktop next;
  next.Wallpaper = OwnFile();
  next.Steps = {{TWake::Stop}};
  Run(next, 0);
  EXPECT_EQ(Calls().back(), (TCall{"SetDesktopWallpaper", "/home/ann/Pictures/lake.jpg"}));
  EXPECT_FALSE(fs::exists(StateFolder() / SAVED_WALLPAPER_FILE_NAME));
}

// The state folder cannot be made (a file stands in its place): what the
// user had is kept in the session's folder, so the start after a kill -9
// still hands it back; each start says once that it does not last.
TEST_F(ProgramTest, WithTheStateFolderUnusableTheSessionsFolderKeepsTheWallpaperOfBefore) {
  fs::create_directories(root_ / "state");
  std::ofstream(root_ / "state" / "dayarc") << "not a folder";
  const std::string said = "The wallpaper of before cannot be kept across restarts \\(.*\\); it is kept in " +
                           (root_ / "runtime" / "dayarc").string() + " until the session ends\n";
  TScriptedDesktop first;
  first.Wallpaper = "/home/ann/Pictures/lake.jpg";
  TStep kill;
  kill.Kill = true;
  first.Steps = {kill};
  Run(first, 137, "^dayarc: " + said + "$");
  EXPECT_TRUE(fs::exists(root_ / "runtime" / "dayarc" / SAVED_WALLPAPER_FILE_NAME));

  TScriptedDesktop second;
  second.Wallpaper = OwnFile();
  second.Steps = {{TWake::Stop}};
  Run(second, 0, "^dayarc: " + said + "$");
  EXPECT_EQ(Calls().back(), (TCall{"SetDesktopWallpaper", "/home/ann/Pictures/lake.jpg"}));
  EXPECT_FALSE(fs::exists(root_ / "runtime" / "dayarc" / SAVED_WALLPAPER_FILE_NAME));
}

// A folder the desktop cannot take is said before anything is touched.
TEST_F(ProgramTest, AWallpaperFolderTheDesktopCannotTakeIsRefusedAtTheStart) {
  TScriptedDesktop desktop;
  desktop.Wallpaper = "/home/ann/Pictures/lake.jpg";
  desktop.FolderRefusal = "cannot take";
  Run(desktop, 255, "^dayarc: cannot take " + TempDir() + "\n$");
  EXPECT_TRUE(Calls().empty());
  EXPECT_TRUE(Entries(root_ / "temp").empty());
  EXPECT_FALSE(fs::exists(StateFolder() / SAVED_WALLPAPER_FILE_NAME));
}

TEST_F(ProgramTest, TheDeadlineHoldsAcrossAResumeAndAClockJump) {
  TScriptedDesktop desktop;
  TStep resumed{TWake::Resumed, std::chrono::minutes(300)};
  TStep clock_back{TWake::ClockChanged, -std::chrono::minutes(24 * 60)};
  desktop.Steps = {{TWake::Due}, resumed, {TWake::Due}, clock_back, {TWake::Due}, {TWake::Stop}};
  Run(desktop, 0);
  std::vector<std::string> deadlines;
  for (const TCall& call : Calls()) {
    if (call.Name == "WaitUntil") deadlines.push_back(call.Argument);
  }
  // 2; then, waiting for 4, woken at 2 + 300 (a resume) and painted at
  // once: 304; on pace 306; waiting for 306 the clock is set back a day at
  // 304: painted at once, 2 minutes on: -1136 + 2; then on pace.
  EXPECT_EQ(deadlines, (std::vector<std::string>{"2", "4", "304", "306", "-1134", "-1132"}));
}

// With Theme = sun the loop wakes at the switch, not at the next frame, and
// shows dark then; the stop hands the user's theme back.
TEST_F(ProgramTest, TheLoopWakesAtTheThemesSwitchAndTheStopHandsItBack) {
  std::ofstream(root_ / "bin" / "Config.ini", std::ios::binary)
      << "Latitude = 47\xB0" "22'N\r\nLongitude = 8\xB0" "33'E\r\nUpdateDelay = 600\r\nTheme = sun\r\n";
  const std::time_t start = std::chrono::system_clock::to_time_t(kStart);
  const std::time_t sunset = *SunThemeAt(47 + 22 / 60.0, -(8 + 33 / 60.0), 0, start).NextSwitch;
  const std::time_t sunrise = *SunThemeAt(47 + 22 / 60.0, -(8 + 33 / 60.0), 0, sunset).NextSwitch;
  const auto minutes = [&](std::time_t moment) { return std::to_string((moment - start) / 60); };
  ASSERT_LT(sunset - start, 600 * 60);
  TScriptedDesktop desktop;
  desktop.Steps = {{TWake::Due}, {TWake::Due}, {TWake::Stop}};
  Run(desktop, 0);
  std::vector<std::string> seen;
  for (const TCall& call : Calls()) {
    if (call.Name == "WaitUntil" || call.Name.ends_with("Theme")) seen.push_back(call.Name + " " + call.Argument);
  }
  // Light at the start; woken at sunset (before the frame at 600) and dark
  // from then; woken at sunrise, before the frame 600 minutes after sunset;
  // then the frame, due before the next sunset.
  ASSERT_LT(sunrise - sunset, 600 * 60);
  EXPECT_EQ(seen, (std::vector<std::string>{"ShowTheme light", "WaitUntil " + minutes(sunset), "ShowTheme dark",
                                            "WaitUntil " + minutes(sunrise), "ShowTheme light",
                                            "WaitUntil " + minutes(sunrise + 600 * 60), "RestoreTheme the user's own"}));
  EXPECT_NE(Read(root_ / "stdout.txt").find("Theme: sun, light now; dark at "), std::string::npos);
  EXPECT_FALSE(fs::exists(StateFolder() / "previous-theme"));
}

TEST_F(ProgramTest, ASavedConfigIniIsReadAgainWithAFrameAtOnceAndItsPaceFromThenOn) {
  TScriptedDesktop desktop;
  desktop.ConfigPath = (root_ / "bin" / "Config.ini").string();
  TStep saved{TWake::Reload, std::chrono::minutes(1)};
  saved.SavedConfig = "Latitude = 33\xB0" "27'S\r\nLongitude = 70\xB0" "40'W\r\nUpdateDelay = 5\r\n";
  TStep broken{TWake::Reload, std::chrono::minutes(1)};
  broken.SavedConfig = "Latitude = banana\r\nLongitude = 70\xB0" "40'W\r\nUpdateDelay = 1\r\n";
  desktop.Steps = {{TWake::Due}, saved, {TWake::Due}, broken, {TWake::Due}, {TWake::Stop}};
  Run(desktop, 0, "Config.ini was not applied: .*banana.*; the settings in force stay\n");
  std::vector<std::string> deadlines;
  int frames = 0;
  for (const TCall& call : Calls()) {
    if (call.Name == "WaitUntil") deadlines.push_back(call.Argument);
    if (call.Name == "SetWallpapers") ++frames;
  }
  // 2 (the pace of the start); saved at 3 while waiting for 4: a frame at
  // once, then 5 minutes on: 8, 13; the broken save at 9 brings a frame and
  // keeps the 5 minutes: 14, 19.
  EXPECT_EQ(deadlines, (std::vector<std::string>{"2", "4", "8", "13", "14", "19"}));
  EXPECT_EQ(frames, 6);
  const std::string report = Read(root_ / "stdout.txt");
  EXPECT_NE(report.find("\nPlace: 33.4500S 70.6667W (from "), std::string::npos) << report;
  EXPECT_NE(report.find("\nPace: a new frame every 5 minutes\n"), std::string::npos) << report;
  EXPECT_EQ(report.find("Pace: a new frame every 1 minute"), std::string::npos) << report;
}

TEST_F(ProgramTest, ANewLayoutIsFollowedAtOnceWithAFrameForEachMonitor) {
  TScriptedDesktop desktop;
  TDesktopLayout two;
  two.Mode = TPictureMode::PerMonitor;
  two.Monitors = {{"A", {0, 0, 9, 7}, true}, {"B", {-5, 0, 5, 4}, false}};
  TStep plugged{TWake::LayoutChanged};
  plugged.Layout = two;
  desktop.Steps = {plugged, {TWake::Stop}};
  Run(desktop, 0);
  const std::string file = OwnFile();
  const std::string second = TempDir() + "/Wallpaper-5x4.bmp";
  const TCall get{"GetDesktopWallpaper", ""};
  const std::vector<TCall> expected = {
      get, get, get, {"SetWallpapers", file}, {"WaitUntil", "2"},
      get, get, {"SetWallpapers", file + "," + second}, {"WaitUntil", "2"},
      {"SetDesktopWallpaper", ""},
  };
  EXPECT_EQ(Calls(), expected);
  EXPECT_TRUE(Entries(root_ / "temp").empty());
  EXPECT_NE(Read(root_ / "stdout.txt").find("Monitors: A 9x7+0+0 (primary), B 5x4-5+0"), std::string::npos)
      << Read(root_ / "stdout.txt");
}

TEST_F(ProgramTest, APictureTheUserSetsPausesPaintingUntilAReloadAndIsHandedBackAtTheStop) {
  const std::string file = OwnFile();
  TScriptedDesktop desktop;
  desktop.Wallpaper = "/home/ann/Pictures/lake.jpg";
  TStep picked{TWake::Due};
  picked.UserPicture = "/home/ann/Pictures/forest.png";
  // Announced by the desktop: looked at at once, no frame before its time.
  TStep announced{TWake::WallpaperChanged};
  announced.UserPicture = "/home/ann/Pictures/dunes.png";
  TStep ours{TWake::WallpaperChanged};
  desktop.Steps = {ours, {TWake::Due}, picked, {TWake::Due}, {TWake::Reload}, {TWake::Due}, announced,
                   {TWake::Due}, {TWake::Stop}};
  Run(desktop, 0, "^dayarc: the wallpaper was changed \\(to /home/ann/Pictures/forest.png\\); dayarc pauses; "
                  "start dayarc again to resume\n"
                  "dayarc: the wallpaper was changed \\(to /home/ann/Pictures/dunes.png\\); dayarc pauses; "
                  "start dayarc again to resume\n$");
  std::vector<std::string> seen;
  for (const TCall& call : Calls()) {
    if (call.Name != "GetDesktopWallpaper") seen.push_back(call.Name + " " + call.Argument);
  }
  const std::vector<std::string> expected = {
      "SetWallpapers " + file, "WaitUntil 2", "WaitUntil 2", "SetWallpapers " + file, "WaitUntil 4",
      // forest.png at 4: paused, no frame at 4 nor at 6.
      "WaitUntil 6", "WaitUntil 8",
      // The reload (at 6) resumes at once over the user's picture.
      "SetWallpapers " + file, "WaitUntil 8", "SetWallpapers " + file, "WaitUntil 10",
      // dunes.png, announced while waiting for 10: paused at once.
      "WaitUntil 10", "WaitUntil 12", "SetDesktopWallpaper /home/ann/Pictures/dunes.png"};
  EXPECT_EQ(seen, expected);
  EXPECT_FALSE(fs::exists(StateFolder() / SAVED_WALLPAPER_FILE_NAME));
}

TEST_F(ProgramTest, APictureTheUserSetIsKeptForTheNextRunWhenThisOneIsKilled) {
  TScriptedDesktop first;
  first.Wallpaper = "/home/ann/Pictures/lake.jpg";
  TStep picked{TWake::Due};
  picked.UserPicture = "/home/ann/Pictures/forest.png";
  TStep kill;
  kill.Kill = true;
  first.Steps = {picked, kill};
  Run(first, 137, "pauses");
  const std::optional<TSavedWallpaper> saved =
      ReadSavedWallpaper(StateFolder().string(), platform::SilentReporter());
  EXPECT_EQ(saved, (TSavedWallpaper{"double", "/home/ann/Pictures/forest.png"}));
}

TEST_F(ProgramTest, AStartThatFindsNothingWorthKeepingLeavesTheKeptPicture) {
  const std::string own = OwnFile();
  platform::TReporter& quiet = platform::SilentReporter();
  fs::create_directories(StateFolder());
  ASSERT_EQ(WriteSavedWallpaper(StateFolder().string(), {"double", "/home/ann/Pictures/lake.jpg"}), "");
  TScriptedDesktop desktop;
  // The desktop cleared or reset its setting when our frame's file went.
  for (const char* shown : {"", "neutral-choice"}) {
    desktop.Wallpaper = shown;
    EXPECT_EQ(ChoosePreviousWallpaper(desktop, own, StateFolder().string(), quiet), "/home/ann/Pictures/lake.jpg")
        << shown;
    EXPECT_EQ(ReadSavedWallpaper(StateFolder().string(), quiet),
              (TSavedWallpaper{"double", "/home/ann/Pictures/lake.jpg"}))
        << shown;
  }
  // With nothing kept, nothing is invented.
  RemoveSavedWallpaper(StateFolder().string());
  desktop.Wallpaper = "";
  EXPECT_EQ(ChoosePreviousWallpaper(desktop, own, StateFolder().string(), quiet), "");
}

TEST_F(ProgramTest, AWriteErrorEndsTheProgramThroughTheExitPathNamingTheFile) {
  std::ofstream(root_ / "bin" / "Config.ini", std::ios::binary) << "UpdateDelay = 1\r\n";
  TScriptedDesktop desktop;
  desktop.Current = platform::SingleMonitorLayout({64, 48});  // 9270 bytes, more than the child may write
  desktop.Wallpaper = "/home/ann/Pictures/lake.jpg";
  desktop.Steps = {{TWake::Due}};
  fs::remove(root_ / "calls.log");
  desktop.LogPath = (root_ / "calls.log").string();
  const std::string program = (root_ / "bin" / "dayarc").string();
  EXPECT_EXIT(
      {
        setenv("TMPDIR", TempDir().c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root_ / "runtime").c_str(), 1);
        setenv("XDG_STATE_HOME", (root_ / "state").c_str(), 1);
        LimitFileSize(4096);
        TProgramHooks hooks;
        hooks.MakeDesktop = [&](platform::TReporter&) { return &desktop; };
        hooks.Out = std::fopen("/dev/null", "w");
        RunProgram({}, program, hooks);
      },
      testing::ExitedWithCode(255), "^Error writing to stream\n.*Wallpaper\\.bmp.*: File too large\n$");
  const std::vector<TCall> expected = {{"GetDesktopWallpaper", ""},
                                       {"GetDesktopWallpaper", ""},
                                       {"SetDesktopWallpaper", "/home/ann/Pictures/lake.jpg"}};
  EXPECT_EQ(Calls(), expected);
  EXPECT_TRUE(Entries(root_ / "temp").empty());
}

TEST_F(ProgramTest, EachFailureIsSaidOnceNotEveryFrame) {
  const std::string missing = (root_ / "no-such-folder").string();
  const std::string blocked = (root_ / "blocked").string();
  fs::create_directories(fs::path(blocked) / "Wallpaper.bmp");
  const struct {
    const char* what;
    std::string tmpdir;
    bool desktop_refuses;
    std::string damaged_state;
    std::string expected;
  } cases[] = {
      {"the folder is missing", missing, false, "",
       "^dayarc: TMPDIR " + missing + ": No such file or directory\n" + "dayarc: cannot create a new file for " +
           missing + "/Wallpaper.bmp: No such file or directory\n$"},
      {"a folder is in the file's place", blocked, false, "",
       "^dayarc: cannot replace " + blocked + "/Wallpaper.bmp: Is a directory\n$"},
      {"the desktop refuses every picture", "", true, "",
       "^dayarc: the double refused the picture\n$"},
      {"what was kept is damaged", "", false, "not a saved wallpaper",
       "^dayarc: Ignoring .*/previous-wallpaper: it is damaged\n$"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(StateFolder());
    TScriptedDesktop desktop;
    desktop.Refuses = c.desktop_refuses;
    if (!c.damaged_state.empty()) {
      fs::create_directories(StateFolder());
      std::ofstream(StateFolder() / SAVED_WALLPAPER_FILE_NAME) << c.damaged_state;
      desktop.Wallpaper = OwnFile();
    }
    desktop.Steps = {{TWake::Due}, {TWake::Due}, {TWake::Due}, {TWake::Stop}};
    Run(desktop, 0, c.expected, c.tmpdir);
  }
}

std::atomic<int> reload_requests{0};
extern "C" void CountReloadRequest(int) { reload_requests.fetch_add(1); }

TEST_F(ProgramTest, ASecondCopyAsksTheRunningOneToReadAgainExitsAtOnceAndTouchesNothing) {
  setenv("XDG_RUNTIME_DIR", (root_ / "runtime").c_str(), 1);
  platform::TLockResult held = platform::AcquireInstanceLock();
  ASSERT_NE(held.Lock, nullptr) << held.Problem;
  // This process holds the lock, so it is the running copy that is asked.
  struct sigaction action {};
  struct sigaction before {};
  action.sa_handler = CountReloadRequest;
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(sigaction(SIGUSR1, &action, &before), 0);
  reload_requests = 0;
  TScriptedDesktop desktop;
  Run(desktop, 3, "^$");
  for (int i = 0; i < 100 && reload_requests == 0; ++i) usleep(10000);
  EXPECT_EQ(reload_requests, 1);
  EXPECT_EQ(Read(root_ / "stdout.txt"),
            "dayarc is already running (process " + std::to_string(getpid()) + "); it reads Config.ini again now\n");
  EXPECT_TRUE(Calls().empty());
  EXPECT_TRUE(Entries(root_ / "temp").empty());

  // The holder the lock names has gone (its number not yet reused): a dead
  // process is never named, and the user learns that nothing was asked.
  const pid_t gone = fork();
  ASSERT_GE(gone, 0);
  if (gone == 0) _exit(0);
  ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
  std::ofstream(root_ / "runtime" / "dayarc" / "dayarc.lock", std::ios::trunc) << gone << "\n";
  Run(desktop, 3,
      "^dayarc is already running; it could not be asked to read Config.ini again: the lock names no process\n$");
  EXPECT_EQ(reload_requests, 1);
  EXPECT_TRUE(Calls().empty());
  sigaction(SIGUSR1, &before, nullptr);
}

TEST_F(ProgramTest, HelpAndVersionPrintAndExitWithoutTouchingTheDesktop) {
  TScriptedDesktop desktop;
  desktop.LogPath = (root_ / "calls.log").string();
  for (const char* arg : {"--help", "--version"}) {
    EXPECT_EXIT(
        {
          TProgramHooks hooks;
          hooks.MakeDesktop = [&](platform::TReporter&) { return &desktop; };
          hooks.Out = stderr;  // where the death test can see it
          RunProgram({arg}, (root_ / "bin" / "dayarc").string(), hooks);
        },
        testing::ExitedWithCode(0), "dayarc");
  }
  EXPECT_EXIT(RunProgram({"--now"}, (root_ / "bin" / "dayarc").string(), {}), testing::ExitedWithCode(2),
              "^dayarc: unknown argument \"--now\"");
  EXPECT_FALSE(fs::exists(root_ / "calls.log"));
}

}  // namespace
}  // namespace dayarc
