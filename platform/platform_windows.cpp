// Windows side of the system seam. Every call that takes a path goes through
// the wide-character API, so that a user folder named in any script works.
#include "platform/platform.h"

#ifndef _WIN32_WINNT
// Gives the platform layer its Windows form: the desktop wallpaper, message pumping, stop
// requests, the one-copy lock, folders and file access. Callers pass UTF-8 paths, which ToWide
// converts before a wide call uses them; text coming back from Windows passes through ToUtf8.
// Console events set one shared flag on a system thread, and the desktop's wait loop reads it
// between short sleeps. Several functions report failure through the thread's last-error code, so
// LastErrorText has to be called before another system call overwrites it.
#define _WIN32_WINNT 0x0A00
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <stdio.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <climits>
#include <optional>
#include <string>
#include <vector>

// windows.h maps these names to its own functions; here they are the seam's.
#undef CreateDesktop
#undef DeleteFile
#undef ReplaceFile

namespace dayarc::platform {
namespace {

// Strict conversions: a string that is not valid UTF-8 (or UTF-16) names no
// file, rather than some other file after a replacement character.
std::optional<std::wstring> ToWide(const std::string& text) {
  // The conversion call treats a length of zero as an error, so empty input is answered here.
  // Callers that need a real path must test for empty as well as for nullopt.
  if (text.empty()) return std::wstring();
  // The system calls stop at the first null, so "a\0b" would silently name the file "a".
  if (text.find('\0') != std::string::npos || text.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
  const int length = static_cast<int>(text.size());
  // The first call only measures. Four UTF-8 bytes outside the basic plane become two UTF-16
  // units, so the byte count cannot serve as the wide length.
  const int wide_length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
  if (wide_length <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(wide_length), L'\0');
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, wide.data(), wide_length) != wide_length) {
    return std::nullopt;
  }
  return wide;
}

std::optional<std::string> ToUtf8(const wchar_t* text, std::size_t size) {
  if (size == 0) return std::string();
  if (size > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
  const int length = static_cast<int>(size);
  const int narrow_length =
      WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, nullptr, 0, nullptr, nullptr);
  if (narrow_length <= 0) return std::nullopt;
  std::string narrow(static_cast<std::size_t>(narrow_length), '\0');
  if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, narrow.data(), narrow_length, nullptr,
                          nullptr) != narrow_length) {
    return std::nullopt;
  }
  return narrow;
}

// The second code is what Windows gives when a parent folder is absent, so both mean that the file
// is not there.
bool IsMissing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// Written by the console handler's thread and read by the waiting thread, hence the interlocked
// access. Nothing sets it back to zero: once requested, a stop stays requested.
volatile LONG stop_requested = 0;

// Windows runs this on a thread of its own, so it only sets the flag and leaves the work to the
// wait loop. Returning TRUE keeps the default handler from ending the process on Ctrl+C.
BOOL WINAPI NoteConsoleControl(DWORD) {
  InterlockedExchange(&stop_requested, 1);
  return TRUE;
}

class TWindowsDesktop final : public TDesktop {
 public:
  std::string Name() const override { return "windows"; }
  std::string Reason() const override { return "SystemParametersInfoW"; }
  TDesktopLayout Layout() override {
    // These two metrics describe the primary monitor only.
    return SingleMonitorLayout(TScreenSize{static_cast<int32_t>(GetSystemMetrics(SM_CXSCREEN)),
                                           static_cast<int32_t>(GetSystemMetrics(SM_CYSCREEN))});
  }

  void SetDesktopWallpaper(const std::string& path) override {
    std::optional<std::wstring> wide = ToWide(path);
    // A path that cannot be converted leaves the present wallpaper alone. An empty one goes on, as
    // a lone terminator, and removes the picture.
    if (!wide) return;
    // The call takes a pointer to non-const memory, so it gets its own terminated copy.
    std::vector<wchar_t> buffer(wide->begin(), wide->end());
    buffer.push_back(L'\0');
    // The flags store the choice in the user's profile and tell running windows that the setting
    // changed.
    SystemParametersInfoW(SPI_SETDESKWALLPAPER, 0, buffer.data(), SPIF_UPDATEINIFILE | SPIF_SENDCHANGE);
  }

  std::string GetDesktopWallpaper() override {
    // 10240 bytes of UTF-16, the size the setting is read with.
    std::vector<wchar_t> buffer(10240 / sizeof(wchar_t), L'\0');
    // The size is passed in characters, not bytes: 10240 / 2 = 5120.
    if (!SystemParametersInfoW(SPI_GETDESKWALLPAPER, static_cast<UINT>(buffer.size()), buffer.data(), 0)) {
      return std::string();
    }
    // Guarantees that the search below finds a terminator inside the buffer.
    buffer.back() = L'\0';
    const auto end = std::find(buffer.begin(), buffer.end(), L'\0');
    return ToUtf8(buffer.data(), static_cast<std::size_t>(end - buffer.begin())).value_or(std::string());
  }

