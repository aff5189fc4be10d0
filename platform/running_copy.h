// A second start asks the copy that runs already to read Config.ini again.
#pragma once

#include <string>

#include "platform/instance_lock.h"

namespace dayarc::platform {

// Asks the copy that holds the one-copy lock (lock.HeldByOther) to read its
// settings again and paint: SIGUSR1 to the process the lock names (Linux),
// a registered message to its hidden window (Windows). "" when it was
// asked, else why not.
std::string AskRunningCopyToReload(const TLockResult& lock);

// Shows text to the user in a message box, for a program without a console
// (Windows); nothing where messages reach a terminal.
void ShowNotice(const std::string& text);

}  // namespace dayarc::platform
