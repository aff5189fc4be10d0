/*
 * Switches the desktop between a light and a dark theme and gives the user's own back afterwards.
 * Start takes over an earlier run's record, Update compares the desktop with what was last shown
 * and switches when the mode differs, and HandBack restores. They share found_, the theme to
 * return, shown_, the value last read back, and mode_shown_, the mode known to be in force. The
 * record on disk is written before each switch and again after it, so a run that ends in between
 * can still be undone by the next.
 */
#include "app/theme_switcher.h"

#include <string>

#include "config/config.h"
#include "solar/solar_clock.h"

namespace dayarc {
namespace {

std::string LocalTimeText(std::time_t moment) {
  const std::tm fields = LocalCalendarTime(moment);
  char text[64];
  // strftime returns 0 when the text does not fit, which gives an empty string here.
  const std::size_t length = std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S %Z", &fields);
  return std::string(text, length);
}

// The GTK or Plasma theme's name where a unit's value has one, for saying
// what the user picked: the last field, unquoted.
std::string ShownName(const std::string& value) {
  // A value such as "a<tab>'Adwaita'" gives Adwaita; one without a tab is taken whole.
  std::string name = value.substr(value.rfind('\t') == std::string::npos ? 0 : value.rfind('\t') + 1);
  if (name.size() >= 2 && name.front() == '\'' && name.back() == '\'') name = name.substr(1, name.size() - 2);
  return name.empty() ? value : name;
}

}  // namespace

TThemeSettings ThemeSettingsInForce() {
  return {Theme, ThemeOffset, {ThemeLight, ThemeDark}, Latitude, Longitude};
}

std::string ThemeSettingText(TThemeSetting setting, int32_t offset_minutes, const std::string& light,
                             const std::string& dark) {
  std::string text = ThemeSettingName(setting);
  if (setting == TThemeSetting::Off) return text;
  if (setting != TThemeSetting::Sun) {
    text += ", held";
  } else if (offset_minutes != 0) {
    text += ", " + std::to_string(offset_minutes) + (offset_minutes == 1 || offset_minutes == -1 ? " minute" : " minutes") +
            " offset";
  }
  // A held mode never shows the other mode's theme, so only the name that can come into use is
  // told.
  if (!light.empty() && setting != TThemeSetting::Dark) text += "; light theme " + light;
  if (!dark.empty() && setting != TThemeSetting::Light) text += "; dark theme " + dark;
  return text;
}

std::string ThemeReportText(const TThemeSettings& settings, std::time_t moment) {
  std::string text =
      ThemeSettingText(settings.Setting, settings.OffsetMinutes, settings.Names.Light, settings.Names.Dark);
  const std::optional<TThemeMoment> now =
      ThemeAt(settings.Setting, settings.Latitude, settings.Longitude, settings.OffsetMinutes, moment);
  if (!now || settings.Setting != TThemeSetting::Sun) return text;
  text += std::string(", ") + platform::ThemeModeName(now->Mode) + " now";
  const char* other = now->Mode == platform::TThemeMode::Dark ? "light" : "dark";
  if (now->NextSwitch) return text + "; " + other + " at " + LocalTimeText(*now->NextSwitch);
  return text + "; not " + other + " within a year";
}

TThemeSwitcher::TThemeSwitcher(std::function<std::unique_ptr<platform::TThemeChannel>()> make_channel,
                               std::string state_folder, platform::TReporter& reporter,
                               std::function<void(platform::TThemeMode)> hooks,
                               std::function<void(const std::string&)> info)
    : make_channel_(std::move(make_channel)),
      state_folder_(std::move(state_folder)),
      reporter_(reporter),
      hooks_(std::move(hooks)),
      info_(std::move(info)) {}

platform::TThemeChannel* TThemeSwitcher::Channel() {
  // made_ is separate from channel_ because the factory may give null: it is asked once, and that
  // answer stands.
  if (!made_) {
    made_ = true;
    if (make_channel_) channel_ = make_channel_();
  }
  return channel_.get();
}

void TThemeSwitcher::Start() {
  if (state_folder_.empty()) return;
  const std::optional<TSavedTheme> saved = ReadSavedTheme(state_folder_, reporter_);
  if (!saved || !Channel() || saved->Channel != channel_->Name()) return;
  const std::string current = channel_->Current();
  if (current.empty()) {
    // Kept for a start that can read the desktop.
    found_ = saved->Found;
    // shown_ must not be empty here, or the next Update would switch without looking for a user's
    // choice. With Found in its place, a desktop that later reads differently counts as changed by
    // the user.
    shown_ = saved->Shown.empty() ? saved->Found : saved->Shown;
    return;
  }
  if (saved->Shown == THEME_SWITCH_UNDER_WAY || (!saved->Shown.empty() && current == saved->Shown)) {
    // The desktop still shows what the run before set.
    found_ = saved->Found;
    // mode_shown_ stays unset, so the next Update shows the wanted mode again even if the desktop
    // already has it.
    shown_ = current;
    return;
  }
  // The user's choice since then stands; the record is of no more use.
  RemoveSavedTheme(state_folder_);
}

std::optional<std::time_t> TThemeSwitcher::Update(const TThemeSettings& settings, std::time_t moment) {
  const std::optional<TThemeMoment> wanted =
      ThemeAt(settings.Setting, settings.Latitude, settings.Longitude, settings.OffsetMinutes, moment);
  // With nothing to show and nothing to give back, the theme unit is not even made.
  if (!wanted && !found_) return std::nullopt;
  if (!Channel()) {
    if (wanted) {
      reporter_.Report("theme", std::string("Theme = ") + ThemeSettingName(settings.Setting) +
                                    " does nothing here: this desktop has no theme setting dayarc knows");
    } else {
      reporter_.Clear("theme");
    }
    return std::nullopt;
  }
  if (!wanted) {
    // Turned off while running (or left on by a killed run): the user's
    // own theme goes back at once.
    if (found_ && !shown_.empty() && !paused_) HandBack();
    return std::nullopt;
  }
  if (paused_) return std::nullopt;
  if (!shown_.empty()) {
    const std::string current = channel_->Current();
    // What a switch whose reading back failed left is dayarc's own.
    if (shown_ == THEME_SWITCH_UNDER_WAY && !current.empty()) {
      shown_ = current;
      Save(shown_);
    }
    if (!current.empty() && current != shown_) {
      // The new choice replaces the older one as the theme to hand back. Saving an empty Shown
      // makes the next Start drop the record once it can read the desktop.
      found_ = current;
      shown_.clear();
      mode_shown_.reset();
      paused_ = true;
      Save(std::string());
      reporter_.Report("theme", "the theme was changed (to " + ShownName(current) +
                                    "); dayarc stops switching it; start dayarc again to resume");
      return std::nullopt;
    }
    // An unreadable desktop could hide a choice of the user's, so no switch is made until a later
    // call can read it.
    if (current.empty()) return wanted->NextSwitch;
  }
  // An unset mode_shown_ equals no mode, so the first call after a start, a pause or a hand-back
  // gets past this test.
  if (mode_shown_ != wanted->Mode) {
    if (!found_) {
      const std::string current = channel_->Current();
      // Without the user's theme in hand there would be nothing to restore, so the switch waits.
      if (current.empty()) return wanted->NextSwitch;
      found_ = current;
    }
    // Kept before the desktop changes: a kill half-way must still find the
    // user's own theme.
    Save(THEME_SWITCH_UNDER_WAY);
    const bool shown = channel_->Show(wanted->Mode, *found_, settings.Names);
    const std::string current = channel_->Current();
    // Later calls compare against what the desktop reports, not against what was asked for. When
    // it reports nothing, the marker makes a later Update adopt the value it then finds.
    shown_ = current.empty() ? std::string(THEME_SWITCH_UNDER_WAY) : current;
    Save(shown_);
    // After a failed switch mode_shown_ keeps its old value, so the next Update tries again, and
    // the hooks run only for a switch that worked.
    if (shown) {
      mode_shown_ = wanted->Mode;
      if (info_) info_(std::string("Theme: ") + platform::ThemeModeName(wanted->Mode));
      if (hooks_) hooks_(wanted->Mode);
    }
  }
  return wanted->NextSwitch;
}

void TThemeSwitcher::Resume() {
  if (!paused_) return;
  // The pause left shown_ empty and mode_shown_ unset, so the next Update switches without taking
  // the user's choice for a new change, and found_ still holds that choice for the hand-back.
  paused_ = false;
  reporter_.Clear("theme");
}

void TThemeSwitcher::HandBack() {
  if (!found_ || !Channel()) return;
  // Either way nothing of dayarc's is on the desktop, so the record is dropped without touching
  // the theme.
  if (paused_ || shown_.empty()) {
    Forget();
    return;
  }
  const std::string current = channel_->Current();
  // A choice the user made after the last frame is theirs to keep.
  if (!current.empty() && current != shown_ && shown_ != THEME_SWITCH_UNDER_WAY) {
    Forget();
    return;
  }
  // When the restore fails, the record and found_ are kept, so another call or the next run can
  // still give the theme back.
  if (channel_->Restore(*found_)) Forget();
}

void TThemeSwitcher::Save(const std::string& shown) {
  // channel_ is used below without a check: Update, the only caller, gets here only after
  // Channel() gave a unit.
  if (state_folder_.empty() || !found_) return;
  const std::string problem = WriteSavedTheme(state_folder_, {channel_->Name(), *found_, shown});
  if (problem.empty()) {
    reporter_.Clear("saved-theme");
  } else {
    reporter_.Report("saved-theme", "The theme of before could not be kept: " + problem);
  }
}

void TThemeSwitcher::Forget() {
  // The file and the members go together, so that neither this run nor the next restores a theme
  // already given back.
  if (!state_folder_.empty()) RemoveSavedTheme(state_folder_);
  found_.reset();
  shown_.clear();
  mode_shown_.reset();
}

}  // namespace dayarc
