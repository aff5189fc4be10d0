/*
 * Turns the record of the user's theme into a short text and back, and keeps that text as one file
 * in the folder given. Writing goes through FormatSavedTheme to ReplaceStateFile, which the saved
 * wallpaper uses too; reading hands the file's text to ParseSavedTheme, which gives nothing for
 * text that departs from the format. No state is held between calls.
 */
#include "app/saved_theme.h"

#include <string_view>

#include "app/saved_wallpaper.h"
#include "platform/files.h"

namespace dayarc {
namespace {

constexpr std::string_view kFormatLine = "dayarc saved theme 1\n";
constexpr std::size_t kLimit = 16 * 1024;

std::string PathIn(const std::string& folder) { return folder + "/" + SAVED_THEME_FILE_NAME; }

// Each value has one line in the file, so a "\n" inside one would leave text over after the third
// line and ParseSavedTheme would refuse the whole record.
bool IsOneLine(const std::string& value) { return value.find_first_of("\r\n") == std::string::npos; }

}  // namespace

std::string FormatSavedTheme(const TSavedTheme& saved) {
  return std::string(kFormatLine) + saved.Channel + "\n" + saved.Found + "\n" + saved.Shown + "\n";
}

std::optional<TSavedTheme> ParseSavedTheme(const std::string& text) {
  if (!text.starts_with(kFormatLine)) return std::nullopt;
  std::string_view rest = std::string_view(text).substr(kFormatLine.size());
  std::string lines[3];
  for (std::string& line : lines) {
    const std::size_t end = rest.find('\n');
    // A value without its closing line break is a file cut short, not a shorter value.
    if (end == std::string_view::npos) return std::nullopt;
    line = std::string(rest.substr(0, end));
    rest.remove_prefix(end + 1);
  }
  // Shown alone may be empty: that is how a record says that nothing of dayarc's is on the
  // desktop.
  if (!rest.empty() || lines[0].empty() || lines[1].empty()) return std::nullopt;
  if (lines[0].find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-_") != std::string::npos) return std::nullopt;
  return TSavedTheme{lines[0], lines[1], lines[2]};
}

std::string WriteSavedTheme(const std::string& folder, const TSavedTheme& saved) {
  if (!IsOneLine(saved.Channel) || !IsOneLine(saved.Found) || !IsOneLine(saved.Shown)) {
    return "the theme's values hold a line break";
  }
  return ReplaceStateFile(PathIn(folder), FormatSavedTheme(saved));
}

std::optional<TSavedTheme> ReadSavedTheme(const std::string& folder, platform::TReporter& reporter) {
  const std::string path = PathIn(folder);
  std::string problem;
  const std::optional<std::string> text = platform::ReadSmallFile(path, kLimit, &problem);
  if (!text) {
    if (!problem.empty()) reporter.Report("saved-theme", "Ignoring " + path + ": " + problem);
    return std::nullopt;
  }
  std::optional<TSavedTheme> saved = ParseSavedTheme(*text);
  if (!saved) reporter.Report("saved-theme", "Ignoring " + path + ": it is damaged");
  return saved;
}

void RemoveSavedTheme(const std::string& folder) { platform::DeleteFile(PathIn(folder)); }

}  // namespace dayarc
