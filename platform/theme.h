// The desktop's light and dark theme: one small unit per desktop beside its
// wallpaper binding, picked by the binding's name, so that the desktop seam
// itself stays about pictures.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/reporter.h"

namespace dayarc::platform {

enum class TThemeMode { Light, Dark };

// "light", "dark": also the argument the hooks get.
const char* ThemeModeName(TThemeMode mode);

// The themes Config.ini names (ThemeLight, ThemeDark); "" lets the unit
// choose from what the user had.
struct TThemeNames {
  std::string Light;
  std::string Dark;
};

class TThemeChannel {
 public:
  virtual ~TThemeChannel() = default;

  // The unit's short name, also the binding its saved values belong to.
  virtual std::string Name() const = 0;

  // The settings in force now as a value Restore takes: one line, the
  // unit's name and its fields separated by tabs; "" when they cannot be
  // read (said through the reporter).
  virtual std::string Current() = 0;

  // Shows mode. user is what Current gave before the first switch: the
  // light theme is the user's own (or its light sibling), the dark one its
  // dark sibling where one is installed. Returns whether the desktop holds
  // it now.
  virtual bool Show(TThemeMode mode, const std::string& user, const TThemeNames& names) = 0;

  // Puts back a value Current gave. Returns whether the desktop holds it.
  virtual bool Restore(const std::string& value) = 0;
};

// The unit for the desktop binding named binding ("gnome", "xfce", "kde",
// "windows", ...); null where the desktop has no theme setting dayarc knows
// (the caller says so once, when a theme is asked for).
std::unique_ptr<TThemeChannel> CreateThemeChannel(const std::string& binding, TReporter& reporter);

// Runs the hooks of ThemeHookFolder in name order, each with one argument,
// the mode's name, without a shell and with a time limit; a failure is said
// once per hook. Only regular executable files owned by the user or root
// that no one else may write to run (Windows: .exe files of a plain
// folder); others are skipped with a message each.
void RunThemeHooks(TThemeMode mode, TReporter& reporter);

// Where the hooks are looked for.
std::string ThemeHookFolder();

}  // namespace dayarc::platform
