// One copy per user: an flock on a file in the user's runtime folder. The
// kernel lets go of it however the process ends, so a killed copy never
// leaves a stale lock; the file keeps the holder's process id for the
// message of the copy that is refused.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "platform/linux/private_folder.h"
#include "platform/folders.h"
#include "platform/instance_lock.h"

namespace dayarc::platform {
namespace {

// The process id the holder wrote; it writes it just after taking the
// lock, so a copy that comes at that moment looks again a few times.
std::string HolderOf(int fd) {
  for (int attempt = 0; attempt < 10; ++attempt) {
    char buffer[32] = {};
    const ssize_t got = pread(fd, buffer, sizeof(buffer) - 1, 0);
    std::string pid(buffer, got > 0 ? static_cast<std::size_t>(got) : 0);
    while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) pid.pop_back();
    if (!pid.empty() && pid.find_first_not_of("0123456789") == std::string::npos) return pid;
    const timespec pause{0, 20'000'000};
    nanosleep(&pause, nullptr);
  }
  return std::string();
}

class TFlockLock final : public TInstanceLock {
 public:
  explicit TFlockLock(int fd) : fd_(fd) {}
  ~TFlockLock() override { close(fd_); }

 private:
  int fd_;
};

}  // namespace

TLockResult AcquireInstanceLock() {
  TLockResult result;
  const TFolder folder = linux_desktop::RuntimeFolder();
  if (!folder.Problem.empty()) {
    result.Problem = folder.Problem;
    return result;
  }
  const std::string path = folder.Path + "/dayarc.lock";
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    result.Problem = "cannot open the lock file " + path + ": " + std::strerror(errno);
    return result;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) {
      result.HeldByOther = true;
      result.OtherProcess = HolderOf(fd);
    } else {
      result.Problem = "cannot lock " + path + ": " + std::strerror(errno);
    }
    close(fd);
    return result;
  }
  // Written over the old one, then cut to length: a reader never sees an
  // empty file, and a mixed one is not a number.
  const std::string pid = std::to_string(getpid()) + "\n";
  if (pwrite(fd, pid.data(), pid.size(), 0) == static_cast<ssize_t>(pid.size())) {
    [[maybe_unused]] const int cut = ftruncate(fd, static_cast<off_t>(pid.size()));
  }
  result.Lock = std::make_unique<TFlockLock>(fd);
  return result;
}

}  // namespace dayarc::platform
