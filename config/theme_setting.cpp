/*
 * Holds the theme settings as globals and changes them one Config.ini key at a time.
 * SetThemeDefaults puts them back to their start values; ApplyThemeKey then picks the setting by
 * key and reports through its result whether the key was its own and whether there is something to
 * say. A refused value leaves its setting as it was, while an offset that is too large is cut to
 * the limit.
 */
#include "config/theme_setting.h"

#include <string>

#include "config/config.h"

namespace dayarc {

TThemeSetting Theme = TThemeSetting::Off;
int32_t ThemeOffset = 0;
std::string ThemeLight;
std::string ThemeDark;

namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// A signed decimal number of minutes with nothing after it.
bool IsSignedDecimal(std::string_view text) {
  std::size_t i = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
  // Refuses an empty text and a lone sign, which have no digit.
  if (i == text.size()) return false;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

// A theme's name goes on a command line as one argument; a line break or a
// control character in it is no name any desktop has.
bool IsPlainName(std::string_view text) {
  for (const char c : text) {
    // Without the cast, the bytes of a UTF-8 name from 80 up would be negative where char is
    // signed and pass for control characters. An empty name passes, which hands the choice back to
    // the desktop's unit.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  }
  return true;
}

std::string ApplyOffset(std::string_view value) {
  if (!IsSignedDecimal(value)) {
    return "not a whole number of minutes; skipped, so the offset stays " + std::to_string(ThemeOffset) + " minutes";
  }
  const int32_t read = TConfig::ReadWholeNumber(value);
  // Exactly 720 is still accepted; a read of 900 becomes 720 and one of -900 becomes -720.
  if (read > MAX_THEME_OFFSET_MINUTES || read < -MAX_THEME_OFFSET_MINUTES) {
    ThemeOffset = read > 0 ? MAX_THEME_OFFSET_MINUTES : -MAX_THEME_OFFSET_MINUTES;
    return "more than 12 hours; read as " + std::to_string(ThemeOffset) + " minutes";
  }
  ThemeOffset = read;
  return std::string();
}

}  // namespace

const char* ThemeSettingName(TThemeSetting setting) {
  switch (setting) {
    case TThemeSetting::Off: return "off";
    case TThemeSetting::Sun: return "sun";
    case TThemeSetting::Light: return "light";
    case TThemeSetting::Dark: return "dark";
  }
  return "off";
}

std::optional<TThemeSetting> ParseThemeSetting(std::string_view text) {
  const std::string word = Lower(text);
  // Comparing with ThemeSettingName keeps the words read and the words shown the same. A new
  // setting has to join this list as well as the switch.
  for (const TThemeSetting setting : {TThemeSetting::Off, TThemeSetting::Sun, TThemeSetting::Light, TThemeSetting::Dark}) {
    if (word == ThemeSettingName(setting)) return setting;
  }
  return std::nullopt;
}

void SetThemeDefaults() {
  Theme = TThemeSetting::Off;
  ThemeOffset = 0;
  ThemeLight.clear();
  ThemeDark.clear();
}

std::optional<std::string> ApplyThemeKey(std::string_view key, std::string_view value) {
  if (key == "theme") {
    if (const std::optional<TThemeSetting> setting = ParseThemeSetting(value)) {
      Theme = *setting;
      return std::string();
    }
    return std::string("not off, sun, light or dark; skipped, so the theme stays ") + ThemeSettingName(Theme);
  }
  // Keys are compared exactly, so they must arrive in lower case; values of theme may have any
  // case.
  if (key == "themeoffset") return ApplyOffset(value);
  if (key == "themelight" || key == "themedark") {
    std::string& name = key == "themelight" ? ThemeLight : ThemeDark;
    if (!IsPlainName(value)) return std::string("not a theme's name; skipped");
    name = std::string(value);
    return std::string();
  }
  return std::nullopt;
}

}  // namespace dayarc
