// The user's own wallpaper, kept in a small file between runs, so that it
// comes back after a stop even when an earlier run was killed, crashed or
// ended by a log-off without handing it back.
#pragma once

#include <optional>
#include <string>

#include "platform/reporter.h"

namespace dayarc {

inline constexpr const char* SAVED_WALLPAPER_FILE_NAME = "previous-wallpaper";

struct TSavedWallpaper {
  // The desktop binding whose value it is: another binding cannot read it.
  std::string Binding;
  // What the binding's GetDesktopWallpaper gave.
  std::string Value;

  bool operator==(const TSavedWallpaper&) const = default;
};

// The file's text: a first line naming the format, the binding, then the
// value (which may span lines).
std::string FormatSavedWallpaper(const TSavedWallpaper& saved);
std::optional<TSavedWallpaper> ParseSavedWallpaper(const std::string& text);

// Written under a new name and put in place in one step; "" or the problem.
std::string WriteSavedWallpaper(const std::string& folder, const TSavedWallpaper& saved);
// Any file of the state folder, written the same way.
std::string ReplaceStateFile(const std::string& path, const std::string& text);
// nullopt when there is none; a damaged file or one that is not a plain
// file is reported and ignored.
std::optional<TSavedWallpaper> ReadSavedWallpaper(const std::string& folder, platform::TReporter& reporter);
void RemoveSavedWallpaper(const std::string& folder);

}  // namespace dayarc
