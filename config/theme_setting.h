// The theme keys of Config.ini: whether and how the desktop's light and dark
// theme follows the sun, and which themes it takes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dayarc {

enum class TThemeSetting {
  Off,    // the desktop's theme is left alone
  Sun,    // light from sunrise to sunset, dark from sunset to sunrise
  Light,  // held light
  Dark,   // held dark
};

// Theme = off | sun | light | dark.
extern TThemeSetting Theme;
// Minutes: dark comes that much after sunset and goes that much before
// sunrise (negative: before sunset, after sunrise).
extern int32_t ThemeOffset;
// The GTK or Plasma themes to take; "" lets the desktop's unit choose.
extern std::string ThemeLight;
extern std::string ThemeDark;

inline constexpr int32_t MAX_THEME_OFFSET_MINUTES = 12 * 60;

const char* ThemeSettingName(TThemeSetting setting);
std::optional<TThemeSetting> ParseThemeSetting(std::string_view text);

void SetThemeDefaults();

// Sets the theme key (lower case) from value, the text after "=" with the
// blanks around it trimmed. nullopt when key is not one of them; else ""
// or what to say about the line.
std::optional<std::string> ApplyThemeKey(std::string_view key, std::string_view value);

}  // namespace dayarc
