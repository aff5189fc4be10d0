/*
 * Reads and writes the two registry values that fit the wallpaper, and keeps the user's own pair
 * in a small file across runs. Each value travels as text together with its registry type, so that
 * it can be put back as the type it was; ReadValue and BytesOf are the two directions and must
 * agree on the form for each type. The file holds the same token text as a saved wallpaper, with
 * only the fitting filled in. KeepUsersStyle has to run before the spanning values are written,
 * since afterwards the registry no longer holds the user's.
 */
#include "platform/windows/wallpaper_style.h"

#include <charconv>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/files.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "platform/windows/win32.h"
#include "platform/windows/windows_text.h"

namespace dayarc::platform::windows_desktop {
namespace {

constexpr wchar_t kDesktopKey[] = L"Control Panel\\Desktop";

// Digits are looked up by value when reading and by position when writing back, so only lower-case
// hex is accepted.
constexpr char kHexDigits[] = "0123456789abcdef";

// Asks for the size first, then for the data. DWORDs become decimal text, strings UTF-8, and other
// types hex, two digits a byte: 0x2C gives "2c".
TRegistryText ReadValue(const wchar_t* name) {
  DWORD type = 0;
  DWORD size = 0;
  // RRF_NOEXPAND: a REG_EXPAND_SZ is read and written back unexpanded.
  constexpr DWORD kAnyType = RRF_RT_ANY | RRF_NOEXPAND;
  if (RegGetValueW(HKEY_CURRENT_USER, kDesktopKey, name, kAnyType, &type, nullptr, &size) != ERROR_SUCCESS) {
    return TRegistryText{};
  }
  // One zero character more than the reported size, so the text conversion below finds an end.
  std::vector<unsigned char> data(size + sizeof(wchar_t), 0);
  size = static_cast<DWORD>(data.size());
  if (RegGetValueW(HKEY_CURRENT_USER, kDesktopKey, name, kAnyType, &type, data.data(), &size) != ERROR_SUCCESS) {
    return TRegistryText{};
  }
  if (type == REG_DWORD && size >= sizeof(DWORD)) {
    DWORD value = 0;
    std::memcpy(&value, data.data(), sizeof(value));
    return TRegistryText{true, std::to_string(value), kRegistryDword};
  }
  if (type == REG_SZ || type == REG_EXPAND_SZ) {
    std::string text = Utf8Of(reinterpret_cast<const wchar_t*>(data.data()));
    // Kept only as the token can carry it back.
    if (text.find_first_of("\r\n") != std::string::npos) return TRegistryText{};
    return TRegistryText{true, std::move(text), type == REG_SZ ? kRegistryString : kRegistryExpandString};
  }
  std::string hex;
  for (DWORD i = 0; i < size; ++i) {
    hex += kHexDigits[data[i] >> 4];
    hex += kHexDigits[data[i] & 15];
  }
  return TRegistryText{true, std::move(hex), static_cast<uint32_t>(type)};
}

// The bytes to store for value; nullopt when its text does not fit its type.
std::optional<std::vector<unsigned char>> BytesOf(const TRegistryText& value) {
  std::vector<unsigned char> bytes;
  if (value.Type == kRegistryString || value.Type == kRegistryExpandString) {
    const std::optional<std::wstring> wide = ToWide(value.Value);
    if (!wide) return std::nullopt;
    const auto* begin = reinterpret_cast<const unsigned char*>(wide->c_str());
    // The terminating zero is stored too: "22" takes three units, 6 bytes.
    bytes.assign(begin, begin + (wide->size() + 1) * sizeof(wchar_t));
  } else if (value.Type == kRegistryDword) {
    DWORD number = 0;
    const auto [ptr, error] = std::from_chars(value.Value.data(), value.Value.data() + value.Value.size(), number);
    // The whole text must be a number that fits: "22x" and "4294967296" are both refused.
    if (error != std::errc() || ptr != value.Value.data() + value.Value.size()) return std::nullopt;
    bytes.resize(sizeof(number));
    std::memcpy(bytes.data(), &number, sizeof(number));
  } else {
    if (value.Value.size() % 2 != 0) return std::nullopt;
    for (std::size_t i = 0; i < value.Value.size(); i += 2) {
      const char* high = std::strchr(kHexDigits, value.Value[i]);
      const char* low = std::strchr(kHexDigits, value.Value[i + 1]);
      // strchr also finds the string's own terminating zero, so a zero character in the text would
      // pass as a digit without the tests of *high and *low.
      if (!high || !low || !*high || !*low) return std::nullopt;
      bytes.push_back(static_cast<unsigned char>(((high - kHexDigits) << 4) | (low - kHexDigits)));
    }
  }
  return bytes;
}

// A value that is not present is deleted, and one already missing counts as done. Text that does
// not fit its type is reported like a failure of the system, with the registry left untouched.
bool WriteValue(const wchar_t* name, const TRegistryText& value, std::string* problem) {
  LSTATUS status;
  if (!value.Present) {
    status = RegDeleteKeyValueW(HKEY_CURRENT_USER, kDesktopKey, name);
    if (status == ERROR_FILE_NOT_FOUND) status = ERROR_SUCCESS;
  } else if (const std::optional<std::vector<unsigned char>> bytes = BytesOf(value)) {
    status = RegSetKeyValueW(HKEY_CURRENT_USER, kDesktopKey, name, value.Type, bytes->data(),
                             static_cast<DWORD>(bytes->size()));
  } else {
    status = ERROR_INVALID_DATA;
  }
  if (status == ERROR_SUCCESS) return true;
  if (problem) {
    *problem = "Cannot set HKCU\\Control Panel\\Desktop " + Utf8Of(name) + ": " + ErrorText(static_cast<DWORD>(status));
  }
  return false;
}

}  // namespace

TWallpaperStyle ReadWallpaperStyle() {
  return TWallpaperStyle{ReadValue(L"WallpaperStyle"), ReadValue(L"TileWallpaper")};
}

bool WriteWallpaperStyle(const TWallpaperStyle& style, std::string* problem) {
  // The second value is written even if the first failed, but then without problem, so that the
  // first reason is not overwritten.
  const bool style_written = WriteValue(L"WallpaperStyle", style.WallpaperStyle, problem);
  return WriteValue(L"TileWallpaper", style.TileWallpaper, style_written ? problem : nullptr) && style_written;
}

namespace {

// Empty when there is no state folder; the callers then keep, find and delete nothing.
std::string KeptStyleFile() {
  const TFolder folder = StateFolder();
  return folder.Problem.empty() ? folder.Path + "/wallpaper-style" : std::string();
}

}  // namespace

void KeepUsersStyle(const TWallpaperStyle& style, std::string* problem) {
  const std::string path = KeptStyleFile();
  if (path.empty()) return;
  TSavedWallpaper kept;
  kept.Style = style;
  const std::string text = FormatWallpaperToken(kept) + "\n";
  // Written beside and put in place in one step, so a kill leaves the old
  // file or the new one, never half of one.
  const std::string fresh = path + ".new";
  // Clears what a run killed before the replacement may have left.
  DeleteFile(fresh);
  const int fd = CreateNewFile(fresh);
  bool written = fd >= 0 && WriteToFile(fd, text.data(), text.size()) == text.size();
  // Taken before CloseFile, which could change the last error. It stays empty when the write went
  // well, and a failure to close or replace is then read further down.
  const std::string reason = written ? std::string() : LastErrorText();
  // CloseFile stands first so that the file is closed after a failed write too.
  if (fd >= 0) written = CloseFile(fd) && written;
  if (written && ReplaceFile(fresh, path)) return;
  if (problem) *problem = "The fitting of your wallpaper could not be kept in " + path + ": " +
                          (reason.empty() ? LastErrorText() : reason);
  DeleteFile(fresh);
}

std::optional<TWallpaperStyle> KeptUsersStyle() {
  const std::string path = KeptStyleFile();
  if (path.empty()) return std::nullopt;
  std::optional<std::string> text = ReadSmallFile(path, 4096, nullptr);
  if (!text) return std::nullopt;
  while (!text->empty() && (text->back() == '\n' || text->back() == '\r')) text->pop_back();
  // The line end that KeepUsersStyle adds must be off by now: the parser would see an empty last
  // line and refuse the whole text.
  const std::optional<TSavedWallpaper> kept = ParseWallpaperToken(*text);
  // A single line without the token prefix parses as a bare picture path, which carries no
  // fitting.
  if (!kept || !kept->Style) return std::nullopt;
  return kept->Style;
}

void ForgetUsersStyle() {
  const std::string path = KeptStyleFile();
  if (!path.empty()) DeleteFile(path);
}

}  // namespace dayarc::platform::windows_desktop
