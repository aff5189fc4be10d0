// The solar clock against the process's time zone, set through TZ with POSIX
// rules (daylight-saving rules included, no time-zone database needed).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "solar/solar_clock.h"
#include "tests/support/scoped_environment.h"

namespace dayarc {
namespace {

const double ZURICH_LAT = 47 + 22 / 60.0;
const double ZURICH_LON = -(8 + 33 / 60.0);
const char* const CENTRAL_EUROPE = "CET-1CEST,M3.5.0,M10.5.0/3";

using testing_support::TScopedZone;

std::time_t Utc(int year, int month, int day, int hour, int minute = 0, int second = 0) {
  std::tm fields{};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  return timegm(&fields);
}

// A wall-clock time in the zone in force.
std::time_t Local(int year, int month, int day, int hour, int minute = 0, int second = 0) {
  std::tm fields{};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  fields.tm_isdst = -1;
  return std::mktime(&fields);
}

// The last whole second before a universal-time Julian date.
std::time_t SecondBefore(double julian_date) {
  return static_cast<std::time_t>(std::floor((julian_date - 2440587.5) * 86400));
}

TEST(CurrentJulianDayTest, LocalCalendarDate) {
  struct TCase {
    const char* zone;
    std::time_t moment;
    int32_t number;
  };
  const TCase cases[] = {
      {"UTC", Utc(2024, 3, 20, 23, 30), 2460390},
      {CENTRAL_EUROPE, Utc(2024, 3, 20, 23, 30), 2460391},
      {CENTRAL_EUROPE, Utc(2024, 6, 20, 22, 30), 2460483},  // 00:30 summer time
      {"IST-5:30", Utc(2024, 3, 20, 18, 29), 2460390},
      {"IST-5:30", Utc(2024, 3, 20, 18, 30), 2460391},
  };
  TScopedZone zone("UTC");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.zone);
    zone.Set(c.zone);
    EXPECT_EQ(CurrentJulianDayAt(c.moment), c.number);
  }
}

TEST(CurrentJulianDateTest, LocalWallClock) {
  struct TCase {
    const char* zone;
    std::time_t moment;
    double date;
  };
  const TCase cases[] = {
      {"UTC", Utc(2000, 1, 1, 12), 2451545.0},
      {"UTC", Utc(2000, 1, 1, 0), 2451544.5},
      {CENTRAL_EUROPE, Utc(2000, 1, 1, 11), 2451545.0},
      {CENTRAL_EUROPE, Utc(2024, 6, 21, 10), 2460483.0},  // 12:00 on the summer-time clock
      {"IST-5:30", Utc(2024, 3, 21, 0, 30), 2460390.75},
  };
  TScopedZone zone("UTC");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.zone);
    zone.Set(c.zone);
    EXPECT_DOUBLE_EQ(CurrentJulianDateAt(c.moment), c.date);
  }
}

// The standard offset only, in every season.
TEST(ToLocalJulianTest, AddsStandardOffset) {
  struct TCase {
    const char* zone;
    std::time_t moment;
    double hours;
  };
  const TCase cases[] = {
      {"UTC", Utc(2024, 6, 21, 12), 0.0},
      {CENTRAL_EUROPE, Utc(2024, 1, 15, 12), 1.0},
      {CENTRAL_EUROPE, Utc(2024, 7, 15, 12), 1.0},
      {"IST-5:30", Utc(2024, 3, 21, 12), 5.5},
      {"EST5EDT,M3.2.0,M11.1.0", Utc(2024, 7, 4, 12), -5.0},
  };
  TScopedZone zone("UTC");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.zone);
    zone.Set(c.zone);
    EXPECT_NEAR(ToLocalJulianAt(2460391.25, c.moment) - 2460391.25, c.hours / 24, 1e-9);
  }
}

// 21 March 2024, before Europe's clock change: the local events and ratios
// of the wall-clock computation hold unchanged.
TEST(DayPhaseTest, ZurichEquinoxRatios) {
  TScopedZone zone(CENTRAL_EUROPE);
  const double local_events[6] = {2460389.76972, 2460390.27638, 2460390.76832,
                                  2460391.27736, 2460391.76691, 2460392.27834};
  struct TCase {
    int hour;
    double ratio;
  };
  for (const TCase c : {TCase{12, 0.2276}, TCase{20, 0.5572}, TCase{6, 0.9814}}) {
    SCOPED_TRACE(c.hour);
    const std::time_t moment = Local(2024, 3, 21, c.hour);
    const TDayPhase phase = ComputeDayPhaseAt(ZURICH_LAT, ZURICH_LON, moment);
    EXPECT_EQ(phase.DayNumber, 2460391);
    EXPECT_EQ(phase.Cycle, TSunCycle::Normal);
    EXPECT_EQ(phase.Now, UniversalJulianDate(moment));
    EXPECT_NEAR(phase.Ratio, c.ratio, 5e-5);
    EXPECT_EQ(ComputeDayRatioAt(ZURICH_LAT, ZURICH_LON, moment), phase.Ratio);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(ToLocalJulianAt(phase.Events[i], moment), local_events[i], 5e-6) << i;
  }
}

