// The monitors of an X screen as the GTK and Qt desktops see them, for the
// bindings that hand their pictures to a desktop program.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/linux/wait.h"
#include "platform/desktop.h"

namespace dayarc::platform::linux_desktop {

struct TScreenMonitor {
  TMonitor Monitor;
  // The RandR output it shows on ("HDMI-1"), by which XFCE names its
  // settings; "" for a monitor that no output drives (xrandr --setmonitor
  // NAME GEOMETRY none), which GTK does not list.
  std::string Output;

  bool operator==(const TScreenMonitor&) const = default;
};

class TMonitorSource {
 public:
  virtual ~TMonitorSource() = default;
  // Primary first, never empty.
  virtual std::vector<TScreenMonitor> Monitors() = 0;
  // The whole screen, which "spanned" pictures cover.
  virtual TRect Screen() = 0;
  // Reads the events that have come and notes a layout change among them.
  virtual void Serve() {}
  // Whether the layout changed since the last call.
  virtual bool TakeLayoutChange() { return false; }
  // What to wait on for those events.
  virtual std::vector<TWatchedDescriptor> Watched() { return {}; }
  // Whether the X server has gone: the desktop with it, so nothing is to be
  // handed back.
  virtual bool Lost() { return false; }
};

// WaitForWake that also wakes (LayoutChanged) when source's layout changes,
// also for a change that was read before the wait began, and watches also
// besides. source may be null.
TWake WaitForWakeOrLayout(TMonitorSource* source, std::chrono::system_clock::time_point deadline,
                          std::vector<TWatchedDescriptor> also = {});

// The monitors of the display DISPLAY names, as ListX11Monitors lists them,
// with their outputs. Null when no display opens.
std::unique_ptr<TMonitorSource> CreateX11MonitorSource();

// A fixed layout, for tests and for a desktop with no X server to ask.
class TFixedMonitorSource final : public TMonitorSource {
 public:
  TFixedMonitorSource(std::vector<TScreenMonitor> monitors, TRect screen)
      : monitors_(std::move(monitors)), screen_(screen) {}
  std::vector<TScreenMonitor> Monitors() override { return monitors_; }
  TRect Screen() override { return screen_; }

 private:
  std::vector<TScreenMonitor> monitors_;
  TRect screen_;
};

// One picture over the whole screen, each monitor's frame at its place; with
// one monitor, that monitor alone.
TDesktopLayout SpannedScreenLayout(const std::vector<TScreenMonitor>& monitors, TRect screen);

}  // namespace dayarc::platform::linux_desktop
