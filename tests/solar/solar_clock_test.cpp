#include "solar/solar_clock.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>

namespace dayarc {
namespace {

const double ZURICH_LAT = 47 + 22 / 60.0;
const double ZURICH_LON = -(8 + 33 / 60.0);

TEST(JulianDayNumberTest, CalendarDates) {
  struct TCase {
    int year, month, day;
    int32_t number;
  };
  const TCase cases[] = {
      {2000, 1, 1, 2451545},  {2024, 2, 28, 2460369}, {2024, 2, 29, 2460370}, {2024, 3, 1, 2460371},
      {2024, 3, 15, 2460385}, {2024, 3, 21, 2460391}, {2024, 4, 30, 2460431}, {2024, 5, 1, 2460432},
      {2024, 6, 21, 2460483}, {2024, 12, 21, 2460666}, {1970, 1, 1, 2440588},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day);
    EXPECT_EQ(JulianDayNumber(c.year, c.month, c.day), c.number);
  }
}

// 2000-01-01 12:00 and 00:00 UTC, 1969-12-31 12:00 UTC.
TEST(UniversalJulianDateTest, Moments) {
  EXPECT_EQ(UniversalJulianDate(0), 2440587.5);
  EXPECT_EQ(UniversalJulianDate(946728000), 2451545.0);
  EXPECT_EQ(UniversalJulianDate(946684800), 2451544.5);
  EXPECT_EQ(UniversalJulianDate(-43200), 2440587.0);
  // And back, to the nearest second, also for an event between two seconds.
  for (const std::time_t moment : {std::time_t{0}, std::time_t{946728000}, std::time_t{1711000000}, std::time_t{-43200}}) {
    EXPECT_EQ(MomentOfUniversalJulianDate(UniversalJulianDate(moment)), moment);
  }
  EXPECT_EQ(MomentOfUniversalJulianDate(2451545.0 + 0.6 / 86400), 946728001);
}

TEST(ComputeSunEventsTest, ZurichEquinox) {
  double sunrise = 0.0;
  double sunset = 0.0;
  ComputeSunEvents(2460391, ZURICH_LAT, ZURICH_LON, sunrise, sunset);
  EXPECT_NEAR(sunrise, 2460390.72665, 5e-6);
  EXPECT_NEAR(sunset, 2460391.23569, 5e-6);
  EXPECT_NEAR(ComputeSolarTransit(2460391, ZURICH_LON), (sunrise + sunset) / 2, 1e-9);
}

TEST(ComputeSunEventsTest, PolarDaysHaveNoEvents) {
  struct TCase {
    double latitude;
    int32_t day;
    bool events;
  };
  const TCase cases[] = {
      {70, 2460666, false},  // polar night, 21 December 2024
      {66, 2460483, false},  // polar day, 21 June 2024
      {66, 2460666, true},
      {-70, 2460666, false},
      {90, 2460483, false},
      {0, 2460483, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.latitude << " on " << c.day);
    double sunrise = 0.0;
    double sunset = 0.0;
    ComputeSunEvents(c.day, c.latitude, 0.0, sunrise, sunset);
    EXPECT_EQ(!std::isnan(sunrise), c.events);
    EXPECT_EQ(!std::isnan(sunset), c.events);
    if (c.events) {
      EXPECT_LT(sunrise, sunset);
    }
    EXPECT_FALSE(std::isnan(ComputeSolarTransit(c.day, 0.0)));
  }
}

// Days of unit length from midnight k - 0.5, the sun up from k - 0.2 to
// k + 0.2: days 0.4 long and nights 0.6, so day and night fractions differ.
TSunDay Normal(int k) { return {k - 0.5, k - 0.2, k + 0.2, TSunCycle::Normal}; }
TSunDay Polar(int k, TSunCycle cycle) { return {k - 0.5, std::nan(""), std::nan(""), cycle}; }

TEST(RatioInSunDaysTest, Table) {
  const TSunDay night_before = Polar(-1, TSunCycle::PolarNight);
  const TSunDay day_before = Polar(-1, TSunCycle::PolarDay);
  const TSunDay night_after = Polar(1, TSunCycle::PolarNight);
  const TSunDay day_after = Polar(1, TSunCycle::PolarDay);
  // The sun barely sets: yesterday's sunset lies seconds into today.
  const TSunDay late_sunset = {-1.5, -1.45, -0.45, TSunCycle::Normal};
  const TSunDay early_sunrise = {-0.5, -0.4, 0.4, TSunCycle::Normal};
  const double NaN = std::nan("");
  struct TCase {
    const char* name;
    TSunDay yesterday, today, tomorrow;
    double now;
    double ratio;  // NaN: not a number expected
  };
  const TCase cases[] = {
      {"mid-day", Normal(-1), Normal(0), Normal(1), 0.0, 0.25},
      {"at sunrise", Normal(-1), Normal(0), Normal(1), -0.2, 0.0},
      {"at sunset", Normal(-1), Normal(0), Normal(1), 0.2, 0.5},
      {"midnight after", Normal(-1), Normal(0), Normal(1), 0.5 - 1e-9, 0.75},
      {"night before", Normal(-1), Normal(0), Normal(1), -0.4, 0.5 + 0.5 * 0.4 / 0.6},
      {"at the start of the day", Normal(-1), Normal(0), Normal(1), -0.5, 0.75},
      {"polar night", Normal(-1), Polar(0, TSunCycle::PolarNight), Normal(1), 0.0, NaN},
      {"polar day", Normal(-1), Polar(0, TSunCycle::PolarDay), Normal(1), 0.0, NaN},
      // The first sunrise after polar night, and the last sunset before it.
      {"first day, day", night_before, Normal(0), Normal(1), 0.0, 0.25},
      {"first day, before sunrise", night_before, Normal(0), Normal(1), -0.35, 0.875},
      {"first day, at its start", night_before, Normal(0), Normal(1), -0.5, 0.75},
      {"first day, after sunset", night_before, Normal(0), Normal(1), 0.35, 0.5 + 0.5 * 0.15 / 0.6},
      {"last day, after sunset", Normal(-1), Normal(0), night_after, 0.35, 0.625},
      {"last day, day", Normal(-1), Normal(0), night_after, 0.1, 0.375},
      // The same around polar day.
      {"after polar day, before sunrise", day_before, Normal(0), Normal(1), -0.35, 0.75},
      {"after polar day, at its start", day_before, Normal(0), Normal(1), -0.5, 0.5},
      {"before polar day, after sunset", Normal(-1), Normal(0), day_after, 0.35, 0.75},
      {"overlapping events", late_sunset, early_sunrise, Normal(1), -0.48, 0.5},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const double ratio = RatioInSunDays(c.yesterday, c.today, c.tomorrow, c.now);
    if (std::isnan(c.ratio)) {
      EXPECT_TRUE(std::isnan(ratio)) << ratio;
    } else {
      EXPECT_NEAR(ratio, c.ratio, 1e-9);
      EXPECT_GE(ratio, 0.0);
      EXPECT_LT(ratio, 1.0);
    }
  }
  // Held below 1 up to the midnight where polar day begins.
  EXPECT_LT(RatioInSunDays(Normal(-1), Normal(0), day_after, std::nextafter(0.5, 0.0)), 1.0);
}

// Each solar day starts where the one before ends, at every longitude, also
// before 2000 where the day count is negative.
TEST(SolarDayNumberTest, DaysFollowEachOther) {
  for (const double longitude : {-180.0, -179.9, -90.0, -8.55, 0.0, 8.55, 157.4, 179.9, 180.0}) {
    for (const int32_t N : {2440000, 2451544, 2451545, 2451546, 2460391}) {
      SCOPED_TRACE(testing::Message() << longitude << " on " << N);
      const TSunDay day = ComputeSunDay(N, 0.0, longitude);
      const TSunDay next = ComputeSunDay(N + 1, 0.0, longitude);
      EXPECT_NEAR(next.Start - day.Start, 1.0, 0.001);
      EXPECT_EQ(SolarDayNumber(day.Start, longitude), N);
      EXPECT_EQ(SolarDayNumber((day.Start + next.Start) / 2, longitude), N);
      EXPECT_EQ(SolarDayNumber(std::nextafter(next.Start, 0.0), longitude), N);
      EXPECT_LE(day.Start, day.Sunrise);
      EXPECT_LE(day.Sunset, next.Start + 0.001);
    }
  }
}

// Truncating the day count toward zero put the events of 1999 a day late.
TEST(ComputeSunEventsTest, DaysBefore2000) {
  const int32_t N = JulianDayNumber(1999, 6, 21);
  double sunrise = 0.0, sunset = 0.0;
  ComputeSunEvents(N, ZURICH_LAT, ZURICH_LON, sunrise, sunset);
  // Local noon in Zurich is near 11:26 UTC, so the day's events lie around N.
  EXPECT_NEAR((sunrise + sunset) / 2, N - 0.03, 0.02);
}

}  // namespace
}  // namespace dayarc
