#include "solar/solar_clock.h"

#include <cmath>
#include <cstdint>
#include <ctime>
#include <limits>

#include "solar/degrees.h"

namespace dayarc {
namespace {


constexpr double J2000 = 2451545;
constexpr double UNIX_EPOCH_JULIAN_DATE = 2440587.5;
constexpr double SECONDS_PER_DAY = 86400;

double SinDeg(double x) { return std::sin(x * DEG_TO_RAD); }
double CosDeg(double x) { return std::cos(x * DEG_TO_RAD); }
double AsinDeg(double x) { return std::asin(x) * RAD_TO_DEG; }
double AcosDeg(double x) { return std::acos(x) * RAD_TO_DEG; }

// Toward minus infinity: before 2000 the day count is negative, and
// truncation toward zero would give the events of the next day. Values
// outside int32 (a longitude of many turns, a not-a-number) are pinned
// instead of being undefined behaviour; the events then come out as far-off
// dates or not-a-number.
int32_t Floor(double x) {
  if (!(x > -2147483649.0)) return std::isnan(x) ? 0 : INT32_MIN;
  if (!(x < 2147483648.0)) return INT32_MAX;
  return static_cast<int32_t>(std::floor(x));
}

std::tm UniversalTime(std::time_t moment) {
  std::tm fields{};
#ifdef _WIN32
  gmtime_s(&fields, &moment);
#else
  gmtime_r(&moment, &fields);
#endif
  return fields;
}

// Steps 1 to 8 of the sunrise equation for one day (after
// https://en.wikipedia.org/wiki/Sunrise_equation).
struct TSolarDay {
  int32_t n = 0;
  double mean_anomaly = 0.0;
  double ecliptic_longitude = 0.0;
  double transit = 0.0;
  double declination = 0.0;
};

TSolarDay ComputeSolarDay(int32_t N, double longitude) {
  TSolarDay day;
  day.n = Floor(N - J2000 - 0.0009 - longitude / 360 + 0.5);
  const double mean_noon = J2000 + longitude / 360 + day.n;
  const double M = std::fmod(357.5291 + 0.98560028 * (mean_noon - J2000), 360);
  const double centre = 1.9148 * SinDeg(M) + 0.02 * SinDeg(2 * M) + 0.0003 * SinDeg(3 * M);
  const double lambda = std::fmod(M + 102.9372 + centre + 180, 360);
  day.mean_anomaly = M;
  day.ecliptic_longitude = lambda;
  day.transit = mean_noon + 0.0053 * SinDeg(M) - 0.0069 * SinDeg(2 * lambda);
  day.declination = AsinDeg(SinDeg(lambda) * SinDeg(23.45));
  return day;
}

// The cosine of the sunrise hour angle: below -1 the sun stays up all day,
// above 1 it stays down.
double HourAngleQuotient(const TSolarDay& day, double latitude) {
  return (SinDeg(-0.83) - SinDeg(latitude) * SinDeg(day.declination)) /
         (CosDeg(latitude) * CosDeg(day.declination));
}

TSunCycle PolarCycle(int32_t N, double latitude, double longitude) {
  const double quotient = HourAngleQuotient(ComputeSolarDay(N, longitude), latitude);
  if (quotient < -1) return TSunCycle::PolarDay;
  if (quotient > 1) return TSunCycle::PolarNight;
  return TSunCycle::Normal;
}


}  // namespace

std::tm LocalCalendarTime(std::time_t moment) {
  std::tm fields{};
#ifdef _WIN32
  _tzset();
  localtime_s(&fields, &moment);
#else
  tzset();
  localtime_r(&moment, &fields);
#endif
  return fields;
}

int32_t JulianDayNumber(int year, int month, int day) {
  // Wide enough for any year that std::tm can hold.
  const int64_t a = (14 - month) / 12;
  const int64_t y = int64_t{year} + 4800 - a;
  const int64_t m = month + 12 * a - 3;
  return static_cast<int32_t>(day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045);
}

void ComputeSunEvents(int32_t N, double latitude, double longitude, double& sunrise, double& sunset) {
  const TSolarDay day = ComputeSolarDay(N, longitude);
  const double hour_angle = AcosDeg(HourAngleQuotient(day, latitude));
  const double set = J2000 + day.n + (hour_angle + longitude) / 360 + 0.0053 * SinDeg(day.mean_anomaly) -
                     0.0069 * SinDeg(2 * day.ecliptic_longitude);
  sunrise = day.transit - (set - day.transit);
  sunset = set;
}

double ComputeSolarTransit(int32_t N, double longitude) { return ComputeSolarDay(N, longitude).transit; }

int32_t CurrentJulianDay() { return CurrentJulianDayAt(std::time(nullptr)); }

int32_t CurrentJulianDayAt(std::time_t moment) {
  const std::tm local = LocalCalendarTime(moment);
  return JulianDayNumber(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

double CurrentJulianDate() { return CurrentJulianDateAt(std::time(nullptr)); }

double CurrentJulianDateAt(std::time_t moment) {
  const std::tm local = LocalCalendarTime(moment);
  const int32_t N = JulianDayNumber(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  return N + (local.tm_hour - 12) / 24.0 + local.tm_min / 1440.0 + local.tm_sec / 86400.0;
}

double ToLocalJulian(double x) { return ToLocalJulianAt(x, std::time(nullptr)); }

double ToLocalJulianAt(double x, std::time_t moment) {
  std::tm local = LocalCalendarTime(moment);
  const std::time_t L = std::mktime(&local);
  // gmtime's fields carry a clear daylight-saving flag, so mktime reads them
  // as local standard time.
  std::tm universal = UniversalTime(moment);
  const std::time_t G = std::mktime(&universal);
  return x + std::difftime(L, G) / SECONDS_PER_DAY;
}

double UniversalJulianDate(std::time_t moment) {
  return static_cast<double>(moment) / SECONDS_PER_DAY + UNIX_EPOCH_JULIAN_DATE;
}

std::time_t MomentOfUniversalJulianDate(double julian_date) {
  return static_cast<std::time_t>(std::llround((julian_date - UNIX_EPOCH_JULIAN_DATE) * SECONDS_PER_DAY));
}

TSunDay ComputeSunDay(int32_t N, double latitude, double longitude) {
  TSunDay day;
  day.Start = ComputeSolarTransit(N, longitude) - 0.5;
  ComputeSunEvents(N, latitude, longitude, day.Sunrise, day.Sunset);
  if (std::isnan(day.Sunrise) || std::isnan(day.Sunset)) {
    // Without a real quotient (a latitude that is no number) there is no sun.
    day.Cycle = PolarCycle(N, latitude, longitude) == TSunCycle::PolarDay ? TSunCycle::PolarDay : TSunCycle::PolarNight;
  }
  return day;
}

int32_t SolarDayNumber(double now, double longitude) {
  // The transit of day N falls near N + longitude / 360; the guess is at
  // most a day off, and each step below moves by one.
  int32_t N = Floor(now - longitude / 360 + 0.5);
  for (int step = 0; step < 4 && N > INT32_MIN && now < ComputeSolarTransit(N, longitude) - 0.5; ++step) --N;
  for (int step = 0; step < 4 && N < INT32_MAX && now >= ComputeSolarTransit(N + 1, longitude) - 0.5; ++step) ++N;
  return N;
}

double RatioInSunDays(const TSunDay& yesterday, const TSunDay& today, const TSunDay& tomorrow, double now) {
  if (today.Cycle != TSunCycle::Normal) return std::numeric_limits<double>::quiet_NaN();
  // A ratio from `from` at `begin` to `to` at `end`, held inside that range:
  // the events of two days may overlap by seconds where the sun barely sets.
  const auto between = [now](double begin, double end, double from, double to) {
    double ratio = from + (to - from) * ((now - begin) / (end - begin));
    if (!(ratio >= from)) ratio = from;
    if (!(ratio < to)) ratio = std::nextafter(to, from);
    return ratio;
  };
  if (now >= today.Sunrise && now < today.Sunset) return between(today.Sunrise, today.Sunset, 0.0, 0.5);
  if (now >= today.Sunset) {
    if (tomorrow.Cycle == TSunCycle::Normal) return between(today.Sunset, tomorrow.Sunrise, 0.5, 1.0);
    return between(today.Sunset, tomorrow.Start, 0.5, tomorrow.Cycle == TSunCycle::PolarNight ? 0.75 : 1.0);
  }
  if (yesterday.Cycle == TSunCycle::Normal) return between(yesterday.Sunset, today.Sunrise, 0.5, 1.0);
  return between(today.Start, today.Sunrise, yesterday.Cycle == TSunCycle::PolarNight ? 0.75 : 0.5, 1.0);
}

TDayPhase ComputeDayPhaseAt(double latitude, double longitude, std::time_t moment) {
  TDayPhase phase;
  const int32_t N = CurrentJulianDayAt(moment);
  phase.DayNumber = N;
  for (int k = 0; k < 3; ++k) {
    ComputeSunEvents(N - 1 + k, latitude, longitude, phase.Events[2 * k], phase.Events[2 * k + 1]);
  }
  // Universal time on both sides: the moment and the events then differ by
  // the real interval in every season, also across a change of the clock,
  // and the solar days around the moment are those of the place whatever
  // the clock's zone.
  phase.Now = UniversalJulianDate(moment);
  const int32_t D = SolarDayNumber(phase.Now, longitude);
  phase.SolarDay = D;
  const TSunDay yesterday = ComputeSunDay(D - 1, latitude, longitude);
  const TSunDay today = ComputeSunDay(D, latitude, longitude);
  const TSunDay tomorrow = ComputeSunDay(D + 1, latitude, longitude);
  phase.Ratio = RatioInSunDays(yesterday, today, tomorrow, phase.Now);
  phase.Cycle = today.Cycle;

  double fraction = phase.Now - today.Start;
  if (!(fraction >= 0.0)) fraction = 0.0;
  if (!(fraction < 1.0)) fraction = std::nextafter(1.0, 0.0);
  phase.SolarDayFraction = fraction;
  return phase;
}

TDayPhase ComputeDayPhase(double latitude, double longitude) {
  return ComputeDayPhaseAt(latitude, longitude, std::time(nullptr));
}

double ComputeDayRatio(double latitude, double longitude) { return ComputeDayPhase(latitude, longitude).Ratio; }

double ComputeDayRatioAt(double latitude, double longitude, std::time_t moment) {
  return ComputeDayPhaseAt(latitude, longitude, moment).Ratio;
}

}  // namespace dayarc
