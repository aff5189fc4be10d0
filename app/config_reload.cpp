/*
 * Reads the settings again over those in force and decides whether the result may stay. Run takes
 * a snapshot, lets TConfig::Read change the settings, takes a second one and asks JudgeReread; a
 * refusal puts the first snapshot back. The messages of the last accepted reading and the last
 * reason for an unusable file carry over between runs.
 */
#include "app/config_reload.h"

#include <algorithm>
#include <utility>

#include "app/settings_text.h"
#include "app/theme_switcher.h"

namespace dayarc {

TSettings TSettings::InForce() {
  // The values go by position and must follow the order of TSettings' members; two of the same
  // type swapped would still compile.
  return {dayarc::Latitude, dayarc::Longitude, dayarc::UpdateDelay, dayarc::Theme,
          dayarc::ThemeOffset, dayarc::ThemeLight, dayarc::ThemeDark};
}

void TSettings::Apply() const {
  // The bare name means the member here, so the setting in force has to be reached through the
  // namespace.
  dayarc::Latitude = Latitude;
  dayarc::Longitude = Longitude;
  dayarc::UpdateDelay = UpdateDelay;
  dayarc::Theme = Theme;
  dayarc::ThemeOffset = ThemeOffset;
  dayarc::ThemeLight = ThemeLight;
  dayarc::ThemeDark = ThemeDark;
}

std::vector<std::string> SettingsChanges(const TSettings& before, const TSettings& after,
                                         const std::string& place_source) {
  std::vector<std::string> lines;
  const std::string place_before = PlaceText(before.Latitude, before.Longitude);
  const std::string place_after = PlaceText(after.Latitude, after.Longitude);
  // The shown texts are compared, not the numbers, so a change too small to show gives no line,
  // though Run still returns true for it.
  if (place_before != place_after) {
    lines.push_back("Place: " + place_after + (place_source.empty() ? "" : " (from " + place_source + ")"));
  }
  const std::string pace_before = PaceText(before.UpdateDelay);
  const std::string pace_after = PaceText(after.UpdateDelay);
  if (pace_before != pace_after) lines.push_back("Pace: " + pace_after);
  const std::string theme_after = ThemeSettingText(after.Theme, after.ThemeOffset, after.ThemeLight, after.ThemeDark);
  if (ThemeSettingText(before.Theme, before.ThemeOffset, before.ThemeLight, before.ThemeDark) != theme_after) {
    lines.push_back("Theme: " + theme_after);
  }
  return lines;
}

TRereadVerdict JudgeReread(const TConfigReport& report, const std::vector<std::string>& messages_in_force) {
  constexpr const char* kStay = "; the settings in force stay";
  if (report.Source == BUILTIN_DEFAULTS) {
    if (report.FileMissing) {
      return {false, "Config.ini: " + report.File + " was removed" + kStay +
                         " (it is not written again while dayarc runs)"};
    }
    return {false, "Config.ini: " + report.File + " cannot be used: " + report.Reason + kStay};
  }
  std::string fresh;
  for (const std::string& message : report.Messages) {
    // Whole texts are compared: with "A" in force, a reading that says "A", "B" and "C" is refused
    // with "B; C".
    if (std::find(messages_in_force.begin(), messages_in_force.end(), message) != messages_in_force.end()) continue;
    fresh += (fresh.empty() ? "" : "; ") + message;
  }
  if (!fresh.empty()) return {false, "Config.ini was not applied: " + fresh + kStay};
  return {true, std::string()};
}

TConfigReload::TConfigReload(std::string path, std::vector<std::string> messages_in_force,
                             std::string unusable_reason)
    : path_(std::move(path)),
      messages_in_force_(std::move(messages_in_force)),
      unusable_reason_(std::move(unusable_reason)) {}

bool TConfigReload::Run(TMessageLog& log) {
  // Has to come before the read, which changes the settings in force; it is the only copy to go
  // back to.
  const TSettings before = TSettings::InForce();
  const TConfigReport report = TConfig::Read(path_);
  const TSettings after = TSettings::InForce();
  const TRereadVerdict verdict = JudgeReread(report, messages_in_force_);
  const bool unusable = report.Source == BUILTIN_DEFAULTS && !report.FileMissing;
  if (!verdict.Apply) {
    before.Apply();
    // The same reason as last time was said then; once is enough.
    if (!unusable || report.Reason != unusable_reason_) log.Report("config", verdict.Problem);
    // A refusal of another kind forgets the reason, so an unusable file after it is reported
    // again.
    unusable_reason_ = unusable ? report.Reason : std::string();
    return false;
  }
  unusable_reason_.clear();
  // With the topic forgotten, a failure after this good reading is reported even if its text is
  // the same as before.
  log.Clear("config");
  // The accepted messages become the new measure: one that has gone away counts as new if it comes
  // back.
  messages_in_force_ = report.Messages;
  for (const std::string& line : SettingsChanges(before, after, report.PlaceSource)) log.Info(line);
  return !(before == after);
}

}  // namespace dayarc
