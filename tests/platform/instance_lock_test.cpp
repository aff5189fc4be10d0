// One copy per user: the lock in the runtime folder, across processes.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/instance_lock.h"
#include "tests/support/scoped_environment.h"

namespace dayarc::platform {
namespace {

namespace fs = std::filesystem;

class InstanceLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "dayarc-lock-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    runtime_ = pattern;
    environment_.Set("XDG_RUNTIME_DIR", runtime_.string());
    // No session of the machine's: each test names its own display.
    environment_.Unset("DISPLAY");
    environment_.Unset("WAYLAND_DISPLAY");
    environment_.Unset("XDG_SESSION_ID");
  }

  // A display name no other test or session uses.
  std::string OwnDisplay() const { return ":dayarc-lock-test-" + std::to_string(getpid()) + runtime_.filename().string(); }
  void TearDown() override {
    environment_.Restore();
    fs::remove_all(runtime_);
  }

  fs::path runtime_;
  testing_support::TScopedEnvironment environment_;
};

TEST_F(InstanceLockTest, ASecondCopyIsRefusedWithTheFirstsProcessIdUntilTheFirstEnds) {
  int ready[2];
  int go[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(go), 0);
  const pid_t first = fork();
  ASSERT_GE(first, 0);
  if (first == 0) {
    const TLockResult held = AcquireInstanceLock();
    const char byte = held.Lock ? 'y' : 'n';
    [[maybe_unused]] ssize_t ignored = write(ready[1], &byte, 1);
    char wait_for_it;
    ignored = read(go[0], &wait_for_it, 1);
    // Ended without releasing anything itself, as a killed copy would.
    _exit(0);
  }
  char answer = 0;
  ASSERT_EQ(read(ready[0], &answer, 1), 1);
  ASSERT_EQ(answer, 'y') << "the first copy did not get the lock";

  const TLockResult second = AcquireInstanceLock();
  EXPECT_EQ(second.Lock, nullptr);
  EXPECT_TRUE(second.HeldByOther);
  EXPECT_EQ(second.OtherProcess, std::to_string(first));
  EXPECT_EQ(second.Problem, "");

  ASSERT_EQ(write(go[1], "x", 1), 1);
  ASSERT_EQ(waitpid(first, nullptr, 0), first);
  const TLockResult after = AcquireInstanceLock();
  EXPECT_NE(after.Lock, nullptr);
  EXPECT_FALSE(after.HeldByOther);
  // Within one process a second acquire is refused too, naming itself.
  const TLockResult again = AcquireInstanceLock();
  EXPECT_TRUE(again.HeldByOther);
  EXPECT_EQ(again.OtherProcess, std::to_string(getpid()));
  for (int fd : {ready[0], ready[1], go[0], go[1]}) close(fd);
}

