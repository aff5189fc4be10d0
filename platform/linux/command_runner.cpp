// Starting helper programs: an argument vector, never a shell, and a time
// limit.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/linux_desktop.h"
#include "platform/stop_requests.h"

extern char** environ;

namespace dayarc::platform::linux_desktop {

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// When the helpers' share of the exit path ends; set when a helper first
// sees the stop.
std::optional<steady_clock::time_point> stop_budget_end;

// The latest a helper started now may run until, by its own limit and, once
// a stop was asked, the stop's; nullopt when the stop's budget is used up.
std::optional<steady_clock::time_point> LimitFrom(steady_clock::time_point now, steady_clock::time_point own) {
  if (!PoliteStopRequested()) return own;
  if (!stop_budget_end) stop_budget_end = now + milliseconds(kStopCommandLimitMs * 2);
  if (now >= *stop_budget_end) return std::nullopt;
  return std::min({own, now + milliseconds(kStopCommandLimitMs), *stop_budget_end});
}

}  // namespace

int HelperLimitMs(int own_ms) {
  const steady_clock::time_point now = steady_clock::now();
  const std::optional<steady_clock::time_point> until = LimitFrom(now, now + milliseconds(own_ms));
  if (!until) return 0;
  return static_cast<int>(std::chrono::duration_cast<milliseconds>(*until - now).count());
}

std::string StopLimitText() {
  return std::to_string(kStopCommandLimitMs / 1000) + "." + std::to_string(kStopCommandLimitMs % 1000 / 100) + " s";
}

int RunCommand(const std::vector<std::string>& argv, std::string* output, int timeout_ms) {
  if (output) output->clear();
  if (argv.empty()) return kCommandNotRun;
  const steady_clock::time_point started = steady_clock::now();
  const bool stopping_at_start = PoliteStopRequested();
  std::optional<steady_clock::time_point> deadline = LimitFrom(started, started + milliseconds(timeout_ms));
  if (!deadline) return kCommandCutShort;

  int pipe_fds[2] = {-1, -1};
  if (output && pipe2(pipe_fds, O_CLOEXEC) != 0) return kCommandNotRun;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (output) {
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (output) close(pipe_fds[1]);
  if (spawned != 0) {
    if (output) close(pipe_fds[0]);
    return kCommandNotRun;
  }

  // In slices, so that a stop asked meanwhile shortens the wait at once.
  constexpr int kSliceMs = 20;
  constexpr std::size_t kOutputLimit = 1 << 16;
  int reading = output ? pipe_fds[0] : -1;
  bool stopping = stopping_at_start;
  int status = 0;
  for (;;) {
    const steady_clock::time_point now = steady_clock::now();
    if (!stopping && PoliteStopRequested()) {
      stopping = true;
      deadline = LimitFrom(now, *deadline);
      if (!deadline) deadline = now;
    }
    if (now >= *deadline) {
      kill(pid, SIGKILL);
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      if (reading >= 0) close(reading);
      return stopping ? kCommandCutShort : kCommandTimedOut;
    }
    const int slice = static_cast<int>(
        std::min<milliseconds::rep>(kSliceMs, std::chrono::duration_cast<milliseconds>(*deadline - now).count() + 1));
    if (reading >= 0) {
      // Read to the end, so that the child never blocks on a full pipe;
      // what goes beyond the limit is drained and dropped.
      pollfd ready{reading, POLLIN, 0};
      const int polled = poll(&ready, 1, slice);
      if (polled < 0 && errno != EINTR) {
        close(reading);
        reading = -1;
      } else if (polled > 0) {
        char buffer[4096];
        const ssize_t got = read(reading, buffer, sizeof(buffer));
        if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) {
          close(reading);
          reading = -1;
        } else if (got > 0) {
          const std::size_t room = kOutputLimit - std::min(kOutputLimit, output->size());
          output->append(buffer, std::min(room, static_cast<std::size_t>(got)));
        }
      }
      continue;
    }
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) return kCommandNotRun;
    const timespec pause{0, 2 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
  if (WIFSIGNALED(status)) return -(kCommandSignalBase + WTERMSIG(status));
  return WIFEXITED(status) ? WEXITSTATUS(status) : kCommandNotRun;
}

}  // namespace dayarc::platform::linux_desktop
