// The hidden window that brings the system's news to a program without a
// window of its own: sleep and resume, clock and zone changes, display
// changes, the desktop's wallpaper changes, a new Explorer, WM_CLOSE (what
// taskkill without /F sends) and the end of the session. A top-level window,
// never shown: a message-only window receives no broadcasts.
//
// The window lives on a thread of its own. The end of the session is told
// by a message sent from another process, and the system may end this one
// as soon as the handler returns; the exit path, which hands the wallpaper
// back through COM, cannot run inside such a send. So the handler asks the
// main thread for a stop and waits, serving sent messages meanwhile, until
// the exit path has finished or kEndSessionWait has passed.
#pragma once

#include <atomic>
#include <chrono>
#include <string>

#include "platform/desktop.h"
#include "platform/windows/win32.h"

namespace dayarc::platform::windows_desktop {

inline constexpr wchar_t kMessageWindowClass[] = L"dayarc hidden window";
inline constexpr wchar_t kMessageWindowTitle[] = L"dayarc";

// The message a second start posts to the hidden window: read Config.ini
// again and paint (TWake::Reload).
UINT ReloadMessage();

// How long WM_ENDSESSION waits for the exit path: well inside the 5 s after
// which the system counts a program as one that holds up the log-off.
inline constexpr std::chrono::milliseconds kEndSessionWait{3000};

class TMessageWindow {
 public:
  TMessageWindow();
  ~TMessageWindow();
  TMessageWindow(const TMessageWindow&) = delete;
  TMessageWindow& operator=(const TMessageWindow&) = delete;

  // Null when the window could not be made (Problem() says why); the wait
  // then still keeps its deadline.
  HWND Handle() const { return window_; }
  const std::string& Problem() const { return problem_; }

  // Serves every pending message of the calling thread (COM's calls to the
  // main thread's apartment among them).
  void Poll();
  // As TDesktop::WaitUntil.
  TWake WaitUntil(std::chrono::system_clock::time_point deadline);
  // Whether Explorer announced a new taskbar (it was restarted) since the
  // last call.
  bool TakeShellRestart() { return shell_restarted_.exchange(false); }

 private:
  static DWORD WINAPI ThreadMain(void* self);
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT OnMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void Note(TWake wake);
  void WaitForExitPath();

  HWND window_ = nullptr;
  HANDLE thread_ = nullptr;
  DWORD thread_id_ = 0;
  HANDLE ready_ = nullptr;
  HANDLE timer_ = nullptr;
  // Set by the window's thread with each wake, for the wait to watch.
  HANDLE wake_ = nullptr;
  UINT taskbar_created_ = 0;
  std::string problem_;
  // Wakes seen since the last WaitUntil returned, one bit per TWake.
  std::atomic<unsigned> pending_{0};
  std::atomic<bool> shell_restarted_{false};
  bool ending_session_ = false;
};

// The waitable timer's absolute due time for a wall-clock moment: 100 ns
// units since 1601-01-01 UTC.
LONGLONG FileTimeOf(std::chrono::system_clock::time_point moment);

// Set when the process has run its exit path to the end (the last exit hook
// of all): what WM_ENDSESSION waits for.
HANDLE ExitPathFinished();

}  // namespace dayarc::platform::windows_desktop
