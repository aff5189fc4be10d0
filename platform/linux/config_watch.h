// Config.ini's watch as the wait sees it: a descriptor that becomes
// readable with a change, and the moment the changes have settled.
#pragma once

#include <cstdint>
#include <optional>

namespace dayarc::platform::linux_desktop {

// -1 while WatchConfigFile has set no watch.
int ConfigWatchFd();
// Reads the events waiting on ConfigWatchFd, noting a change of the file.
void NoteConfigEvents(int64_t now_ms);
// As TChangeSettle, for the one watch of the process.
std::optional<int64_t> ConfigSettleLeftMs(int64_t now_ms);
bool TakeSettledConfigChange(int64_t now_ms);

}  // namespace dayarc::platform::linux_desktop
