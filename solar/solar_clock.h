// The solar clock: sunrise and sunset by the sunrise equation, and the day
// ratio that places a moment in the cycle of day and night (0 at sunrise,
// 0.5 at sunset, towards 1 at the next sunrise).
//
// Every function that reads the clock has a twin ending in "At" that takes
// the moment as a value; the time zone is the process's (TZ).
#pragma once

#include <array>
#include <cstdint>
#include <ctime>

namespace dayarc {

// Day number (Julian day number) of a calendar date; 1 January 2000 is 2451545.
int32_t JulianDayNumber(int year, int month, int day);

// Sunrise and sunset of day N at latitude (north positive) and longitude
// (west positive), as universal-time Julian dates. Not a number in polar day
// and polar night.
void ComputeSunEvents(int32_t N, double latitude, double longitude, double& sunrise, double& sunset);

// Solar transit (local solar noon) of day N, universal-time Julian date;
// defined also where the sun neither rises nor sets.
double ComputeSolarTransit(int32_t N, double longitude);

int32_t CurrentJulianDay();
int32_t CurrentJulianDayAt(std::time_t moment);
// Local Julian date of the moment (x.0 at local noon).
double CurrentJulianDate();
double CurrentJulianDateAt(std::time_t moment);
// A universal-time Julian date shifted by the zone's standard offset.
double ToLocalJulian(double x);
double ToLocalJulianAt(double x, std::time_t moment);
// Universal-time Julian date of a moment, and back to the nearest second.
double UniversalJulianDate(std::time_t moment);
std::time_t MomentOfUniversalJulianDate(double julian_date);
// The local calendar fields of a moment in the process's time zone.
std::tm LocalCalendarTime(std::time_t moment);

enum class TSunCycle {
  Normal,      // the sun rises and sets around the moment
  PolarDay,    // the sun does not set at that place on that day
  PolarNight,  // the sun does not rise at that place on that day
};

struct TDayPhase {
  // The day ratio; not a number in polar day and polar night.
  double Ratio = 0.0;
  TSunCycle Cycle = TSunCycle::Normal;
  // Fraction of the local solar day elapsed since local solar midnight, in
  // [0, 1): 0.5 at the solar transit. Always defined.
  double SolarDayFraction = 0.0;
  // Day number of the local calendar date, and the six events of days N - 1,
  // N and N + 1 (sunrise, sunset, ...) as universal-time Julian dates.
  int32_t DayNumber = 0;
  std::array<double, 6> Events{};
  // The moment as a universal-time Julian date.
  double Now = 0.0;
};

// The scan behind the day ratio, on events (sunrise and sunset of days N - 1,
// N and N + 1) and now given in one time frame; earlier_sunset is the sunset
// of day N - 2, the one before events[0]. An event equal to now counts as
// passed; StopIndex is the first event not passed (6 when all six are).
struct TEventScan {
  double Ratio = 0.0;
  int StopIndex = 0;
};
TEventScan ScanDayEvents(const std::array<double, 6>& events, double earlier_sunset, double now);

TDayPhase ComputeDayPhaseAt(double latitude, double longitude, std::time_t moment);
TDayPhase ComputeDayPhase(double latitude, double longitude);

// ComputeDayPhase(...).Ratio.
double ComputeDayRatio(double latitude, double longitude);
double ComputeDayRatioAt(double latitude, double longitude, std::time_t moment);

}  // namespace dayarc
