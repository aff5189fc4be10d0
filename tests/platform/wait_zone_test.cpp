// A new time zone wakes the wait. The zone file is replaced in an /etc of
// the test's own (a tmpfs in a mount namespace of a child process), so the
// system's zone is never touched. Alone in its executable: the wait's watch
// on /etc is made once a process, and must be made on the test's /etc.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include "platform/linux/wait.h"
#include "platform/desktop.h"

namespace dayarc::platform::linux_desktop {
namespace {

enum : int { kSkipped = 77, kUnrelatedWoke = 20, kZoneMissed = 21, kPassed = 0 };

int RunInOwnEtc() {
  if (unshare(CLONE_NEWNS) != 0) return kSkipped;
  if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return kSkipped;
  if (mount("dayarc-etc", "/etc", "tmpfs", 0, "size=1m") != 0) return kSkipped;
  const auto soon = [] { return std::chrono::system_clock::now() + std::chrono::milliseconds(300); };
  // The watch is made by the first wait.
  if (WaitForWake(soon(), {}) != TWake::Due) return kUnrelatedWoke;

  std::ofstream("/etc/hostname") << "elsewhere\n";
  if (WaitForWake(soon(), {}) != TWake::Due) return kUnrelatedWoke;

  // What timedatectl does: a new link renamed over the old one.
  std::thread changer([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (symlink("/usr/share/zoneinfo/Asia/Tokyo", "/etc/.localtime-new") == 0) {
      std::rename("/etc/.localtime-new", "/etc/localtime");
    }
  });
  const TWake wake = WaitForWake(std::chrono::system_clock::now() + std::chrono::seconds(60), {});
  changer.join();
  return wake == TWake::ClockChanged ? kPassed : kZoneMissed;
}

TEST(WaitForWake, ANewTimeZoneFileWakesTheWaitAndOtherFilesInEtcDoNot) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(RunInOwnEtc());
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == kSkipped) GTEST_SKIP() << "needs a mount namespace of its own (root)";
  EXPECT_NE(WEXITSTATUS(status), kUnrelatedWoke) << "another file in /etc woke the wait";
  EXPECT_NE(WEXITSTATUS(status), kZoneMissed) << "the new zone did not wake the wait";
  EXPECT_EQ(WEXITSTATUS(status), kPassed);
}

}  // namespace
}  // namespace dayarc::platform::linux_desktop