TEST(DayPhaseTest, PolarCycles) {
  struct TCase {
    double latitude;
    std::time_t moment;
    TSunCycle cycle;
  };
  const TCase cases[] = {
      {70, Utc(2024, 12, 21, 12), TSunCycle::PolarNight},
      {66, Utc(2024, 6, 21, 12), TSunCycle::PolarDay},
      {-70, Utc(2024, 12, 21, 12), TSunCycle::PolarDay},
      {-70, Utc(2024, 6, 21, 0), TSunCycle::PolarNight},
      {66, Utc(2024, 12, 21, 12), TSunCycle::Normal},
      // The first days with a sunrise and a sunset again, though the day
      // before had none.
      {70, Utc(2024, 1, 18, 12), TSunCycle::Normal},
      {70, Utc(2024, 7, 27, 12), TSunCycle::Normal},
  };
  TScopedZone zone("UTC");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.latitude);
    const TDayPhase phase = ComputeDayPhaseAt(c.latitude, 0.0, c.moment);
    EXPECT_EQ(phase.Cycle, c.cycle);
    EXPECT_EQ(std::isnan(phase.Ratio), c.cycle != TSunCycle::Normal) << phase.Ratio;
  }
}

// The ratio passes 0.5 at the true sunset and wraps to 0 at the true sunrise,
// whatever the clock's daylight-saving state or the zone's odd offset.
TEST(DayPhaseTest, RatioTurnsAtTrueSunsetAndSunrise) {
  struct TCase {
    const char* name;
    const char* zone;
    double latitude, longitude;
    int year, month, day;
  };
  const TCase cases[] = {
      {"Zurich summer", CENTRAL_EUROPE, ZURICH_LAT, ZURICH_LON, 2024, 6, 21},
      {"Zurich winter", CENTRAL_EUROPE, ZURICH_LAT, ZURICH_LON, 2024, 12, 21},
      {"Delhi", "IST-5:30", 28 + 37 / 60.0, -(77 + 13 / 60.0), 2024, 3, 21},
      {"New York summer", "EST5EDT,M3.2.0,M11.1.0", 40 + 43 / 60.0, 74.0, 2024, 7, 4},
  };
  TScopedZone zone("UTC");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    zone.Set(c.zone);
    const int32_t N = JulianDayNumber(c.year, c.month, c.day);
    double sunrise = 0.0;
    double sunset = 0.0;
    ComputeSunEvents(N, c.latitude, c.longitude, sunrise, sunset);

    const std::time_t before_sunset = SecondBefore(sunset);
    ASSERT_EQ(CurrentJulianDayAt(before_sunset), N);
    const double late_day = ComputeDayRatioAt(c.latitude, c.longitude, before_sunset);
    const double early_night = ComputeDayRatioAt(c.latitude, c.longitude, before_sunset + 1);
    EXPECT_LT(late_day, 0.5);
    EXPECT_GT(late_day, 0.4999);
    EXPECT_GE(early_night, 0.5);
    EXPECT_LT(early_night, 0.5001);
    // An hour before the sunset is still plainly day.
    EXPECT_LT(ComputeDayRatioAt(c.latitude, c.longitude, before_sunset - 3600), 0.49);

    const std::time_t before_sunrise = SecondBefore(sunrise);
    ASSERT_EQ(CurrentJulianDayAt(before_sunrise), N);
    EXPECT_GT(ComputeDayRatioAt(c.latitude, c.longitude, before_sunrise), 0.9999);
    EXPECT_LT(ComputeDayRatioAt(c.latitude, c.longitude, before_sunrise + 1), 0.0001);
  }
}

std::vector<double> RatiosEvery(std::time_t from, std::time_t to, int step_s, double latitude, double longitude) {
  std::vector<double> ratios;
  for (std::time_t t = from; t < to; t += step_s) ratios.push_back(ComputeDayRatioAt(latitude, longitude, t));
  return ratios;
}

void ExpectRisingNight(const std::vector<double>& ratios) {
  ASSERT_FALSE(ratios.empty());
  for (std::size_t i = 0; i < ratios.size(); ++i) {
    EXPECT_GE(ratios[i], 0.5) << i;
    EXPECT_LT(ratios[i], 1.0) << i;
    if (i > 0) {
      EXPECT_GT(ratios[i], ratios[i - 1]) << i;
      // Ten minutes of a night of at least eight hours.
      EXPECT_LT(ratios[i] - ratios[i - 1], 0.011) << i;
    }
  }
}

