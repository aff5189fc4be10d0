// One copy per user and session, wherever its folders are: a name in the
// abstract socket namespace made of the user and the display (or the
// session), which two ways of starting (with XDG_RUNTIME_DIR or without)
// share, beside an flock on a file in the runtime folder. The kernel lets go
// of both however the process ends, so a killed copy never leaves a stale
// lock. A copy that is refused names the process holding the socket, found
// by the socket itself, so only a living holder is ever named.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "platform/linux/private_folder.h"
#include "platform/folders.h"
#include "platform/instance_lock.h"

namespace dayarc::platform {
namespace {

// A copy killed a moment ago may still hold its locks while the kernel
// tears it down; a start right after it waits that long for them.
constexpr int kDyingHolderWaitMs = 1000;
constexpr int kRetryPauseMs = 20;

void Pause() {
  const timespec pause{0, kRetryPauseMs * 1'000'000L};
  nanosleep(&pause, nullptr);
}

// Whether pid is a process that runs on: not a zombie, and no SIGKILL on
// its way (the kernel is then tearing it down, its locks still held for a
// moment).
bool Alive(const std::string& pid) {
  if (pid.empty()) return false;
  std::ifstream status("/proc/" + pid + "/status");
  std::string line;
  bool found = false;
  while (std::getline(status, line)) {
    if (line.starts_with("State:")) {
      found = true;
      if (line.find('Z') != std::string::npos || line.find('X') != std::string::npos) return false;
    } else if (line.starts_with("SigPnd:") || line.starts_with("ShdPnd:")) {
      const unsigned long long pending = std::strtoull(line.c_str() + 7, nullptr, 16);
      if (pending & (1ULL << (SIGKILL - 1))) return false;
    }
  }
  return found;
}

// The display or session the copy draws for: DISPLAY without its screen
// number, else WAYLAND_DISPLAY, else the login session; "" without any.
std::string SessionKey() {
  if (const char* display = std::getenv("DISPLAY"); display && *display) {
    std::string key = display;
    const std::size_t colon = key.rfind(':');
    const std::size_t dot = key.find('.', colon == std::string::npos ? 0 : colon);
    if (colon != std::string::npos && dot != std::string::npos) key.resize(dot);
    return "x" + key;
  }
  if (const char* wayland = std::getenv("WAYLAND_DISPLAY"); wayland && *wayland) {
    // The name is relative to the runtime folder: two compositors of one
    // user may both call theirs wayland-0, each in a folder of its own.
    if (*wayland == '/') return std::string("w") + wayland;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string folder =
        runtime && *runtime ? std::string(runtime) : "/run/user/" + std::to_string(geteuid());
    return "w" + folder + "/" + wayland;
  }
  if (const char* session = std::getenv("XDG_SESSION_ID"); session && *session) return std::string("s") + session;
  return std::string();
}

// A key too long for the abstract address (a deep runtime folder) is
// named by its 64-bit FNV-1a digest, the same in every build.
std::string ShortKey(const std::string& key) {
  if (key.size() <= 80) return key;
  uint64_t hash = 14695981039346656037ULL;
  for (const unsigned char c : key) {
    hash ^= c;
    hash *= 1099511628211ULL;
  }
  char text[24];
  std::snprintf(text, sizeof(text), "h%016llx", static_cast<unsigned long long>(hash));
  return text;
}

// The socket's address: a leading NUL puts it in the abstract namespace,
// where no file can be planted and nothing is left behind.
socklen_t AbstractAddress(const std::string& name, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  const std::size_t size = std::min(name.size(), sizeof(address.sun_path) - 1);
  std::memcpy(address.sun_path + 1, name.data(), size);
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + size);
}

// The process that has the abstract socket name open: its inode from
// /proc/net/unix, then the process whose descriptor is that socket. ""
// when none (it ended meanwhile) or when it cannot be seen.
std::string HolderOfSocket(const std::string& name) {
  std::ifstream table("/proc/net/unix");
  std::string line;
  std::string inode;
  const std::string wanted = "@" + name;
  while (std::getline(table, line)) {
    // Num RefCount Protocol Flags Type St Inode Path
    if (line.size() < wanted.size() || line.compare(line.size() - wanted.size(), wanted.size(), wanted) != 0) continue;
    const std::size_t path_at = line.size() - wanted.size();
    if (path_at == 0 || line[path_at - 1] != ' ') continue;
    std::size_t end = path_at - 1;
    while (end > 0 && line[end - 1] == ' ') --end;
    std::size_t start = end;
    while (start > 0 && line[start - 1] != ' ') --start;
    inode = line.substr(start, end - start);
    break;
  }
  if (inode.empty()) return std::string();
  const std::string target = "socket:[" + inode + "]";
  DIR* processes = opendir("/proc");
  if (!processes) return std::string();
  std::string holder;
  while (const dirent* process = readdir(processes)) {
    const std::string pid = process->d_name;
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string fds = "/proc/" + pid + "/fd";
    DIR* descriptors = opendir(fds.c_str());
    if (!descriptors) continue;
    while (const dirent* fd = readdir(descriptors)) {
      char link[64] = {};
      const std::string path = fds + "/" + fd->d_name;
      const ssize_t got = readlink(path.c_str(), link, sizeof(link) - 1);
      if (got > 0 && target.compare(0, std::string::npos, link, static_cast<std::size_t>(got)) == 0) {
        holder = pid;
        break;
      }
    }
    closedir(descriptors);
    if (!holder.empty()) break;
  }
  closedir(processes);
  return holder;
}

// The process id the holder of the file lock wrote, when that process
// lives.
std::string HolderOfFile(int fd) {
  char buffer[32] = {};
  const ssize_t got = pread(fd, buffer, sizeof(buffer) - 1, 0);
  std::string pid(buffer, got > 0 ? static_cast<std::size_t>(got) : 0);
  while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) pid.pop_back();
  if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) return std::string();
  return Alive(pid) ? pid : std::string();
}

