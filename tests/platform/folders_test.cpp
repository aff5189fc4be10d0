// The folders the program writes to on Linux, and files read without
// following a link.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/private_folder.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "tests/support/scoped_environment.h"

namespace dayarc::platform {
namespace {

namespace fs = std::filesystem;

// Checks how the program chooses and vets its folders and how it reads small files, using real
// entries in a temporary folder made anew for each test. SetUp saves the environment variables
// that the tests change, and TearDown puts them back and then removes the tree. The first test
// plants one kind of path per table row and compares the exact refusal text. The two after it move
// the variables from one state to the next, so their steps depend on their order. The last one
// reads planted entries under a size limit.
class FoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"TMPDIR", "XDG_RUNTIME_DIR", "XDG_STATE_HOME", "HOME"}) environment_.Save(name);
    std::string pattern = (fs::temp_directory_path() / "dayarc-folders-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern holds the real folder name only after this
    // call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    environment_.Restore();
    fs::remove_all(dir_);
  }

  // lstat reads a link's own mode and not its target's. The mask 07777 drops the file type but
  // keeps the set-id and sticky bits; 0 stands for a path that cannot be read.
  static unsigned Mode(const fs::path& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
  }

  fs::path dir_;
  testing_support::TScopedEnvironment environment_;
};

TEST_F(FoldersTest, APrivateFolderIsMadeOrTakenAndAPlantedOneRefused) {
  const bool root = geteuid() == 0;
  const struct {
    const char* what;
    std::function<void(const fs::path&)> plant;
    std::string problem;  // after the path
  } cases[] = {
      {"missing: made with mode 0700", [](const fs::path&) {}, ""},
      {"ours, 0700", [](const fs::path& p) { fs::create_directory(p); chmod(p.c_str(), 0700); }, ""},
      {"ours, readable by others but not writable",
       [](const fs::path& p) {
         fs::create_directory(p);
         // chmod ignores the umask, which cuts the mode create_directory gives, so the row gets
         // exactly 0755 in any run.
         chmod(p.c_str(), 0755);
       },
       ""},
      {"writable by everyone", [](const fs::path& p) { fs::create_directory(p); chmod(p.c_str(), 0777); },
       ": others may write to it (mode 0777)"},
      {"writable by the group", [](const fs::path& p) { fs::create_directory(p); chmod(p.c_str(), 0770); },
       ": others may write to it (mode 0770)"},
      {"a symbolic link to a folder of ours",
       [](const fs::path& p) {
         fs::create_directory(p.string() + "-target");
         chmod((p.string() + "-target").c_str(), 0700);
         fs::create_directory_symlink(p.string() + "-target", p);
       },
       ": it is a symbolic link"},
      {"a file", [](const fs::path& p) { std::ofstream(p) << "x"; }, ": it is not a folder"},
      {"another user's (only root can set this up)",
       [root](const fs::path& p) {
         fs::create_directory(p);
         chmod(p.c_str(), 0700);
         // Giving a folder to another user takes root. In other runs the folder stays the caller's
         // own, and the row expects it to be accepted.
         if (root) {
           EXPECT_EQ(chown(p.c_str(), 65534, 65534), 0);
         }
       },
       root ? ": it belongs to another user (uid 65534)" : ""},
  };
  int n = 0;
  for (const auto& c : cases) {
    const fs::path path = dir_ / ("case" + std::to_string(n++));
    c.plant(path);
    const std::string problem = linux_desktop::EnsurePrivateFolder(path.string());
    // The whole text is compared. The fourth row, for example, expects "refusing the folder
    // <dir_>/case3: others may write to it (mode 0777)".
    EXPECT_EQ(problem, c.problem.empty() ? "" : "refusing the folder " + path.string() + c.problem) << c.what;
    // n has already been raised, so 1 means the first row, where nothing was planted and
    // EnsurePrivateFolder had to make the folder itself.
    if (n == 1) {
      EXPECT_EQ(Mode(path), 0700u) << c.what;
    }
  }
}

