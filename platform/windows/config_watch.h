// Config.ini's change notification as the hidden window's wait sees it.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/windows/win32.h"

namespace dayarc::platform::windows_desktop {

// Signalled when something in Config.ini's folder was written or renamed;
// null while WatchConfigFile has set no watch.
HANDLE ConfigChangeHandle();
// After the handle was signalled: asks for the next notification, and
// notes a change when Config.ini itself is not what it was.
void NoteConfigChange(int64_t now_ms);
// As TChangeSettle, for the one watch of the process.
std::optional<int64_t> ConfigSettleLeftMs(int64_t now_ms);
bool TakeSettledConfigChange(int64_t now_ms);

}  // namespace dayarc::platform::windows_desktop
