// The user's folders on Windows: %TEMP% for the wallpaper files (per user
// already), %LOCALAPPDATA%\dayarc for what is kept between runs.
#include <algorithm>
#include <optional>
#include <string>

#include "platform/folders.h"
#include "platform/process.h"
#include "platform/windows/win32.h"
#include "platform/windows/windows_text.h"

namespace dayarc::platform {

TFolder WallpaperFolder() { return {TemporaryDirectoryVariable(), std::string()}; }

TFolder StateFolder() {
  std::string base = windows_desktop::EnvironmentVariable(L"LOCALAPPDATA");
  if (base.empty()) return {std::string(), "LOCALAPPDATA is not set"};
  std::replace(base.begin(), base.end(), '\\', '/');
  while (base.size() > 3 && base.back() == '/') base.pop_back();
  const std::string path = base + "/dayarc";
  const std::optional<std::wstring> wide = windows_desktop::ToWide(path);
  if (!wide) return {path, "the folder name " + path + " is not valid text"};
  if (!CreateDirectoryW(wide->c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    return {path, "cannot create the folder " + path + ": " + LastErrorText()};
  }
  const DWORD attributes = GetFileAttributesW(wide->c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return {path, path + " is not a folder"};
  }
  return {path, std::string()};
}

// Config.ini lies beside the program on Windows whatever this says; a folder
// that exists and is not read-only is taken as writable.
bool IsOwnWritableFolder(const std::string& path) {
  const std::optional<std::wstring> wide = windows_desktop::ToWide(path);
  if (!wide || wide->empty()) return false;
  const DWORD attributes = GetFileAttributesW(wide->c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
         !(attributes & FILE_ATTRIBUTE_READONLY);
}

// A GUI-subsystem program has no console to print to.
bool MessagesGoToLogFile() { return true; }

}  // namespace dayarc::platform
