// What the two Windows bindings share.
#include "platform/windows/windows_desktop.h"

namespace dayarc::platform::windows_desktop {

TWindowsDesktopBase::TWindowsDesktopBase(TReporter& reporter) : reporter_(reporter) {
  if (!window_.Problem().empty()) {
    reporter_.Report(kWindowTopic, "Without a hidden window, display changes, sleep and log-off go unnoticed: " +
                                       window_.Problem());
  }
}

bool NeedsSpanning(const TDesktopLayout& layout) {
  return !(layout.Monitors.size() == 1 && layout.Monitors.front().Area == layout.Canvas);
}

}  // namespace dayarc::platform::windows_desktop
