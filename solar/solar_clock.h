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
  // N and N + 1 (sunrise, sunset, ...) as universal-time Julian dates, for
  // showing; the ratio comes from the solar days around the moment.
  int32_t DayNumber = 0;
  std::array<double, 6> Events{};
  // The solar day that holds the moment (see SolarDayNumber).
  int32_t SolarDay = 0;
  // The moment as a universal-time Julian date.
  double Now = 0.0;
};

// One solar day at a place: from the solar midnight before its transit to
// the one after, in universal-time Julian dates.
struct TSunDay {
  // The solar midnight that begins the day (the transit less half a day).
  double Start = 0.0;
  // Not a number when the sun does not rise and set that day.
  double Sunrise = 0.0;
  double Sunset = 0.0;
  TSunCycle Cycle = TSunCycle::Normal;
};
TSunDay ComputeSunDay(int32_t N, double latitude, double longitude);

// The day number N whose solar day holds the moment now (universal-time
// Julian date): ComputeSunDay(N).Start <= now < ComputeSunDay(N + 1).Start.
// Depends on the place alone, not on the clock's time zone.
int32_t SolarDayNumber(double now, double longitude);

// The day ratio at now, within today (the solar day that holds now) and its
// neighbours. Day from sunrise to sunset, night from sunset to the next
// sunrise. Not a number when today has no sunrise and sunset (polar day or
// night). Where a neighbour has none, the night ends or begins at the solar
// midnight between them, at the ratio the polar sky shows there (0.75 at
// the midnight of polar night, 1 = 0 at that of polar day), so the picture
// goes on without a jump.
double RatioInSunDays(const TSunDay& yesterday, const TSunDay& today, const TSunDay& tomorrow, double now);

TDayPhase ComputeDayPhaseAt(double latitude, double longitude, std::time_t moment);
TDayPhase ComputeDayPhase(double latitude, double longitude);

// ComputeDayPhase(...).Ratio.
double ComputeDayRatio(double latitude, double longitude);
double ComputeDayRatioAt(double latitude, double longitude, std::time_t moment);

}  // namespace dayarc
