/*
 * Starts and ends helper programs, and builds the layout for desktops that take one picture per
 * monitor. Start prepares everything that allocates before it forks, then returns a pid for
 * Running and End. Both of these may reap the child, after which the system can reuse the number,
 * so a caller must drop a pid once it is reported as ended.
 */
#include "platform/linux/child_processes.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/linux/linux_desktop.h"

extern char** environ;

namespace dayarc::platform::linux_desktop {
namespace {

// The file execvp would run, found before the fork so that the child does
// nothing but async-signal-safe calls.
std::string FindProgram(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::string_view list = path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    const std::size_t colon = list.find(':');
    const std::string_view entry = list.substr(0, colon);
    // An empty entry in PATH means the current folder, so "/usr/bin::/bin" tries "." second.
    const std::string folder = entry.empty() ? std::string(".") : std::string(entry);
    const std::string candidate = folder + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    if (colon == std::string_view::npos) return std::string();
    list.remove_prefix(colon + 1);
  }
}

class TSystemChildProcesses final : public TChildProcesses {
 public:
  int Run(const std::vector<std::string>& argv, std::string* output, int timeout_ms) override {
    return RunCommand(argv, output, timeout_ms);
  }

  int Start(const std::vector<std::string>& argv, int* output_fd) override {
    if (argv.empty()) return -1;
    const std::string program = FindProgram(argv[0]);
    if (program.empty()) return -1;
    // The pointers lead into argv's strings, which the child still has in its copy of the memory.
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    int pipe_fds[2] = {-1, -1};
    if (output_fd && pipe2(pipe_fds, O_CLOEXEC) != 0) return -1;
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
      // The parent's death ends the child too (a kill -9 of dayarc must not
      // leave its picture drawn). The signal follows the thread that forks,
      // which is the main one: bindings run on it.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      // If the parent died before prctl took effect, no signal would ever come; a changed parent
      // id reveals that.
      if (getppid() != parent) _exit(127);
      // Blocked and ignored signals survive execve, so both are reset; a blocked SIGTERM would
      // make End wait its full second.
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      signal(SIGPIPE, SIG_DFL);
      const int null_fd = open("/dev/null", O_RDWR);
      dup2(null_fd, STDIN_FILENO);
      dup2(output_fd ? pipe_fds[1] : null_fd, STDOUT_FILENO);
      dup2(null_fd, STDERR_FILENO);
      close_range(3, ~0U, 0);
      execve(program.c_str(), args.data(), environ);
      _exit(127);
    }
    // The parent must give up its writing end, or reading would never reach the end of the output.
    if (output_fd) close(pipe_fds[1]);
    if (pid < 0) {
      if (output_fd) close(pipe_fds[0]);
      return -1;
    }
    if (output_fd) {
      fcntl(pipe_fds[0], F_SETFL, fcntl(pipe_fds[0], F_GETFL) | O_NONBLOCK);
      *output_fd = pipe_fds[0];
    }
    return pid;
  }

  bool Running(int pid) override {
    int status = 0;
    pid_t done;
    // waitpid gives 0 while the child runs and its pid once it has ended, which also reaps it. An
    // error, such as a child already reaped, counts as not running.
    while ((done = waitpid(pid, &status, WNOHANG)) < 0 && errno == EINTR) {
    }
    return done == 0;
  }

  void End(int pid) override {
    // For kill, 0 and negative numbers address whole groups of processes, so they must not get
    // through.
    if (pid <= 0 || !Running(pid)) return;
    kill(pid, SIGTERM);
    // Up to 200 checks 5 ms apart give the child about a second to end politely.
    for (int waited_ms = 0; waited_ms < 1000; waited_ms += 5) {
      if (!Running(pid)) return;
      const timespec pause{0, 5 * 1000 * 1000};
      nanosleep(&pause, nullptr);
    }
    kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
};

}  // namespace

TChildProcesses& SystemChildProcesses() {
  static TSystemChildProcesses processes;
  return processes;
}

TDesktopLayout PerMonitorLayout(std::vector<TMonitor> monitors) {
  TDesktopLayout layout;
  layout.Mode = TPictureMode::PerMonitor;
  if (monitors.empty()) return layout;
  // Sums are taken in 64 bits, since a position plus a size can exceed 32. Monitors at X -1920
  // (1920 wide) and X 0 (2560 wide) give left -1920, right 2560 and a canvas 4480 wide.
  int64_t left = monitors.front().Area.X, top = monitors.front().Area.Y;
  int64_t right = left, bottom = top;
  for (const TMonitor& m : monitors) {
    left = std::min<int64_t>(left, m.Area.X);
    top = std::min<int64_t>(top, m.Area.Y);
    right = std::max<int64_t>(right, int64_t{m.Area.X} + m.Area.Width);
    bottom = std::max<int64_t>(bottom, int64_t{m.Area.Y} + m.Area.Height);
  }
  layout.Canvas = {static_cast<int32_t>(left), static_cast<int32_t>(top),
                   static_cast<int32_t>(std::min<int64_t>(right - left, INT32_MAX)),
                   static_cast<int32_t>(std::min<int64_t>(bottom - top, INT32_MAX))};
  layout.Monitors = std::move(monitors);
  return layout;
}

}  // namespace dayarc::platform::linux_desktop
