// The Linux theme units, each beside its desktop's wallpaper binding; the
// command runner and the check for an installed theme are handed in, so
// that tests run them against recorded doubles.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/linux/command_runner.h"
#include "platform/theme.h"

namespace dayarc::platform::linux_desktop {

// Whether a theme of that name is installed (a GTK theme's folder, a
// Plasma colour scheme's file).
using TThemeInstalled = std::function<bool(const std::string& name)>;

// The dark and light siblings of a theme's name: "Adwaita" and
// "Adwaita-dark", "Yaru" and "Yaru-dark", "BreezeLight" and "BreezeDark".
// The dark one is taken only where installed; fallback otherwise.
std::string DarkSiblingOf(const std::string& name, const TThemeInstalled& installed, const std::string& fallback);
std::string LightSiblingOf(const std::string& name, const TThemeInstalled& installed, const std::string& fallback);

// The theme's name in the value of a unit that keeps one name after its
// prefix ("kde\tBreezeDark"); none where the value is another unit's.
std::optional<std::string> NameAfterPrefix(const std::string& value, std::string_view prefix);

// Desktops whose theme lives in GSettings: the colour-scheme key that
// portal followers read (where the desktop has one) and the GTK theme key.
struct TGsettingsThemeRow {
  const char* Name;
  // Null where the desktop has no colour-scheme key.
  const char* SchemeSchema;
  const char* SchemeKey;
  const char* GtkSchema;
  const char* GtkKey;
};
extern const TGsettingsThemeRow kGnomeThemeRow;
extern const TGsettingsThemeRow kCinnamonThemeRow;
extern const TGsettingsThemeRow kMateThemeRow;
// For desktops without a theme setting of their own (LXQt, LXDE, sway, a
// bare X server): GNOME's keys, which GTK and the settings portal follow.
extern const TGsettingsThemeRow kGtkThemeRow;

// Null (and said) when gsettings or the GTK theme key is not there; the
// colour scheme is left out where its schema is missing.
std::unique_ptr<TThemeChannel> CreateGsettingsTheme(const TGsettingsThemeRow& row, TReporter& reporter,
                                                    TCommandRunner run, TThemeInstalled installed);
std::unique_ptr<TThemeChannel> CreateXfceTheme(TReporter& reporter, TCommandRunner run, TThemeInstalled installed);
std::unique_ptr<TThemeChannel> CreateKdeTheme(TReporter& reporter, TCommandRunner run, TThemeInstalled installed);

// GTK themes installed for the user or the system; Plasma colour schemes.
bool GtkThemeInstalled(const std::string& name);
bool PlasmaSchemeInstalled(const std::string& name);

}  // namespace dayarc::platform::linux_desktop
