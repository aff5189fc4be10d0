#include "platform/windows/message_window.h"

#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstdint>
#include <limits>
#include <optional>

#include "platform/windows/config_watch.h"
#include "platform/windows/stop_requests.h"
#include "platform/windows/windows_text.h"
#include "platform/stop_requests.h"
#include "platform/process.h"

namespace dayarc::platform::windows_desktop {
namespace {

unsigned Bit(TWake wake) { return 1u << static_cast<unsigned>(wake); }

// The order in which wakes that came together are told: a request to read
// Config.ini again must not be lost (the layout is looked at before every
// frame anyway), a changed layout needs more than a new frame, and a clock
// change also re-reads the zone.
constexpr TWake kWakeOrder[] = {TWake::Reload, TWake::LayoutChanged, TWake::ClockChanged, TWake::Resumed};

int64_t SteadyMs() { return static_cast<int64_t>(GetTickCount64()); }

ATOM RegisterWindowClass(HINSTANCE instance, WNDPROC procedure) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = procedure;
  window_class.hInstance = instance;
  window_class.lpszClassName = kMessageWindowClass;
  const ATOM atom = RegisterClassExW(&window_class);
  if (atom == 0 && GetLastError() == ERROR_CLASS_ALREADY_EXISTS) return 1;
  return atom;
}

// Set once the process has begun to exit, by an exit hook registered after
// the program's own (so it runs first): a WM_ENDSESSION sent while the
// program's exit path runs (its wallpaper change broadcasts, and serves
// sent messages meanwhile) must not start the exit path again.
std::atomic<bool> exiting{false};

void NoteExiting() { exiting.store(true); }

void WatchForExit() {
  static const bool registered = std::atexit(NoteExiting) == 0;
  (void)registered;
}

}  // namespace

UINT ReloadMessage() {
  static const UINT message = RegisterWindowMessageW(L"dayarc-reload");
  return message;
}

LONGLONG FileTimeOf(std::chrono::system_clock::time_point moment) {
  // 1601-01-01 to 1970-01-01 in 100 ns units.
  constexpr LONGLONG kUnixEpoch = 116444736000000000LL;
  using TTicks = std::chrono::duration<LONGLONG, std::ratio<1, 10000000>>;
  const LONGLONG ticks = std::chrono::duration_cast<TTicks>(moment.time_since_epoch()).count();
  // A negative due time would be read as a relative one.
  if (ticks <= -kUnixEpoch) return 1;
  if (ticks > std::numeric_limits<LONGLONG>::max() - kUnixEpoch) return std::numeric_limits<LONGLONG>::max();
  return ticks + kUnixEpoch;
}

TMessageWindow::TMessageWindow() {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  if (!RegisterWindowClass(instance, Procedure)) {
    problem_ = "cannot register the hidden window's class: " + LastErrorText();
  } else {
    // No WS_VISIBLE and never shown; WS_EX_TOOLWINDOW keeps it off the
    // task switcher should anything ever show it.
    window_ = CreateWindowExW(WS_EX_TOOLWINDOW, kMessageWindowClass, kMessageWindowTitle, WS_POPUP, 0, 0, 0, 0, nullptr,
                              nullptr, instance, this);
    if (!window_) problem_ = "cannot create the hidden window: " + LastErrorText();
  }
  // Absolute due times follow the wall clock, so time asleep counts and a
  // clock set forward brings the frame forward.
  timer_ = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_MANUAL_RESET, TIMER_ALL_ACCESS);
  if (!timer_ && problem_.empty()) problem_ = "cannot create the waitable timer: " + LastErrorText();
}

TMessageWindow::~TMessageWindow() {
  if (window_) {
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
  if (timer_) CloseHandle(timer_);
}

void TMessageWindow::Poll() {
  // The program has registered its exit path by the time it serves
  // messages.
  WatchForExit();
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

TWake TMessageWindow::WaitUntil(std::chrono::system_clock::time_point deadline) {
  for (;;) {
    Poll();
    if (PoliteStopRequested()) return TWake::Stop;
    for (const TWake wake : kWakeOrder) {
      if (pending_ & Bit(wake)) {
        pending_ = 0;
        return wake;
      }
    }
    if (TakeSettledConfigChange(SteadyMs())) return TWake::Reload;
    const auto now = std::chrono::system_clock::now();
    if (now >= deadline) return TWake::Due;

    HANDLE handles[3];
    DWORD count = 0;
    DWORD timeout = INFINITE;
    LARGE_INTEGER due;
    due.QuadPart = FileTimeOf(deadline);
    if (timer_ && SetWaitableTimer(timer_, &due, 0, nullptr, nullptr, FALSE)) {
      handles[count++] = timer_;
    } else {
      // Without the timer, slices of a second keep the deadline close.
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
      timeout = static_cast<DWORD>(std::clamp<long long>(left, 1, 1000));
    }
    if (HANDLE stop = StopEvent()) handles[count++] = stop;
    const DWORD config_index = count;
    if (HANDLE config = ConfigChangeHandle()) handles[count++] = config;
    // A save of Config.ini is read once it has settled.
    if (const std::optional<int64_t> settle_ms = ConfigSettleLeftMs(SteadyMs())) {
      timeout = std::min<DWORD>(timeout, static_cast<DWORD>(*settle_ms));
    }
    const DWORD result = MsgWaitForMultipleObjectsEx(count, count ? handles : nullptr, timeout, QS_ALLINPUT,
                                                     MWMO_INPUTAVAILABLE);
    if (result == WAIT_FAILED) Sleep(static_cast<DWORD>(std::min<DWORD>(timeout, 1000)));
    if (config_index < count && result == WAIT_OBJECT_0 + config_index) NoteConfigChange(SteadyMs());
  }
}

void TMessageWindow::Note(TWake wake) { pending_ |= Bit(wake); }

LRESULT CALLBACK TMessageWindow::Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<TMessageWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self) return self->OnMessage(window, message, wparam, lparam);
  return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT TMessageWindow::OnMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == ReloadMessage() && message != 0) {
    Note(TWake::Reload);
    return 0;
  }
  switch (message) {
    case WM_POWERBROADCAST:
      if (wparam == PBT_APMRESUMEAUTOMATIC || wparam == PBT_APMRESUMESUSPEND) Note(TWake::Resumed);
      return TRUE;
    case WM_TIMECHANGE:
      // Before anything paints: the C run-time library keeps the zone it
      // read first.
      _tzset();
      Note(TWake::ClockChanged);
      return 0;
    case WM_DISPLAYCHANGE:
      Note(TWake::LayoutChanged);
      return 0;
    case WM_SETTINGCHANGE:
      // The program's own SPI_SETDESKWALLPAPER comes back here too.
      if (wparam == SPI_SETWORKAREA) Note(TWake::LayoutChanged);
      return 0;
    case WM_CLOSE:
      NoteStop();
      return 0;
    case WM_QUERYENDSESSION:
      NoteStop();
      return TRUE;
    case WM_ENDSESSION:
      if (wparam) {
        // The system may end the process as soon as this returns, so the
        // exit path runs here.
        NoteStop();
        if (!exiting.exchange(true)) std::exit(0);
      }
      return 0;
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

}  // namespace dayarc::platform::windows_desktop
