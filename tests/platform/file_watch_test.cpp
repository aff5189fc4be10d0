// Files watched by name: what counts as a change of the file, and what
// must not even make the descriptor readable (a write beside a zone file).
#include "platform/linux/file_watch.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace dayarc::platform::linux_desktop {
namespace {

namespace fs = std::filesystem;

// Gives each test a new, empty folder under the temporary directory, removed with its contents
// afterwards. The helpers take names relative to that folder and make the two kinds of change a
// watch has to notice: bytes written into the file already there, and another file or link renamed
// over its name.
class FileWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "dayarc-watch-XXXXXX").string();
    // mkdtemp replaces the XXXXXX inside pattern itself, so pattern holds the folder's real name
    // only after this call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override { fs::remove_all(root_); }

  std::string At(const std::string& name) const { return (root_ / name).string(); }
  void Write(const std::string& name, const std::string& text) const {
    // Opening follows a symbolic link, so writing to a linked name changes its target. The unnamed
    // stream closes at the end of this statement, so the text has been written out before the
    // caller asks the watch.
    std::ofstream(root_ / name, std::ios::binary | std::ios::trunc) << text;
  }
  // What an editor does: the new text in a file of its own, renamed over.
  void RenameOver(const std::string& name, const std::string& text) const {
    Write(name + ".new", text);
    // The rename puts a different file under the name in one step, with no moment at which the
    // name is missing. A watch tied to the old file alone would not see later writes to the new
    // one.
    fs::rename(root_ / (name + ".new"), root_ / name);
  }
  void LinkOver(const std::string& name, const std::string& target) const {
    // A symbolic link cannot be created over an existing name, hence the detour through a second
    // name. The target need not exist.
    fs::create_symlink(target, root_ / (name + ".new"));
    fs::rename(root_ / (name + ".new"), root_ / name);
  }

  fs::path root_;
};

bool Readable(const TFileWatch& watch) {
  // With a timeout of 0 poll only looks and returns at once. Nothing is read, so pending events
  // stay for TakeChange.
  pollfd fd{watch.Fd(), POLLIN, 0};
  return poll(&fd, 1, 0) == 1;
}

TEST_F(FileWatchTest, AFolderWatchSeesEverySaveOfItsFileAndNoOtherFile) {
  Write("Config.ini", "Latitude = 1N\n");
  TFileWatch watch({{At("Config.ini"), TWatchScope::Folder}});
  ASSERT_GE(watch.Fd(), 0);
  EXPECT_FALSE(watch.TakeChange()) << "nothing happened yet";

  const struct {
    const char* what;
    std::function<void()> act;
    bool changed;
  } steps[] = {
      {"written in place", [&] { Write("Config.ini", "Latitude = 2N\n"); }, true},
      {"an editor's swap file beside it", [&] { Write(".Config.ini.swp", "x"); }, false},
      {"renamed over", [&] { RenameOver("Config.ini", "Latitude = 3N\n"); }, true},
      {"another file renamed into the folder", [&] { RenameOver("notes.txt", "x"); }, false},
      {"removed", [&] { fs::remove(root_ / "Config.ini"); }, true},
      {"made again", [&] { Write("Config.ini", "Latitude = 4N\n"); }, true},
      {"written in place after all that", [&] { Write("Config.ini", "Latitude = 5N\n"); }, true},
  };
  // The steps share one watch and build on each other: the last write goes to a file made after
  // the watched one was removed, so the watch has to survive that removal.
  for (const auto& step : steps) {
    step.act();
    EXPECT_EQ(watch.TakeChange(), step.changed) << step.what;
    // One save can raise several events, such as the truncation and then the write; the first call
    // has to use them all up.
    EXPECT_FALSE(watch.TakeChange()) << step.what << ": told twice";
  }
}

