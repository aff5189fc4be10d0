// The folders of the user's that the program writes to.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/linux/private_folder.h"
#include "platform/folders.h"

namespace dayarc::platform {
namespace linux_desktop {

// Returns an empty string on success, otherwise the reason. It makes one level only, so the parent
// must exist. A folder that was already there passes through the same checks as a new one, since
// its owner and mode are not known.
std::string EnsurePrivateFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    return "cannot create the folder " + path + ": " + std::strerror(errno);
  }
  // lstat: a link planted in the folder's place is refused, not followed.
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return "cannot use the folder " + path + ": " + std::strerror(errno);
  if (S_ISLNK(info.st_mode)) return "refusing the folder " + path + ": it is a symbolic link";
  if (!S_ISDIR(info.st_mode)) return "refusing the folder " + path + ": it is not a folder";
  if (info.st_uid != geteuid()) {
    return "refusing the folder " + path + ": it belongs to another user (uid " + std::to_string(info.st_uid) + ")";
  }
  // 022 is the write bit of group and others: mode 0775 leaves 020 and is refused, 0755 leaves 0
  // and passes.
  if ((info.st_mode & 022) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof(mode), "%04o", static_cast<unsigned>(info.st_mode & 07777));
    return "refusing the folder " + path + ": others may write to it (mode " + mode + ")";
  }
  return std::string();
}

// Makes each level from the top: for "/x/y" first "/x", then "/x/y" when find returns npos and
// substr takes the whole path. Levels that exist are kept as they are. Links are followed and
// owners not checked, unlike in EnsurePrivateFolder.
std::string EnsureFolderTree(const std::string& path) {
  std::string made;
  std::size_t at = 0;
  while (at != std::string::npos) {
    // Starting one past the last slash skips the leading "/", which would give an empty name.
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
  // A relative value is ignored, as it would depend on the working directory.
  if (runtime && runtime[0] == '/') {
    const std::string path = std::string(runtime) + "/dayarc";
    const std::string problem = EnsurePrivateFolder(path);
    return {path, problem, !problem.empty()};
  }
  // /tmp is shared between users, so the name carries the effective uid, as in /tmp/dayarc-1000,
  // and the owner check matters most here.
  const std::string path = "/tmp/dayarc-" + std::to_string(geteuid());
  const std::string problem = EnsurePrivateFolder(path);
  return {path, problem, !problem.empty()};
}

}  // namespace linux_desktop

// A TMPDIR that is set is used as it stands: nothing is created, and a problem is returned with
// the path instead of falling back to the runtime folder.
TFolder WallpaperFolder() {
  const char* tmpdir = std::getenv("TMPDIR");
  if (tmpdir && *tmpdir) {
    const std::string path = tmpdir;
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return {path, "TMPDIR " + path + ": " + std::strerror(errno)};
    if (!S_ISDIR(info.st_mode)) return {path, "TMPDIR " + path + " is not a folder"};
    // Creating names in a folder needs both write and search permission.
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
    // With HOME=/home/u the result is /home/u/.local/state/dayarc; the missing levels are made
    // below.
    base = std::string(home) + "/.local/state";
  }
  const std::string path = base + "/dayarc";
  return {path, linux_desktop::EnsureFolderTree(path)};
}

TFolder SessionStateFolder() { return linux_desktop::RuntimeFolder(); }

// Creates nothing and follows links; an empty path is false.
bool IsOwnWritableFolder(const std::string& path) {
  struct stat info;
  return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
         access(path.c_str(), W_OK | X_OK) == 0;
}

bool MessagesGoToLogFile() { return false; }

}  // namespace dayarc::platform
