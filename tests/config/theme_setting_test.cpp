// The theme keys as Config.ini holds them: each form read, each wrong one
// refused with its line and the setting in force kept.
#include "config/theme_setting.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "config/config.h"

namespace dayarc {
namespace {

namespace fs = std::filesystem;

// Holds what one load must leave behind: the four theme settings and, where a line is refused or
// cut to its limit, the message for it.
struct TRead {
  TThemeSetting Theme;
  // In minutes, negative or positive; the cases expect values past 12 hours to be held at -720 or
  // 720.
  int32_t Offset;
  std::string Light;
  std::string Dark;
  // The message's end after the file, the line and its text; "" for none.
  std::string Message;
};

class ThemeKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // create_directory returns false when the directory is already there, so the loop draws
    // another number until it has made a new one. That keeps TearDown's remove_all from deleting a
    // directory this test did not create.
    std::random_device random;
    do {
      dir_ = fs::temp_directory_path() / ("dayarc-theme-keys-" + std::to_string(random()));
    } while (!fs::create_directory(dir_));
  }
  void TearDown() override { fs::remove_all(dir_); }

  TConfigReport Load(const std::string& text) {
    const fs::path path = dir_ / "Config.ini";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // Load opens the file. Binary mode keeps each \n as written.
    std::ofstream(path, std::ios::binary) << text;
    return TConfig::Load(path.string());
  }

  fs::path dir_;
};

TEST_F(ThemeKeysTest, EveryFormAndEveryRefusal) {
  // These lines stand in front of each case and must give no message themselves, since the cases
  // with an empty Message expect an empty report.
  const std::string base = "Latitude = 47N\nLongitude = 8.5E\nUpdateDelay = 5\n";
  struct TCase {
    std::string Lines;
    TRead Expected;
  } cases[] = {
      {"", {TThemeSetting::Off, 0, "", "", ""}},
      {"Theme = sun\n", {TThemeSetting::Sun, 0, "", "", ""}},
      {"theme=SUN\n", {TThemeSetting::Sun, 0, "", "", ""}},
      {"Theme = Dark\n", {TThemeSetting::Dark, 0, "", "", ""}},
      {"Theme = light\n", {TThemeSetting::Light, 0, "", "", ""}},
      {"Theme = sun\nTheme = off\n", {TThemeSetting::Off, 0, "", "", ""}},
      {"Theme = sun\nTheme = auto\n",
       {TThemeSetting::Sun, 0, "", "", "\"Theme = auto\": not off, sun, light or dark; skipped, so the theme stays sun"}},
      {"Theme = sun\nThemeOffset = 30\n", {TThemeSetting::Sun, 30, "", "", ""}},
      {"ThemeOffset = -45\n", {TThemeSetting::Off, -45, "", "", ""}},
      {"ThemeOffset = +15\n", {TThemeSetting::Off, 15, "", "", ""}},
      {"ThemeOffset = 20\nThemeOffset = 30min\n",
       {TThemeSetting::Off, 20, "", "",
        "\"ThemeOffset = 30min\": not a whole number of minutes; skipped, so the offset stays 20 minutes"}},
      {"ThemeOffset = 1.5\n",
       {TThemeSetting::Off, 0, "", "",
        "\"ThemeOffset = 1.5\": not a whole number of minutes; skipped, so the offset stays 0 minutes"}},
      {"ThemeOffset = 1000\n",
       {TThemeSetting::Off, 720, "", "", "\"ThemeOffset = 1000\": more than 12 hours; read as 720 minutes"}},
      {"ThemeOffset = -99999999999\n",
       {TThemeSetting::Off, -720, "", "", "\"ThemeOffset = -99999999999\": more than 12 hours; read as -720 minutes"}},
      {"ThemeLight = Arc\nThemeDark = Arc-Dark\n", {TThemeSetting::Off, 0, "Arc", "Arc-Dark", ""}},
      // A name keeps the blanks inside it.
      {"ThemeDark =  Mint Y Dark \n", {TThemeSetting::Off, 0, "", "Mint Y Dark", ""}},
  };
  // The cases share the same settings, so each Load must also reset what the one before it set:
  // "ThemeOffset = -45" expects the theme Off although the case before it left Sun.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Lines);
    const TConfigReport report = Load(base + c.Lines);
    EXPECT_EQ(Theme, c.Expected.Theme);
    EXPECT_EQ(ThemeOffset, c.Expected.Offset);
    EXPECT_EQ(ThemeLight, c.Expected.Light);
    EXPECT_EQ(ThemeDark, c.Expected.Dark);
    if (c.Expected.Message.empty()) {
      EXPECT_TRUE(report.Messages.empty()) << report.Messages.front();
    } else {
      // ASSERT rather than EXPECT, because front() on an empty vector is undefined. Exactly one
      // message is allowed, so a refused line may not be reported twice.
      ASSERT_EQ(report.Messages.size(), 1u);
      const std::string& message = report.Messages.front();
      // Only the two ends are compared: the path with its colon in front and the text behind. The
      // line's position lies between them and is not checked here.
      EXPECT_TRUE(message.ends_with(c.Expected.Message)) << message;
      EXPECT_TRUE(message.starts_with((dir_ / "Config.ini").string() + ":")) << message;
    }
    // The other settings are untouched by the theme's lines.
    EXPECT_EQ(UpdateDelay, 5 * 60000);
  }
}

// A file without the keys, also after one with them, leaves the theme off.
TEST_F(ThemeKeysTest, AFileWithoutThemKeepsTheDesktopsThemeAlone) {
  Load("Theme = dark\nThemeOffset = 10\nThemeLight = A\nThemeDark = B\n");
  // Proves that the first load really changed something; without it the checks for defaults below
  // could pass with nothing ever set.
  ASSERT_EQ(Theme, TThemeSetting::Dark);
  Load("Latitude = 47N\n");
  EXPECT_EQ(Theme, TThemeSetting::Off);
  EXPECT_EQ(ThemeOffset, 0);
  EXPECT_EQ(ThemeLight, "");
  EXPECT_EQ(ThemeDark, "");
}

}  // namespace
}  // namespace dayarc
