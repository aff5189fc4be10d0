// The monitors of an X screen, with the outputs that GTK names them by.
#include "platform/linux/screen_monitors.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/linux/no_desktop.h"
#include "platform/linux/x11_connection.h"
#include "platform/linux/x11_monitors.h"

namespace dayarc::platform::linux_desktop {
namespace {

// The monitors as ListX11Monitors has them, each with the output RandR
// names for it.
class TX11MonitorSource final : public TMonitorSource {
 public:
  explicit TX11MonitorSource(Display* display) : display_(display) { SelectX11LayoutEvents(display_); }
  ~TX11MonitorSource() override { CloseX11Display(display_); }

  bool Lost() override { return X11ConnectionLost(display_); }

  std::vector<TScreenMonitor> Monitors() override {
    std::vector<TScreenMonitor> monitors;
    if (!Lost()) {
      const std::map<std::string, std::string> outputs = OutputsOfMonitors();
      for (TMonitor& monitor : ListX11Monitors(display_)) {
        const auto output = outputs.find(monitor.Name);
        monitors.push_back({std::move(monitor), output == outputs.end() ? std::string() : output->second});
      }
    }
    if (monitors.empty()) monitors.push_back({TMonitor{"screen", Screen(), true}, std::string()});
    shown_ = monitors;
    return monitors;
  }

  TRect Screen() override {
    if (Lost()) return {0, 0, kFallbackScreen.Width, kFallbackScreen.Height};
    const TScreenSize size = X11RootSize(display_);
    return {0, 0, size.Width, size.Height};
  }

  void Serve() override {
    // The end of the connection is seen on the socket before Xlib reads it.
    if (X11ServerHungUp(display_)) return;
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      if (IsX11LayoutEvent(display_, event)) changed_ = true;
    }
  }

  // Only a layout other than the one handed out last counts: the root's
  // ConfigureNotify also comes for changes that leave the monitors be.
  bool TakeLayoutChange() override {
    if (!std::exchange(changed_, false) || Lost()) return false;
    const std::vector<TScreenMonitor> before = shown_;
    const bool changed = Monitors() != before;
    shown_ = before;
    return changed;
  }

  std::vector<TWatchedDescriptor> Watched() override {
    return {{ConnectionNumber(display_), [this]() -> std::optional<TWake> {
               Serve();
               if (Lost()) return TWake::Stop;
               return TakeLayoutChange() ? std::optional<TWake>(TWake::LayoutChanged) : std::nullopt;
             }}};
  }

 private:
  // RandR's monitor names and the first output of each.
  std::map<std::string, std::string> OutputsOfMonitors() {
    std::map<std::string, std::string> outputs;
    const Window root = DefaultRootWindow(display_);
    int count = 0;
    XRRMonitorInfo* list = XRRGetMonitors(display_, root, True, &count);
    XRRScreenResources* resources = list ? XRRGetScreenResourcesCurrent(display_, root) : nullptr;
    for (int i = 0; resources && i < count; ++i) {
      if (list[i].noutput <= 0) continue;
      char* name = XGetAtomName(display_, list[i].name);
      XRROutputInfo* output = XRRGetOutputInfo(display_, resources, list[i].outputs[0]);
      if (name && output) outputs[name].assign(output->name, static_cast<std::size_t>(output->nameLen));
      if (output) XRRFreeOutputInfo(output);
      if (name) XFree(name);
    }
    if (resources) XRRFreeScreenResources(resources);
    if (list) XRRFreeMonitors(list);
    return outputs;
  }

  Display* display_;
  bool changed_ = false;
  std::vector<TScreenMonitor> shown_;
};

}  // namespace

std::unique_ptr<TMonitorSource> CreateX11MonitorSource() {
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) return nullptr;
  Display* display = OpenX11Display(nullptr);
  if (!display) return nullptr;
  return std::make_unique<TX11MonitorSource>(display);
}

TWake WaitForWakeOrLayout(TMonitorSource* source, std::chrono::system_clock::time_point deadline,
                          std::vector<TWatchedDescriptor> also) {
  if (!source) return WaitForWake(deadline, also);
  source->Serve();
  // A lost server ends the wait like a stop; Lost() says which it was.
  if (source->Lost()) return TWake::Stop;
  if (source->TakeLayoutChange()) return TWake::LayoutChanged;
  std::vector<TWatchedDescriptor> watched = source->Watched();
  for (TWatchedDescriptor& descriptor : also) watched.push_back(std::move(descriptor));
  return WaitForWake(deadline, watched);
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
