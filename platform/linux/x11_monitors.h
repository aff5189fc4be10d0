// The monitors of an X screen, for every binding that runs on X11.
#pragma once

#include <X11/Xlib.h>

#include <vector>

#include "platform/desktop.h"

namespace dayarc::platform::linux_desktop {

// The root window's size as the server has it now (a round trip, so a
// resize shows before Xlib's own copy of the screen is updated).
TScreenSize X11RootSize(Display* display);

// The active RandR monitors of the default screen: primary first, each cut
// to the root window, never empty. A monitor's Name is its RandR name, which
// for the monitors the server makes itself is the output's ("HDMI-1"); a
// monitor set with xrandr --setmonitor has the name given there. Without
// RandR 1.5, or when no monitor lies on the root, one monitor of the whole
// root without a name.
std::vector<TMonitor> ListX11Monitors(Display* display);

// The pure part of ListX11Monitors: monitors in the server's order, the
// primary moved to the front, cut to a root of root_size; empty ones go.
std::vector<TMonitor> ArrangeX11Monitors(std::vector<TMonitor> monitors, TScreenSize root_size);

// The monitors with the root window as the one spanned picture's canvas.
TDesktopLayout X11RootLayout(Display* display);

// Asks for the events that tell of a new layout on the default screen's
// root: RandR's screen, CRTC and output changes, and the root's
// ConfigureNotify, the only event xrandr --setmonitor and --delmonitor
// cause. What this connection selected on the root before is kept.
void SelectX11LayoutEvents(Display* display);

// Whether event is one of those; it is handed to Xlib's RandR bookkeeping
// either way, which keeps DisplayWidth and DisplayHeight current.
bool IsX11LayoutEvent(Display* display, XEvent& event);

}  // namespace dayarc::platform::linux_desktop
