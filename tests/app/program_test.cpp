#include "app/program.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <cstdio>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "image/bitmap_reader.h"
#include "app/program_paths.h"
#include "assets/builtin_resources.h"

namespace dayarc {
namespace {

namespace fs = std::filesystem;

struct TCall {
  std::string Name;
  std::string Argument;
  // Whether the watched file (the bitmap file) existed when the call came.
  bool FilePresent = false;

  bool operator==(const TCall&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TCall& call) {
  return out << call.Name << "(" << call.Argument << ")" << (call.FilePresent ? " [file present]" : " [no file]");
}

// Records every call; a run of PollMessages calls is one entry with their
// count. In a child process the record goes to a file as well, one line an
// entry, for the parent to read.
class TRecordingDesktop : public platform::TDesktop {
 public:
  platform::TScreenSize Screen{9, 7};
  std::string Current;
  std::string Neutral = "neutral-choice";
  std::string Watched;
  std::string LogPath;
  // Sleep throws on this call (1 for the first); 0 never.
  int ThrowOnSleep = 0;
  std::vector<TCall> Calls;

  std::string Name() const override { return "double"; }
  platform::TDesktopLayout Layout() override {
    Record("PrimaryScreenSize", "");
    return platform::SingleMonitorLayout(Screen);
  }
  void SetDesktopWallpaper(const std::string& path) override { Record("SetDesktopWallpaper", path); }
  std::string GetDesktopWallpaper() override {
    Record("GetDesktopWallpaper", "");
    return Current;
  }
  std::string NeutralWallpaper() override { return Neutral; }
  void PollMessages() override { ++polls_; }
  platform::TWake WaitUntil(std::chrono::system_clock::time_point deadline) override {
    const auto delay_ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::system_clock::now()).count();
    Record("Sleep", std::to_string((delay_ms + 500) / 1000 * 1000));
    if (++sleeps_ == ThrowOnSleep) throw std::runtime_error("stopped by the test double");
    return platform::TWake::Due;
  }
  bool StopRequested() override { return false; }

 private:
  void Record(const char* name, const std::string& argument) {
    const bool present = !Watched.empty() && fs::exists(Watched);
    if (polls_ > 0) Append({"PollMessages", std::to_string(polls_), present});
    polls_ = 0;
    Append({name, argument, present});
  }

  void Append(const TCall& call) {
    Calls.push_back(call);
    if (LogPath.empty()) return;
    if (std::FILE* log = std::fopen(LogPath.c_str(), "a")) {
      std::fprintf(log, "%s\t%s\t%d\n", call.Name.c_str(), call.Argument.c_str(), call.FilePresent ? 1 : 0);
      std::fclose(log);
    }
  }

  int sleeps_ = 0;
  int polls_ = 0;
};

// Writes beyond the limit then fail instead of raising SIGXFSZ: a full disk.
void LimitFileSize(rlim_t bytes) {
  signal(SIGXFSZ, SIG_IGN);
  const rlimit limit = {bytes, bytes};
  setrlimit(RLIMIT_FSIZE, &limit);
}

std::vector<TCall> WithoutPolls(const std::vector<TCall>& calls) {
  std::vector<TCall> kept;
  for (const TCall& call : calls) {
    if (call.Name != "PollMessages") kept.push_back(call);
  }
  return kept;
}

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "dayarc-program-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    fs::create_directories(root_ / "bin");
    fs::create_directories(root_ / "temp");
    RegisterBuiltinResources();
  }
  void TearDown() override { fs::remove_all(root_); }

  std::vector<std::string> Entries(const fs::path& dir) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    return names;
  }

  static std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::vector<TCall> ReadLog() const {
    std::vector<TCall> calls;
    std::ifstream in(root_ / "calls.log");
    std::string line;
    while (std::getline(in, line)) {
      const std::size_t a = line.find('\t');
      const std::size_t b = line.rfind('\t');
      if (a == std::string::npos || a == b) continue;
      calls.push_back({line.substr(0, a), line.substr(a + 1, b - a - 1), line.substr(b + 1) == "1"});
    }
    return calls;
  }

  std::string TempDir() const { return (root_ / "temp").string(); }
  std::string OwnFile() const { return BuildWallpaperFile(TempDir(), TPathSyntax::Posix); }

  fs::path root_;
};

