// No desktop to set: the frames are only written to their files.
#pragma once

#include <string>

#include "platform/linux/wait.h"
#include "platform/desktop.h"
#include "platform/stop_requests.h"

namespace dayarc::platform::linux_desktop {

inline constexpr TScreenSize kFallbackScreen{1920, 1080};

class TNoDesktop final : public TDesktop {
 public:
  explicit TNoDesktop(std::string reason, TScreenSize screen = kFallbackScreen)
      : reason_(std::move(reason)), screen_(screen) {}
  std::string Name() const override { return "none"; }
  std::string Reason() const override { return reason_; }
  TDesktopLayout Layout() override {
    TDesktopLayout layout = SingleMonitorLayout(screen_);
    layout.Assumed = screen_ == kFallbackScreen ? "a common screen size: without a desktop no monitor can be asked"
                                                : "the size asked for: without a desktop no monitor can be asked";
    return layout;
  }
  // Nothing was ever shown, so there is nothing to hand back; a picture
  // cannot be shown.
  bool SetDesktopWallpaper(const std::string& value) override { return value.empty(); }
  std::string GetDesktopWallpaper() override { return std::string(); }
  std::string NeutralWallpaper() override { return std::string(); }
  void PollMessages() override {}
  TWake WaitUntil(std::chrono::system_clock::time_point deadline) override { return WaitForWake(deadline, {}); }
  bool StopRequested() override { return PoliteStopRequested(); }

 private:
  std::string reason_;
  TScreenSize screen_;
};

}  // namespace dayarc::platform::linux_desktop
