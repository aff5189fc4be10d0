// The theme's run from the first switch to the hand-back, against a desktop
// double that holds one value: the user's own kept, their later choice
// winning, and a run killed half-way handing back through the next one.
#include "app/theme_switcher.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/config_reload.h"
#include "app/saved_wallpaper.h"
#include "config/config.h"

namespace dayarc {
namespace {

using platform::TThemeMode;

// The desktop's theme setting: one value, which Show sets to "dark" or
// "light" (after the user's value, to tell which one it followed) and
// Restore to what it is given.
struct TDesktopTheme {
  std::string Value = "own\tAdwaita";
  bool Readable = true;
  // Reads that fail right after the next Show.
  int BlindAfterShow = 0;
  int blind = 0;
  std::vector<std::string> Calls;
};

class TFakeChannel final : public platform::TThemeChannel {
 public:
  explicit TFakeChannel(TDesktopTheme& desktop) : desktop_(desktop) {}
  std::string Name() const override { return "fake"; }
  std::string Current() override {
    if (desktop_.blind > 0) {
      --desktop_.blind;
      return std::string();
    }
    return desktop_.Readable ? desktop_.Value : std::string();
  }
  bool Show(TThemeMode mode, const std::string& user, const platform::TThemeNames&) override {
    desktop_.Value = std::string(platform::ThemeModeName(mode)) + " after " + user;
    desktop_.Calls.push_back("show " + desktop_.Value);
    desktop_.blind = desktop_.BlindAfterShow;
    return true;
  }
  bool Restore(const std::string& value) override {
    desktop_.Value = value;
    desktop_.Calls.push_back("restore " + value);
    return true;
  }

 private:
  TDesktopTheme& desktop_;
};

class TReports final : public platform::TReporter {
 public:
  void Report(std::string_view topic, std::string_view message) override {
    const std::string line = std::string(topic) + ": " + std::string(message);
    if (last_[std::string(topic)] != line) Lines.push_back(line);
    last_[std::string(topic)] = line;
  }
  void Clear(std::string_view topic) override { last_.erase(std::string(topic)); }
  std::vector<std::string> Lines;

 private:
  std::map<std::string, std::string> last_;
};

class ThemeSwitcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "dayarc-theme-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::unique_ptr<TThemeSwitcher> Switcher(bool with_channel = true) {
    auto switcher = std::make_unique<TThemeSwitcher>(
        [this, with_channel]() -> std::unique_ptr<platform::TThemeChannel> {
          ++channels_made_;
          if (!with_channel) return nullptr;
          return std::make_unique<TFakeChannel>(desktop_);
        },
        folder_, reports_, [this](TThemeMode mode) { hooks_.push_back(platform::ThemeModeName(mode)); }, nullptr);
    switcher->Start();
    return switcher;
  }

  std::optional<TSavedTheme> Saved() { return ReadSavedTheme(folder_, platform::SilentReporter()); }

  // Zurich, a summer day: noon light, the evening dark.
  static constexpr std::time_t kNoon = 1750500000;      // 2025-06-21 10:00 UTC
  static constexpr std::time_t kMidnight = 1750543200;  // 2025-06-21 22:00 UTC
  TThemeSettings sun_{TThemeSetting::Sun, 0, {}, 47.3769, -8.5417};
  // The same settings with Theme = off.
  TThemeSettings Off() const {
    TThemeSettings off = sun_;
    off.Setting = TThemeSetting::Off;
    return off;
  }

  std::string folder_;
  TDesktopTheme desktop_;
  TReports reports_;
  std::vector<std::string> hooks_;
  int channels_made_ = 0;
};