class TLinuxLock final : public TInstanceLock {
 public:
  TLinuxLock(int socket_fd, int file_fd) : socket_fd_(socket_fd), file_fd_(file_fd) {}
  ~TLinuxLock() override {
    if (file_fd_ >= 0) close(file_fd_);
    if (socket_fd_ >= 0) close(socket_fd_);
  }

 private:
  int socket_fd_;
  int file_fd_;
};

enum class TTake { Taken, Held, Failed };

// Binds the session's name; Held when another process has it.
TTake TakeSocket(const std::string& name, int& fd, std::string& problem) {
  fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    problem = std::string("cannot make the lock's socket: ") + std::strerror(errno);
    return TTake::Failed;
  }
  sockaddr_un address;
  const socklen_t size = AbstractAddress(name, address);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), size) == 0) return TTake::Taken;
  const int error = errno;
  close(fd);
  fd = -1;
  if (error == EADDRINUSE) return TTake::Held;
  problem = "cannot bind the lock's socket @" + name + ": " + std::strerror(error);
  return TTake::Failed;
}

}  // namespace

TLockResult AcquireInstanceLock() {
  TLockResult result;
  const TFolder folder = linux_desktop::RuntimeFolder();
  if (!folder.Problem.empty()) {
    result.Problem = folder.Problem;
    return result;
  }
  const std::string path = folder.Path + "/dayarc.lock";
  const std::string key = SessionKey();
  const std::string name = "dayarc-" + std::to_string(geteuid()) + "-" + ShortKey(key);

  // A refusal is only given once the holder is seen alive for the whole
  // wait: a copy killed a moment ago may still hold the locks.
  int waited_ms = 0;
  for (;; waited_ms += kRetryPauseMs) {
    const bool last = waited_ms >= kDyingHolderWaitMs;
    int socket_fd = -1;
    if (!key.empty()) {
      const TTake taken = TakeSocket(name, socket_fd, result.Problem);
      if (taken == TTake::Failed) return result;
      if (taken == TTake::Held) {
        const std::string holder = HolderOfSocket(name);
        if (!last && (holder.empty() || !Alive(holder))) {
          Pause();
          continue;
        }
        result.HeldByOther = true;
        result.OtherProcess = Alive(holder) ? holder : std::string();
        return result;
      }
    }
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      result.Problem = "cannot open the lock file " + path + ": " + std::strerror(errno);
      if (socket_fd >= 0) close(socket_fd);
      return result;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      const std::string holder = error == EWOULDBLOCK ? HolderOfFile(fd) : std::string();
      close(fd);
      if (socket_fd >= 0) close(socket_fd);
      if (error != EWOULDBLOCK) {
        result.Problem = "cannot lock " + path + ": " + std::strerror(error);
        return result;
      }
      // The holder may be dying, or not have written its number yet.
      if (!last && holder.empty()) {
        Pause();
        continue;
      }
      result.HeldByOther = true;
      result.OtherProcess = holder;
      return result;
    }
    // Written over the old one, then cut to length: a reader never sees an
    // empty file, and one that reads the number of before finds it dead
    // and looks again.
    const std::string pid = std::to_string(getpid()) + "\n";
    if (pwrite(fd, pid.data(), pid.size(), 0) == static_cast<ssize_t>(pid.size())) {
      [[maybe_unused]] const int cut = ftruncate(fd, static_cast<off_t>(pid.size()));
    }
    result.Lock = std::make_unique<TLinuxLock>(socket_fd, fd);
    return result;
  }
}

}  // namespace dayarc::platform
