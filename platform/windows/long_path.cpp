/*
 * Turns UTF-8 paths into the wide names that file calls take, long ones in the extended form.
 * FileCallPath converts the text and has the system make it absolute, then hands it to
 * ExtendedPath, which works on the string alone: it splits off the root, resolves the rest part by
 * part and puts the prefix in front. Nothing here asks whether the path exists.
 */
#include "platform/windows/long_path.h"

#include <algorithm>
#include <vector>

#include "platform/windows/win32.h"
#include "platform/windows/windows_text.h"

namespace dayarc::platform::windows_desktop {
namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

}  // namespace

std::wstring ExtendedPath(const std::wstring& path) {
  std::wstring plain = path;
  std::replace(plain.begin(), plain.end(), L'/', L'\\');
  if (plain.starts_with(L"\\\\?\\") || plain.starts_with(L"\\\\.\\")) return plain;
  // The root that stays as it is, and the extended form's prefix for it.
  std::wstring root;
  std::wstring prefix;
  std::size_t rest = 0;
  const bool drive = plain.size() >= 3 && plain[1] == L':' && plain[2] == L'\\' &&
                     ((plain[0] >= L'A' && plain[0] <= L'Z') || (plain[0] >= L'a' && plain[0] <= L'z'));
  if (drive) {
    root = plain.substr(0, 3);
    prefix = L"\\\\?\\";
    rest = 3;
  } else if (plain.starts_with(L"\\\\")) {
    // \\server\share\ ...
    const std::size_t server_end = plain.find(L'\\', 2);
    const std::size_t share_end = server_end == std::wstring::npos ? server_end : plain.find(L'\\', server_end + 1);
    // A name without both a server and a share has no root to keep, so it goes back unextended.
    if (server_end == std::wstring::npos || server_end == 2 || share_end == server_end + 1) return plain;
    root = plain.substr(2, share_end == std::wstring::npos ? std::wstring::npos : share_end - 2) + L"\\";
    prefix = L"\\\\?\\UNC\\";
    rest = share_end == std::wstring::npos ? plain.size() : share_end + 1;
  } else {
    return plain;
  }
  // The length counts before "." and ".." are resolved, so a path may be extended although its
  // resolved form is short.
  if (plain.size() < kExtendedFrom) return plain;

  std::vector<std::wstring> parts;
  std::size_t start = rest;
  while (start <= plain.size()) {
    std::size_t end = plain.find(L'\\', start);
    if (end == std::wstring::npos) end = plain.size();
    const std::wstring part = plain.substr(start, end - start);
    if (part == L"..") {
      // At the root ".." is dropped: C:\a\..\..\b ends as C:\b.
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != L".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::wstring extended = prefix + root;
  for (std::size_t i = 0; i < parts.size(); ++i) extended += (i ? L"\\" : L"") + parts[i];
  // A folder named with its separator keeps it.
  if (!parts.empty() && IsSeparator(path.back())) extended += L'\\';
  return extended;
}

std::optional<std::wstring> FileCallPath(const std::string& path) {
  std::optional<std::wstring> wide = ToWide(path);
  if (!wide || wide->empty()) return wide;
  std::replace(wide->begin(), wide->end(), L'/', L'\\');
  if (!wide->starts_with(L"\\\\")) {
    // The first call returns the size with the terminating null, the second the length without it,
    // so got < size means the whole name fitted. If either call fails, the converted name is used
    // as it is.
    const DWORD size = GetFullPathNameW(wide->c_str(), 0, nullptr, nullptr);
    if (size > 0) {
      std::wstring full(size, L'\0');
      const DWORD got = GetFullPathNameW(wide->c_str(), size, full.data(), nullptr);
      if (got > 0 && got < size) {
        full.resize(got);
        wide = std::move(full);
      }
    }
  }
  return ExtendedPath(*wide);
}

}  // namespace dayarc::platform::windows_desktop