TEST_F(ThemeSwitcherTest, SwitchesAtTheMomentsAndHandsTheUsersThemeBack) {
  auto switcher = Switcher();
  const std::optional<std::time_t> next = switcher->Update(sun_, kNoon);
  EXPECT_EQ(next, SunThemeAt(47.3769, -8.5417, 0, kNoon).NextSwitch);
  EXPECT_EQ(desktop_.Value, "light after own\tAdwaita");
  // The user's own is kept before anything of dayarc's shows.
  ASSERT_TRUE(Saved().has_value());
  EXPECT_EQ(Saved()->Found, "own\tAdwaita");
  EXPECT_EQ(Saved()->Shown, "light after own\tAdwaita");

  switcher->Update(sun_, kNoon + 600);
  switcher->Update(sun_, kMidnight);
  EXPECT_EQ(desktop_.Value, "dark after own\tAdwaita");
  EXPECT_EQ(Saved()->Shown, "dark after own\tAdwaita");
  // A frame within the same mode changes nothing and runs no hook.
  EXPECT_EQ(desktop_.Calls.size(), 2u);
  EXPECT_EQ(hooks_, (std::vector<std::string>{"light", "dark"}));

  switcher->HandBack();
  EXPECT_EQ(desktop_.Value, "own\tAdwaita");
  EXPECT_FALSE(Saved().has_value());
  EXPECT_TRUE(reports_.Lines.empty()) << reports_.Lines.front();
}

TEST_F(ThemeSwitcherTest, ThemeOffTouchesNothingAndNeverAsksForTheDesktopsUnit) {
  auto switcher = Switcher();
  EXPECT_FALSE(switcher->Update(Off(), kNoon).has_value());
  switcher->HandBack();
  EXPECT_EQ(channels_made_, 0);
  EXPECT_TRUE(desktop_.Calls.empty());
  EXPECT_FALSE(Saved().has_value());
}

TEST_F(ThemeSwitcherTest, TurnedOffWhileRunningHandsBackAtOnce) {
  auto switcher = Switcher();
  switcher->Update(sun_, kMidnight);
  switcher->Update(Off(), kMidnight + 60);
  EXPECT_EQ(desktop_.Value, "own\tAdwaita");
  EXPECT_FALSE(Saved().has_value());
}

// The user's choice wins: said once, no more switches, their choice kept to
// hand back; a resume starts again from it.
TEST_F(ThemeSwitcherTest, AThemePickedByHandWinsUntilAResume) {
  auto switcher = Switcher();
  switcher->Update(sun_, kNoon);
  desktop_.Value = "own\tYaru";
  EXPECT_FALSE(switcher->Update(sun_, kNoon + 60).has_value());
  EXPECT_TRUE(switcher->Paused());
  switcher->Update(sun_, kMidnight);
  switcher->Update(sun_, kMidnight + 60);
  EXPECT_EQ(desktop_.Value, "own\tYaru");
  ASSERT_EQ(reports_.Lines.size(), 1u);
  EXPECT_EQ(reports_.Lines[0], "theme: the theme was changed (to Yaru); dayarc stops switching it; start dayarc again to resume");
  ASSERT_TRUE(Saved().has_value());
  EXPECT_EQ(Saved()->Found, "own\tYaru");

  switcher->Resume();
  switcher->Update(sun_, kMidnight + 120);
  EXPECT_EQ(desktop_.Value, "dark after own\tYaru");
  switcher->HandBack();
  EXPECT_EQ(desktop_.Value, "own\tYaru");

  // Paused at the stop: the user's choice is on the desktop and stays.
  auto second = Switcher();
  second->Update(sun_, kNoon);
  desktop_.Value = "own\tBreeze";
  second->Update(sun_, kNoon + 60);
  desktop_.Calls.clear();
  second->HandBack();
  EXPECT_TRUE(desktop_.Calls.empty());
  EXPECT_EQ(desktop_.Value, "own\tBreeze");
  EXPECT_FALSE(Saved().has_value());
}

