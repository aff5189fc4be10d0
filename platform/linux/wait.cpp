#include "platform/linux/wait.h"

#include <poll.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>

#include "platform/linux/config_watch.h"
#include "platform/linux/file_watch.h"
#include "platform/linux/stop_pipe.h"
#include "platform/stop_requests.h"

namespace dayarc::platform::linux_desktop {
namespace {

int64_t ClockNs(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Time spent suspended so far: the boot-time clock counts it, the monotonic
// one does not.
int64_t SuspendedNs() { return ClockNs(CLOCK_BOOTTIME) - ClockNs(CLOCK_MONOTONIC); }

constexpr int64_t kResumeThresholdNs = 2'000'000'000;

// The zone files by name: a new link (timedatectl renames one into place),
// a changed target, a file written or replaced. Writes elsewhere in /etc
// never end a wait.
TFileWatch& ZoneWatch() {
  static TFileWatch watch({{"/etc/localtime", TWatchScope::Entry}, {"/etc/timezone", TWatchScope::Entry}});
  return watch;
}

int64_t SteadyMs() { return ClockNs(CLOCK_MONOTONIC) / 1000000; }

}  // namespace

TWake WaitForWake(std::chrono::system_clock::time_point deadline, const std::vector<TWatchedDescriptor>& watched) {
  if (PoliteStopRequested()) return TWake::Stop;
  if (TakeReloadRequest()) return TWake::Reload;
  if (TakeSettledConfigChange(SteadyMs())) return TWake::Reload;
  const int64_t suspended_before = SuspendedNs();
  const int64_t deadline_ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch()).count();

  // An absolute timer on the wall clock: it fires at the deadline whatever
  // the time asleep, and is cancelled when the clock is set or the system
  // resumes, which wakes the wait too.
  const int timer = timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
  if (timer >= 0) {
    itimerspec when{};
    const int64_t at = std::max<int64_t>(deadline_ns, 1);
    when.it_value.tv_sec = static_cast<time_t>(at / 1000000000);
    when.it_value.tv_nsec = static_cast<long>(at % 1000000000);
    if (timerfd_settime(timer, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &when, nullptr) != 0) {
      close(timer);
      return TWake::Due;
    }
  }
  struct TTimerCloser {
    int fd;
    ~TTimerCloser() {
      if (fd >= 0) close(fd);
    }
  } closer{timer};

  TFileWatch& zone = ZoneWatch();
  for (;;) {
    std::vector<pollfd> fds;
    fds.push_back({timer, POLLIN, 0});
    fds.push_back({StopPipeReadEnd(), POLLIN, 0});
    fds.push_back({zone.Fd(), POLLIN, 0});
    fds.push_back({ConfigWatchFd(), POLLIN, 0});
    for (const TWatchedDescriptor& w : watched) fds.push_back({w.Fd, POLLIN, 0});
    // Without a timer descriptor the wall clock is looked at once a second.
    int timeout_ms = -1;
    if (timer < 0) {
      const int64_t left_ms = (deadline_ns - ClockNs(CLOCK_REALTIME)) / 1000000;
      if (left_ms <= 0) return TWake::Due;
      timeout_ms = static_cast<int>(std::min<int64_t>(left_ms, 1000));
    }
    // A save of Config.ini is read once it has settled.
    if (const std::optional<int64_t> settle_ms = ConfigSettleLeftMs(SteadyMs())) {
      timeout_ms = timeout_ms < 0 ? static_cast<int>(*settle_ms)
                                  : std::min(timeout_ms, static_cast<int>(*settle_ms));
    }
    const int ready = poll(fds.data(), fds.size(), timeout_ms);
    if (PoliteStopRequested()) {
      DrainStopPipe();
      return TWake::Stop;
    }
    if (ready < 0) {
      if (errno == EINTR) continue;
      return TWake::Due;
    }
    if (SuspendedNs() - suspended_before > kResumeThresholdNs) return TWake::Resumed;
    if (fds[0].revents) {
      uint64_t expirations = 0;
      if (read(timer, &expirations, sizeof(expirations)) < 0 && errno == ECANCELED) {
        return SuspendedNs() - suspended_before > kResumeThresholdNs ? TWake::Resumed : TWake::ClockChanged;
      }
      return TWake::Due;
    }
    if (fds[1].revents) DrainStopPipe();
    if (TakeReloadRequest()) return TWake::Reload;
    if (fds[2].revents && zone.TakeChange()) return TWake::ClockChanged;
    if (fds[3].revents) NoteConfigEvents(SteadyMs());
    if (TakeSettledConfigChange(SteadyMs())) return TWake::Reload;
    for (std::size_t i = 0; i < watched.size(); ++i) {
      if (!fds[4 + i].revents) continue;
      if (const std::optional<TWake> wake = watched[i].OnReady()) return *wake;
    }
    if (timer < 0 && ClockNs(CLOCK_REALTIME) >= deadline_ns) return TWake::Due;
  }
}

void SleepMilliseconds(int32_t delay_ms) {
  if (delay_ms <= 0) return;
  timespec remaining{delay_ms / 1000, static_cast<long>(delay_ms % 1000) * 1000000L};
  clockid_t clock = CLOCK_BOOTTIME;
  for (;;) {
    const int result = clock_nanosleep(clock, 0, &remaining, &remaining);
    if (result == 0) return;
    if (result == EINTR) continue;
    if (clock == CLOCK_MONOTONIC) return;
    clock = CLOCK_MONOTONIC;
  }
}

}  // namespace dayarc::platform::linux_desktop
