#include <signal.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/running_copy.h"

namespace dayarc::platform {

std::string AskRunningCopyToReload(const TLockResult& lock) {
  if (lock.OtherProcess.empty()) return "the lock names no process";
  char* end = nullptr;
  const long pid = std::strtol(lock.OtherProcess.c_str(), &end, 10);
  // The number comes from a file in the user's private runtime folder;
  // still, 0 or -1 would signal a whole process group.
  if (*end != '\0' || pid <= 1) return "the lock names no process (\"" + lock.OtherProcess + "\")";
  if (kill(static_cast<pid_t>(pid), SIGUSR1) != 0) {
    return "process " + lock.OtherProcess + " could not be signalled: " + std::strerror(errno);
  }
  return std::string();
}

// Started from a terminal or a session, the copy's standard output is seen.
void ShowNotice(const std::string&) {}

}  // namespace dayarc::platform
