// The system's helper processes: started without a shell or our
// descriptors, their output readable, ended politely or not, and ended with
// the process that started them.
#include "platform/linux/child_processes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace dayarc::platform::linux_desktop {
namespace {

using std::chrono::steady_clock;

// What the child writes until it closes its output, or until the text
// ends with marker.
std::string ReadUntil(int fd, const std::string& marker = std::string()) {
  std::string text;
  char buffer[256];
  while (marker.empty() || !text.ends_with(marker)) {
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, 10000) <= 0) break;
    const ssize_t got = read(fd, buffer, marker.empty() ? sizeof(buffer) : 1);
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

// Whether a process is gone or a zombie waiting for someone else to reap it.
bool Dead(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  const std::size_t paren = line.rfind(')');
  return paren != std::string::npos && paren + 2 < line.size() && line[paren + 2] == 'Z';
}

TEST(ChildProcesses, OutputArgumentsVerbatimAndNoDescriptorOfOurs) {
  TChildProcesses& processes = SystemChildProcesses();
  ASSERT_EQ(dup2(STDERR_FILENO, 57), 57);  // not close-on-exec
  int fd = -1;
  const int pid = processes.Start({"sh", "-c", "echo \"$1\"; ls /proc/self/fd", "sh", "a $b; c"}, &fd);
  ASSERT_GT(pid, 0);
  ASSERT_GE(fd, 0);
  const std::string output = ReadUntil(fd);
  close(fd);
  close(57);
  EXPECT_TRUE(output.starts_with("a $b; c\n")) << output;
  EXPECT_EQ(output.find("\n57\n"), std::string::npos) << output;
  processes.End(pid);
  EXPECT_FALSE(processes.Running(pid));
  EXPECT_EQ(processes.Start({"dayarc-no-such-program"}, nullptr), -1);
}

TEST(ChildProcesses, EndAsksPolitelyThenKills) {
  TChildProcesses& processes = SystemChildProcesses();
  int fd = -1;
  const int polite =
      processes.Start({"sh", "-c", "trap 'echo asked; exit 0' TERM; echo ready; while :; do sleep 0.05; done"}, &fd);
  ASSERT_GT(polite, 0);
  EXPECT_EQ(ReadUntil(fd, "ready\n"), "ready\n");
  EXPECT_TRUE(processes.Running(polite));
  processes.End(polite);
  EXPECT_FALSE(processes.Running(polite));
  EXPECT_EQ(ReadUntil(fd, "asked\n"), "asked\n");
  close(fd);

  const int stubborn = processes.Start({"sh", "-c", "trap '' TERM; echo ready; while :; do sleep 0.05; done"}, &fd);
  ASSERT_GT(stubborn, 0);
  EXPECT_EQ(ReadUntil(fd, "ready\n"), "ready\n");
  close(fd);
  processes.End(stubborn);
  EXPECT_FALSE(processes.Running(stubborn));
  EXPECT_TRUE(Dead(stubborn));
}

TEST(ChildProcesses, AHelperEndsWithTheProcessThatStartedIt) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t starter = fork();
  ASSERT_GE(starter, 0);
  if (starter == 0) {
    const int helper = SystemChildProcesses().Start({"sleep", "30"}, nullptr);
    (void)!write(fds[1], &helper, sizeof(helper));
    pause();  // killed below, as a kill -9 of dayarc would
    _exit(0);
  }
  close(fds[1]);
  int helper = -1;
  ASSERT_EQ(read(fds[0], &helper, sizeof(helper)), static_cast<ssize_t>(sizeof(helper)));
  close(fds[0]);
  ASSERT_GT(helper, 0);
  EXPECT_FALSE(Dead(helper));
  kill(starter, SIGKILL);
  int status = 0;
  waitpid(starter, &status, 0);
  const auto deadline = steady_clock::now() + std::chrono::seconds(5);
  while (!Dead(helper) && steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(Dead(helper));
}

}  // namespace
}  // namespace dayarc::platform::linux_desktop
