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

TEST(ScanDayEventsTest, Table) {
  const double NaN = std::nan("");
  // Days 0.4 long and nights 0.6, so day and night fractions differ.
  const std::array<double, 6> regular = {0.0, 0.4, 1.0, 1.4, 2.0, 2.4};
  const std::array<double, 6> polar_first = {NaN, NaN, 1.0, 1.4, 2.0, 2.4};
  const std::array<double, 6> polar_middle = {0.0, 0.4, NaN, NaN, 2.0, 2.4};
  struct TCase {
    const char* name;
    const std::array<double, 6>& events;
    double earlier_sunset;
    double now;
    int stop;
    double ratio;  // NaN: not a number expected
  };
  const TCase cases[] = {
      {"mid-day", regular, -0.6, 1.2, 3, 0.25},
      {"mid-night", regular, -0.6, 1.7, 4, 0.75},
      {"at sunrise", regular, -0.6, 1.0, 3, 0.0},
      {"at sunset", regular, -0.6, 1.4, 4, 0.5},
      {"at first sunset", regular, -0.6, 0.4, 2, 0.5},
      {"at last sunset", regular, -0.6, 2.4, 6, 0.0},
      {"after all", regular, -0.6, 3.0, 6, 0.0},
      {"before all, night", regular, -0.6, -0.3, 0, 0.75},
      {"before the earlier sunset", regular, -0.6, -0.7, 0, 0.5},
      {"at first sunrise", regular, -0.6, 0.0, 1, 0.0},
      {"polar list start", polar_first, -0.6, 1.2, 0, NaN},
      {"polar middle", polar_middle, -0.6, 1.2, 2, NaN},
      {"day before polar middle", polar_middle, -0.6, 0.2, 1, 0.25},
      {"earlier sunset polar", regular, NaN, -0.3, 0, NaN},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TEventScan scan = ScanDayEvents(c.events, c.earlier_sunset, c.now);
    EXPECT_EQ(scan.StopIndex, c.stop);
    if (std::isnan(c.ratio)) {
      EXPECT_TRUE(std::isnan(scan.Ratio)) << scan.Ratio;
    } else {
      EXPECT_NEAR(scan.Ratio, c.ratio, 1e-12);
    }
  }
}

}  // namespace
}  // namespace dayarc
