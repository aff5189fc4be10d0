// The hidden window that brings the system's news to a program without a
// window of its own: sleep and resume, clock and zone changes, display
// changes, WM_CLOSE (what taskkill without /F sends) and the end of the
// session. A top-level window, never shown: a message-only window receives
// no broadcasts.
#pragma once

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

  // Serves every pending message of this thread.
  void Poll();
  // As TDesktop::WaitUntil.
  TWake WaitUntil(std::chrono::system_clock::time_point deadline);

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT OnMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void Note(TWake wake);

  HWND window_ = nullptr;
  HANDLE timer_ = nullptr;
  std::string problem_;
  // Wakes seen since the last WaitUntil returned, one bit per TWake.
  unsigned pending_ = 0;
};

// The waitable timer's absolute due time for a wall-clock moment: 100 ns
// units since 1601-01-01 UTC.
LONGLONG FileTimeOf(std::chrono::system_clock::time_point moment);

}  // namespace dayarc::platform::windows_desktop