TEST_F(FoldersTest, TheWallpaperFolderIsTmpdirElseTheRuntimeFoldersOwn) {
  const fs::path runtime = dir_ / "runtime";
  fs::create_directory(runtime);
  chmod(runtime.c_str(), 0700);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);

  setenv("TMPDIR", dir_.c_str(), 1);
  TFolder folder = WallpaperFolder();
  EXPECT_EQ(folder.Path, dir_.string());
  EXPECT_EQ(folder.Problem, "");

  // A TMPDIR that is set but missing is reported as a problem, even though a usable runtime folder
  // is set as well.
  setenv("TMPDIR", (dir_ / "missing").c_str(), 1);
  folder = WallpaperFolder();
  EXPECT_EQ(folder.Problem, "TMPDIR " + (dir_ / "missing").string() + ": No such file or directory");

  unsetenv("TMPDIR");
  folder = WallpaperFolder();
  EXPECT_EQ(folder.Path, (runtime / "dayarc").string());
  EXPECT_EQ(folder.Problem, "");
  EXPECT_EQ(Mode(runtime / "dayarc"), 0700u);

  // An empty TMPDIR counts as unset.
  setenv("TMPDIR", "", 1);
  EXPECT_EQ(WallpaperFolder().Path, (runtime / "dayarc").string());
}

TEST_F(FoldersTest, TheStateFolderIsUnderXdgStateHomeElseHome) {
  setenv("XDG_STATE_HOME", (dir_ / "state").c_str(), 1);
  setenv("HOME", (dir_ / "home").c_str(), 1);
  TFolder folder = StateFolder();
  EXPECT_EQ(folder.Path, (dir_ / "state" / "dayarc").string());
  EXPECT_EQ(folder.Problem, "");
  EXPECT_TRUE(fs::is_directory(folder.Path));

  unsetenv("XDG_STATE_HOME");
  folder = StateFolder();
  EXPECT_EQ(folder.Path, (dir_ / "home" / ".local" / "state" / "dayarc").string());
  // Not even "home" exists before the call, so the whole chain of folders has to be made.
  EXPECT_TRUE(fs::is_directory(folder.Path));

  // A relative XDG_STATE_HOME is ignored, as the base directory rules say.
  setenv("XDG_STATE_HOME", "relative", 1);
  EXPECT_EQ(StateFolder().Path, (dir_ / "home" / ".local" / "state" / "dayarc").string());
  unsetenv("XDG_STATE_HOME");
  unsetenv("HOME");
  EXPECT_EQ(StateFolder().Problem, "neither XDG_STATE_HOME nor HOME is set");
}

TEST_F(FoldersTest, ReadSmallFileReadsRegularFilesAndNeverThroughALink) {
  const fs::path file = dir_ / "state";
  std::ofstream(file) << "x11-pixmap:0x1,0x1";
  fs::create_symlink(file, dir_ / "link");
  // Opening a fifo for reading normally blocks until a writer comes, so this row also shows that
  // the call returns.
  mkfifo((dir_ / "fifo").c_str(), 0600);
  std::ofstream(dir_ / "big") << std::string(100, 'x');
  const struct {
    const char* name;
    std::optional<std::string> content;
    const char* problem;
  } cases[] = {
      {"state", "x11-pixmap:0x1,0x1", ""},
      {"link", std::nullopt, "it is a symbolic link"},
      {"fifo", std::nullopt, "it is not a regular file"},
      {"big", std::nullopt, "it is too large"},
      {"missing", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    // The marker text shows that the call cleared the problem: a missing file gives no content but
    // no problem either, unlike the refused entries.
    std::string problem = "unchanged";
    // With the limit of 64, the 18 characters of "state" fit and the 100 of "big" do not.
    EXPECT_EQ(ReadSmallFile((dir_ / c.name).string(), 64, &problem), c.content) << c.name;
    EXPECT_EQ(problem, c.problem) << c.name;
  }
}

}  // namespace
}  // namespace dayarc::platform
