// The wait of the update loop on Linux. Stops are tried in child processes,
// since a stop, once asked for, stays asked for.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "platform/linux/wait.h"
#include "platform/config_watch.h"
#include "platform/desktop.h"
#include "platform/stop_requests.h"

namespace dayarc::platform::linux_desktop {
namespace {

using std::chrono::system_clock;

// Checks what ends WaitForWake and which wake it returns: signals, deadlines, a watched descriptor
// and saves of Config.ini. Signals go to a forked child that reports readiness through a pipe and
// returns the wake as its exit status; the other tests wait in the test process, with a thread
// acting 100 ms later where something must happen meanwhile. Short deadlines are for waits that
// should run out. The 60 s deadline is for waits that something else must end, so finishing within
// 30 s shows that the deadline did not do it.
system_clock::time_point InAMinute() { return system_clock::now() + std::chrono::seconds(60); }

// The wake a child's WaitForWake returned, after before() ran in the child
// and then signal_number was sent to it from outside once it waits (0: none);
// nullopt when it did not end within 30 s, far less than its minute.
std::optional<TWake> WakeOfChild(int signal_number, const std::function<void()>& before = [] {}) {
  int ready[2];
  if (pipe(ready) != 0) return std::nullopt;
  const pid_t child = fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    // Must come before before(): a signal raised there without the handlers would end the child by
    // its default action.
    InstallStopRequests();
    before();
    // Written after before(), so once the parent has the byte, the handlers are installed and the
    // preparation is done.
    [[maybe_unused]] const ssize_t ignored = write(ready[1], "r", 1);
    // The offset of 10 keeps a wake apart from ordinary exit statuses such as 0 or 1. _exit skips
    // the exit handlers and buffered output that the child copied from the test process.
    _exit(10 + static_cast<int>(WaitForWake(InAMinute(), {})));
  }
  // Without this the parent would hold a write end itself, and the read below would block for good
  // if the child died before writing; now it gets the end of the file instead.
  close(ready[1]);
  char byte;
  const bool started = read(ready[0], &byte, 1) == 1;
  close(ready[0]);
  // Sent once the child waits in poll (or is about to: the pipe of the
  // signal handler wakes it either way).
  if (started && signal_number != 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    kill(child, signal_number);
  }
  int status = 0;
  // 300 rounds of 100 ms make the 30 s. WNOHANG lets waitpid return at once while the child still
  // runs.
  for (int i = 0; i < 300; ++i) {
    if (waitpid(child, &status, WNOHANG) == child) {
      if (!WIFEXITED(status) || WEXITSTATUS(status) < 10) return std::nullopt;
      return static_cast<TWake>(WEXITSTATUS(status) - 10);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // A child that never woke is killed and then reaped, so neither a process nor a zombie is left
  // behind.
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  return std::nullopt;
}

TEST(WaitForWake, SignalsWhileWaitingOrBeforeEndTheWaitAtOnce) {
  const struct {
    const char* what;
    int signal_number;
    bool before;
    TWake expected;
  } cases[] = {
      {"SIGTERM while waiting", SIGTERM, false, TWake::Stop},
      {"SIGINT while waiting", SIGINT, false, TWake::Stop},
      {"SIGHUP while waiting", SIGHUP, false, TWake::Stop},
      {"SIGUSR1 while waiting: read Config.ini again", SIGUSR1, false, TWake::Reload},
      {"SIGTERM while a frame was painted", SIGTERM, true, TWake::Stop},
      {"SIGUSR1 while a frame was painted", SIGUSR1, true, TWake::Reload},
  };
  for (const auto& c : cases) {
    const int signal_number = c.signal_number;
    // With before set, the child raises the signal itself ahead of its wait and the parent sends
    // none. raise returns only after the handler has run, so the request is already there when the
    // wait begins.
    const std::optional<TWake> wake =
        c.before ? WakeOfChild(0, [signal_number] { raise(signal_number); }) : WakeOfChild(signal_number);
    ASSERT_TRUE(wake.has_value()) << c.what << ": the wait ran on or the child died";
    EXPECT_EQ(*wake, c.expected) << c.what;
  }
}

TEST(WaitForWake, ADeadlineInThePastIsDueAtOnceAndAShortOneRunsOut) {
  EXPECT_EQ(WaitForWake(system_clock::now() - std::chrono::hours(1), {}), TWake::Due);
  // A default time_point is the clock's epoch, long past.
  EXPECT_EQ(WaitForWake(system_clock::time_point{}, {}), TWake::Due);
  const auto deadline = system_clock::now() + std::chrono::milliseconds(200);
  EXPECT_EQ(WaitForWake(deadline, {}), TWake::Due);
  EXPECT_GE(system_clock::now(), deadline) << "returned before its deadline";
}

TEST(WaitForWake, AWatchedDescriptorWakesOnlyWhenItsHandlerSaysSo) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  int calls = 0;
  std::optional<TWake> answer;
  // The handler captures answer by reference, so the same list serves both halves of the test:
  // nullopt first, LayoutChanged later.
  const std::vector<TWatchedDescriptor> watched = {{fds[0], [&]() -> std::optional<TWake> {
                                                      char byte;
                                                      // Takes the byte out of the pipe. Left there, the
                                                      // descriptor would stay readable and the handler
                                                      // would be called over and over instead of once.
                                                      [[maybe_unused]] const ssize_t ignored = read(fds[0], &byte, 1);
                                                      ++calls;
                                                      return answer;
                                                    }}};
  // Readable, but nothing the loop cares about: the wait goes on.
  ASSERT_EQ(write(fds[1], "a", 1), 1);
  const auto deadline = system_clock::now() + std::chrono::milliseconds(300);
  EXPECT_EQ(WaitForWake(deadline, watched), TWake::Due);
  EXPECT_EQ(calls, 1);
  EXPECT_GE(system_clock::now(), deadline);

  answer = TWake::LayoutChanged;
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    [[maybe_unused]] const ssize_t ignored = write(fds[1], "b", 1);
  });
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(WaitForWake(InAMinute(), watched), TWake::LayoutChanged);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30)) << "the wait ran to its deadline";
  EXPECT_EQ(calls, 2);
  // Joined before the descriptors are closed, since the thread writes to one of them.
  writer.join();
  close(fds[0]);
  close(fds[1]);
}

