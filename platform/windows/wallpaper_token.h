// What GetDesktopWallpaper hands out on Windows and SetDesktopWallpaper takes
// back. Mostly the picture's path as the system holds it, unchanged. Where
// handing back needs more than the path (the way the picture is fitted,
// which the binding changes for several monitors), a text of lines:
//
//   windows-wallpaper:
//   Wallpaper=<path>
//   WallpaperStyle=<value>      (HKCU\Control Panel\Desktop, a REG_SZ;
//   TileWallpaper=<value>        the name alone: the value was not there;
//                                <name>:<type>=<value> for another type:
//                                REG_DWORD in decimal, REG_EXPAND_SZ as
//                                text, any other as hexadecimal bytes)
//   Position=<DESKTOP_WALLPAPER_POSITION>
//   Monitor=<device path><TAB><path>   (one per monitor)
//   Managed=<slideshow or spotlight>   (the desktop chooses its pictures
//                                       itself: nothing is handed back,
//                                       least of all its cache file)
//
// each line but the first optional. No path can be such a text: Windows
// file names hold no line break.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dayarc::platform::windows_desktop {

inline constexpr std::string_view kWallpaperTokenPrefix = "windows-wallpaper:";

// The registry's value types that are kept by name (winnt.h's numbers).
inline constexpr uint32_t kRegistryString = 1;        // REG_SZ
inline constexpr uint32_t kRegistryExpandString = 2;  // REG_EXPAND_SZ
inline constexpr uint32_t kRegistryDword = 4;         // REG_DWORD

// A registry value that may be missing, with its type, so that it is
// written back as it was: REG_SZ and REG_EXPAND_SZ as their text, REG_DWORD
// in decimal, any other type as its bytes in hexadecimal.
struct TRegistryText {
  bool Present = false;
  std::string Value;
  uint32_t Type = kRegistryString;

  bool operator==(const TRegistryText&) const = default;
};

// How the desktop fits its picture (the SystemParametersInfoW setting).
struct TWallpaperStyle {
  TRegistryText WallpaperStyle;
  TRegistryText TileWallpaper;

  bool operator==(const TWallpaperStyle&) const = default;
};

struct TMonitorPicture {
  std::string DevicePath;
  std::string Path;

  bool operator==(const TMonitorPicture&) const = default;
};

struct TSavedWallpaper {
  std::string Path;
  std::optional<TWallpaperStyle> Style;
  std::optional<int> Position;
  std::vector<TMonitorPicture> Monitors;
  // "" or what shows the desktop's own pictures: "slideshow", "spotlight".
  std::string Managed;

  bool operator==(const TSavedWallpaper&) const = default;
};

// The plain path when nothing but the path is held.
std::string FormatWallpaperToken(const TSavedWallpaper& saved);
// Any value: a plain path reads as that path alone. Nullopt for a text that
// begins like a token but is damaged.
std::optional<TSavedWallpaper> ParseWallpaperToken(std::string_view token);

}  // namespace dayarc::platform::windows_desktop
