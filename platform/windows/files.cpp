// File and process services on Windows. Every call that takes a path goes
// through the wide-character API, so that a user folder named in any script
// works, and takes a long name in the extended form (long_path.h).
#include <fcntl.h>
#include <io.h>
#include <malloc.h>
#include <share.h>
#include <stdio.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/memory.h"
#include "platform/process.h"
#include "platform/windows/long_path.h"
#include "platform/windows/win32.h"
#include "platform/windows/windows_text.h"

namespace dayarc::platform {

void ForgetProgramPages(const void*, std::size_t) {}

void GiveBackFreedMemory() { _heapmin(); }

// The Windows heap already gives blocks this large their own pages.
void KeepLargeBlocksApart() {}

using windows_desktop::EnvironmentVariable;
using windows_desktop::FileCallPath;
using windows_desktop::ToUtf8;
using windows_desktop::ToWide;

namespace {

bool IsMissing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

}  // namespace

std::string LastErrorText() { return windows_desktop::ErrorText(GetLastError()); }

std::optional<std::string> ReadSmallFile(const std::string& path, std::size_t limit, std::string* problem) {
  if (problem) problem->clear();
  const std::optional<std::wstring> wide = FileCallPath(path);
  if (!wide || wide->empty()) return std::nullopt;
  HANDLE handle = CreateFileW(wide->c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    if (problem && !IsMissing(GetLastError())) *problem = LastErrorText();
    return std::nullopt;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  std::optional<std::string> content;
  if (!GetFileInformationByHandle(handle, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || info.nFileSizeHigh != 0 || info.nFileSizeLow > limit) {
    if (problem) *problem = "it is not a small regular file";
  } else {
    std::string data(info.nFileSizeLow, '\0');
    DWORD got = 0;
    if (ReadFile(handle, data.data(), info.nFileSizeLow, &got, nullptr)) {
      data.resize(got);
      content = std::move(data);
    } else if (problem) {
      *problem = LastErrorText();
    }
  }
  CloseHandle(handle);
  return content;
}

std::optional<TFileStamp> StampFile(const std::string& path) {
  const std::optional<std::wstring> wide = FileCallPath(path);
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
  stamp.Inode = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  stamp.ModifiedNs = static_cast<int64_t>((static_cast<uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                                          info.ftLastWriteTime.dwLowDateTime) * 100;
  stamp.Size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  return stamp;
}

std::string TemporaryDirectoryVariable() { return EnvironmentVariable(L"temp"); }

std::string ProgramFilePath() {
  // Long paths exceed MAX_PATH; the largest a path can be is 32767 units.
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::string();
    if (length < buffer.size()) {
      std::string path = ToUtf8(buffer.data(), length).value_or(std::string());
      std::replace(path.begin(), path.end(), '\\', '/');
      return path;
    }
    if (buffer.size() >= 32768) return std::string();
    buffer.resize(buffer.size() * 2);
  }
}

bool SetWorkingDirectory(const std::string& path) {
  const std::optional<std::wstring> wide = ToWide(path);
  return wide && !wide->empty() && SetCurrentDirectoryW(wide->c_str()) != 0;
}

std::FILE* OpenFile(const std::string& path, const char* mode) {
  const std::optional<std::wstring> wide = FileCallPath(path);
  const std::optional<std::wstring> wide_mode = ToWide(mode ? std::string(mode) : std::string());
  if (!wide || wide->empty() || !wide_mode || wide_mode->empty()) return nullptr;
  return _wfsopen(wide->c_str(), wide_mode->c_str(), _SH_DENYNO);
}

int CreateNewFile(const std::string& path) {
  const std::optional<std::wstring> wide = FileCallPath(path);
  if (!wide || wide->empty()) return -1;
  // CREATE_NEW fails on any name that exists, a link included, so nothing is
  // ever written through one.
  HANDLE handle = CreateFileW(wide->c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return -1;
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(handle);
    DeleteFileW(wide->c_str());
  }
  return fd;
}

std::size_t WriteToFile(int fd, const void* data, std::size_t size) {
  // WriteFile itself, so that a failure leaves its reason for LastErrorText
  // (the run-time library's _write keeps only errno); the descriptor is in
  // binary mode, so nothing is translated on the way either.
  const intptr_t os_handle = _get_osfhandle(fd);
  if (os_handle == -1) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, DWORD{1} << 30));
  DWORD written = 0;
  if (!WriteFile(reinterpret_cast<HANDLE>(os_handle), data, chunk, &written, nullptr)) return 0;
  // Nothing stored of a request that was not empty: the disk is full.
  if (written == 0 && chunk > 0) SetLastError(ERROR_DISK_FULL);
  return written;
}

std::size_t WriteSpansToFile(int fd, const TWriteSpan* spans, std::size_t count) {
  // No gathered write for a plain file handle: one WriteFile per span, as
  // far as they go.
  std::size_t total = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t written = WriteToFile(fd, spans[i].Data, spans[i].Size);
    total += written;
    if (written < spans[i].Size) break;
  }
  return total;
}

bool CloseFile(int fd) {
  if (_close(fd) == 0) return true;
  // The C library keeps the system's own code of the failed call; some
  // leave it 0 and say only errno.
  DWORD code = static_cast<DWORD>(_doserrno);
  if (code == 0) code = errno == ENOSPC ? ERROR_DISK_FULL : errno == EBADF ? ERROR_INVALID_HANDLE : ERROR_WRITE_FAULT;
  SetLastError(code);
  return false;
}

bool ReplaceFile(const std::string& from, const std::string& to) {
  const std::optional<std::wstring> wide_from = FileCallPath(from);
  const std::optional<std::wstring> wide_to = FileCallPath(to);
  if (!wide_from || !wide_to || wide_from->empty() || wide_to->empty()) return false;
  // A link at to is itself replaced; its target is never touched.
  return MoveFileExW(wide_from->c_str(), wide_to->c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool DeleteFile(const std::string& path) {
  const std::optional<std::wstring> wide = FileCallPath(path);
  if (!wide || wide->empty()) return false;
  const DWORD attributes = GetFileAttributesW(wide->c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return IsMissing(GetLastError());
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return false;
  if (attributes & FILE_ATTRIBUTE_READONLY) {
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      // The read-only mark of a link is cleared on the link itself, so that
      // the file it points to keeps its own.
      HANDLE handle = CreateFileW(wide->c_str(), FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
      if (handle != INVALID_HANDLE_VALUE) {
        FILE_BASIC_INFO info{};
        if (GetFileInformationByHandleEx(handle, FileBasicInfo, &info, sizeof(info))) {
          constexpr DWORD kSettable = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
          // Zero would mean "leave the attributes as they are".
          info.FileAttributes &= kSettable;
          if (info.FileAttributes == 0) info.FileAttributes = FILE_ATTRIBUTE_NORMAL;
          SetFileInformationByHandle(handle, FileBasicInfo, &info, sizeof(info));
        }
        CloseHandle(handle);
      }
    } else {
      SetFileAttributesW(wide->c_str(), FILE_ATTRIBUTE_NORMAL);
    }
  }
  return DeleteFileW(wide->c_str()) != 0 || IsMissing(GetLastError());
}

}  // namespace dayarc::platform
