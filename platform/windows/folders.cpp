// The user's folders on Windows: %TEMP% for the wallpaper files (per user
// already), %LOCALAPPDATA%\dayarc for what is kept between runs, and for
// the frames and the log where TEMP cannot hold them.
#include <algorithm>
#include <optional>
#include <string>

#include "platform/folders.h"
#include "platform/process.h"
#include "platform/windows/long_path.h"
#include "platform/windows/win32.h"
#include "platform/windows/windows_text.h"

namespace dayarc::platform {

namespace {

// The longest name the desktop is given beside the folder: the other name
// of a frame of a monitor of five-digit sizes. The desktop's setting holds no name of
// MAX_PATH units or more.
constexpr std::size_t kLongestHandedName = sizeof("/.dayarc-2-Wallpaper-00000x00000.bmp") - 1;

// Makes the folder and those above it that are missing; "" or the problem.
std::string MakeFolders(const std::string& path) {
  const std::optional<std::wstring> wide = windows_desktop::FileCallPath(path);
  if (!wide || wide->empty()) return "its name is not valid text";
  const DWORD attributes = GetFileAttributesW(wide->c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? std::string() : "it is not a folder";
  }
  const std::size_t slash = path.find_last_of("/\\");
  if (slash != std::string::npos && slash > 0) {
    const std::string parent = path.substr(0, slash);
    // Down to a drive's root ("C:") or a share.
    if (!parent.empty() && parent.back() != ':' && parent.find_first_not_of("/\\") != std::string::npos) {
      const std::string problem = MakeFolders(parent);
      if (!problem.empty()) return problem;
    }
  }
  if (!CreateDirectoryW(wide->c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return LastErrorText();
  return std::string();
}

}  // namespace

TFolder WallpaperFolder() {
  std::string temp = TemporaryDirectoryVariable();
  std::replace(temp.begin(), temp.end(), '\\', '/');
  while (temp.size() > 3 && temp.back() == '/') temp.pop_back();
  std::string reason;
  if (temp.empty()) {
    reason = "TEMP is not set";
  } else if (windows_desktop::ToWide(temp).value_or(std::wstring()).size() + kLongestHandedName >= MAX_PATH) {
    reason = "TEMP (" + temp + ") is too deep for the desktop, which takes picture names of at most " +
             std::to_string(MAX_PATH - 1) + " characters";
  } else if (const std::string problem = MakeFolders(temp); !problem.empty()) {
    reason = "the folder TEMP names (" + temp + ") cannot be made: " + problem;
  }
  // Made again when it was deleted, as it is at every frame that finds it
  // gone.
  if (reason.empty()) return {temp, std::string()};
  const TFolder state = StateFolder();
  if (!state.Problem.empty()) return {temp, reason + "; " + state.Problem};
  return {state.Path, reason + ": the frames and the log go to " + state.Path};
}

// %LOCALAPPDATA% is the only place of the user's that lasts; TEMP is
// cleaned at will, so there is no second place worth the name.
TFolder SessionStateFolder() { return {std::string(), "Windows has no folder that lasts for the session alone"}; }

TFolder StateFolder() {
  std::string base = windows_desktop::EnvironmentVariable(L"LOCALAPPDATA");
  if (base.empty()) return {std::string(), "LOCALAPPDATA is not set"};
  std::replace(base.begin(), base.end(), '\\', '/');
  while (base.size() > 3 && base.back() == '/') base.pop_back();
  const std::string path = base + "/dayarc";
  const std::optional<std::wstring> wide = windows_desktop::FileCallPath(path);
  if (!wide) return {path, "the folder name " + path + " is not valid text"};
  if (const std::string problem = MakeFolders(path); !problem.empty()) {
    return {path, "cannot create the folder " + path + ": " + problem};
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
