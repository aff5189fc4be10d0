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
#include <string>
#include <vector>

#include "platform/linux/linux_desktop.h"

extern char** environ;

namespace dayarc::platform::linux_desktop {

int RunCommand(const std::vector<std::string>& argv, std::string* output, int timeout_ms) {
  if (output) output->clear();
  if (argv.empty()) return -1;
  int pipe_fds[2] = {-1, -1};
  if (output && pipe2(pipe_fds, O_CLOEXEC) != 0) return -1;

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
    return -1;
  }

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  auto remaining_ms = [&]() {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
  };
  bool timed_out = false;

  if (output) {
    // Read to the end, so that the child never blocks on a full pipe; what
    // goes beyond the limit is drained and dropped.
    constexpr std::size_t kOutputLimit = 1 << 16;
    char buffer[4096];
    for (;;) {
      pollfd ready{pipe_fds[0], POLLIN, 0};
      const int polled = poll(&ready, 1, remaining_ms());
      if (polled == 0) {
        timed_out = true;
        break;
      }
      if (polled < 0) {
        if (errno == EINTR) continue;
        break;
      }
      const ssize_t got = read(pipe_fds[0], buffer, sizeof(buffer));
      if (got == 0) break;
      if (got < 0) {
        if (errno == EINTR) continue;
        break;
      }
      const std::size_t room = kOutputLimit - std::min(kOutputLimit, output->size());
      output->append(buffer, std::min(room, static_cast<std::size_t>(got)));
    }
    close(pipe_fds[0]);
  }

  int status = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) return -1;
    if (timed_out || remaining_ms() == 0) {
      kill(pid, SIGKILL);
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      return -1;
    }
    const timespec pause{0, 2 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace dayarc::platform::linux_desktop
