// The LXDE and LXQt bindings: the desktop of pcmanfm or pcmanfm-qt, told
// through its own command line, which hands the picture to the running
// instance.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/command_runner.h"
#include "platform/linux/screen_monitors.h"
#include "platform/desktop.h"

namespace dayarc::platform::linux_desktop {

struct TPcmanfmRow {
  const char* Name;
  const char* Program;
  const char* Profile;
  // The profile's settings below $XDG_CONFIG_HOME, where the running
  // instance saves the wallpaper it shows, and their group and keys.
  const char* SettingsFile;
  const char* Group;
  const char* WallpaperKey;
  const char* ModeKey;
  // Qt's ini syntax rather than GLib's key file.
  bool QtSettings;
  // The mode that spans one picture over all monitors; null where there is
  // none (then the primary monitor's frame is zoomed onto each).
  const char* SpanMode;
  const char* SavedPrefix;
};

extern const TPcmanfmRow kLxdeRow;
extern const TPcmanfmRow kLxqtRow;

// What the binding needs of the system; tests pass doubles.
struct TPcmanfmTools {
  TCommandRunner Run;
  std::unique_ptr<TMonitorSource> Monitors;
  // $XDG_CONFIG_HOME or ~/.config.
  std::string ConfigHome;
  // Whether the instance that draws the desktop is there to take the
  // picture; "" when it is, else why not.
  std::function<std::string()> DesktopMissing;
  // Where the desktop's own default settings of a profile lie, searched in
  // order ($XDG_CONFIG_DIRS, then $XDG_DATA_DIRS).
  std::vector<std::string> DefaultFolders;
};

std::unique_ptr<TDesktop> CreatePcmanfmDesktop(const TPcmanfmRow& row, TReporter& reporter, std::string reason,
                                               TPcmanfmTools tools);
std::unique_ptr<TDesktop> CreateLxdeDesktop(TReporter& reporter, std::string reason);
std::unique_ptr<TDesktop> CreateLxqtDesktop(TReporter& reporter, std::string reason);

// A value of a Qt ini file as QSettings wrote it ("..." quoting, \x
// escapes of UTF-16 units); nullopt for what it cannot have written.
std::optional<std::string> ParseQtSettingsValue(std::string_view text);

}  // namespace dayarc::platform::linux_desktop
