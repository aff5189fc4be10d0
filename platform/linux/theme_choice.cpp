// The theme unit of each Linux desktop binding, by the binding's name.
#include <string>

#include "platform/linux/command_runner.h"
#include "platform/linux/theme_units.h"

namespace dayarc::platform {

std::unique_ptr<TThemeChannel> CreateThemeChannel(const std::string& binding, TReporter& reporter) {
  using namespace linux_desktop;
  const TCommandRunner run = SystemCommandRunner();
  if (binding == "gnome") return CreateGsettingsTheme(kGnomeThemeRow, reporter, run, GtkThemeInstalled);
  if (binding == "cinnamon") return CreateGsettingsTheme(kCinnamonThemeRow, reporter, run, GtkThemeInstalled);
  if (binding == "mate") return CreateGsettingsTheme(kMateThemeRow, reporter, run, GtkThemeInstalled);
  if (binding == "xfce") return CreateXfceTheme(reporter, run, GtkThemeInstalled);
  if (binding == "kde") return CreateKdeTheme(reporter, run, PlasmaSchemeInstalled);
  // Desktops without a theme setting of their own: GTK's keys, where
  // GSettings is there.
  if (binding == "lxde" || binding == "lxqt" || binding == "sway" || binding == "wlroots" || binding == "x11") {
    return CreateGsettingsTheme(kGtkThemeRow, SilentReporter(), run, GtkThemeInstalled);
  }
  return nullptr;
}

}  // namespace dayarc::platform
