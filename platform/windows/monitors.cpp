/*
 * Reads the monitors and screen sizes from Windows and arranges them into one desktop layout.
 * ListMonitors, VirtualScreen and PrimaryScreen each ask the system separately, so their answers
 * can disagree when the display changes in between. ArrangeLayout makes no system calls: it takes
 * those readings as arguments, checks them against each other and chooses the canvas.
 * MakeProcessDpiAware has to come before the readings for them to be in physical pixels.
 */
#include "platform/windows/monitors.h"

#include <algorithm>
#include <cstdint>

#include "platform/windows/win32.h"
#include "platform/windows/windows_text.h"

namespace dayarc::platform::windows_desktop {
namespace {

BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
  auto* monitors = reinterpret_cast<std::vector<TMonitor>*>(data);
  MONITORINFOEXW info{};
  info.cbSize = sizeof(info);
  // Returning TRUE keeps the enumeration going: a monitor that cannot be read or has an empty area
  // is left out, and the others are still listed.
  if (!GetMonitorInfoW(monitor, &info)) return TRUE;
  const RECT& r = info.rcMonitor;
  if (r.right <= r.left || r.bottom <= r.top) return TRUE;
  TMonitor entry;
  entry.Name = Utf8Of(info.szDevice);
  entry.Area = TRect{r.left, r.top, r.right - r.left, r.bottom - r.top};
  entry.Primary = (info.dwFlags & MONITORINFOF_PRIMARY) != 0;
  monitors->push_back(std::move(entry));
  return TRUE;
}

// Needs at least one monitor, since it starts from front(). Monitors at X -1920 (1920 wide) and X
// 0 (2560 wide) give left -1920 and width 4480.
TRect BoundingBox(const std::vector<TMonitor>& monitors) {
  int64_t left = monitors.front().Area.X, top = monitors.front().Area.Y;
  int64_t right = left + monitors.front().Area.Width, bottom = top + monitors.front().Area.Height;
  for (const TMonitor& m : monitors) {
    left = std::min<int64_t>(left, m.Area.X);
    top = std::min<int64_t>(top, m.Area.Y);
    right = std::max<int64_t>(right, int64_t{m.Area.X} + m.Area.Width);
    bottom = std::max<int64_t>(bottom, int64_t{m.Area.Y} + m.Area.Height);
  }
  return TRect{static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right - left),
               static_cast<int32_t>(bottom - top)};
}

}  // namespace

void MakeProcessDpiAware() {
  // Looked up, so that the program still starts where user32 lacks it.
  using TSetContext = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT);
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  if (!user32) return;
  auto set_context =
      reinterpret_cast<TSetContext>(reinterpret_cast<void*>(GetProcAddress(user32, "SetProcessDpiAwarenessContext")));
  // Fails harmlessly when the manifest has set it already.
  if (set_context) set_context(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
}

std::vector<TMonitor> ListMonitors() {
  std::vector<TMonitor> monitors;
  EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&monitors));
  return monitors;
}

TRect VirtualScreen() {
  return TRect{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
               GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

TRect PrimaryScreen() { return TRect{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

bool Contains(const TRect& outer, const TRect& inner) {
  // Shared edges count as inside. The sums are made in 64 bits so that a far edge cannot overflow
  // 32.
  return inner.X >= outer.X && inner.Y >= outer.Y &&
         int64_t{inner.X} + inner.Width <= int64_t{outer.X} + outer.Width &&
         int64_t{inner.Y} + inner.Height <= int64_t{outer.Y} + outer.Height;
}

TDesktopLayout ArrangeLayout(std::vector<TMonitor> monitors, TRect virtual_screen, TRect primary_screen,
                             TPictureMode mode) {
  if (monitors.empty()) {
    // The size is kept to at least 1 by 1, even when the system reports zero.
    TDesktopLayout layout = SingleMonitorLayout(TScreenSize{std::max(primary_screen.Width, 1),
                                                            std::max(primary_screen.Height, 1)});
    layout.Mode = mode;
    return layout;
  }
  // Stable, so the monitors keep their given order within each group. If none is flagged, the
  // first one listed becomes the primary below.
  std::stable_partition(monitors.begin(), monitors.end(), [](const TMonitor& m) { return m.Primary; });
  // One primary, the first: the program names its main file after it.
  for (std::size_t i = 0; i < monitors.size(); ++i) monitors[i].Primary = i == 0;
  TDesktopLayout layout;
  layout.Mode = mode;
  // A virtual screen 1920 wide at X 0 does not contain a monitor from 1920 to 3840, so the
  // bounding box is used instead.
  const bool inside = virtual_screen.Width > 0 && virtual_screen.Height > 0 &&
                      std::all_of(monitors.begin(), monitors.end(),
                                  [&](const TMonitor& m) { return Contains(virtual_screen, m.Area); });
  // Must come before the move below, which empties the list that BoundingBox reads.
  layout.Canvas = inside ? virtual_screen : BoundingBox(monitors);
  layout.Monitors = std::move(monitors);
  return layout;
}

}  // namespace dayarc::platform::windows_desktop
