#include "app/program_paths.h"

#include <algorithm>
#include <cstddef>

#include "platform/ascii_case.h"

namespace dayarc {
namespace {

bool IsSeparator(char c, TPathSyntax syntax) { return c == '/' || (syntax == TPathSyntax::Windows && c == '\\'); }

// Length of the leading part of path that is a root: "//server/", "C:/"
// (Windows only) or "/"; 0 when there is none.
std::size_t RootLength(const std::string& path, TPathSyntax syntax) {
  if (path.starts_with("//")) {
    const std::size_t slash = path.find('/', 2);
    return slash == std::string::npos ? 0 : slash + 1;
  }
  if (syntax == TPathSyntax::Windows) {
    const std::size_t colon = path.find(':');
    if (colon != std::string::npos && path.find('/') == colon + 1) return colon + 2;
  }
  return path.starts_with('/') ? 1 : 0;
}

char FoldForWindows(char c) {
  if (c == '\\') return '/';
  return LowerAscii(c);
}

}  // namespace

std::string BuildWallpaperFile(std::string_view temp_dir, TPathSyntax syntax) {
  std::string path(temp_dir);
  if (syntax == TPathSyntax::Windows) std::replace(path.begin(), path.end(), '\\', '/');

  if (path.starts_with("//") && path.find('/', 2) == std::string::npos) {
    path += '/';
  } else if (syntax == TPathSyntax::Windows) {
    // A drive-relative path ("C:Temp", "C:") is made to start at the
    // drive's root. On POSIX a colon is part of a name and must stay as it is.
    const std::size_t colon = path.find(':');
    if (colon != std::string::npos && (colon + 1 == path.size() || path[colon + 1] != ':')) {
      const std::size_t slash = path.find('/');
      if (slash == std::string::npos || slash > colon + 1) {
        path.insert(path.begin() + static_cast<std::ptrdiff_t>(colon + 1), '/');
      }
    }
  }

  const bool is_root = !path.empty() && RootLength(path, syntax) == path.size();
  if (path.ends_with('/') && !is_root) path.pop_back();

  path += '/';
  path += WALLPAPER_FILE_NAME;
  return path;
}

std::string ProgramDirectory(std::string_view program_file, TPathSyntax syntax) {
  std::size_t last = std::string_view::npos;
  for (std::size_t i = 0; i < program_file.size(); ++i) {
    if (IsSeparator(program_file[i], syntax)) last = i;
  }
  if (last == std::string_view::npos) return std::string();
  // "C:/dayarc.exe" lives in "C:/", not in "C:" (the drive's current
  // directory); "/dayarc" lives in "/", not in "".
  const bool after_drive = syntax == TPathSyntax::Windows && last > 0 && program_file[last - 1] == ':';
  const bool keep_separator = last == 0 || after_drive;
  return std::string(program_file.substr(0, keep_separator ? last + 1 : last));
}

bool SameWallpaperPath(std::string_view a, std::string_view b, TPathSyntax syntax) {
  if (syntax == TPathSyntax::Posix) return a == b;
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return FoldForWindows(x) == FoldForWindows(y); });
}

}  // namespace dayarc
