// The user's own theme, kept beside the saved wallpaper in the state folder,
// so that it comes back at a stop also after a run was killed or crashed
// while the desktop showed dayarc's light or dark.
#pragma once

#include <optional>
#include <string>

#include "platform/reporter.h"

namespace dayarc {

inline constexpr const char* SAVED_THEME_FILE_NAME = "previous-theme";

// A value that stands for "a switch was under way": the desktop's values
// may be half dayarc's.
inline constexpr const char* THEME_SWITCH_UNDER_WAY = "?";

struct TSavedTheme {
  // The theme unit whose values these are: another cannot read them.
  std::string Channel;
  // What the unit's Current gave before dayarc's first switch: to hand back.
  std::string Found;
  // What it gave after dayarc's last switch; "" when dayarc shows nothing
  // of its own, THEME_SWITCH_UNDER_WAY while a switch was under way.
  std::string Shown;

  bool operator==(const TSavedTheme&) const = default;
};

// A line naming the format, then the channel, the found and the shown
// values, a line each.
std::string FormatSavedTheme(const TSavedTheme& saved);
std::optional<TSavedTheme> ParseSavedTheme(const std::string& text);

// "" or the problem.
std::string WriteSavedTheme(const std::string& folder, const TSavedTheme& saved);
// nullopt when there is none; a damaged one is reported and ignored.
std::optional<TSavedTheme> ReadSavedTheme(const std::string& folder, platform::TReporter& reporter);
void RemoveSavedTheme(const std::string& folder);

}  // namespace dayarc