// A run killed while the desktop shows its dark theme: the next run, which
// finds that dark theme, hands back the user's own from before the first.
TEST_F(ThemeSwitcherTest, AfterAKillTheNextRunHandsBackTheUsersTheme) {
  {
    auto killed = Switcher();
    killed->Update(sun_, kMidnight);
    ASSERT_EQ(desktop_.Value, "dark after own\tAdwaita");
    // No hand-back: the process ends here.
  }
  auto next = Switcher();
  next->Update(sun_, kMidnight + 60);
  // The dark theme is followed from the user's own, not from dark itself.
  EXPECT_EQ(desktop_.Value, "dark after own\tAdwaita");
  next->HandBack();
  EXPECT_EQ(desktop_.Value, "own\tAdwaita");
  EXPECT_FALSE(Saved().has_value());

  // The same with Theme now off: handed back at the first frame.
  {
    auto killed = Switcher();
    killed->Update(sun_, kMidnight);
  }
  auto after = Switcher();
  after->Update(Off(), kMidnight + 60);
  EXPECT_EQ(desktop_.Value, "own\tAdwaita");
  EXPECT_FALSE(Saved().has_value());
}

TEST_F(ThemeSwitcherTest, AfterAKillAChoiceMadeSinceThenStands) {
  {
    auto killed = Switcher();
    killed->Update(sun_, kMidnight);
  }
  desktop_.Value = "own\tYaru";
  auto next = Switcher();
  EXPECT_FALSE(Saved().has_value());
  next->Update(sun_, kMidnight + 60);
  EXPECT_EQ(desktop_.Value, "dark after own\tYaru");
  next->HandBack();
  EXPECT_EQ(desktop_.Value, "own\tYaru");
}

// Killed between keeping the user's theme and reading back the switch: the
// desktop's values count as the killed run's.
TEST_F(ThemeSwitcherTest, AfterAKillHalfWayThroughASwitchTheUsersThemeStillComesBack) {
  ASSERT_EQ(WriteSavedTheme(folder_, {"fake", "own\tAdwaita", THEME_SWITCH_UNDER_WAY}), "");
  desktop_.Value = "dark after own\tAdwaita";
  auto next = Switcher();
  next->HandBack();
  EXPECT_EQ(desktop_.Value, "own\tAdwaita");
}

// The desktop could not be read right after a switch: what it shows at the
// next frame is dayarc's, not a choice of the user's.
TEST_F(ThemeSwitcherTest, ASwitchWhoseReadBackFailedIsNoChoiceOfTheUsers) {
  auto switcher = Switcher();
  switcher->Update(sun_, kNoon);
  desktop_.BlindAfterShow = 1;
  switcher->Update(sun_, kMidnight);
  ASSERT_EQ(desktop_.Value, "dark after own\tAdwaita");
  EXPECT_EQ(Saved()->Shown, THEME_SWITCH_UNDER_WAY);
  switcher->Update(sun_, kMidnight + 60);
  EXPECT_FALSE(switcher->Paused());
  EXPECT_EQ(Saved()->Shown, "dark after own\tAdwaita");
  desktop_.Value = "own\tYaru";
  switcher->Update(sun_, kMidnight + 120);
  EXPECT_TRUE(switcher->Paused());
}

TEST_F(ThemeSwitcherTest, ADesktopWithoutAThemeSettingIsSaidOnce) {
  auto switcher = Switcher(false);
  switcher->Update(sun_, kNoon);
  switcher->Update(sun_, kMidnight);
  ASSERT_EQ(reports_.Lines.size(), 1u);
  EXPECT_EQ(reports_.Lines[0],
            "theme: Theme = sun does nothing here: this desktop has no theme setting dayarc knows");
  EXPECT_EQ(channels_made_, 1);
}

TEST(SavedTheme, ReadBackAndDamagedFilesRefused) {
  const TSavedTheme saved{"gnome", "gnome\t'default'\t'Adwaita'", "gnome\t'prefer-dark'\t'Adwaita-dark'"};
  EXPECT_EQ(ParseSavedTheme(FormatSavedTheme(saved)), saved);
  EXPECT_EQ(ParseSavedTheme(FormatSavedTheme({"kde", "kde\t", ""})), (TSavedTheme{"kde", "kde\t", ""}));
  for (const std::string& damaged : {std::string(""), std::string("dayarc saved theme 1\ngnome\n"),
                                    std::string("dayarc saved theme 1\nGNOME!\na\nb\n"),
                                    std::string("dayarc saved theme 1\ngnome\n\nb\n"),
                                    std::string("dayarc saved theme 1\ngnome\na\nb\nextra\n"),
                                    FormatSavedWallpaper({"gnome", "gnome-default-background"})}) {
    EXPECT_FALSE(ParseSavedTheme(damaged).has_value()) << damaged;
  }
}

