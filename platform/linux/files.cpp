// Linux process and file services.
#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/files.h"
#include "platform/memory.h"
#include "platform/process.h"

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

void ForgetProgramPages(const void* data, std::size_t size) {
  const long page = sysconf(_SC_PAGESIZE);
  if (page <= 0 || data == nullptr) return;
  const auto mask = static_cast<uintptr_t>(page) - 1;
  const auto begin = (reinterpret_cast<uintptr_t>(data) + mask) & ~mask;
  const auto end = (reinterpret_cast<uintptr_t>(data) + size) & ~mask;
  if (end <= begin) return;
  // The pages are the file's own and never written, so dropping them loses
  // nothing; a failure only leaves them resident.
  madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
}

void GiveBackFreedMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

void KeepLargeBlocksApart() {
#if defined(__GLIBC__)
  // Each paint thread allocates from an arena of its own, and what a scene
  // frees there stays in that arena (malloc_trim does not reach it), so
  // every switch between day and night left the process larger. Blocks
  // from 128 KiB on are mapped one by one instead, and unmapped when freed.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

bool SetWorkingDirectory(const std::string& path) { return !path.empty() && chdir(path.c_str()) == 0; }

std::FILE* OpenFile(const std::string& path, const char* mode) {
  if (mode[0] != 'r' || std::strchr(mode, '+')) return std::fopen(path.c_str(), mode);
  // Only regular files are read: a FIFO or device planted at a path we read
  // (the shared /tmp) must not block the program or feed it for ever.
  int fd;
  do {
    fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return nullptr;
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    errno = EINVAL;
    return nullptr;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::FILE* file = fdopen(fd, mode);
  if (!file) close(fd);
  return file;
}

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

std::size_t WriteSpansToFile(int fd, const TWriteSpan* spans, std::size_t count) {
  // writev takes at most IOV_MAX pieces; the caller writes the rest next.
  iovec pieces[IOV_MAX];
  const std::size_t used = std::min<std::size_t>(count, IOV_MAX);
  for (std::size_t i = 0; i < used; ++i) pieces[i] = {const_cast<void*>(spans[i].Data), spans[i].Size};
  for (;;) {
    const ssize_t written = writev(fd, pieces, static_cast<int>(used));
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

std::string LastErrorText() { return std::strerror(errno); }

std::optional<std::string> ReadSmallFile(const std::string& path, std::size_t limit, std::string* problem) {
  if (problem) problem->clear();
  int fd;
  do {
    fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (problem && errno != ENOENT) *problem = errno == ELOOP ? "it is a symbolic link" : std::strerror(errno);
    return std::nullopt;
  }
  struct stat info;
  if (fstat(fd, &info) != 0) {
    if (problem) *problem = std::strerror(errno);
    close(fd);
    return std::nullopt;
  }
  if (!S_ISREG(info.st_mode) || static_cast<std::size_t>(info.st_size) > limit) {
    if (problem) *problem = !S_ISREG(info.st_mode) ? "it is not a regular file" : "it is too large";
    close(fd);
    return std::nullopt;
  }
  std::string content(static_cast<std::size_t>(info.st_size), '\0');
  std::size_t got = 0;
  while (got < content.size()) {
    const ssize_t n = read(fd, content.data() + got, content.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  close(fd);
  content.resize(got);
  return content;
}

std::optional<TFileStamp> StampFile(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return std::nullopt;
  return TFileStamp{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino),
                    static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
                    static_cast<uint64_t>(info.st_size)};
}

}  // namespace dayarc::platform
