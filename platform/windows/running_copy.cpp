/*
 * Lets a second start reach the copy already running, by posting a reload message to its hidden
 * window, and shows the user a notice in a message box.
 */
#include "platform/running_copy.h"

#include "platform/process.h"
#include "platform/windows/message_window.h"
#include "platform/windows/windows_text.h"

namespace dayarc::platform {

std::string AskRunningCopyToReload(const TLockResult&) {
  // The running copy's hidden window is a top-level one of this session.
  HWND window = FindWindowW(windows_desktop::kMessageWindowClass, windows_desktop::kMessageWindowTitle);
  if (!window) return "its hidden window was not found";
  // Posting does not wait for an answer: an empty result means the message was queued, not that
  // the reload has happened.
  if (!PostMessageW(window, windows_desktop::ReloadMessage(), 0, 0)) {
    return "the message to its hidden window was refused: " + LastErrorText();
  }
  return std::string();
}

void ShowNotice(const std::string& text) {
  const std::wstring wide = windows_desktop::ToWide(text).value_or(L"dayarc is already running");
  MessageBoxW(nullptr, wide.c_str(), L"dayarc", MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
}

}  // namespace dayarc::platform
