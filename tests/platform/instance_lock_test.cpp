// One copy per user: the lock in the runtime folder, across processes.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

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
  }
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

TEST_F(InstanceLockTest, APlantedRuntimeFolderGivesAProblemAndNoLock) {
  fs::create_directory_symlink(fs::temp_directory_path(), runtime_ / "dayarc");
  const TLockResult result = AcquireInstanceLock();
  EXPECT_EQ(result.Lock, nullptr);
  EXPECT_FALSE(result.HeldByOther);
  EXPECT_EQ(result.Problem, "refusing the folder " + (runtime_ / "dayarc").string() + ": it is a symbolic link");
}

}  // namespace
}  // namespace dayarc::platform