TEST_F(FileWatchTest, AFolderNotYetThereIsWaitedForAndAFileLinkedFromElsewhereIsFollowed) {
  const std::string file = At("config/dayarc/Config.ini");
  TFileWatch watch({{file, TWatchScope::Folder}});
  fs::create_directories(root_ / "config");
  EXPECT_FALSE(watch.TakeChange()) << "a folder on the way is no change of the file";
  fs::create_directories(root_ / "config" / "dayarc");
  EXPECT_FALSE(watch.TakeChange());
  Write("config/dayarc/Config.ini", "UpdateDelay = 3\n");
  EXPECT_TRUE(watch.TakeChange()) << "the file in the new folder";

  // Kept with the user's other dotfiles and linked into place.
  Write("dotfiles.ini", "UpdateDelay = 4\n");
  fs::remove(file);
  fs::create_symlink(At("dotfiles.ini"), file);
  EXPECT_TRUE(watch.TakeChange()) << "the link put in place";
  // The target lies in the root folder, not in config/dayarc, so events from the watched file's
  // own folder would not show this write.
  Write("dotfiles.ini", "UpdateDelay = 5\n");
  EXPECT_TRUE(watch.TakeChange()) << "the linked file written where it lies";
}

TEST_F(FileWatchTest, AnEntryWatchSeesNewLinksAndTargetsWhileWritesBesideItWakeNobody) {
  Write("Zurich", "zone one");
  Write("Tokyo", "zone two");
  fs::create_symlink(At("Zurich"), At("localtime"));
  Write("timezone", "Europe/Zurich\n");
  TFileWatch watch({{At("localtime"), TWatchScope::Entry}, {At("timezone"), TWatchScope::Entry}});
  ASSERT_GE(watch.Fd(), 0);

  // The point of naming the files: /etc is written to all day.
  Write("hostname", "elsewhere\n");
  Write("hostname", "again\n");
  // This asks more than TakeChange returning false: events that are read and then dropped would
  // still have woken whoever polls the descriptor.
  EXPECT_FALSE(Readable(watch)) << "a write beside the zone files made the watch readable";
  EXPECT_FALSE(watch.TakeChange());

  const struct {
    const char* what;
    std::function<void()> act;
  } changes[] = {
      {"a new link renamed over the old (timedatectl)", [&] { LinkOver("localtime", At("Tokyo")); }},
      {"the zone file it leads to replaced (a tzdata upgrade)", [&] { RenameOver("Tokyo", "zone two, new"); }},
      {"the zone file it leads to written in place", [&] { Write("Tokyo", "zone two, newer"); }},
      {"the link made a plain copy", [&] { RenameOver("localtime", "zone copied"); }},
      {"the copy written in place", [&] { Write("localtime", "zone copied again"); }},
      {"the zone's name written in place", [&] { Write("timezone", "Asia/Tokyo\n"); }},
      {"the zone's name renamed over", [&] { RenameOver("timezone", "Europe/Zurich\n"); }},
      {"the zone's name removed", [&] { fs::remove(root_ / "timezone"); }},
  };
  // The order matters: Tokyo counts only because the first change moved the link there from
  // Zurich, and the later write to localtime stays in the plain copy because the link is gone by
  // then.
  for (const auto& change : changes) {
    change.act();
    EXPECT_TRUE(watch.TakeChange()) << change.what;
    EXPECT_FALSE(watch.TakeChange()) << change.what << ": told twice";
    // Repeated after each change, since a watch that has just caught up with a new file or link
    // must still ignore its neighbours, even while timezone is missing.
    Write("hostname", change.what);
    EXPECT_FALSE(Readable(watch)) << "after " << change.what << ", a write beside woke the watch";
  }
}

TEST_F(FileWatchTest, AnEntryWatchWithoutAnyOfItsFilesWaitsForOneToAppear) {
  TFileWatch watch({{At("localtime"), TWatchScope::Entry}, {At("timezone"), TWatchScope::Entry}});
  Write("hostname", "elsewhere\n");
  // Only the reported change is checked here, not whether the descriptor stayed quiet; that is
  // asked once a file has appeared.
  EXPECT_FALSE(watch.TakeChange()) << "another new file";
  // Zurich is not created in this test, so the link leads nowhere; its appearance alone has to
  // count as a change.
  LinkOver("localtime", At("Zurich"));
  EXPECT_TRUE(watch.TakeChange());
  // From now on the folder is quiet again.
  Write("passwd", "x");
  EXPECT_FALSE(Readable(watch));
}

}  // namespace
}  // namespace dayarc::platform::linux_desktop
