// Paths for the file calls. A Windows whose long paths are off (the default)
// refuses names of MAX_PATH or more units, whatever the manifest says, unless
// they are given in the extended form \\?\C:\... or \\?\UNC\server\share\...,
// which the system takes as it stands: separators are backslashes and "."
// and ".." are already resolved.
#pragma once

#include <optional>
#include <string>

namespace dayarc::platform::windows_desktop {

// Names this long or longer are given in the extended form: CreateDirectoryW
// already refuses a folder of MAX_PATH - 12 units (room for an 8.3 name).
inline constexpr std::size_t kExtendedFrom = 260 - 12;

// The extended form of an absolute path (drive or UNC, either separator),
// "." and ".." resolved, when it is kExtendedFrom units or longer; a shorter
// one, a relative one, or one already extended, as it was with "\"
// separators.
std::wstring ExtendedPath(const std::wstring& path);

// The UTF-8 path (as the seam gives it) for a file call: absolute first
// (GetFullPathNameW, which takes long names), then ExtendedPath. Nullopt
// when it is not valid text; an empty path stays empty.
std::optional<std::wstring> FileCallPath(const std::string& path);

}  // namespace dayarc::platform::windows_desktop
