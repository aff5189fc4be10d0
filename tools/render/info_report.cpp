/*
 * Builds as plain text what is known of the sun at one place and moment. InfoReport computes a
 * single day phase and takes the sunrise and sunset table, the day ratio and the scene from it.
 * The helpers above it turn moments into local dates and clock times, and signed degrees into
 * hemisphere letters. SourceLines is separate because its facts come from the configuration, not
 * from the sun.
 */
#include "tools/render/info_report.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "image/simd_level.h"
#include "render/paint_threads.h"
#include "render/scene_choice.h"
#include "solar/solar_clock.h"

namespace dayarc::render_tool {
namespace {

std::string Format(const char* format, const std::tm& fields) {
  char text[64];
  const std::size_t length = std::strftime(text, sizeof(text), format, &fields);
  // strftime returns 0 when the text does not fit, which gives an empty string instead of
  // undefined buffer contents.
  return std::string(text, length);
}

// The local calendar date days after that of moment, as "YYYY-MM-DD".
std::string DateAfter(std::time_t moment, int days) {
  std::tm fields = LocalCalendarTime(moment);
  // The day may leave the month here; mktime carries it over, so January 32 becomes February 1.
  fields.tm_mday += days;
  // Noon keeps a clock change in the night from moving the result to a neighbouring date.
  fields.tm_hour = 12;
  fields.tm_min = fields.tm_sec = 0;
  // The copied flag belongs to moment; the other day may lie across a clock change, so mktime has
  // to work it out anew.
  fields.tm_isdst = -1;
  std::mktime(&fields);
  return Format("%Y-%m-%d", fields);
}

// A universal-time Julian date as a local clock time, with its date when it
// falls on another day than the row's.
std::string LocalClock(double julian_date, const std::string& row_date) {
  // NaN stands for an event that does not take place. The padding to eight characters, the width
  // of HH:MM:SS, keeps the columns aligned.
  if (std::isnan(julian_date)) return "none    ";
  const std::time_t moment = MomentOfUniversalJulianDate(julian_date);
  const std::tm fields = LocalCalendarTime(moment);
  std::string text = Format("%H:%M:%S", fields);
  const std::string date = Format("%Y-%m-%d", fields);
  if (date != row_date) text += " (" + date + ")";
  return text;
}

std::string Place(double latitude, double longitude) {
  char text[64];
  // The sign moves into the letter: a longitude of -8.55 prints as 8.55000E. Zero prints as N and
  // E.
  std::snprintf(text, sizeof(text), "%.5f%c %.5f%c", std::fabs(latitude), latitude < 0 ? 'S' : 'N',
                std::fabs(longitude), longitude > 0 ? 'W' : 'E');
  return text;
}

}  // namespace

std::string SourceLines(const std::string& config, const std::string& place_source) {
  return "config:      " + config + "\n" + "place from:  " + place_source + "\n";
}

std::string InfoReport(double latitude, double longitude, std::time_t moment) {
  const TDayPhase phase = ComputeDayPhaseAt(latitude, longitude, moment);
  std::string report;
  report += "place:       " + Place(latitude, longitude) + "\n";
  report += "local time:  " + Format("%Y-%m-%d %H:%M:%S %Z", LocalCalendarTime(moment)) + "\n";
  report += "             sunrise   sunset\n";
  const char* days[] = {"yesterday:", "today:    ", "tomorrow: "};
  for (int k = 0; k < 3; ++k) {
    // Events holds sunrise and sunset in pairs, yesterday first: k = 1 reads entries 2 and 3 for
    // today.
    const std::string date = DateAfter(moment, k - 1);
    report += std::string(days[k]) + "   " + LocalClock(phase.Events[2 * k], date) + "  " +
              LocalClock(phase.Events[2 * k + 1], date) + "   " + date + "\n";
  }
  const TScene scene = SceneOf(phase);
  char ratio[96];
  // Ratio is printed only for a normal cycle; otherwise the line gives the ratio the sky follows
  // instead.
  if (phase.Cycle == TSunCycle::Normal) {
    std::snprintf(ratio, sizeof(ratio), "%.4f", phase.Ratio);
  } else {
    std::snprintf(ratio, sizeof(ratio), "none; the sky follows the solar day at %.4f", EffectiveDayRatio(phase));
  }
  report += std::string("day ratio:   ") + ratio + "\n";
  report += std::string("scene:       ") + SceneName(scene) + "\n";
  // How this machine paints the frames: the instruction-set level the pixel
  // loops chose (DAYARC_SIMD caps it) and the painting threads.
  report += std::string("painting:    ") + SimdLevelName() + ", " + std::to_string(PaintThreads()) +
            (PaintThreads() == 1 ? " thread\n" : " threads\n");
  return report;
}

}  // namespace dayarc::render_tool
