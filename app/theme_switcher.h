// The desktop's theme, light by day and dark by night: shown at each switch
// through the desktop's theme unit, the user's own kept in the state folder
// and handed back at the stop. A theme the user picks while dayarc runs
// wins, as their wallpaper does: switching pauses until a resume.
#pragma once

#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/saved_theme.h"
#include "app/theme_schedule.h"
#include "config/theme_setting.h"
#include "platform/reporter.h"
#include "platform/theme.h"

namespace dayarc {

// What the theme follows: the Config.ini keys and the place.
struct TThemeSettings {
  TThemeSetting Setting = TThemeSetting::Off;
  int32_t OffsetMinutes = 0;
  platform::TThemeNames Names;
  double Latitude = 0.0;
  double Longitude = 0.0;  // west positive
};

// The settings Config.ini holds now.
TThemeSettings ThemeSettingsInForce();

// The theme keys in the start-up report's words, without the moment: "off",
// "sun, 30 minutes offset", "dark, held; dark theme Adwaita-dark".
std::string ThemeSettingText(TThemeSetting setting, int32_t offset_minutes, const std::string& light,
                             const std::string& dark);

// One line for the start-up report and the preview tool: "sun, light now;
// dark at 2026-06-20 21:26:31 CEST", "sun, 30 minutes offset, ...",
// "dark, held", "off".
std::string ThemeReportText(const TThemeSettings& settings, std::time_t moment);

class TThemeSwitcher {
 public:
  // make_channel gives the desktop's theme unit, asked for only once a
  // theme is to be shown or handed back; null for a desktop without a theme
  // setting dayarc knows. state_folder "" keeps nothing. hooks runs the user's hooks at each
  // switch; info takes a line for the log.
  TThemeSwitcher(std::function<std::unique_ptr<platform::TThemeChannel>()> make_channel, std::string state_folder, platform::TReporter& reporter,
                 std::function<void(platform::TThemeMode)> hooks, std::function<void(const std::string&)> info);

  // Takes over what a run that ended without handing back left: while the
  // desktop still shows that run's theme, the user's from before it is the
  // one to hand back.
  void Start();

  // Before each frame and at each switch: the user's choice is looked for,
  // then the mode of moment shown when it is not in force. Returns the next
  // switch, for the loop's deadline (nullopt: none, or paused).
  std::optional<std::time_t> Update(const TThemeSettings& settings, std::time_t moment);

  // The user asked to go on (a second start, SIGUSR1, a saved Config.ini).
  void Resume();

  // The polite stop: the user's theme back, the kept one removed once the
  // desktop holds it.
  void HandBack();

  bool Paused() const { return paused_; }

 private:
  void Save(const std::string& shown);
  // The desktop holds the user's own theme again: nothing more to keep.
  void Forget();

  platform::TThemeChannel* Channel();

  std::function<std::unique_ptr<platform::TThemeChannel>()> make_channel_;
  std::unique_ptr<platform::TThemeChannel> channel_;
  bool made_ = false;
  std::string state_folder_;
  platform::TReporter& reporter_;
  std::function<void(platform::TThemeMode)> hooks_;
  std::function<void(const std::string&)> info_;
  // The user's theme, to hand back; nullopt before the first switch.
  std::optional<std::string> found_;
  // What the unit read back after dayarc's last switch; "" while nothing
  // of dayarc's is shown.
  std::string shown_;
  std::optional<platform::TThemeMode> mode_shown_;
  bool paused_ = false;
};

}  // namespace dayarc
