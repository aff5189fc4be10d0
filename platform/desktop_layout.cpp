// The parts of the seam that are the same on every system.
#include "platform/desktop.h"

namespace dayarc::platform {

TDesktopLayout SingleMonitorLayout(TScreenSize size, std::string name) {
  TDesktopLayout layout;
  // Monitor and canvas share this rectangle, so the one picture fits exactly: a size of 1920 by
  // 1080 gives (0, 0, 1920, 1080) for both.
  const TRect area{0, 0, size.Width, size.Height};
  layout.Monitors.push_back(TMonitor{std::move(name), area, true});
  layout.Mode = TPictureMode::Spanned;
  layout.Canvas = area;
  return layout;
}

const char* WakeName(TWake wake) {
  switch (wake) {
    case TWake::Due: return "due";
    case TWake::Resumed: return "resumed";
    case TWake::ClockChanged: return "clock changed";
    case TWake::LayoutChanged: return "layout changed";
    case TWake::Stop: return "stop";
    case TWake::Reload: return "reload";
    case TWake::WallpaperChanged: return "wallpaper changed";
  }
  // Reached only by a value outside the enum; with no default case, compilers can warn when a new
  // wake lacks a name.
  return "?";
}

namespace {

class TSilentReporter final : public TReporter {
 public:
  void Report(std::string_view, std::string_view) override {}
  void Clear(std::string_view) override {}
};

}  // namespace

// The one instance holds no state, so callers can share it freely.
TReporter& SilentReporter() {
  static TSilentReporter reporter;
  return reporter;
}

}  // namespace dayarc::platform
