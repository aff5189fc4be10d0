// What the two Windows bindings share.
#include "platform/windows/windows_desktop.h"

namespace dayarc::platform::windows_desktop {

TWindowsDesktopBase::TWindowsDesktopBase(TReporter& reporter) : reporter_(reporter) {
  if (!window_.Problem().empty()) {
    reporter_.Report(kWindowTopic, "Without a hidden window, display changes, sleep and log-off go unnoticed: " +
                                       window_.Problem());
  }
}

std::optional<TSavedWallpaper> TWindowsDesktopBase::ReadToken(const std::string& token) {
  std::optional<TSavedWallpaper> saved = ParseWallpaperToken(token);
  if (!saved) {
    reporter_.Report(kTokenTopic, "The wallpaper to hand back is damaged and was left as it is: " +
                                      token.substr(0, token.find('\n')) + "...");
    return std::nullopt;
  }
  reporter_.Clear(kTokenTopic);
  return saved;
}

bool NeedsSpanning(const TDesktopLayout& layout) {
  return !(layout.Monitors.size() == 1 && layout.Monitors.front().Area == layout.Canvas);
}

}  // namespace dayarc::platform::windows_desktop
