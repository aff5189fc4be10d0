// The running copy follows its Config.ini: a save ends the desktop's wait.
#pragma once

#include <string>

namespace dayarc::platform {

// From now on the desktop's WaitUntil returns TWake::Reload shortly after the
// file at path was written, replaced (an editor's rename over it), made or
// removed: once the file has been quiet for a moment, so that a save in
// several writes is read once, and within a second of the first change
// however long the writing goes on. "" when the file is followed, else why
// not (it then changes the settings only at a start or a request to read
// it again).
std::string WatchConfigFile(const std::string& path);

}  // namespace dayarc::platform
