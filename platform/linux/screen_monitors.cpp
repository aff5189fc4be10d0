// The monitors of an X screen through RandR 1.5.
#include "platform/linux/screen_monitors.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dayarc::platform::linux_desktop {
namespace {

bool connection_lost = false;

// Xlib ends the process once this returns: saying why first, and taking the
// program's error path, whose exit handler asks Lost() and leaves the
// desktop alone.
int NoteConnectionLost(Display*) {
  connection_lost = true;
  std::fputs("Lost the connection to the X server\n", stderr);
  std::exit(-1);
}

class TX11MonitorSource final : public TMonitorSource {
 public:
  explicit TX11MonitorSource(Display* display) : display_(display), root_(DefaultRootWindow(display)) {
    int error_base = 0;
    int major = 0;
    int minor = 0;
    randr_ = XRRQueryExtension(display_, &event_base_, &error_base) && XRRQueryVersion(display_, &major, &minor) &&
             (major > 1 || (major == 1 && minor >= 5));
    if (randr_)
      XRRSelectInput(display_, root_, RRScreenChangeNotifyMask | RROutputChangeNotifyMask | RRCrtcChangeNotifyMask);
    XFlush(display_);
  }
  ~TX11MonitorSource() override {
    if (!connection_lost) XCloseDisplay(display_);
  }

  bool Lost() override { return connection_lost; }

  std::vector<TScreenMonitor> Monitors() override {
    std::vector<TScreenMonitor> monitors;
    if (randr_ && !connection_lost) {
      int count = 0;
      XRRMonitorInfo* list = XRRGetMonitors(display_, root_, True, &count);
      XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display_, root_);
      for (int i = 0; list && i < count; ++i) {
        const XRRMonitorInfo& info = list[i];
        if (info.width <= 0 || info.height <= 0) continue;
        TScreenMonitor monitor;
        monitor.Monitor.Area = {info.x, info.y, info.width, info.height};
        monitor.Monitor.Primary = info.primary;
        if (char* name = XGetAtomName(display_, info.name)) {
          monitor.Monitor.Name = name;
          XFree(name);
        }
        if (resources && info.noutput > 0) {
          if (XRROutputInfo* output = XRRGetOutputInfo(display_, resources, info.outputs[0])) {
            monitor.Output.assign(output->name, static_cast<std::size_t>(output->nameLen));
            XRRFreeOutputInfo(output);
          }
        }
        monitors.push_back(std::move(monitor));
      }
      if (resources) XRRFreeScreenResources(resources);
      if (list) XRRFreeMonitors(list);
    }
    if (monitors.empty()) {
      const TRect screen = Screen();
      monitors.push_back({TMonitor{"screen", screen, true}, std::string()});
    }
    // The primary first; without one, the order RandR gives.
    std::stable_partition(monitors.begin(), monitors.end(), [](const TScreenMonitor& m) { return m.Monitor.Primary; });
    return monitors;
  }

  TRect Screen() override {
    if (connection_lost) return {0, 0, 1920, 1080};
    const int screen = DefaultScreen(display_);
    return {0, 0, DisplayWidth(display_, screen), DisplayHeight(display_, screen)};
  }

  void Serve() override {
    while (!connection_lost && XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      if (randr_ && (event.type == event_base_ + RRScreenChangeNotify || event.type == event_base_ + RRNotify)) {
        XRRUpdateConfiguration(&event);
        changed_ = true;
      }
    }
  }

  bool TakeLayoutChange() override { return std::exchange(changed_, false); }

  std::vector<TWatchedDescriptor> Watched() override {
    return {{ConnectionNumber(display_), [this]() -> std::optional<TWake> {
               Serve();
               return TakeLayoutChange() ? std::optional<TWake>(TWake::LayoutChanged) : std::nullopt;
             }}};
  }

 private:
  Display* display_;
  Window root_;
  bool randr_ = false;
  int event_base_ = 0;
  bool changed_ = false;
};

}  // namespace

std::unique_ptr<TMonitorSource> CreateX11MonitorSource() {
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) return nullptr;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return nullptr;
  XSetIOErrorHandler(NoteConnectionLost);
  return std::make_unique<TX11MonitorSource>(display);
}

TWake WaitForWakeOrLayout(TMonitorSource* source, std::chrono::system_clock::time_point deadline) {
  if (!source) return WaitForWake(deadline, {});
  source->Serve();
  if (source->TakeLayoutChange()) return TWake::LayoutChanged;
  return WaitForWake(deadline, source->Watched());
}

TDesktopLayout SpannedScreenLayout(const std::vector<TScreenMonitor>& monitors, TRect screen) {
  TDesktopLayout layout;
  layout.Mode = TPictureMode::Spanned;
  for (const TScreenMonitor& monitor : monitors) layout.Monitors.push_back(monitor.Monitor);
  if (layout.Monitors.empty()) layout.Monitors.push_back(TMonitor{"screen", screen, true});
  layout.Canvas = layout.Monitors.size() == 1 ? layout.Monitors.front().Area : screen;
  return layout;
}

}  // namespace dayarc::platform::linux_desktop
