/*
 * Puts coordinates and the frame delay into words, choosing a hemisphere letter by sign and the
 * largest unit that divides the delay evenly.
 */
#include "app/settings_text.h"

#include <cstdio>

namespace dayarc {
namespace {

std::string AngleText(double degrees, char positive, char negative) {
  char text[32];
  // The letter carries the sign, so the number is printed without it: -8.55 with 'W' and 'E' gives
  // "8.5500E".
  std::snprintf(text, sizeof(text), "%.4f%c", degrees < 0 ? -degrees : degrees, degrees < 0 ? negative : positive);
  return text;
}

}  // namespace

std::string PlaceText(double latitude_deg, double longitude_deg) {
  return AngleText(latitude_deg, 'N', 'S') + " " + AngleText(longitude_deg, 'W', 'E');
}

std::string PaceText(int32_t delay_ms) {
  if (delay_ms <= 0) return "no pause between frames";
  // 600000 gives "10 minutes", 90000 is no whole minute and gives "90 s", and 1500 gives "1500
  // ms".
  if (delay_ms % 60000 == 0) {
    const int32_t minutes = delay_ms / 60000;
    return "a new frame every " + std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes");
  }
  if (delay_ms % 1000 == 0) return "a new frame every " + std::to_string(delay_ms / 1000) + " s";
  return "a new frame every " + std::to_string(delay_ms) + " ms";
}

}  // namespace dayarc
