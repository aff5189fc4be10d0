// The KDE Plasma binding: Plasma's desktop scripting over D-Bus, one
// desktop containment per screen.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop.h"

namespace dayarc::platform::linux_desktop {

// What Plasma says of one desktop containment.
struct TKdeScreen {
  int Screen = 0;
  TRect Area;
  std::string Plugin;
  // org.kde.image's Image key (a URI or path); "" for Plasma's default.
  std::string Image;

  bool operator==(const TKdeScreen&) const = default;
};

// Runs a script in plasmashell (org.kde.PlasmaShell.evaluateScript) and
// gives what it printed, or nullopt with the reason in *problem.
using TPlasmaScriptRunner = std::function<std::optional<std::string>(const std::string& script, std::string* problem)>;

// A script that prints one line per desktop: screen, x, y, width, height,
// wallpaper plugin and image, tab-separated, texts percent-encoded.
std::string KdeListScript();
std::vector<TKdeScreen> ParseKdeList(std::string_view printed);

// A script that shows image_uri[i] on screen screens[i] with org.kde.image,
// cropped to fill the screen.
std::string KdeShowScript(const std::vector<std::pair<int, std::string>>& screen_images);
// A script that gives each screen back its plugin and image.
std::string KdeRestoreScript(const std::vector<TKdeScreen>& screens);

// The value of GetDesktopWallpaper: "kde-wallpaper:" and one line per
// screen of screen, plugin and image, tab-separated and percent-encoded.
inline constexpr std::string_view KDE_SAVED_PREFIX = "kde-wallpaper:";
inline constexpr std::string_view KDE_DEFAULT_WALLPAPER = "kde-default-wallpaper";
std::string FormatKdeToken(const std::vector<TKdeScreen>& screens);
std::optional<std::vector<TKdeScreen>> ParseKdeToken(std::string_view token);

// Null when plasmashell does not answer on the session bus.
std::unique_ptr<TDesktop> CreateKdeDesktop(TReporter& reporter, std::string reason);
// The same with a runner of the caller's (tests).
// with_session: plasmashell's bus name and, where DISPLAY is set, the X
// connection are watched; their end is the end of the session (tests leave
// it off).
std::unique_ptr<TDesktop> CreateKdeDesktopWith(TPlasmaScriptRunner runner, TReporter& reporter, std::string reason,
                                               bool with_session = false);

}  // namespace dayarc::platform::linux_desktop
