// Config.ini read again while dayarc runs: after a save, SIGUSR1 or a second
// start. A file that reads cleanly takes effect and the report says what
// changed; one saved half-way, made invalid, removed or unreadable leaves
// the settings in force and says why, once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/message_log.h"
#include "config/config.h"
#include "config/theme_setting.h"

namespace dayarc {

// The settings Config.ini sets, taken and put back as one.
struct TSettings {
  double Latitude = 0.0;
  double Longitude = 0.0;
  int32_t UpdateDelay = 0;
  TThemeSetting Theme = TThemeSetting::Off;
  int32_t ThemeOffset = 0;
  std::string ThemeLight = std::string();
  std::string ThemeDark = std::string();

  bool operator==(const TSettings&) const = default;

  static TSettings InForce();
  void Apply() const;
};

// The lines of the start-up report that differ ("Place: …", "Pace: …");
// none when nothing changed as the report shows it. place_source, where
// the new place came from, is named as the report names it ("" for none).
std::vector<std::string> SettingsChanges(const TSettings& before, const TSettings& after,
                                         const std::string& place_source = std::string());

// Whether a re-read may replace the settings in force, and why not. It may
// when the file was read and each of its messages is one the settings in
// force were read with too (a longitude without a letter, read as before);
// a new message means a line that is wrong or was cut off by a save not
// yet finished.
struct TRereadVerdict {
  bool Apply = false;
  // When not: one line naming the file and the reason.
  std::string Problem;
};
TRereadVerdict JudgeReread(const TConfigReport& report, const std::vector<std::string>& messages_in_force);

class TConfigReload {
 public:
  // path: the file the settings in force were read from (or looked for),
  // messages_in_force: what that reading said; unusable_reason: why the
  // file could not be used then ("" when it was read).
  TConfigReload(std::string path, std::vector<std::string> messages_in_force,
                std::string unusable_reason = std::string());

  // Reads the file again, never writing it (a removed file is not made
  // anew while running). Changes go to log as report lines, a refusal to
  // its "config" topic. Returns whether the settings changed.
  bool Run(TMessageLog& log);

  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  std::vector<std::string> messages_in_force_;
  std::string unusable_reason_;
};

}  // namespace dayarc
