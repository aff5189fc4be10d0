// The light and dark times over whole years at places of every kind, against
// the scene's own day ratio and the flip at each switch.
#include "app/theme_schedule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <string>
#include <vector>

#include "app/theme_switcher.h"
#include "solar/solar_clock.h"
#include "tests/support/scoped_environment.h"

namespace dayarc {
namespace {

using platform::TThemeMode;
using testing_support::TScopedZone;

std::time_t Utc(int year, int month, int day, int hour, int minute = 0) {
  std::tm fields{};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  return timegm(&fields);
}

struct TPlace {
  const char* Name;
  double Latitude;
  double Longitude;  // west positive
  const char* Zone;  // POSIX TZ
};

const TPlace kPlaces[] = {
    {"Zurich", 47.3769, -8.5417, "CET-1CEST,M3.5.0,M10.5.0/3"},
    {"Tromso", 69.6492, -18.9553, "CET-1CEST,M3.5.0,M10.5.0/3"},
    {"McMurdo", -77.8419, -166.6863, "NZST-12NZDT,M9.5.0,M4.1.0/3"},
    {"Kolkata", 22.5726, -88.3639, "IST-5:30"},
    {"Adelaide", -34.9285, -138.6007, "ACST-9:30ACDT,M10.1.0,M4.1.0/3"},
};

// Without an offset the theme is the scene's: light while the day ratio is
// below one half or in polar day, dark otherwise; the switch flips it to the
// second, and nothing flips before.
TEST(SunTheme, FollowsTheSceneAndFlipsAtEachSwitchOverAYear) {
  for (const TPlace& place : kPlaces) {
    SCOPED_TRACE(place.Name);
    for (std::time_t moment = Utc(2025, 1, 1, 0, 17); moment < Utc(2026, 1, 1, 0); moment += 3 * 3600 + 600) {
      const TThemeMoment theme = SunThemeAt(place.Latitude, place.Longitude, 0, moment);
      const TDayPhase phase = ComputeDayPhaseAt(place.Latitude, place.Longitude, moment);
      const bool light = phase.Cycle == TSunCycle::PolarDay || (phase.Cycle == TSunCycle::Normal && phase.Ratio < 0.5);
      // Switches fall on whole seconds: within the second of one, the
      // ratio may still be on the other side.
      if (SunThemeAt(place.Latitude, place.Longitude, 0, moment - 1).Mode != theme.Mode) continue;
      ASSERT_EQ(theme.Mode, light ? TThemeMode::Light : TThemeMode::Dark) << moment;
      ASSERT_TRUE(theme.NextSwitch.has_value()) << moment;
      ASSERT_GT(*theme.NextSwitch, moment);
      EXPECT_EQ(SunThemeAt(place.Latitude, place.Longitude, 0, *theme.NextSwitch - 1).Mode, theme.Mode) << moment;
      ASSERT_NE(SunThemeAt(place.Latitude, place.Longitude, 0, *theme.NextSwitch).Mode, theme.Mode) << moment;
    }
  }
}

// An offset moves both switches by that many minutes: dark later after
// sunset and gone earlier before sunrise (the other way when negative).
TEST(SunTheme, AnOffsetMovesEverySwitchOfANormalDay) {
  for (const TPlace& place : kPlaces) {
    SCOPED_TRACE(place.Name);
    for (const int32_t offset : {30, -45, 90}) {
      for (std::time_t moment = Utc(2025, 1, 3, 5); moment < Utc(2026, 1, 1, 0); moment += 7 * 86400 + 3 * 3600) {
        const TThemeMoment plain = SunThemeAt(place.Latitude, place.Longitude, 0, moment);
        // Only where the plain switch is a sunset or sunrise among normal
        // days with hours of light and of dark on either side (a short
        // arctic day loses its light to a negative offset, rightly).
        if (!plain.NextSwitch || *plain.NextSwitch - moment < 4 * 3600 || *plain.NextSwitch - moment > 20 * 3600 ||
            SunThemeAt(place.Latitude, place.Longitude, 0, moment - 2 * 3600).NextSwitch != plain.NextSwitch ||
            SunThemeAt(place.Latitude, place.Longitude, 0, *plain.NextSwitch).NextSwitch.value_or(0) <
                *plain.NextSwitch + 4 * 3600) {
          continue;
        }
        const TThemeMoment moved = SunThemeAt(place.Latitude, place.Longitude, offset, moment);
        ASSERT_EQ(moved.Mode, plain.Mode) << moment;
        const std::time_t shift = (plain.Mode == TThemeMode::Light ? 1 : -1) * std::time_t{offset} * 60;
        EXPECT_EQ(*moved.NextSwitch, *plain.NextSwitch + shift) << "offset " << offset << " at " << moment;
      }
    }
  }
}

// Polar day holds light and polar night dark until the season ends; the
// switch lies where the sun first sets (rises) again.
TEST(SunTheme, PolarDaysAndNightsHoldTillTheSeasonEnds) {
  struct TCase {
    const char* Name;
    double Latitude, Longitude;
    std::time_t Moment;
    TThemeMode Mode;
    std::time_t SwitchAfter, SwitchBefore;
  } cases[] = {
      {"Tromso midsummer noon", 69.6492, -18.9553, Utc(2025, 6, 21, 10), TThemeMode::Light, Utc(2025, 7, 17, 0),
       Utc(2025, 7, 27, 0)},
      {"Tromso midsummer midnight", 69.6492, -18.9553, Utc(2025, 6, 21, 22), TThemeMode::Light, Utc(2025, 7, 17, 0),
       Utc(2025, 7, 27, 0)},
      {"Tromso midwinter noon", 69.6492, -18.9553, Utc(2025, 12, 21, 11), TThemeMode::Dark, Utc(2026, 1, 10, 0),
       Utc(2026, 1, 20, 0)},
      {"McMurdo December", -77.8419, -166.6863, Utc(2025, 12, 21, 0), TThemeMode::Light, Utc(2026, 2, 15, 0),
       Utc(2026, 2, 26, 0)},
      {"McMurdo June", -77.8419, -166.6863, Utc(2025, 6, 21, 0), TThemeMode::Dark, Utc(2025, 8, 15, 0),
       Utc(2025, 8, 26, 0)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TThemeMoment theme = SunThemeAt(c.Latitude, c.Longitude, 0, c.Moment);
    EXPECT_EQ(theme.Mode, c.Mode);
    ASSERT_TRUE(theme.NextSwitch.has_value());
    EXPECT_GT(*theme.NextSwitch, c.SwitchAfter);
    EXPECT_LT(*theme.NextSwitch, c.SwitchBefore);
    // An offset cannot bring dark into polar day.
    EXPECT_EQ(SunThemeAt(c.Latitude, c.Longitude, 120, c.Moment).Mode, c.Mode);
  }
}

// In a zone half an hour off the hour, every local day of the year has one
// switch to light in the morning and one to dark in the evening.
TEST(SunTheme, OneMorningAndOneEveningSwitchEachLocalDayInAHalfHourZone) {
  for (const TPlace* place : {&kPlaces[3], &kPlaces[4]}) {
    SCOPED_TRACE(place->Name);
    TScopedZone zone(place->Zone);
    std::vector<int> to_light(367, 0);
    std::vector<int> to_dark(367, 0);
    std::time_t moment = Utc(2024, 12, 31, 0);
    while (moment < Utc(2026, 1, 2, 0)) {
      const TThemeMoment theme = SunThemeAt(place->Latitude, place->Longitude, 30, moment);
      ASSERT_TRUE(theme.NextSwitch.has_value());
      moment = *theme.NextSwitch;
      const std::tm local = LocalCalendarTime(moment);
      if (local.tm_year != 2025 - 1900) continue;
      const int minutes = local.tm_hour * 60 + local.tm_min;
      if (theme.Mode == TThemeMode::Dark) {
        ++to_light[local.tm_yday];
        EXPECT_GE(minutes, 4 * 60) << local.tm_yday;
        EXPECT_LT(minutes, 7 * 60 + 30) << local.tm_yday;
      } else {
        ++to_dark[local.tm_yday];
        EXPECT_GE(minutes, 17 * 60) << local.tm_yday;
        EXPECT_LT(minutes, 21 * 60 + 30) << local.tm_yday;
      }
    }
    for (int day = 0; day < 365; ++day) {
      EXPECT_EQ(to_light[day], 1) << "day " << day;
      EXPECT_EQ(to_dark[day], 1) << "day " << day;
    }
  }
}

TEST(ThemeSetting, HeldAndOffSettings) {
  const std::time_t noon = Utc(2025, 6, 21, 10);
  EXPECT_FALSE(ThemeAt(TThemeSetting::Off, 47.4, -8.5, 0, noon).has_value());
  for (const auto& [setting, mode] : {std::pair{TThemeSetting::Light, TThemeMode::Light},
                                      std::pair{TThemeSetting::Dark, TThemeMode::Dark}}) {
    const std::optional<TThemeMoment> held = ThemeAt(setting, 47.4, -8.5, 0, Utc(2025, 6, 21, 23));
    ASSERT_TRUE(held.has_value());
    EXPECT_EQ(held->Mode, mode);
    EXPECT_FALSE(held->NextSwitch.has_value());
  }
  const std::optional<TThemeMoment> sun = ThemeAt(TThemeSetting::Sun, 47.4, -8.5, 0, noon);
  ASSERT_TRUE(sun.has_value());
  EXPECT_EQ(sun->NextSwitch, SunThemeAt(47.4, -8.5, 0, noon).NextSwitch);
}

// The loop waits for the earlier of the next frame and the next switch.
TEST(ThemeDeadline, TheEarlierOfFrameAndSwitch) {
  const TClockPoint frame = std::chrono::system_clock::from_time_t(1'750'000'000);
  struct TCase {
    std::optional<std::time_t> Switch;
    TClockPoint Expected;
  } cases[] = {
      {std::nullopt, frame},
      {1'750'000'000 - 60, frame - std::chrono::seconds(60)},
      {1'750'000'000 + 60, frame},
      {1'750'000'000, frame},
  };
  for (const TCase& c : cases) EXPECT_EQ(EarlierDeadline(frame, c.Switch), c.Expected);
}

TEST(ThemeReport, SaysTheModeAndTheNextSwitchInLocalTime) {
  TScopedZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
  TThemeSettings settings{TThemeSetting::Sun, 30, {}, 47.3769, -8.5417};
  const std::time_t noon = Utc(2025, 6, 21, 10);
  const std::time_t next = *SunThemeAt(47.3769, -8.5417, 30, noon).NextSwitch;
  char when[64];
  const std::tm local = LocalCalendarTime(next);
  std::strftime(when, sizeof(when), "%Y-%m-%d %H:%M:%S CEST", &local);
  EXPECT_EQ(ThemeReportText(settings, noon), std::string("sun, 30 minutes offset, light now; dark at ") + when);
  settings.OffsetMinutes = 0;
  EXPECT_EQ(ThemeReportText(settings, Utc(2025, 6, 21, 23)).rfind("sun, dark now; light at 2025-06-22 05:", 0), 0u);
  settings.Setting = TThemeSetting::Dark;
  EXPECT_EQ(ThemeReportText(settings, noon), "dark, held");
  settings.Setting = TThemeSetting::Off;
  EXPECT_EQ(ThemeReportText(settings, noon), "off");
  settings = {TThemeSetting::Sun, 0, {}, 69.6492, -18.9553};
  EXPECT_EQ(ThemeReportText(settings, noon).rfind("sun, light now; dark at 2025-07-2", 0), 0u)
      << ThemeReportText(settings, noon);
}

}  // namespace
}  // namespace dayarc
