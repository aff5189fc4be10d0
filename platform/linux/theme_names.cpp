// Light and dark siblings of a theme's name, and where themes are installed.
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/theme_units.h"

namespace dayarc::platform::linux_desktop {
namespace {

// How the themes people install name their dark variant.
constexpr const char* kDarkSuffixes[] = {"-dark", "-Dark", "_dark", "Dark"};
// Longer suffixes stand before the bare word they contain, here and in the dark table.
// LightSiblingOf acts on the first match, so "Foo-Dark" must meet "-Dark" and give "Foo", not
// "Foo-".
constexpr const char* kLightSuffixes[] = {"-light", "-Light", "Light"};

bool EndsWith(const std::string& text, const std::string& end) {
  // The name must be longer than the suffix, so a theme called just "Dark" has no suffix and the
  // base cut from a name is never empty.
  return text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

// $XDG_DATA_HOME, then each of $XDG_DATA_DIRS, in the XDG order.
std::vector<std::string> DataFolders() {
  std::vector<std::string> folders;
  const std::string home = Variable("HOME");
  const std::string data_home = Variable("XDG_DATA_HOME");
  // The folder under HOME is a fallback for an unset or empty variable, not an extra place to
  // look.
  if (!data_home.empty()) {
    folders.push_back(data_home);
  } else if (!home.empty()) {
    folders.push_back(home + "/.local/share");
  }
  std::string dirs = Variable("XDG_DATA_DIRS");
  if (dirs.empty()) dirs = "/usr/local/share:/usr/share";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    const std::size_t colon = dirs.find(':', start);
    const std::string dir = dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    // Empty entries, as in "/a::/b", and relative ones are skipped, so the result does not depend
    // on the working directory.
    if (!dir.empty() && dir[0] == '/') folders.push_back(dir);
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return folders;
}

bool Exists(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0;
}

// A name that could climb out of the themes folder is no theme.
bool IsPlainName(const std::string& name) {
  // The name becomes part of a path in the callers, so it has to be a single path component.
  return !name.empty() && name.find('/') == std::string::npos && name != "." && name != "..";
}

}  // namespace

// A name that is already dark is returned without asking whether it is installed. After that, the
// light ending is replaced, then each dark suffix is appended, and the fallback is the last
// resort.
std::string DarkSiblingOf(const std::string& name, const TThemeInstalled& installed, const std::string& fallback) {
  for (const char* suffix : kDarkSuffixes) {
    if (EndsWith(name, suffix)) return name;
  }
  // "BreezeLight" has "BreezeDark" beside it.
  for (const char* suffix : kLightSuffixes) {
    if (!EndsWith(name, suffix)) continue;
    const std::string base = name.substr(0, name.size() - std::char_traits<char>::length(suffix));
    // Keeps the spelling of the light name: "-light" gives "-dark", "-Light" gives "-Dark" and
    // "Light" gives "Dark".
    const std::string dark = base + (suffix[0] == '-' ? (suffix[1] == 'l' ? "-dark" : "-Dark") : "Dark");
    if (installed(dark)) return dark;
  }
  for (const char* suffix : kDarkSuffixes) {
    if (installed(name + suffix)) return name + suffix;
  }
  return fallback;
}

std::string LightSiblingOf(const std::string& name, const TThemeInstalled& installed, const std::string& fallback) {
  for (const char* suffix : kDarkSuffixes) {
    if (!EndsWith(name, suffix)) continue;
    const std::string base = name.substr(0, name.size() - std::char_traits<char>::length(suffix));
    if (suffix[0] != '-' && suffix[0] != '_') {
      // "BreezeDark": its light sibling is "BreezeLight" or plain "Breeze".
      if (installed(base + "Light")) return base + "Light";
    }
    // With neither sibling installed the fallback is used, since keeping the name would leave a
    // dark theme by day.
    if (installed(base)) return base;
    return fallback;
  }
  // A name without a dark suffix is taken to be light already and kept as it is, installed or not.
  return name.empty() ? fallback : name;
}

bool GtkThemeInstalled(const std::string& name) {
  if (!IsPlainName(name)) return false;
  // GTK 3 carries Adwaita and its dark variant inside itself.
  if (name == "Adwaita" || name == "Adwaita-dark") return true;
  const std::string home = Variable("HOME");
  // The older per-user folder, which lies outside the XDG data folders and so needs its own check.
  if (!home.empty() && Exists(home + "/.themes/" + name)) return true;
  for (const std::string& folder : DataFolders()) {
    if (Exists(folder + "/themes/" + name)) return true;
  }
  return false;
}

bool PlasmaSchemeInstalled(const std::string& name) {
  if (!IsPlainName(name)) return false;
  for (const std::string& folder : DataFolders()) {
    if (Exists(folder + "/color-schemes/" + name + ".colors")) return true;
  }
  return false;
}

std::optional<std::string> NameAfterPrefix(const std::string& value, std::string_view prefix) {
  // A value equal to the prefix gives "", which is not the same as nullopt: for Plasma "" means
  // that no scheme was named, nullopt that the value is not its own.
  if (!value.starts_with(prefix)) return std::nullopt;
  return value.substr(prefix.size());
}

}  // namespace dayarc::platform::linux_desktop
