// Where the program keeps its files: the bitmap file in the temporary
// directory, and the working directory beside the program file.
#pragma once

#include <string>
#include <string_view>

namespace dayarc {

enum class TPathSyntax {
  Windows,  // "\" is a separator too, and "C:" names a drive
  Posix,    // "\" and ":" are ordinary characters of a name
};

#ifdef _WIN32
inline constexpr TPathSyntax kNativePathSyntax = TPathSyntax::Windows;
#else
inline constexpr TPathSyntax kNativePathSyntax = TPathSyntax::Posix;
#endif

inline constexpr std::string_view WALLPAPER_FILE_NAME = "Wallpaper.bmp";

// The temporary directory normalised as a directory path, followed by
// "/Wallpaper.bmp". An empty directory gives "/Wallpaper.bmp".
std::string BuildWallpaperFile(std::string_view temp_dir, TPathSyntax syntax);

// The directory that holds program_file: everything before its last
// separator, keeping a separator that is a root ("C:/", "/"). "" when the
// path has no separator.
std::string ProgramDirectory(std::string_view program_file, TPathSyntax syntax);

// Whether two wallpaper paths name the same file as the system compares
// names: Windows ignores case and the kind of separator.
bool SameWallpaperPath(std::string_view a, std::string_view b, TPathSyntax syntax);

}  // namespace dayarc