  // An empty path is Windows' "no picture": the plain desktop colour.
  std::string NeutralWallpaper() override { return std::string(); }

  void PollMessages() override {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }

  // Sleeps until the deadline or a stop, handling window messages meanwhile. The stop test comes
  // before the deadline test, so a stop wins when both hold. Less than a millisecond left counts
  // as due.
  TWake WaitUntil(std::chrono::system_clock::time_point deadline) override {
    for (;;) {
      PollMessages();
      if (StopRequested()) return TWake::Stop;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::system_clock::now());
      if (left.count() <= 0) return TWake::Due;
      // At most a second per sleep, since the console flag does not wake this thread and the
      // system clock may be set meanwhile. With 2500 ms left and no messages, the sleeps are about
      // 1000, 1000 and 500 ms.
      const DWORD slice = static_cast<DWORD>(std::min<long long>(left.count(), 1000));
      // The result is not needed: whether input or the timeout ended the sleep, the loop pumps
      // messages and measures the time left again.
      MsgWaitForMultipleObjects(0, nullptr, FALSE, slice, QS_ALLINPUT);
    }
  }

  bool StopRequested() override { return PoliteStopRequested(); }
};

// Owns the mutex handle. The lock rests on the name existing, not on waiting for the mutex, so
// closing the handle is enough to give it up; Windows does the same when the process ends.
class TMutexLock final : public TInstanceLock {
 public:
  explicit TMutexLock(HANDLE mutex) : mutex_(mutex) {}
  ~TMutexLock() override { CloseHandle(mutex_); }

 private:
  HANDLE mutex_;
};

// Returns "" for a variable that is unset, empty or not valid UTF-16.
std::string EnvironmentVariable(const wchar_t* name) {
  std::vector<wchar_t> buffer(MAX_PATH + 1);
  for (;;) {
    const DWORD length = GetEnvironmentVariableW(name, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::string();
    // On success the length leaves out the terminator; when the buffer is too small it includes
    // it. A value of 300 units gives 301, the buffer grows to 302, and the next call returns 300.
    // The loop also covers a value that grows between calls.
    if (length >= buffer.size()) {
      buffer.resize(length + 1);
      continue;
    }
    return ToUtf8(buffer.data(), length).value_or(std::string());
  }
}

}  // namespace

std::unique_ptr<TDesktop> CreateDesktop(TReporter&) { return std::make_unique<TWindowsDesktop>(); }

void InstallStopRequests() { SetConsoleCtrlHandler(NoteConsoleControl, TRUE); }

// Comparing with zero and storing zero changes nothing, which makes this an atomic read.
bool PoliteStopRequested() { return InterlockedCompareExchange(&stop_requested, 0, 0) != 0; }

void ReloadTimeZone() { _tzset(); }

TLockResult AcquireInstanceLock() {
  TLockResult result;
  HANDLE mutex = CreateMutexW(nullptr, TRUE, L"Local\\dayarc");
  if (!mutex) {
    result.Problem = "cannot create the mutex Local\\dayarc: " + LastErrorText();
    return result;
  }
  // CreateMutexW also returns a valid handle when the name exists already, and only the error code
  // tells the cases apart. It must be read before any other call.
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    // Keeping this handle would keep the name alive after the other copy has ended.
    CloseHandle(mutex);
    result.HeldByOther = true;
    return result;
  }
  result.Lock = std::make_unique<TMutexLock>(mutex);
  return result;
}

TFolder WallpaperFolder() { return {TemporaryDirectoryVariable(), std::string()}; }

