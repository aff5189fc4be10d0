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

// Toward zero; values outside int32 (a longitude of many turns, a not-a-number)
// are pinned instead of being undefined behaviour, and the events then come
// out as far-off dates or not-a-number.
int32_t Trunc(double x) {
  if (!(x > -2147483649.0)) return std::isnan(x) ? 0 : INT32_MIN;
  if (!(x < 2147483648.0)) return INT32_MAX;
  return static_cast<int32_t>(x);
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
  day.n = Trunc(N - J2000 - 0.0009 - longitude / 360 + 0.5);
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

TEventScan ScanDayEvents(const std::array<double, 6>& events, double earlier_sunset, double now) {
  TEventScan scan;
  int i = 0;
  while (i < 6 && now >= events[i]) ++i;
  scan.StopIndex = i;
  if (i == 6) {
    scan.Ratio = 0.0;
    return scan;
  }
  if (std::isnan(events[i])) {
    scan.Ratio = std::numeric_limits<double>::quiet_NaN();
    return scan;
  }
  const double previous = i > 0 ? events[i - 1] : earlier_sunset;
  if (std::isnan(previous)) {
    scan.Ratio = std::numeric_limits<double>::quiet_NaN();
    return scan;
  }
  const double ratio = ((now - previous) / (events[i] - previous) + ((i + 1) % 2)) * 0.5;
  // Only a moment before even the earlier sunset falls below the night's
  // range here, which takes a longitude and a zone more than a day apart;
  // it is held at the sunset, as a moment after all six events is held at
  // the sunrise.
  scan.Ratio = (i == 0 && ratio < 0.5) ? 0.5 : ratio;
  return scan;
}

TDayPhase ComputeDayPhaseAt(double latitude, double longitude, std::time_t moment) {
  TDayPhase phase;
  const int32_t N = CurrentJulianDayAt(moment);
  phase.DayNumber = N;
  for (int k = 0; k < 3; ++k) {
    ComputeSunEvents(N - 1 + k, latitude, longitude, phase.Events[2 * k], phase.Events[2 * k + 1]);
  }
  double earlier_sunrise = 0.0;
  double earlier_sunset = 0.0;
  ComputeSunEvents(N - 2, latitude, longitude, earlier_sunrise, earlier_sunset);
  // Universal time on both sides: the moment and the events then differ by
  // the real interval in every season, also across a change of the clock.
  phase.Now = UniversalJulianDate(moment);

  const TEventScan scan = ScanDayEvents(phase.Events, earlier_sunset, phase.Now);
  phase.Ratio = scan.Ratio;
  if (std::isnan(phase.Ratio)) {
    const bool on_earlier_sunset = scan.StopIndex == 0 && !std::isnan(phase.Events[0]);
    const int32_t day = on_earlier_sunset ? N - 2 : N - 1 + scan.StopIndex / 2;
    phase.Cycle = PolarCycle(day, latitude, longitude);
  }

  const double since_midnight = phase.Now - (ComputeSolarTransit(N, longitude) - 0.5);
  double fraction = since_midnight - std::floor(since_midnight);
  if (fraction >= 1.0) fraction = 0.0;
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
