#include "platform/windows/message_window.h"

#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>

#include "platform/process.h"
#include "platform/stop_requests.h"
#include "platform/windows/config_watch.h"
#include "platform/windows/stop_requests.h"
#include "platform/windows/windows_text.h"

namespace dayarc::platform::windows_desktop {
namespace {

unsigned Bit(TWake wake) { return 1u << static_cast<unsigned>(wake); }

// The order in which wakes that came together are told: a request to read
// Config.ini again must not be lost (the layout is looked at before every
// frame anyway), a changed layout needs more than a new frame, a clock
// change also re-reads the zone, and the wallpaper is looked at before
// every frame anyway.
constexpr TWake kWakeOrder[] = {TWake::Reload, TWake::LayoutChanged, TWake::ClockChanged, TWake::Resumed,
                                TWake::WallpaperChanged};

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

void NoteExitPathFinished() { SetEvent(ExitPathFinished()); }

// Registered before the program registers its exit path, so that it runs
// after it: exit hooks run last registered first.
void WatchForTheEndOfTheExitPath() {
  static const bool registered = std::atexit(NoteExitPathFinished) == 0;
  (void)registered;
}

}  // namespace

UINT ReloadMessage() {
  static const UINT message = RegisterWindowMessageW(L"dayarc-reload");
  return message;
}

HANDLE ExitPathFinished() {
  static const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return event;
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
  ExitPathFinished();
  WatchForTheEndOfTheExitPath();
  wake_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  ready_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!wake_ || !ready_) {
    problem_ = "cannot create the hidden window's events: " + LastErrorText();
  } else {
    thread_ = CreateThread(nullptr, 0, ThreadMain, this, 0, &thread_id_);
    if (!thread_) {
      problem_ = "cannot start the hidden window's thread: " + LastErrorText();
    } else {
      WaitForSingleObject(ready_, INFINITE);
    }
  }
  // Absolute due times follow the wall clock, so time asleep counts and a
  // clock set forward brings the frame forward.
  timer_ = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_MANUAL_RESET, TIMER_ALL_ACCESS);
  if (!timer_ && problem_.empty()) problem_ = "cannot create the waitable timer: " + LastErrorText();
}

TMessageWindow::~TMessageWindow() {
  // Whoever destroys the window is past the exit path, or is not a program
  // that has one: a log-off waiting for it may go on.
  if (ExitPathFinished()) SetEvent(ExitPathFinished());
  if (thread_) {
    PostThreadMessageW(thread_id_, WM_QUIT, 0, 0);
    if (window_) PostMessageW(window_, WM_NULL, 0, 0);
    WaitForSingleObject(thread_, 2000);
    CloseHandle(thread_);
  }
  if (timer_) CloseHandle(timer_);
  if (wake_) CloseHandle(wake_);
  if (ready_) CloseHandle(ready_);
}

DWORD WINAPI TMessageWindow::ThreadMain(void* parameter) {
  auto* self = static_cast<TMessageWindow*>(parameter);
  HINSTANCE instance = GetModuleHandleW(nullptr);
  self->taskbar_created_ = RegisterWindowMessageW(L"TaskbarCreated");
  HWND window = nullptr;
  if (!RegisterWindowClass(instance, Procedure)) {
    self->problem_ = "cannot register the hidden window's class: " + LastErrorText();
  } else {
    // No WS_VISIBLE and never shown; WS_EX_TOOLWINDOW keeps it off the
    // task switcher should anything ever show it.
    window = CreateWindowExW(WS_EX_TOOLWINDOW, kMessageWindowClass, kMessageWindowTitle, WS_POPUP, 0, 0, 0, 0,
                             nullptr, nullptr, instance, self);
    if (!window) self->problem_ = "cannot create the hidden window: " + LastErrorText();
  }
  self->window_ = window;
  // A thread message queue exists from the first call that makes one.
  MSG message;
  PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
  SetEvent(self->ready_);
  if (!window) return 0;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  SetWindowLongPtrW(window, GWLP_USERDATA, 0);
  DestroyWindow(window);
  return 0;
}

void TMessageWindow::Poll() {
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
    const unsigned pending = pending_.load();
    for (const TWake wake : kWakeOrder) {
      if (pending & Bit(wake)) {
        pending_.fetch_and(~pending);
        return wake;
      }
    }
    if (TakeSettledConfigChange(SteadyMs())) return TWake::Reload;
    const auto now = std::chrono::system_clock::now();
    if (now >= deadline) return TWake::Due;

    HANDLE handles[4];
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
    if (wake_) handles[count++] = wake_;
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

void TMessageWindow::Note(TWake wake) {
  pending_.fetch_or(Bit(wake));
  if (wake_) SetEvent(wake_);
}

void TMessageWindow::WaitForExitPath() {
  NoteStop();
  HANDLE finished = ExitPathFinished();
  if (!finished) return;
  const ULONGLONG until = GetTickCount64() + static_cast<ULONGLONG>(kEndSessionWait.count());
  for (;;) {
    const ULONGLONG now = GetTickCount64();
    if (now >= until) return;
    // The exit path's wallpaper change is broadcast to this window too:
    // messages sent to it are served while it waits.
    const DWORD result =
        MsgWaitForMultipleObjectsEx(1, &finished, static_cast<DWORD>(until - now), QS_SENDMESSAGE, 0);
    if (result != WAIT_OBJECT_0 + 1) return;
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
}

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
  if (taskbar_created_ != 0 && message == taskbar_created_) {
    // Explorer started again: a wallpaper object that lived in the old one
    // is gone, and the new one may have read another setting; a new frame
    // is handed over.
    shell_restarted_.store(true);
    Note(TWake::LayoutChanged);
    return 0;
  }
  switch (message) {
    case WM_POWERBROADCAST:
      if (wparam == PBT_APMRESUMEAUTOMATIC || wparam == PBT_APMRESUMESUSPEND) Note(TWake::Resumed);
      return TRUE;
    case WM_TIMECHANGE:
      // The main thread reads the zone again before it paints: the C
      // run-time library keeps the zone it read first.
      Note(TWake::ClockChanged);
      return 0;
    case WM_DISPLAYCHANGE:
      Note(TWake::LayoutChanged);
      return 0;
    case WM_SETTINGCHANGE:
      if (wparam == SPI_SETWORKAREA) Note(TWake::LayoutChanged);
      // The program's own changes come back here too; the binding tells
      // them from the user's.
      if (wparam == SPI_SETDESKWALLPAPER || wparam == SPI_SETHIGHCONTRAST) Note(TWake::WallpaperChanged);
      return 0;
    case WM_CLOSE:
      NoteStop();
      return 0;
    case WM_QUERYENDSESSION:
      // Only a question: the user may still cancel the log-off (a program
      // with unsaved work asks), and dayarc then goes on as before.
      return TRUE;
    case WM_ENDSESSION:
      if (wparam && !ending_session_) {
        ending_session_ = true;
        // The system may end the process as soon as this returns.
        WaitForExitPath();
      }
      return 0;
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

}  // namespace dayarc::platform::windows_desktop