TEST_F(ProgramTest, PreviousWallpaperIsTheUsersUnlessItIsOurOwnFile) {
  const std::string own = OwnFile();
  const struct {
    const char* what;
    std::string current;
    std::string expected;
  } cases[] = {
      {"the user's picture", "/home/ann/Pictures/lake.jpg", "/home/ann/Pictures/lake.jpg"},
      {"a binding's own token", "x11-pixmap:0x400001,0x0", "x11-pixmap:0x400001,0x0"},
      {"nothing set", "", ""},
      {"our file, left by a killed run", own, "neutral-choice"},
      {"a name that differs only in case", TempDir() + "/wallpaper.bmp", TempDir() + "/wallpaper.bmp"},
  };
  for (const auto& c : cases) {
    TRecordingDesktop desktop;
    desktop.Current = c.current;
    EXPECT_EQ(ChoosePreviousWallpaper(desktop, own), c.expected) << c.what;
    EXPECT_EQ(desktop.Calls, (std::vector<TCall>{{"GetDesktopWallpaper", "", false}})) << c.what;
  }
  // A relative temporary directory: the desktop reports the file by its
  // absolute name.
  const std::string relative = BuildWallpaperFile("temp/./", TPathSyntax::Posix);
  TRecordingDesktop desktop;
  desktop.Current = (fs::current_path() / "temp" / "Wallpaper.bmp").string();
  EXPECT_EQ(ChoosePreviousWallpaper(desktop, relative), "neutral-choice");
}

TEST_F(ProgramTest, APassWritesTheFrameSetsItAndPausesUnlessTheDelayIsNegative) {
  const PWallpaperGenerator generator = TWallpaperGenerator::New();
  generator->Create(9, 7);
  const std::string file = OwnFile();
  const struct {
    int32_t delay_ms;
    bool sleeps;
  } cases[] = {{-1, false}, {INT32_MIN, false}, {0, true}, {1500, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.delay_ms);
    fs::remove(file);
    TRecordingDesktop desktop;
    desktop.Watched = file;
    UpdateWallpaper(*generator, desktop, file, c.delay_ms);

    std::vector<TCall> expected = {{"SetDesktopWallpaper", file, true}};
    if (c.sleeps) expected.push_back({"Sleep", std::to_string(c.delay_ms), true});
    EXPECT_EQ(WithoutPolls(desktop.Calls), expected);

    const PPixmap saved = LoadBitmap(file);
    ASSERT_NE(saved, nullptr);
    ASSERT_EQ(saved->width, 9);
    ASSERT_EQ(saved->height, 7);
    for (int32_t y = 0; y < 7; ++y) {
      for (int32_t x = 0; x < 9; ++x) {
        ASSERT_EQ(saved->ReadPixel(x, y) & 0xFFFFFFu, generator->Wallpaper->ReadPixel(x, y) & 0xFFFFFFu);
      }
    }
  }
}

TEST_F(ProgramTest, AFileThatCannotBeWrittenIsStillSet) {
  const PWallpaperGenerator generator = TWallpaperGenerator::New();
  generator->Create(9, 7);
  const std::string file = (root_ / "missing-dir" / "Wallpaper.bmp").string();
  TRecordingDesktop desktop;
  desktop.Watched = file;
  UpdateWallpaper(*generator, desktop, file, 10);
  EXPECT_EQ(WithoutPolls(desktop.Calls),
            (std::vector<TCall>{{"SetDesktopWallpaper", file, false}, {"Sleep", "10", false}}));
}

