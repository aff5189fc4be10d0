/*
 * Keeps the process's one watch on the config file and feeds its changes, with their times, to one
 * settle state. WatchConfigFile sets the watch; a wait can then poll ConfigWatchFd, call
 * NoteConfigEvents when it is readable, and ask the two settle functions when to act.
 */
#include "platform/linux/config_watch.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/change_settle.h"
#include "platform/config_watch.h"
#include "platform/linux/file_watch.h"

namespace dayarc::platform {
namespace linux_desktop {
namespace {

std::unique_ptr<TFileWatch> config_watch;
TChangeSettle config_settle;

}  // namespace

int ConfigWatchFd() { return config_watch ? config_watch->Fd() : -1; }

void NoteConfigEvents(int64_t now_ms) {
  if (config_watch && config_watch->TakeChange()) config_settle.Note(now_ms);
}

std::optional<int64_t> ConfigSettleLeftMs(int64_t now_ms) { return config_settle.LeftMs(now_ms); }

bool TakeSettledConfigChange(int64_t now_ms) { return config_settle.Take(now_ms); }

}  // namespace linux_desktop

std::string WatchConfigFile(const std::string& path) {
  using linux_desktop::TFileWatch;
  using linux_desktop::TWatchScope;
  // Dropped before the new one is tried, so an empty path or a failure leaves no watch and
  // ConfigWatchFd gives -1.
  linux_desktop::config_watch.reset();
  if (path.empty()) return std::string();
  auto watch = std::make_unique<TFileWatch>(std::vector<linux_desktop::TWatchedFile>{{path, TWatchScope::Folder}});
  if (watch->Fd() < 0) return std::string("inotify: ") + std::strerror(errno);
  linux_desktop::config_watch = std::move(watch);
  return std::string();
}

}  // namespace dayarc::platform
