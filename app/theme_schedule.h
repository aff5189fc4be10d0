// When the desktop's theme is light and when dark, from the same solar clock
// that picks the scene: light from sunrise to sunset (the whole solar day in
// polar day), dark from sunset to sunrise (the whole of it in polar night),
// each boundary moved by the offset. Pure: the place and the moment are
// values.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>

#include "app/update_schedule.h"
#include "config/theme_setting.h"
#include "platform/theme.h"

namespace dayarc {

struct TThemeMoment {
  platform::TThemeMode Mode = platform::TThemeMode::Light;
  // The first second at which the mode is the other one; nullopt when it
  // never changes (a held setting, or no change within a year).
  std::optional<std::time_t> NextSwitch;
};

// The mode at moment for Theme = sun at latitude (north positive) and
// longitude (west positive), dark coming offset_minutes after sunset and
// going offset_minutes before sunrise. Boundaries are whole seconds: at
// NextSwitch itself the mode is already the other one.
TThemeMoment SunThemeAt(double latitude, double longitude, int32_t offset_minutes, std::time_t moment);

// The mode for a setting: the sun's for Sun, held for Light and Dark;
// nullopt for Off.
std::optional<TThemeMoment> ThemeAt(TThemeSetting setting, double latitude, double longitude, int32_t offset_minutes,
                                    std::time_t moment);

// The loop's deadline: the earlier of the next frame's and the next switch.
TClockPoint EarlierDeadline(TClockPoint frame_deadline, std::optional<std::time_t> next_switch);

}  // namespace dayarc
