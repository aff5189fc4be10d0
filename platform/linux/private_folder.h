// Folders only the user may write to.
#pragma once

#include <string>

#include "platform/folders.h"

namespace dayarc::platform::linux_desktop {

// Makes path with mode 0700 where missing; "" when it is a folder of the
// user's that no one else may write to, else why it is refused.
std::string EnsurePrivateFolder(const std::string& path);
// Makes path and the folders above it where missing.
std::string EnsureFolderTree(const std::string& path);
// $XDG_RUNTIME_DIR/dayarc, else /tmp/dayarc-<uid>, made private.
TFolder RuntimeFolder();

}  // namespace dayarc::platform::linux_desktop