TEST(WaitForWake, ASaveOfConfigIniEndsTheWaitOnceWhateverTheWritesItTakes) {
  std::string pattern = (std::filesystem::temp_directory_path() / "dayarc-wait-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::filesystem::path folder = pattern;
  const std::filesystem::path file = folder / "Config.ini";
  // The stream is temporary, so each call opens, writes and closes the file on its own; two calls
  // are two separate saves to anything that watches.
  const auto write = [](const std::filesystem::path& path, const char* text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  };
  write(file, "UpdateDelay = 10\n");
  ASSERT_EQ(WatchConfigFile(file.string()), "");

  write(folder / ".Config.ini.swp", "an editor's own file");
  EXPECT_EQ(WaitForWake(system_clock::now() + std::chrono::milliseconds(500), {}), TWake::Due)
      << "another file of the folder ended the wait";

  const struct {
    const char* what;
    std::function<void()> save;
  } saves[] = {
      // Each write closed on its own, as a program that saves in two
      // steps does: read once, after the second.
      {"written in place in two writes", [&] {
         write(file, "Latitude = 33");
         std::this_thread::sleep_for(std::chrono::milliseconds(50));
         // The literal is split because a hex escape takes every hex digit that follows: unsplit,
         // "27" would be read as part of it.
         write(file, "Latitude = 33\xB0" "27'S\n");
       }},
      {"renamed over", [&] {
         write(folder / "Config.ini~", "UpdateDelay = 3\n");
         std::filesystem::rename(folder / "Config.ini~", file);
       }},
      {"removed", [&] { std::filesystem::remove(file); }},
  };
  for (const auto& save : saves) {
    std::thread saver([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      save.save();
    });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForWake(InAMinute(), {}), TWake::Reload) << save.what;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30)) << save.what << ": ran to its deadline";
    saver.join();
    // A second wait just after the first catches leftovers: if the two writes, or the events of a
    // rename, were not taken together, this one would end with Reload rather than run out its 600
    // ms.
    EXPECT_EQ(WaitForWake(system_clock::now() + std::chrono::milliseconds(600), {}), TWake::Due)
        << save.what << ": one save read twice";
  }
  EXPECT_EQ(WatchConfigFile(""), "");
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace dayarc::platform::linux_desktop