// The theme's record lies beside the saved wallpaper and leaves it be: an
// older run's wallpaper file still reads as before.
TEST(SavedTheme, LiesBesideTheSavedWallpaperWithoutTouchingIt) {
  std::string pattern = (std::filesystem::temp_directory_path() / "dayarc-theme-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const TSavedWallpaper wallpaper{"gnome", "gnome-background:\n'file:///a.png'\n''\n'zoom'"};
  ASSERT_EQ(WriteSavedWallpaper(pattern, wallpaper), "");
  ASSERT_EQ(WriteSavedTheme(pattern, {"gnome", "gnome\t'default'\t'Adwaita'", ""}), "");
  EXPECT_EQ(ReadSavedWallpaper(pattern, platform::SilentReporter()), wallpaper);
  RemoveSavedTheme(pattern);
  EXPECT_EQ(ReadSavedWallpaper(pattern, platform::SilentReporter()), wallpaper);
  EXPECT_EQ(WriteSavedTheme(pattern, {"gnome", "line\nbreak", ""}), "the theme's values hold a line break");
  std::filesystem::remove_all(pattern);
}

}  // namespace
}  // namespace dayarc

namespace dayarc {
namespace {

// A re-read while running says the theme's change in the report's form, and
// one that is refused keeps the theme in force with the rest.
TEST(ThemeReread, ChangesSaidAndARefusedReadKeepsTheTheme) {
  std::string pattern = (std::filesystem::temp_directory_path() / "dayarc-theme-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::string path = pattern + "/Config.ini";
  std::ofstream(path) << "Latitude = 47N\nLongitude = 8E\nUpdateDelay = 5\n";
  const TConfigReport first = TConfig::Load(path);
  TConfigReload reload(path, first.Messages);
  std::FILE* out = std::tmpfile();
  TMessageLog log(out, out);

  std::ofstream(path) << "Latitude = 47N\nLongitude = 8E\nUpdateDelay = 5\nTheme = sun\nThemeOffset = 30\n";
  EXPECT_TRUE(reload.Run(log));
  EXPECT_EQ(Theme, TThemeSetting::Sun);
  EXPECT_EQ(ThemeOffset, 30);
  EXPECT_EQ(SettingsChanges(TSettings{}, TSettings::InForce()).back(), "Theme: sun, 30 minutes offset");

  std::ofstream(path) << "Latitude = 47N\nLongitude = 8E\nUpdateDelay = 5\nTheme = su\n";
  EXPECT_FALSE(reload.Run(log));
  EXPECT_EQ(Theme, TThemeSetting::Sun);
  EXPECT_EQ(ThemeOffset, 30);
  std::fclose(out);
  std::filesystem::remove_all(pattern);
}

TEST(ThemeText, TheKeysInTheReportsWords) {
  EXPECT_EQ(ThemeSettingText(TThemeSetting::Off, 30, "A", "B"), "off");
  EXPECT_EQ(ThemeSettingText(TThemeSetting::Sun, -1, "", ""), "sun, -1 minute offset");
  EXPECT_EQ(ThemeSettingText(TThemeSetting::Sun, 0, "Arc", "Arc-Dark"), "sun; light theme Arc; dark theme Arc-Dark");
  EXPECT_EQ(ThemeSettingText(TThemeSetting::Dark, 30, "Arc", "Arc-Dark"), "dark, held; dark theme Arc-Dark");
}

}  // namespace
}  // namespace dayarc
