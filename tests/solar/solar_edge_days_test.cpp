// The day ratio on the days around polar day and night, and in every zone
// of the time-zone database: the sun decides, never the clock's zone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "solar/solar_clock.h"
#include "tests/support/scoped_environment.h"

namespace dayarc {
namespace {

namespace fs = std::filesystem;

const char* const ZONEINFO = "/usr/share/zoneinfo";

using testing_support::TScopedZone;

std::time_t Moment(double julian_date) { return MomentOfUniversalJulianDate(julian_date); }

bool HasZone(const std::string& name) { return fs::is_regular_file(fs::path(ZONEINFO) / name); }

struct TPlace {
  const char* name;
  const char* zone;
  double latitude;   // north positive
  double longitude;  // west positive
};

const TPlace POLAR_PLACES[] = {
    {"Tromsø", "Europe/Oslo", 69 + 39 / 60.0, -(18 + 57 / 60.0)},
    {"Longyearbyen", "Arctic/Longyearbyen", 78 + 13 / 60.0, -(15 + 38 / 60.0)},
    {"Utqiaġvik", "America/Anchorage", 71 + 17 / 60.0, 156 + 47 / 60.0},
    {"McMurdo", "Antarctica/McMurdo", -(77 + 51 / 60.0), -(166 + 40 / 60.0)},
};

// Every solar day of 2024 against the clock's own events: day from the
// sunrise to the sunset of a day that has both, night on either side of
// them, polar only on a day that has neither.
TEST(PolarEdgeDaysTest, EveryDayOf2024) {
  const int32_t first = JulianDayNumber(2024, 1, 1);
  const int32_t last = JulianDayNumber(2024, 12, 31);
  for (const TPlace& place : POLAR_PLACES) {
    SCOPED_TRACE(place.name);
    if (!HasZone(place.zone)) GTEST_SKIP() << "no time-zone database at " << ZONEINFO;
    TScopedZone zone(place.zone);
    int edge_days = 0;
    int polar_days = 0;
    int night_moments = 0;
    for (int32_t N = first; N <= last; ++N) {
      SCOPED_TRACE(testing::Message() << "day " << N);
      const TSunDay yesterday = ComputeSunDay(N - 1, place.latitude, place.longitude);
      const TSunDay day = ComputeSunDay(N, place.latitude, place.longitude);
      const TSunDay next = ComputeSunDay(N + 1, place.latitude, place.longitude);
      const auto phase_at = [&](double julian_date) {
        return ComputeDayPhaseAt(place.latitude, place.longitude, Moment(julian_date));
      };
      if (day.Cycle != TSunCycle::Normal) {
        ++polar_days;
        const TDayPhase phase = phase_at(day.Start + 0.5);
        EXPECT_EQ(phase.Cycle, day.Cycle);
        EXPECT_TRUE(std::isnan(phase.Ratio)) << phase.Ratio;
        continue;
      }
      if (yesterday.Cycle != TSunCycle::Normal || next.Cycle != TSunCycle::Normal) ++edge_days;
      const double minute = 1.0 / 1440;
      ASSERT_LT(day.Sunrise, day.Sunset);
      if (day.Sunset - day.Sunrise > 2 * minute) {
        for (const double at : {day.Sunrise + minute, (day.Sunrise + day.Sunset) / 2, day.Sunset - minute}) {
          const TDayPhase phase = phase_at(at);
          EXPECT_EQ(phase.Cycle, TSunCycle::Normal);
          EXPECT_GT(phase.Ratio, 0.0);
          EXPECT_LT(phase.Ratio, 0.5);
        }
      }
      std::vector<double> nights;
      if (day.Sunrise - day.Start > 2 * minute) nights.insert(nights.end(), {day.Start + minute, day.Sunrise - minute});
      if (next.Start - day.Sunset > 2 * minute) nights.insert(nights.end(), {day.Sunset + minute, next.Start - minute});
      for (const double at : nights) {
        const TDayPhase phase = phase_at(at);
        EXPECT_EQ(phase.Cycle, TSunCycle::Normal);
        EXPECT_GE(phase.Ratio, 0.5);
        EXPECT_LT(phase.Ratio, 1.0);
        ++night_moments;
      }
    }
    // The year must hold the days this is about.
    EXPECT_GT(polar_days, 0);
    EXPECT_GT(edge_days, 1);
    EXPECT_GT(night_moments, 200);
  }
}

// The example that was painted as polar night: the sun rises at 11:28 and
// sets at 12:18 in Tromsø that day.
TEST(PolarEdgeDaysTest, FirstSunriseAtTromso) {
  if (!HasZone("Europe/Oslo")) GTEST_SKIP() << "no time-zone database at " << ZONEINFO;
  TScopedZone zone("Europe/Oslo");
  std::tm noon{};
  noon.tm_year = 2024 - 1900;
  noon.tm_mon = 0;
  noon.tm_mday = 16;
  noon.tm_hour = 12;
  noon.tm_isdst = -1;
  const TDayPhase phase = ComputeDayPhaseAt(69 + 39 / 60.0, -(18 + 57 / 60.0), std::mktime(&noon));
  EXPECT_EQ(phase.Cycle, TSunCycle::Normal);
  EXPECT_GT(phase.Ratio, 0.0);
  EXPECT_LT(phase.Ratio, 0.5);
}

bool IsZoneFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  char magic[4] = {};
  return in.read(magic, 4) && std::string(magic, 4) == "TZif";
}

// Every zone of the database, at a coarse grid of places and a few moments,
// gives the ratio that UTC gives: the clock's zone only names the date.
TEST(EveryZoneTest, RatioEqualsTheRatioInUtc) {
  if (!fs::is_directory(ZONEINFO)) GTEST_SKIP() << "no time-zone database at " << ZONEINFO;
  std::vector<std::string> zones;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(ZONEINFO)) {
    const std::string relative = fs::relative(entry.path(), ZONEINFO).generic_string();
    // posix/ and right/ hold the same zones again (right/ counting leap
    // seconds in the clock).
    if (relative.starts_with("posix/") || relative.starts_with("right/")) continue;
    if (entry.is_regular_file() && IsZoneFile(entry.path())) zones.push_back(entry.path().string());
  }
  ASSERT_GT(zones.size(), 300u);

