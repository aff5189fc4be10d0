#include "app/theme_schedule.h"

#include <algorithm>

#include "solar/solar_clock.h"

namespace dayarc {
namespace {

// A switch further off than this is as good as none: the loop looks again
// at every frame anyway, and a year covers every polar day and night.
constexpr int32_t SEARCH_DAYS = 370;

struct TSpan {
  std::time_t Begin = 0;
  std::time_t End = 0;
};

// The light span of solar day N, in whole seconds; empty when it has none.
TSpan LightSpan(int32_t N, double latitude, double longitude, int32_t offset_minutes) {
  const TSunDay day = ComputeSunDay(N, latitude, longitude);
  if (day.Cycle == TSunCycle::PolarNight) return {};
  if (day.Cycle == TSunCycle::PolarDay) {
    return {MomentOfUniversalJulianDate(day.Start),
            MomentOfUniversalJulianDate(ComputeSunDay(N + 1, latitude, longitude).Start)};
  }
  const std::time_t offset = static_cast<std::time_t>(offset_minutes) * 60;
  const TSpan span{MomentOfUniversalJulianDate(day.Sunrise) - offset, MomentOfUniversalJulianDate(day.Sunset) + offset};
  return span.End > span.Begin ? span : TSpan{};
}

}  // namespace

TThemeMoment SunThemeAt(double latitude, double longitude, int32_t offset_minutes, std::time_t moment) {
  using platform::TThemeMode;
  // An offset of up to half a day can reach into the solar day before.
  const int32_t today = SolarDayNumber(UniversalJulianDate(moment), longitude);
  bool open = false;
  TSpan merged;
  for (int32_t N = today - 2; N <= today + SEARCH_DAYS; ++N) {
    const TSpan span = LightSpan(N, latitude, longitude, offset_minutes);
    if (span.End <= span.Begin) continue;
    // Spans that touch or overlap (polar days in a row, a long offset) are
    // one light time.
    if (open && span.Begin <= merged.End) {
      merged.End = std::max(merged.End, span.End);
      continue;
    }
    if (open) {
      if (moment < merged.Begin) return {TThemeMode::Dark, merged.Begin};
      if (moment < merged.End) return {TThemeMode::Light, merged.End};
    }
    merged = span;
    open = true;
  }
  if (open) {
    if (moment < merged.Begin) return {TThemeMode::Dark, merged.Begin};
    if (moment < merged.End) return {TThemeMode::Light, std::nullopt};
  }
  return {TThemeMode::Dark, std::nullopt};
}

std::optional<TThemeMoment> ThemeAt(TThemeSetting setting, double latitude, double longitude, int32_t offset_minutes,
                                    std::time_t moment) {
  switch (setting) {
    case TThemeSetting::Off: return std::nullopt;
    case TThemeSetting::Sun: return SunThemeAt(latitude, longitude, offset_minutes, moment);
    case TThemeSetting::Light: return TThemeMoment{platform::TThemeMode::Light, std::nullopt};
    case TThemeSetting::Dark: return TThemeMoment{platform::TThemeMode::Dark, std::nullopt};
  }
  return std::nullopt;
}

TClockPoint EarlierDeadline(TClockPoint frame_deadline, std::optional<std::time_t> next_switch) {
  if (!next_switch) return frame_deadline;
  return std::min(frame_deadline, std::chrono::system_clock::from_time_t(*next_switch));
}

}  // namespace dayarc
