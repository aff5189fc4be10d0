// Polite stops on Windows come from the console control handler (its own
// thread) and from the hidden window's messages; both end up here.
#pragma once

#include "platform/windows/win32.h"

namespace dayarc::platform::windows_desktop {

// Marks the stop and wakes the wait.
void NoteStop();
// A manual-reset event set by NoteStop, for the wait to watch.
HANDLE StopEvent();

}  // namespace dayarc::platform::windows_desktop