  const double latitudes[] = {-89.5, -75, -66, -33.87, 0, 40, 68, 78.2, 89.5};
  const double longitudes[] = {-179.9, -151.2, -120, -77, -18.9, 0, 45, 105, 156.8, 179.9};
  std::vector<std::time_t> moments;
  for (const double julian_date : {2460326.0 + 0.33, 2460401.0 + 0.0625, 2460483.5 + 0.71, 2460675.0 + 0.93}) {
    moments.push_back(Moment(julian_date));
  }
  struct TExpected {
    double ratio, fraction;
    TSunCycle cycle;
  };
  std::vector<TExpected> expected;
  TScopedZone zone("UTC");
  for (const double latitude : latitudes) {
    for (const double longitude : longitudes) {
      for (const std::time_t moment : moments) {
        const TDayPhase phase = ComputeDayPhaseAt(latitude, longitude, moment);
        expected.push_back({phase.Ratio, phase.SolarDayFraction, phase.Cycle});
      }
    }
  }
  for (const std::string& name : zones) {
    zone.Set(name);
    std::size_t i = 0;
    int mismatches = 0;
    for (const double latitude : latitudes) {
      for (const double longitude : longitudes) {
        for (const std::time_t moment : moments) {
          const TDayPhase phase = ComputeDayPhaseAt(latitude, longitude, moment);
          const TExpected& want = expected[i++];
          const bool same = phase.Cycle == want.cycle && phase.SolarDayFraction == want.fraction &&
                            (phase.Ratio == want.ratio || (std::isnan(phase.Ratio) && std::isnan(want.ratio)));
          if (!same && ++mismatches <= 3) {
            ADD_FAILURE() << name << " at " << latitude << ", " << longitude << ", moment " << moment << ": ratio "
                          << phase.Ratio << ", in UTC " << want.ratio;
          }
        }
      }
    }
  }
}

// Honolulu's clock with Sydney's sun: the zone and the place lie 20 hours
// apart, and the ratio was pinned at sunrise for two hours a day.
TEST(EveryZoneTest, FarZoneDoesNotPinTheRatio) {
  if (!HasZone("Pacific/Honolulu")) GTEST_SKIP() << "no time-zone database at " << ZONEINFO;
  TScopedZone zone("Pacific/Honolulu");
  const double latitude = -(33 + 52 / 60.0);
  const double longitude = -(151 + 12 / 60.0);
  const double start = UniversalJulianDate(Moment(2460310.5));
  int day = 0;
  int night = 0;
  for (int k = 0; k < 5500; ++k) {
    const std::time_t moment = Moment(start + k * (366.0 / 5500));
    const TDayPhase phase = ComputeDayPhaseAt(latitude, longitude, moment);
    ASSERT_EQ(phase.Cycle, TSunCycle::Normal);
    const TSunDay sun = ComputeSunDay(phase.SolarDay, latitude, longitude);
    const double now = UniversalJulianDate(moment);
    const bool is_day = now >= sun.Sunrise && now < sun.Sunset;
    EXPECT_EQ(phase.Ratio < 0.5, is_day) << moment << ": " << phase.Ratio;
    EXPECT_GT(phase.Ratio, 0.0) << moment;
    (is_day ? day : night) += 1;
  }
  EXPECT_GT(day, 2000);
  EXPECT_GT(night, 2000);
}

}  // namespace
}  // namespace dayarc
