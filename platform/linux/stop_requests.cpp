// Polite stops on Linux: the signals only mark the stop and wake the wait,
// so that the exit path runs in normal context.
#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/linux/stop_pipe.h"
#include "platform/process.h"
#include "platform/stop_requests.h"

namespace dayarc::platform {
namespace {

std::atomic<bool> stop_requested{false};
std::atomic<bool> reload_requested{false};
int stop_pipe[2] = {-1, -1};

extern "C" void NoteStopSignal(int signal_number) {
  const int saved = errno;
  if (signal_number == SIGUSR1) {
    reload_requested.store(true);
  } else {
    stop_requested.store(true);
  }
  if (stop_pipe[1] >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = write(stop_pipe[1], &byte, 1);
  }
  errno = saved;
}

}  // namespace

namespace linux_desktop {

int StopPipeReadEnd() { return stop_pipe[0]; }

bool TakeReloadRequest() { return reload_requested.exchange(false); }

void DrainStopPipe() {
  if (stop_pipe[0] < 0) return;
  char buffer[64];
  while (read(stop_pipe[0], buffer, sizeof(buffer)) > 0) {
  }
}

}  // namespace linux_desktop

void InstallStopRequests() {
  if (stop_pipe[0] < 0 && pipe2(stop_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    stop_pipe[0] = stop_pipe[1] = -1;
  }
  struct sigaction action {};
  action.sa_handler = NoteStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  // SIGUSR1 asks for Config.ini to be read again and a new frame now.
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP, SIGUSR1}) sigaction(signal_number, &action, nullptr);
}

bool PoliteStopRequested() { return stop_requested.load(); }

void ReloadTimeZone() {
  // glibc reads the zone file again only when TZ changes, so a changed
  // /etc/localtime needs TZ to change twice.
  const char* tz = std::getenv("TZ");
  if (tz) {
    const std::string saved = tz;
    setenv("TZ", "UTC0", 1);
    tzset();
    setenv("TZ", saved.c_str(), 1);
  } else {
    setenv("TZ", "UTC0", 1);
    tzset();
    unsetenv("TZ");
  }
  tzset();
}

}  // namespace dayarc::platform