// Started with XDG_RUNTIME_DIR and without it (another folder), on one
// display: the second is refused, naming the first; on another display it
// runs.
TEST_F(InstanceLockTest, OneCopyPerDisplayWhereverTheRuntimeFolderIs) {
  environment_.Set("DISPLAY", OwnDisplay() + ".0");
  const TLockResult first = AcquireInstanceLock();
  ASSERT_NE(first.Lock, nullptr) << first.Problem;

  const fs::path other = runtime_ / "elsewhere";
  fs::create_directory(other);
  environment_.Set("XDG_RUNTIME_DIR", other.string());
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const TLockResult same_display = AcquireInstanceLock();
    setenv("DISPLAY", (OwnDisplay() + "-other").c_str(), 1);
    const TLockResult other_display = AcquireInstanceLock();
    const bool fine = same_display.HeldByOther && same_display.OtherProcess == std::to_string(getppid()) &&
                      other_display.Lock != nullptr;
    _exit(fine ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the copy on the same display was not refused";
}

// A start right after a kill -9, before the killed copy is even reaped,
// never names the dead one: it waits for the kernel to let go.
TEST_F(InstanceLockTest, AStartRightAfterAKillIsNeverRefused) {
  for (const bool with_display : {true, false}) {
    if (with_display) environment_.Set("DISPLAY", OwnDisplay());
    for (int round = 0; round < 30; ++round) {
      int ready[2];
      ASSERT_EQ(pipe(ready), 0);
      const pid_t holder = fork();
      ASSERT_GE(holder, 0);
      if (holder == 0) {
        const TLockResult held = AcquireInstanceLock();
        [[maybe_unused]] ssize_t ignored = write(ready[1], held.Lock ? "y" : "n", 1);
        pause();
        _exit(0);
      }
      char answer = 0;
      ASSERT_EQ(read(ready[0], &answer, 1), 1);
      ASSERT_EQ(answer, 'y');
      kill(holder, SIGKILL);
      const TLockResult next = AcquireInstanceLock();
      EXPECT_NE(next.Lock, nullptr) << "round " << round << (with_display ? " with" : " without")
                                    << " a display: refused naming " << next.OtherProcess;
      waitpid(holder, nullptr, 0);
      close(ready[0]);
      close(ready[1]);
    }
  }
}

// Starts at the same moment: one wins, and every other names it, alive.
TEST_F(InstanceLockTest, OfSimultaneousStartsTheRefusedNameTheLivingWinner) {
  for (const bool with_display : {true, false}) {
    if (with_display) environment_.Set("DISPLAY", OwnDisplay());
    constexpr int kStarts = 8;
    int results[2];
    int go[2];
    int done[2];
    ASSERT_EQ(pipe(results), 0);
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(done), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < kStarts; ++i) {
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        close(go[1]);
        close(done[1]);
        char byte;
        [[maybe_unused]] ssize_t ignored = read(go[0], &byte, 1);
        const TLockResult lock = AcquireInstanceLock();
        // "W" for the winner, else the process the refusal named.
        const std::string line = (lock.Lock ? std::string("W") : "R" + lock.OtherProcess) + "\n";
        ignored = write(results[1], line.data(), line.size());
        // The winner holds on until every other has looked.
        if (lock.Lock) ignored = read(done[0], &byte, 1);
        _exit(0);
      }
      children.push_back(child);
    }
    close(go[0]);
    close(results[1]);
    close(done[0]);
    // Closing the write end lets all of them go at once.
    close(go[1]);
    std::string lines;
    char buffer[256];
    while (std::count(lines.begin(), lines.end(), '\n') < kStarts) {
      const ssize_t got = read(results[0], buffer, sizeof(buffer));
      if (got <= 0) break;
      lines.append(buffer, static_cast<std::size_t>(got));
    }
    close(done[1]);
    close(results[0]);
    for (const pid_t child : children) waitpid(child, nullptr, 0);
    int winners = 0;
    std::vector<std::string> named;
    for (std::size_t at = 0; at < lines.size();) {
      const std::size_t end = lines.find('\n', at);
      const std::string line = lines.substr(at, end - at);
      at = end + 1;
      if (line == "W") {
        ++winners;
      } else {
        named.push_back(line.substr(1));
      }
    }
    EXPECT_EQ(winners, 1) << lines;
    ASSERT_EQ(named.size(), kStarts - 1u) << lines;
    for (const std::string& pid : named) {
      EXPECT_NE(std::find(children.begin(), children.end(), std::atoi(pid.c_str())), children.end())
          << "named " << pid << ", no start of the test:\n" << lines;
    }
    EXPECT_EQ(std::count(named.begin(), named.end(), named.front()), static_cast<long>(named.size())) << lines;
  }
}

TEST_F(InstanceLockTest, APlantedRuntimeFolderGivesAProblemAndNoLock) {
  fs::create_directory_symlink(fs::temp_directory_path(), runtime_ / "dayarc");
  const TLockResult result = AcquireInstanceLock();
  EXPECT_EQ(result.Lock, nullptr);
  EXPECT_FALSE(result.HeldByOther);
  EXPECT_EQ(result.Problem, "refusing the folder " + (runtime_ / "dayarc").string() + ": it is a symbolic link");
}

}  // namespace
}  // namespace dayarc::platform