// Returns the folder with an empty second field on success, else with the reason. For example,
// C:\Data gives C:/Data/dayarc.
TFolder StateFolder() {
  std::string base = EnvironmentVariable(L"LOCALAPPDATA");
  if (base.empty()) return {std::string(), "LOCALAPPDATA is not set"};
  std::replace(base.begin(), base.end(), '\\', '/');
  const std::string path = base + "/dayarc";
  const std::optional<std::wstring> wide = ToWide(path);
  if (!wide) return {path, "the folder name is not valid"};
  // Creates only the last level; the base folder must exist. A folder left by an earlier run is
  // the normal case, not an error.
  if (!CreateDirectoryW(wide->c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    return {path, "cannot create the folder " + path + ": " + LastErrorText()};
  }
  return {path, std::string()};
}

// Config.ini lies beside the program on Windows whatever this says; a folder
// that exists and is not read-only is taken as writable.
bool IsOwnWritableFolder(const std::string& path) {
  const std::optional<std::wstring> wide = ToWide(path);
  if (!wide || wide->empty()) return false;
  const DWORD attributes = GetFileAttributesW(wide->c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
         !(attributes & FILE_ATTRIBUTE_READONLY);
}

bool MessagesGoToLogFile() { return true; }

std::string LastErrorText() {
  // Taken first, because the calls below may replace the code.
  const DWORD error = GetLastError();
  wchar_t* text = nullptr;
  // With the allocate flag the buffer argument receives a pointer, hence the cast, and LocalFree
  // must release it. Inserts are ignored because no arguments are supplied for placeholders such
  // as %1.
  const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                          FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message;
  if (length > 0 && text) message = ToUtf8(text, length).value_or(std::string());
  if (text) LocalFree(text);
  // System messages end in a line break, which would split the caller's own message.
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ')) {
    message.pop_back();
  }
  if (message.empty()) message = "error " + std::to_string(error);
  return message;
}

// Returns the content, or nullopt with the reason in problem. A missing file leaves problem empty,
// so callers can tell absence from a failed read. A size equal to limit is accepted.
std::optional<std::string> ReadSmallFile(const std::string& path, std::size_t limit, std::string* problem) {
  if (problem) problem->clear();
  const std::optional<std::wstring> wide = ToWide(path);
  if (!wide || wide->empty()) return std::nullopt;
  // Opens a link itself rather than its target, so that the attribute test below can refuse it.
  // Full sharing lets other programs write, rename or delete the file meanwhile.
  HANDLE handle = CreateFileW(wide->c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    if (problem && !IsMissing(GetLastError())) *problem = LastErrorText();
    return std::nullopt;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  std::optional<std::string> content;
  // Asks the open handle, not the path, so the answer concerns the very file that is read.
  if (!GetFileInformationByHandle(handle, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || info.nFileSizeHigh != 0 || info.nFileSizeLow > limit) {
    if (problem) *problem = "it is not a small regular file";
  } else {
    std::string data(info.nFileSizeLow, '\0');
    DWORD got = 0;
    if (ReadFile(handle, data.data(), info.nFileSizeLow, &got, nullptr)) {
      // The file may have shrunk since its size was taken; without this the rest would be zero
      // bytes.
      data.resize(got);
      content = std::move(data);
    } else if (problem) {
      *problem = LastErrorText();
    }
  }
  CloseHandle(handle);
  return content;
}

// Describes the name itself, so a link yields its own stamp. The backup flag is what lets a folder
// be opened too.
std::optional<TFileStamp> StampFile(const std::string& path) {
  const std::optional<std::wstring> wide = ToWide(path);
  if (!wide || wide->empty()) return std::nullopt;
  HANDLE handle = CreateFileW(wide->c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool found = GetFileInformationByHandle(handle, &info) != 0;
  CloseHandle(handle);
  if (!found) return std::nullopt;
  TFileStamp stamp;
  stamp.Device = info.dwVolumeSerialNumber;
  // The halves are widened before the shift, which a 32-bit value could not hold: high 1 and low 2
  // give 0x100000002.
  stamp.Inode = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  stamp.ModifiedNs = static_cast<int64_t>((static_cast<uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                                          info.ftLastWriteTime.dwLowDateTime) * 100;
  stamp.Size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  return stamp;
}

std::string TemporaryDirectoryVariable() {
  std::vector<wchar_t> buffer(MAX_PATH + 1);
  for (;;) {
    // The code left by an earlier failure must not be mistaken for the result of this lookup.
    SetLastError(ERROR_SUCCESS);
    const DWORD length = GetEnvironmentVariableW(L"temp", buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::string();
    // Too small: length is the size needed, terminating zero included.
    if (length >= buffer.size()) {
      buffer.resize(length + 1);
      continue;
    }
    return ToUtf8(buffer.data(), length).value_or(std::string());
  }
}

std::string ProgramFilePath() {
  // Long paths exceed MAX_PATH; the largest a path can be is 32767 units.
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::string();
    // A path that does not fit is cut and the length equals the buffer size, so only a smaller
    // length proves it complete.
    if (length < buffer.size()) {
      std::string path = ToUtf8(buffer.data(), length).value_or(std::string());
      std::replace(path.begin(), path.end(), '\\', '/');
      return path;
    }
    // Doubling from 260 passes 520, 1040 and so on to 33280, where a path that still does not fit
    // is given up.
    if (buffer.size() >= 32768) return std::string();
    buffer.resize(buffer.size() * 2);
  }
}

bool SetWorkingDirectory(const std::string& path) {
  const std::optional<std::wstring> wide = ToWide(path);
  return wide && !wide->empty() && SetCurrentDirectoryW(wide->c_str()) != 0;
}

std::FILE* OpenFile(const std::string& path, const char* mode) {
  const std::optional<std::wstring> wide = ToWide(path);
  const std::optional<std::wstring> wide_mode = ToWide(mode ? std::string(mode) : std::string());
  if (!wide || wide->empty() || !wide_mode || wide_mode->empty()) return nullptr;
  // Denies no sharing, so others can read and write the file while it is open.
  return _wfsopen(wide->c_str(), wide_mode->c_str(), _SH_DENYNO);
}

// Returns a descriptor open for writing, or -1. The descriptor owns the system handle, so
// CloseFile releases both.
int CreateNewFile(const std::string& path) {
  const std::optional<std::wstring> wide = ToWide(path);
  if (!wide || wide->empty()) return -1;
  // CREATE_NEW fails on any name that exists, a link included, so nothing is
  // ever written through one.
  HANDLE handle = CreateFileW(wide->c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return -1;
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
  if (fd < 0) {
    // The handle still belongs to this function when the conversion fails. The empty file is
    // removed too, or the next attempt would find the name taken.
    CloseHandle(handle);
    DeleteFileW(wide->c_str());
  }
  return fd;
}

// May write less than asked, so the caller repeats with the rest until done; 0 means failure.
std::size_t WriteToFile(int fd, const void* data, std::size_t size) {
  // _write returns an int, so one call is capped at 2147483647 bytes.
  const unsigned int chunk = static_cast<unsigned int>(std::min<std::size_t>(size, INT_MAX));
  const int written = _write(fd, data, chunk);
  if (written > 0) return static_cast<std::size_t>(written);
  // The C library keeps the system's own code of the failed WriteFile; it
  // is what LastErrorText names ("There is not enough space on the disk").
  SetLastError(written == 0 ? ERROR_DISK_FULL : static_cast<DWORD>(_doserrno));
  return 0;
}

bool CloseFile(int fd) {
  if (_close(fd) == 0) return true;
  // Passes the C library's saved system code on, so that LastErrorText can name the cause.
  SetLastError(static_cast<DWORD>(_doserrno));
  return false;
}

// Both names must be on one volume, as copying is not allowed here. Write-through delays the
// return until the move has reached the disk.
bool ReplaceFile(const std::string& from, const std::string& to) {
  const std::optional<std::wstring> wide_from = ToWide(from);
  const std::optional<std::wstring> wide_to = ToWide(to);
  if (!wide_from || !wide_to || wide_from->empty() || wide_to->empty()) return false;
  // A link at to is itself replaced; its target is never touched.
  return MoveFileExW(wide_from->c_str(), wide_to->c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

// Succeeds when the name is gone afterwards, so a missing file counts as deleted. Folders are
// refused.
bool DeleteFile(const std::string& path) {
  const std::optional<std::wstring> wide = ToWide(path);
  if (!wide || wide->empty()) return false;
  const DWORD attributes = GetFileAttributesW(wide->c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return IsMissing(GetLastError());
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return false;
  // Windows refuses to delete a read-only file, so the mark has to go first.
  if (attributes & FILE_ATTRIBUTE_READONLY) {
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      // The read-only mark of a link is cleared on the link itself, so that
      // the file it points to keeps its own.
      HANDLE handle = CreateFileW(wide->c_str(), FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
      if (handle != INVALID_HANDLE_VALUE) {
        FILE_BASIC_INFO info{};
        // Reads the present values first, so the write below hands the link's own times back.
        if (GetFileInformationByHandleEx(handle, FileBasicInfo, &info, sizeof(info))) {
          constexpr DWORD kSettable = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
          // Zero would mean "leave the attributes as they are".
          info.FileAttributes &= kSettable;
          // Read-only, link and archive (0x421) leave archive (0x20); read-only and link alone
          // leave zero and need this substitute.
          if (info.FileAttributes == 0) info.FileAttributes = FILE_ATTRIBUTE_NORMAL;
          SetFileInformationByHandle(handle, FileBasicInfo, &info, sizeof(info));
        }
        CloseHandle(handle);
      }
    } else {
      SetFileAttributesW(wide->c_str(), FILE_ATTRIBUTE_NORMAL);
    }
  }
  // The file may have vanished since its attributes were read, which is success as well.
  return DeleteFileW(wide->c_str()) != 0 || IsMissing(GetLastError());
}

}  // namespace dayarc::platform
