#include "platform/windows/stop_requests.h"

#include <time.h>

#include <atomic>

#include "platform/process.h"
#include "platform/stop_requests.h"

namespace dayarc::platform {
namespace windows_desktop {
namespace {

std::atomic<bool> stop_requested{false};

HANDLE CreateStopEvent() { return CreateEventW(nullptr, TRUE, FALSE, nullptr); }

BOOL WINAPI NoteConsoleControl(DWORD event) {
  NoteStop();
  switch (event) {
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      // Returning ends the process at once; the main thread's exit path
      // ends it instead, and the system's own time limit still applies.
      Sleep(20000);
      return TRUE;
    default:
      return TRUE;
  }
}

}  // namespace

HANDLE StopEvent() {
  static const HANDLE event = CreateStopEvent();
  return event;
}

void NoteStop() {
  stop_requested.store(true);
  if (HANDLE event = StopEvent()) SetEvent(event);
}

}  // namespace windows_desktop

void InstallStopRequests() {
  windows_desktop::StopEvent();
  SetConsoleCtrlHandler(windows_desktop::NoteConsoleControl, TRUE);
  // An update that closes dayarc through the Restart Manager (a log-off
  // message with ENDSESSION_CLOSEAPP, taken as a stop) starts it again
  // afterwards. Not after a crash or a hang, and not after a restart of the
  // machine: the Run value starts it at the next log-in.
  RegisterApplicationRestart(nullptr, RESTART_NO_CRASH | RESTART_NO_HANG | RESTART_NO_REBOOT);
}

bool PoliteStopRequested() { return windows_desktop::stop_requested.load(); }

// The C run-time library keeps the zone it read at start-up.
void ReloadTimeZone() { _tzset(); }

}  // namespace dayarc::platform
