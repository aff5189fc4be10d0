/*
 * Reads how the monitors of an X screen are arranged and tells when that may have changed. Two
 * server queries, the root window's size and the RandR monitor list, feed a step that makes no X
 * calls and cuts, filters and orders the list. Nothing is kept between calls, so a new layout
 * comes from asking again. The event check can only see what was selected earlier on the same
 * connection.
 */
#include "platform/linux/x11_monitors.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace dayarc::platform::linux_desktop {
namespace {

// The part of area that lies on a root of root_size; empty when none does.
TRect CutToRoot(const TRect& area, TScreenSize root_size) {
  // The edges are 64-bit because X + Width may pass the int32_t range. A monitor at X = -100 and
  // 1920 wide on a root 1600 wide gives left 0 and right min(1820, 1600) = 1600, so Width becomes
  // 1600.
  const int64_t left = std::max<int64_t>(area.X, 0);
  const int64_t top = std::max<int64_t>(area.Y, 0);
  const int64_t right = std::min<int64_t>(int64_t{area.X} + area.Width, root_size.Width);
  const int64_t bottom = std::min<int64_t>(int64_t{area.Y} + area.Height, root_size.Height);
  // Equal edges count as empty too: a monitor at X = 1920 beside a root 1920 wide.
  // ArrangeX11Monitors knows the empty result by its zero Width.
  if (right <= left || bottom <= top) return TRect{};
  return TRect{static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right - left),
               static_cast<int32_t>(bottom - top)};
}

bool HasMonitorList(Display* display) {
  int event_base = 0;
  int error_base = 0;
  int major = 0;
  int minor = 0;
  return XRRQueryExtension(display, &event_base, &error_base) && XRRQueryVersion(display, &major, &minor) &&
         (major > 1 || (major == 1 && minor >= 5));
}

}  // namespace

TScreenSize X11RootSize(Display* display) {
  Window root = None;
  int x = 0;
  int y = 0;
  unsigned width = 0;
  unsigned height = 0;
  unsigned border = 0;
  unsigned depth = 0;
  // A failed query or a zero size falls through to Xlib's own copy of the size, which may lag
  // behind the server.
  if (XGetGeometry(display, DefaultRootWindow(display), &root, &x, &y, &width, &height, &border, &depth) &&
      width > 0 && height > 0) {
    return {static_cast<int32_t>(width), static_cast<int32_t>(height)};
  }
  const int screen = DefaultScreen(display);
  return {DisplayWidth(display, screen), DisplayHeight(display, screen)};
}

std::vector<TMonitor> ArrangeX11Monitors(std::vector<TMonitor> monitors, TScreenSize root_size) {
  std::vector<TMonitor> kept;
  for (TMonitor& monitor : monitors) {
    monitor.Area = CutToRoot(monitor.Area, root_size);
    if (monitor.Area.Width > 0) kept.push_back(std::move(monitor));
  }
  // The partition is stable so that the others keep the server's order: B, A (primary), C becomes
  // A, B, C.
  std::stable_partition(kept.begin(), kept.end(), [](const TMonitor& monitor) { return monitor.Primary; });
  if (kept.empty()) kept.push_back(TMonitor{std::string(), TRect{0, 0, root_size.Width, root_size.Height}, true});
  return kept;
}

std::vector<TMonitor> ListX11Monitors(Display* display) {
  std::vector<TMonitor> monitors;
  if (HasMonitorList(display)) {
    int count = 0;
    if (XRRMonitorInfo* info = XRRGetMonitors(display, DefaultRootWindow(display), True, &count)) {
      for (int i = 0; i < count; ++i) {
        TMonitor monitor;
        // XGetAtomName raises an X error for None, so it is not asked then and Name stays empty.
        // The text belongs to Xlib and is freed once copied.
        if (char* name = info[i].name != None ? XGetAtomName(display, info[i].name) : nullptr) {
          monitor.Name = name;
          XFree(name);
        }
        monitor.Area = {info[i].x, info[i].y, info[i].width, info[i].height};
        monitor.Primary = info[i].primary != 0;
        monitors.push_back(std::move(monitor));
      }
      XRRFreeMonitors(info);
    }
  }
  return ArrangeX11Monitors(std::move(monitors), X11RootSize(display));
}

TDesktopLayout X11RootLayout(Display* display) {
  TDesktopLayout layout;
  const TScreenSize root_size = X11RootSize(display);
  layout.Monitors = ListX11Monitors(display);
  layout.Mode = TPictureMode::Spanned;
  layout.Canvas = TRect{0, 0, root_size.Width, root_size.Height};
  return layout;
}

void SelectX11LayoutEvents(Display* display) {
  const Window root = DefaultRootWindow(display);
  int event_base = 0;
  int error_base = 0;
  if (XRRQueryExtension(display, &event_base, &error_base)) {
    XRRSelectInput(display, root, RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
  }
  XWindowAttributes attributes;
  long mask = StructureNotifyMask;
  // XSelectInput replaces this connection's whole mask for the window, so the bits already
  // selected are read and joined in first.
  if (XGetWindowAttributes(display, root, &attributes)) mask |= attributes.your_event_mask;
  XSelectInput(display, root, mask);
}

bool IsX11LayoutEvent(Display* display, XEvent& event) {
  int event_base = 0;
  int error_base = 0;
  const bool randr = XRRQueryExtension(display, &event_base, &error_base);
  if (randr) XRRUpdateConfiguration(&event);
  if (event.type == ConfigureNotify) return event.xconfigure.window == DefaultRootWindow(display);
  // RandR's event numbers are offsets from a base the server assigns at run time. CRTC and output
  // changes both arrive as RRNotify.
  return randr && (event.type == event_base + RRScreenChangeNotify || event.type == event_base + RRNotify);
}

}  // namespace dayarc::platform::linux_desktop
