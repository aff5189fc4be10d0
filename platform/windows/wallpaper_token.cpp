/*
 * Turns a saved wallpaper into one text and back. A path with nothing else to remember is written
 * as it is; otherwise a prefix line is followed by name=value lines. Nothing is escaped, so a
 * value must not hold a line break. The parser takes the lines in any order but refuses the whole
 * text at the first one it does not know, so a new kind of line has to be added on both sides.
 */
#include "platform/windows/wallpaper_token.h"

#include <charconv>

namespace dayarc::platform::windows_desktop {
namespace {

// Three forms: "TileWallpaper" alone for a value that is not set, "TileWallpaper=0" for a string,
// and "WallpaperStyle:4=22" for another type.
void AddRegistryLine(std::string& text, std::string_view name, const TRegistryText& value) {
  text += '\n';
  text += name;
  if (value.Present) {
    if (value.Type != kRegistryString) text += ":" + std::to_string(value.Type);
    text += '=';
    text += value.Value;
  }
}

// "WallpaperStyle:4" is the value WallpaperStyle of type 4.
bool ReadRegistryLine(std::string_view name, std::string_view wanted, bool has_value, std::string_view value,
                      TRegistryText& out) {
  uint32_t type = kRegistryString;
  if (name.size() > wanted.size()) {
    // A type needs a value behind it, so "WallpaperStyle:4" without "=" is refused.
    if (name.substr(0, wanted.size()) != wanted || name[wanted.size()] != ':' || !has_value) return false;
    const std::string_view number = name.substr(wanted.size() + 1);
    const auto [ptr, error] = std::from_chars(number.data(), number.data() + number.size(), type);
    // A string is written without its type, so naming that type outright is refused.
    if (error != std::errc() || ptr != number.data() + number.size() || type == kRegistryString) return false;
  } else if (name != wanted) {
    return false;
  }
  // Set only on success: the parser offers the same line to both names, and a miss must leave the
  // other's entry alone.
  out = TRegistryText{has_value, std::string(value), type};
  return true;
}

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

}  // namespace

std::string FormatWallpaperToken(const TSavedWallpaper& saved) {
  if (!saved.Style && !saved.Position && saved.Monitors.empty() && saved.Managed.empty()) return saved.Path;
  std::string text(kWallpaperTokenPrefix);
  text += "\nWallpaper=" + saved.Path;
  if (saved.Style) {
    AddRegistryLine(text, "WallpaperStyle", saved.Style->WallpaperStyle);
    AddRegistryLine(text, "TileWallpaper", saved.Style->TileWallpaper);
  }
  if (saved.Position) text += "\nPosition=" + std::to_string(*saved.Position);
  for (const TMonitorPicture& monitor : saved.Monitors) text += "\nMonitor=" + monitor.DevicePath + "\t" + monitor.Path;
  if (!saved.Managed.empty()) text += "\nManaged=" + saved.Managed;
  return text;
}

std::optional<TSavedWallpaper> ParseWallpaperToken(std::string_view token) {
  TSavedWallpaper saved;
  // Without a line break the text is a plain path, even if it begins with the prefix. With one,
  // the prefix is required.
  if (token.substr(0, kWallpaperTokenPrefix.size()) != kWallpaperTokenPrefix || !HasLineBreak(token)) {
    if (HasLineBreak(token)) return std::nullopt;
    saved.Path = std::string(token);
    return saved;
  }
  std::string_view rest = token.substr(kWallpaperTokenPrefix.size());
  if (rest.empty() || rest.front() != '\n') return std::nullopt;
  rest.remove_prefix(1);
  bool have_path = false;
  TWallpaperStyle style;
  bool have_style = false, have_tile = false;
  for (;;) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    // Split at the first "=", so a path may hold more of them: "Wallpaper=C:\a=b.jpg" gives
    // "C:\a=b.jpg".
    const std::size_t equals = line.find('=');
    const std::string_view name = line.substr(0, equals);
    const bool has_value = equals != std::string_view::npos;
    const std::string_view value = has_value ? line.substr(equals + 1) : std::string_view();
    if (name == "Wallpaper" && has_value && !have_path) {
      saved.Path = std::string(value);
      have_path = true;
    } else if (!have_style && ReadRegistryLine(name, "WallpaperStyle", has_value, value, style.WallpaperStyle)) {
      have_style = true;
    } else if (!have_tile && ReadRegistryLine(name, "TileWallpaper", has_value, value, style.TileWallpaper)) {
      have_tile = true;
    } else if (name == "Position" && has_value && !saved.Position) {
      int position = 0;
      const auto [ptr, error] = std::from_chars(value.data(), value.data() + value.size(), position);
      if (error != std::errc() || ptr != value.data() + value.size()) return std::nullopt;
      saved.Position = position;
    } else if (name == "Managed" && has_value && !value.empty() && saved.Managed.empty()) {
      saved.Managed = std::string(value);
    } else if (name == "Monitor" && has_value) {
      // The first tab ends the device path, which must not be empty; the picture's path may be.
      const std::size_t tab = value.find('\t');
      if (tab == std::string_view::npos || tab == 0) return std::nullopt;
      saved.Monitors.push_back(TMonitorPicture{std::string(value.substr(0, tab)), std::string(value.substr(tab + 1))});
    } else {
      // Also reached by an empty line and by a repeated one, since the have_ flags and filled
      // fields close their branches. Only Monitor may repeat.
      return std::nullopt;
    }
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  // The path is required, and the two fitting lines come together or not at all, so have_style
  // alone then speaks for both.
  if (!have_path || have_style != have_tile) return std::nullopt;
  if (have_style) saved.Style = style;
  return saved;
}

}  // namespace dayarc::platform::windows_desktop