// On the two nights of Europe's clock changes the ratio follows the sun, not
// the clock: it equals the ratio in a zone fixed at the offset that held at
// the night's local midnight, and rises steadily through the changed hour.
TEST(DayPhaseTest, ClockChangeNights) {
  struct TCase {
    const char* name;
    const char* fixed_zone;
    int year, month, day;  // the date on which the night begins
  };
  const TCase cases[] = {
      {"31 March 2024", "XXX-1", 2024, 3, 30},
      {"27 October 2024", "XXX-2", 2024, 10, 26},
  };
  TScopedZone zone("UTC");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t N = JulianDayNumber(c.year, c.month, c.day);
    double sunrise = 0.0, sunset = 0.0, next_sunrise = 0.0, next_sunset = 0.0;
    ComputeSunEvents(N, ZURICH_LAT, ZURICH_LON, sunrise, sunset);
    ComputeSunEvents(N + 1, ZURICH_LAT, ZURICH_LON, next_sunrise, next_sunset);
    const std::time_t dusk = SecondBefore(sunset) + 1;
    const std::time_t dawn = SecondBefore(next_sunrise);

    zone.Set(CENTRAL_EUROPE);
    const std::vector<double> ratios = RatiosEvery(dusk, dawn, 600, ZURICH_LAT, ZURICH_LON);
    ExpectRisingNight(ratios);
    zone.Set(c.fixed_zone);
    EXPECT_EQ(RatiosEvery(dusk, dawn, 600, ZURICH_LAT, ZURICH_LON), ratios);
  }
}

// 02:30 happens twice on 27 October 2024; the second is an hour further into
// the night.
TEST(DayPhaseTest, RepeatedHourIsNotRepeatedRatio) {
  TScopedZone zone(CENTRAL_EUROPE);
  const double first = ComputeDayRatioAt(ZURICH_LAT, ZURICH_LON, Utc(2024, 10, 27, 0, 30));
  const double second = ComputeDayRatioAt(ZURICH_LAT, ZURICH_LON, Utc(2024, 10, 27, 1, 30));
  EXPECT_GT(second - first, 0.5 / 24);
  EXPECT_LT(second, 1.0);
}

// Kiritimati keeps UTC+14 at 157°24'W: its clock runs a day ahead of the sun,
// so after local midnight the first event of the list is still ahead and the
// night is measured from the sunset of day N - 2. Across that midnight the
// ratio must go on rising without a jump.
TEST(DayPhaseTest, NightBeforeTheWholeList) {
  TScopedZone zone("LINT-14");
  const double latitude = 1 + 52 / 60.0;
  const double longitude = 157 + 24 / 60.0;
  const std::time_t midnight = Local(2024, 3, 22, 0);
  const int32_t N = CurrentJulianDayAt(midnight);
  double sunrise = 0.0, sunset = 0.0, earlier_sunrise = 0.0, earlier_sunset = 0.0;
  ComputeSunEvents(N - 1, latitude, longitude, sunrise, sunset);
  ComputeSunEvents(N - 2, latitude, longitude, earlier_sunrise, earlier_sunset);
  ASSERT_LT(SecondBefore(earlier_sunset), midnight);
  ASSERT_GT(SecondBefore(sunrise), midnight);

  const TDayPhase at_midnight = ComputeDayPhaseAt(latitude, longitude, midnight);
  EXPECT_LT(at_midnight.Now, at_midnight.Events[0]);
  EXPECT_EQ(at_midnight.Cycle, TSunCycle::Normal);
  ExpectRisingNight(RatiosEvery(SecondBefore(earlier_sunset) + 1, SecondBefore(sunrise), 600, latitude, longitude));
}

TEST(DayPhaseTest, SolarDayFraction) {
  TScopedZone zone("UTC");
  struct TCase {
    const char* name;
    const char* zone;
    double latitude, longitude;
    std::time_t moment;
    double fraction, tolerance;
  };
  const std::time_t transit = static_cast<std::time_t>(
      std::llround((ComputeSolarTransit(2460391, ZURICH_LON) - 2440587.5) * 86400));
  // Mean solar time from the longitude; the equation of time stays within
  // 17 minutes of it.
  const double eot = 17.0 / 1440;
  const TCase cases[] = {
      {"Zurich transit", CENTRAL_EUROPE, ZURICH_LAT, ZURICH_LON, transit, 0.5, 1.0 / 86400},
      {"Zurich six hours on", CENTRAL_EUROPE, ZURICH_LAT, ZURICH_LON, transit + 6 * 3600, 0.75, 1.0 / 86400},
      {"Zurich local midnight", CENTRAL_EUROPE, ZURICH_LAT, ZURICH_LON, Utc(2024, 3, 20, 23),
       23.0 / 24 + 8.55 / 360, eot},
      {"Kiritimati 03:00", "LINT-14", 1 + 52 / 60.0, 157 + 24 / 60.0, Utc(2024, 3, 21, 13),
       13.0 / 24 - 157.4 / 360, eot},
      {"polar night", "UTC", 70, 0, Utc(2024, 12, 21, 18), 0.75, eot},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    zone.Set(c.zone);
    const double fraction = ComputeDayPhaseAt(c.latitude, c.longitude, c.moment).SolarDayFraction;
    EXPECT_GE(fraction, 0.0);
    EXPECT_LT(fraction, 1.0);
    EXPECT_NEAR(fraction, c.fraction, c.tolerance);
  }
}

}  // namespace
}  // namespace dayarc
