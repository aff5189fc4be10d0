// Linux side of the system seam.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "platform/platform.h"

namespace dayarc::platform {

std::string TemporaryDirectoryVariable() {
  const char* value = std::getenv("TMPDIR");
  if (value && *value) return value;
  return "/tmp";
}

std::string ProgramFilePath() {
  char buffer[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  if (length <= 0) return std::string();
  return std::string(buffer, static_cast<std::size_t>(length));
}

bool SetWorkingDirectory(const std::string& path) { return !path.empty() && chdir(path.c_str()) == 0; }

std::FILE* OpenFile(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

int CreateNewFile(const std::string& path) {
  int fd;
  do {
    fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

std::size_t WriteToFile(int fd, const void* data, std::size_t size) {
  for (;;) {
    const ssize_t written = write(fd, data, size);
    if (written >= 0) return static_cast<std::size_t>(written);
    if (errno != EINTR) return 0;
  }
}

bool CloseFile(int fd) { return close(fd) == 0; }

bool ReplaceFile(const std::string& from, const std::string& to) { return rename(from.c_str(), to.c_str()) == 0; }

bool DeleteFile(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return errno == ENOENT;
  // Write permission on the directory is what unlink needs on POSIX; the
  // file's own mode does not matter, so there is nothing to make writable.
  return unlink(path.c_str()) == 0 || errno == ENOENT;
}

}  // namespace dayarc::platform
