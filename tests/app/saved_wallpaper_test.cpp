/*
 * Checks writing, reading and removing the saved wallpaper on real files, with a new temporary
 * directory for each test. A read that yields nothing has two meanings, told apart by the
 * reporter: no message when the file is absent, one message when it is refused. An empty string
 * from the writer means success.
 */
#include "app/saved_wallpaper.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace dayarc {
namespace {

namespace fs = std::filesystem;

class TRecordingReporter : public platform::TReporter {
 public:
  std::vector<std::string> Lines;
  // Copies the text, since a string_view does not own what it points to.
  void Report(std::string_view, std::string_view message) override { Lines.emplace_back(message); }
  void Clear(std::string_view) override {}
};

class SavedWallpaperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X's in place, so it needs a writable string, and the real name is
    // known only after the call.
    std::string pattern = (fs::temp_directory_path() / "dayarc-saved-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(SavedWallpaperTest, AValueOfManyLinesComesBackAsItWasWithItsBinding) {
  // The value holds newlines, which also separate the fields in the file, so the reader must not
  // stop at the value's first line.
  const TSavedWallpaper saved{"gnome", "gnome-background:'file:///a%20b.jpg'\n''\n'zoom'"};
  ASSERT_EQ(WriteSavedWallpaper(dir_.string(), saved), "");
  TRecordingReporter reporter;
  EXPECT_EQ(ReadSavedWallpaper(dir_.string(), reporter), saved);
  EXPECT_TRUE(reporter.Lines.empty());
  // Written in one step: no temporary name is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
  RemoveSavedWallpaper(dir_.string());
  EXPECT_EQ(ReadSavedWallpaper(dir_.string(), reporter), std::nullopt);
  EXPECT_TRUE(reporter.Lines.empty());
}

TEST_F(SavedWallpaperTest, ADamagedFileIsIgnoredWithAMessage) {
  // In turn: no header, nothing after the header, a name with a space, and a header ending in 9
  // instead of 1.
  for (const std::string& text : {std::string("x11-pixmap:0x1,0x0"), std::string("dayarc saved wallpaper 1\n"),
                                 std::string("dayarc saved wallpaper 1\nbad name\nvalue"),
                                 std::string("dayarc saved wallpaper 9\nx11\nvalue")}) {
    // The unnamed stream closes at the end of this statement, so the text is on file before the
    // read.
    std::ofstream(dir_ / SAVED_WALLPAPER_FILE_NAME, std::ios::binary) << text;
    TRecordingReporter reporter;
    EXPECT_EQ(ReadSavedWallpaper(dir_.string(), reporter), std::nullopt) << text;
    ASSERT_EQ(reporter.Lines.size(), 1u) << text;
    EXPECT_NE(reporter.Lines[0].find("it is damaged"), std::string::npos);
  }
}

TEST_F(SavedWallpaperTest, APlantedLinkIsNeitherReadNorWrittenThrough) {
  const fs::path target = dir_ / "elsewhere";
  // The target's content is well formed, so the refusal must come from the link and not from
  // damage.
  std::ofstream(target, std::ios::binary) << FormatSavedWallpaper({"x11", "x11-pixmap:0x400001,0x0"});
  fs::create_symlink(target, dir_ / SAVED_WALLPAPER_FILE_NAME);
  TRecordingReporter reporter;
  EXPECT_EQ(ReadSavedWallpaper(dir_.string(), reporter), std::nullopt);
  ASSERT_EQ(reporter.Lines.size(), 1u);
  EXPECT_NE(reporter.Lines[0].find("symbolic link"), std::string::npos) << reporter.Lines[0];

  // Writing replaces the link itself; the target must keep its old text.
  ASSERT_EQ(WriteSavedWallpaper(dir_.string(), {"gnome", "new"}), "");
  EXPECT_FALSE(fs::is_symlink(dir_ / SAVED_WALLPAPER_FILE_NAME));
  std::ifstream in(target, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), FormatSavedWallpaper({"x11", "x11-pixmap:0x400001,0x0"}));
}

}  // namespace
}  // namespace dayarc
