// The folders of the user's that the program writes to.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/linux/private_folder.h"
#include "platform/platform.h"

namespace dayarc::platform {
namespace linux_desktop {

std::string EnsurePrivateFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    return "cannot create the folder " + path + ": " + std::strerror(errno);
  }
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return "cannot use the folder " + path + ": " + std::strerror(errno);
  if (!S_ISDIR(info.st_mode)) return "refusing " + path + ": it is not a folder (made by someone else?)";
  if (info.st_uid != geteuid()) return "refusing the folder " + path + ": it belongs to another user";
  if ((info.st_mode & 077) != 0) return "refusing the folder " + path + ": others may write to it (mode " +
                                        std::to_string(info.st_mode & 0777) + ")";
  return std::string();
}

std::string EnsureFolderTree(const std::string& path) {
  std::string made;
  std::size_t at = 0;
  while (at != std::string::npos) {
    at = path.find('/', at + 1);
    made = path.substr(0, at);
    if (made.empty()) continue;
    if (mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) {
      return "cannot create the folder " + made + ": " + std::strerror(errno);
    }
  }
  struct stat info;
  if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return "cannot use the folder " + path;
  return std::string();
}

TFolder RuntimeFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/') {
    const std::string path = std::string(runtime) + "/dayarc";
    return {path, EnsurePrivateFolder(path)};
  }
  const std::string path = "/tmp/dayarc-" + std::to_string(geteuid());
  return {path, EnsurePrivateFolder(path)};
}

}  // namespace linux_desktop

TFolder WallpaperFolder() {
  const char* tmpdir = std::getenv("TMPDIR");
  if (tmpdir && *tmpdir) {
    const std::string path = tmpdir;
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return {path, "TMPDIR " + path + ": " + std::strerror(errno)};
    if (!S_ISDIR(info.st_mode)) return {path, "TMPDIR " + path + " is not a folder"};
    if (access(path.c_str(), W_OK | X_OK) != 0) return {path, "TMPDIR " + path + ": " + std::strerror(errno)};
    return {path, std::string()};
  }
  return linux_desktop::RuntimeFolder();
}

TFolder StateFolder() {
  std::string base;
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state && state[0] == '/') {
    base = state;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') return {std::string(), "neither XDG_STATE_HOME nor HOME is set"};
    base = std::string(home) + "/.local/state";
  }
  const std::string path = base + "/dayarc";
  return {path, linux_desktop::EnsureFolderTree(path)};
}

bool IsOwnWritableFolder(const std::string& path) {
  struct stat info;
  return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
         access(path.c_str(), W_OK | X_OK) == 0;
}

bool MessagesGoToLogFile() { return false; }

namespace {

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
      char buffer[32] = {};
      const ssize_t got = pread(fd, buffer, sizeof(buffer) - 1, 0);
      if (got > 0) {
        std::string pid(buffer, static_cast<std::size_t>(got));
        while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) pid.pop_back();
        if (pid.find_first_not_of("0123456789") == std::string::npos) result.OtherProcess = pid;
      }
    } else {
      result.Problem = "cannot lock " + path + ": " + std::strerror(errno);
    }
    close(fd);
    return result;
  }
  const std::string pid = std::to_string(getpid()) + "\n";
  if (ftruncate(fd, 0) == 0) {
    [[maybe_unused]] const ssize_t written = pwrite(fd, pid.data(), pid.size(), 0);
  }
  result.Lock = std::make_unique<TFlockLock>(fd);
  return result;
}

}  // namespace dayarc::platform
