/*
 * Watches one file through its folder and reports a change once it has settled. WatchConfigFile
 * records the file's identity and opens the notification handle; after a signal NoteConfigChange
 * asks for the next one, compares identities and passes a difference to settle. The state is
 * process-wide and has no lock, so the calls must not overlap.
 */
#include "platform/windows/config_watch.h"

#include <string>

#include "platform/change_settle.h"
#include "platform/config_watch.h"
#include "platform/process.h"
#include "platform/windows/windows_text.h"

namespace dayarc::platform {
namespace windows_desktop {
namespace {

HANDLE change = nullptr;
std::wstring watched_file;
std::string identity;
TChangeSettle settle;

// The notification tells of the folder; the file's size and time tell
// whether it was Config.ini.
std::string IdentityOf(const std::wstring& file) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  // "-" can't equal a real identity, which has colons, so deleting or recreating the file counts
  // as a change.
  if (!GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data)) return "-";
  return std::to_string(data.dwFileAttributes) + ":" + std::to_string(data.nFileSizeHigh) + ":" +
         std::to_string(data.nFileSizeLow) + ":" + std::to_string(data.ftLastWriteTime.dwHighDateTime) + ":" +
         std::to_string(data.ftLastWriteTime.dwLowDateTime);
}

}  // namespace

HANDLE ConfigChangeHandle() { return change; }

void NoteConfigChange(int64_t now_ms) {
  if (!change) return;
  // Asked before the file is read: a write after the reading then signals again instead of going
  // unnoticed.
  if (!FindNextChangeNotification(change)) {
    FindCloseChangeNotification(change);
    change = nullptr;
  }
  const std::string now = IdentityOf(watched_file);
  if (now != identity) {
    identity = now;
    settle.Note(now_ms);
  }
}

std::optional<int64_t> ConfigSettleLeftMs(int64_t now_ms) { return settle.LeftMs(now_ms); }

bool TakeSettledConfigChange(int64_t now_ms) { return settle.Take(now_ms); }

}  // namespace windows_desktop

std::string WatchConfigFile(const std::string& path) {
  using namespace windows_desktop;
  // The old watch ends first, so an empty path or a failure below leaves none.
  if (change) {
    FindCloseChangeNotification(change);
    change = nullptr;
  }
  if (path.empty()) return std::string();
  std::string folder = path;
  const std::size_t slash = folder.find_last_of("/\\");
  // "C:\a.ini" keeps three characters, "C:\", because "C:" alone means that drive's current
  // folder; a bare "a.ini" gives ".".
  folder = slash == std::string::npos ? std::string(".") : folder.substr(0, slash == 2 && folder[1] == ':' ? 3 : slash);
  const std::optional<std::wstring> wide_folder = ToWide(folder);
  const std::optional<std::wstring> wide_file = ToWide(path);
  if (!wide_folder || !wide_file) return "the path is not valid UTF-8";
  watched_file = *wide_file;
  identity = IdentityOf(watched_file);
  change = FindFirstChangeNotificationW(wide_folder->c_str(), FALSE,
                                        FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_FILE_NAME);
  if (change == INVALID_HANDLE_VALUE) {
    change = nullptr;
    return "cannot watch the folder " + folder + ": " + LastErrorText();
  }
  return std::string();
}

}  // namespace dayarc::platform
