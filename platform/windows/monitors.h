// The monitors as Windows has them, in physical pixels (the process is made
// per-monitor DPI aware first).
#pragma once

#include <vector>

#include "platform/desktop.h"

namespace dayarc::platform::windows_desktop {

// Per-monitor DPI awareness for a process started without the manifest
// that asks for it (the tests); the program's manifest already does.
void MakeProcessDpiAware();

// EnumDisplayMonitors with each one's rectangle, name and primary flag, in
// the system's order.
std::vector<TMonitor> ListMonitors();
// SM_XVIRTUALSCREEN, SM_YVIRTUALSCREEN, SM_CXVIRTUALSCREEN, SM_CYVIRTUALSCREEN.
TRect VirtualScreen();
// SM_CXSCREEN by SM_CYSCREEN at (0, 0).
TRect PrimaryScreen();

// The layout of those monitors: the primary first, the others in the order
// given; the canvas is the virtual screen, or the monitors' bounding box
// where a change came between the two readings. No monitors (a session
// without a display): one of the primary screen's size.
TDesktopLayout ArrangeLayout(std::vector<TMonitor> monitors, TRect virtual_screen, TRect primary_screen,
                             TPictureMode mode);

// Whether a rectangle lies wholly inside another.
bool Contains(const TRect& outer, const TRect& inner);

}  // namespace dayarc::platform::windows_desktop