TEST_F(ProgramTest, RestoringDeletesTheFileBeforeHandingBackThePrevious) {
  const std::string file = OwnFile();
  for (const bool file_exists : {true, false}) {
    SCOPED_TRACE(file_exists ? "file there" : "no file");
    if (file_exists) std::ofstream(file) << "frame";
    TRecordingDesktop desktop;
    desktop.Watched = file;
    RestoreDesktop(desktop, file, "/home/ann/Pictures/lake.jpg");
    EXPECT_EQ(desktop.Calls, (std::vector<TCall>{{"SetDesktopWallpaper", "/home/ann/Pictures/lake.jpg", false}}));
    EXPECT_FALSE(fs::exists(file));
  }
}

// The whole program in a child process: start-up, passes until the double
// ends them with an error, the exit path.
TEST_F(ProgramTest, RunsStartUpTheLoopAndTheExitHandlerInOrder) {
  const std::string file = OwnFile();
  const std::string config = "Latitude = 47\xB0" "22'N\r\nLongitude = 8\xB0" "33'E\r\nUpdateDelay = 2\r\n";
  const struct {
    const char* what;
    std::string current;
    std::string restored;
  } cases[] = {
      {"the user's picture comes back", "/home/ann/Pictures/lake.jpg", "/home/ann/Pictures/lake.jpg"},
      {"our own file gives way to the neutral choice", file, "neutral-choice"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(root_ / "calls.log");
    std::ofstream(root_ / "bin" / "Config.ini", std::ios::binary) << config;
    TRecordingDesktop desktop;
    desktop.Current = c.current;
    desktop.Watched = file;
    desktop.LogPath = (root_ / "calls.log").string();
    desktop.ThrowOnSleep = 2;
    const std::string program = (root_ / "bin" / "dayarc").string();

    EXPECT_EXIT(
        {
          setenv("TMPDIR", TempDir().c_str(), 1);
          RunProgram(desktop, program);
        },
        testing::ExitedWithCode(255), "stopped by the test double");

    const std::vector<TCall> calls = ReadLog();
    // The wallpaper of before is read before the first frame is set; the
    // pause comes from Config.ini beside the program (2 minutes).
    const std::vector<TCall> expected = {
        {"GetDesktopWallpaper", "", false},   {"PrimaryScreenSize", "", false},
        {"SetDesktopWallpaper", file, true},  {"Sleep", "120000", true},
        {"SetDesktopWallpaper", file, true},  {"Sleep", "120000", true},
        {"SetDesktopWallpaper", c.restored, false},
    };
    EXPECT_EQ(WithoutPolls(calls), expected);
    // The frame's pixel loops reach the desktop's message poll before the
    // frame is set.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[2].Name, "PollMessages");
    EXPECT_TRUE(Entries(root_ / "temp").empty());
    EXPECT_EQ(ReadAll(root_ / "bin" / "Config.ini"), config);
  }
}

TEST_F(ProgramTest, AWriteErrorEndsTheProgramThroughTheExitHandler) {
  std::ofstream(root_ / "bin" / "Config.ini", std::ios::binary) << "UpdateDelay = 1\r\n";
  TRecordingDesktop desktop;
  desktop.Screen = {64, 48};  // 9270 bytes, more than the child may write
  desktop.Current = "/home/ann/Pictures/lake.jpg";
  desktop.Watched = OwnFile();
  desktop.LogPath = (root_ / "calls.log").string();
  const std::string program = (root_ / "bin" / "dayarc").string();

  EXPECT_EXIT(
      {
        setenv("TMPDIR", TempDir().c_str(), 1);
        LimitFileSize(4096);
        RunProgram(desktop, program);
      },
      testing::ExitedWithCode(255), "^Error writing to stream\n$");

  const std::vector<TCall> expected = {{"GetDesktopWallpaper", "", false},
                                       {"PrimaryScreenSize", "", false},
                                       {"SetDesktopWallpaper", "/home/ann/Pictures/lake.jpg", false}};
  EXPECT_EQ(WithoutPolls(ReadLog()), expected);
  // Neither the file nor the one it was being written as is left.
  EXPECT_TRUE(Entries(root_ / "temp").empty());
}

}  // namespace
}  // namespace dayarc
