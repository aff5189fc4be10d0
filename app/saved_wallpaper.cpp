/*
 * Keeps the user's wallpaper as a small text file, and holds the routine that replaces a file of
 * the state folder in one step. A record is formatted, written under a ".new" name and moved over
 * the old one; reading parses it back and reports what it cannot use. The folder's path is the
 * only link between calls.
 */
#include "app/saved_wallpaper.h"
#include "platform/process.h"
#include "platform/files.h"

#include <string_view>

namespace dayarc {
namespace {

constexpr std::string_view kFormatLine = "dayarc saved wallpaper 1\n";
constexpr std::size_t kLimit = 64 * 1024;

std::string PathIn(const std::string& folder) { return folder + "/" + SAVED_WALLPAPER_FILE_NAME; }

}  // namespace

std::string FormatSavedWallpaper(const TSavedWallpaper& saved) {
  // The value comes last and without a closing line break, so it can hold line breaks itself and
  // still come back unchanged: whatever follows the binding's line is the value.
  return std::string(kFormatLine) + saved.Binding + "\n" + saved.Value;
}

std::optional<TSavedWallpaper> ParseSavedWallpaper(const std::string& text) {
  if (!text.starts_with(kFormatLine)) return std::nullopt;
  const std::size_t start = kFormatLine.size();
  const std::size_t end = text.find('\n', start);
  // The binding needs its line break and at least one character; the value after it may be empty.
  if (end == std::string::npos || end == start) return std::nullopt;
  TSavedWallpaper saved{text.substr(start, end - start), text.substr(end + 1)};
  if (saved.Binding.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-_") != std::string::npos) {
    return std::nullopt;
  }
  return saved;
}

std::string WriteSavedWallpaper(const std::string& folder, const TSavedWallpaper& saved) {
  return ReplaceStateFile(PathIn(folder), FormatSavedWallpaper(saved));
}

std::string ReplaceStateFile(const std::string& path, const std::string& text) {
  const std::string fresh = path + ".new";
  // A run that ended before its replace step can have left this name behind.
  platform::DeleteFile(fresh);
  const int fd = platform::CreateNewFile(fresh);
  if (fd < 0) return "cannot create " + fresh + ": " + platform::LastErrorText();
  std::size_t done = 0;
  // A write may take only part of the text, so each round goes on from done; a round that writes
  // nothing ends the loop with done short of the size, which counts as failure below.
  while (done < text.size()) {
    const std::size_t written = platform::WriteToFile(fd, text.data() + done, text.size() - done);
    if (written == 0) break;
    done += written;
  }
  // Taken before the file is closed, since closing can change the last error.
  const std::string reason = done < text.size() ? platform::LastErrorText() : std::string();
  // CloseFile stands first in the condition so that the file is closed after a short write as
  // well.
  if (!platform::CloseFile(fd) || done < text.size()) {
    platform::DeleteFile(fresh);
    return "cannot write " + fresh + ": " + (reason.empty() ? platform::LastErrorText() : reason);
  }
  // Up to this call the file at path is untouched, so a failure before it leaves the earlier
  // record in place.
  if (!platform::ReplaceFile(fresh, path)) {
    const std::string problem = "cannot replace " + path + ": " + platform::LastErrorText();
    platform::DeleteFile(fresh);
    return problem;
  }
  return std::string();
}

std::optional<TSavedWallpaper> ReadSavedWallpaper(const std::string& folder, platform::TReporter& reporter) {
  const std::string path = PathIn(folder);
  std::string problem;
  const std::optional<std::string> text = platform::ReadSmallFile(path, kLimit, &problem);
  if (!text) {
    if (!problem.empty()) reporter.Report("saved-wallpaper", "Ignoring " + path + ": " + problem);
    return std::nullopt;
  }
  std::optional<TSavedWallpaper> saved = ParseSavedWallpaper(*text);
  if (!saved) reporter.Report("saved-wallpaper", "Ignoring " + path + ": it is damaged");
  return saved;
}

void RemoveSavedWallpaper(const std::string& folder) { platform::DeleteFile(PathIn(folder)); }

}  // namespace dayarc
