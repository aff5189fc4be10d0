/*
 * Reads the value of the Place key as coordinates or as a city. ReadPlace trims it and lets the
 * presence of a digit decide: with one, it tries each permitted cut into two halves, has ReadPair
 * judge them, and accepts the value only when exactly one distinct pair comes out. Without a digit
 * it asks FindCity. Either way the result is in degrees with north and west positive, or a Problem
 * text that tells what to write instead.
 */
#include "config/place_reader.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "config/angle_reader.h"
#include "config/text_decoding.h"
#include "config/zone_place.h"

namespace dayarc {
namespace {

// U+00A0 is the no-break space, which text copied from a web page may hold.
bool IsSeparator(char32_t c) { return c == ' ' || c == '\t' || c == ',' || c == ';' || c == 0xA0; }

std::u32string_view TrimmedSeparators(std::u32string_view text) {
  while (!text.empty() && IsSeparator(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSeparator(text.back())) text.remove_suffix(1);
  return text;
}

bool IsLetter(char32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Latitude and longitude are parted by a space, a comma or a semicolon, or
// by the latitude's letter: "3370" is no place.
bool IsCut(std::u32string_view value, std::size_t cut) {
  // Both neighbours of the cut are read, so it needs 0 < cut < value.size(), which the loop in
  // ReadPlace keeps. "33.4S70.6W" may be cut on either side of the S; whether the halves are
  // angles is left to ReadAngle.
  return IsSeparator(value[cut - 1]) || IsSeparator(value[cut]) || IsLetter(value[cut - 1]) || IsLetter(value[cut]);
}

bool HasDigit(std::u32string_view text) {
  for (const char32_t c : text) {
    if (c >= '0' && c <= '9') return true;
  }
  return false;
}

struct TPair {
  double latitude;
  double longitude;
};

// The latitude and longitude when left and right are one: both with their
// letters, or both without (then ISO 6709's signs, east positive).
bool ReadPair(std::u32string_view left, std::u32string_view right, TPair& pair, bool& mixed) {
  const TAngleReading latitude = ReadAngle(left, TAngleAxis::Latitude);
  const TAngleReading longitude = ReadAngle(right, TAngleAxis::Longitude);
  if (!latitude.Usable || !longitude.Usable || latitude.Problem != TAngleProblem::None) return false;
  // A latitude without a letter still has to come back with no problem, while a longitude without
  // one reports NoHemisphere. The two cases below rest on that difference.
  const bool lettered = latitude.Hemisphere != 0;
  if (longitude.Problem == TAngleProblem::None && lettered) {
    pair = {latitude.Degrees, longitude.Degrees};
    return true;
  }
  if (longitude.Problem == TAngleProblem::NoHemisphere && !lettered) {
    // Plain numbers count east as positive and the settings count west, so a longitude read as
    // -70.6693 is stored as 70.6693.
    pair = {latitude.Degrees, -longitude.Degrees};
    return true;
  }
  // Set but never cleared here, so one mixed cut is remembered over the later ones and can choose
  // the message at the end.
  if (longitude.Problem == TAngleProblem::None || longitude.Problem == TAngleProblem::NoHemisphere) mixed = true;
  return false;
}

std::string List(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) text += (i == 0 ? "" : ", ") + names[i];
  return text;
}

constexpr const char* FORMS =
    "write it as a map gives it (Place = -33.4489, -70.6693), with letters (Place = 33°27'S 70°40'W) or as a city "
    "(Place = Santiago)";

}  // namespace

TPlaceReading ReadPlace(std::u32string_view value) {
  TPlaceReading reading;
  value = TrimmedSeparators(value);
  if (value.empty()) {
    reading.Problem = std::string("no place; ") + FORMS;
    return reading;
  }
  // A single digit settles it: such a value is never looked up as a city.
  if (HasDigit(value)) {
    // Every way of cutting the value in two; the one cut that gives a
    // latitude and a longitude is the place.
    std::vector<TPair> found;
    bool mixed = false;
    for (std::size_t cut = 1; cut < value.size(); ++cut) {
      if (!IsCut(value, cut)) continue;
      const std::u32string_view left = TrimmedSeparators(value.substr(0, cut));
      const std::u32string_view right = TrimmedSeparators(value.substr(cut));
      if (left.empty() || right.empty()) continue;
      TPair pair{};
      if (!ReadPair(left, right, pair, mixed)) continue;
      bool known = false;
      // Several cuts can give the same halves. "-33.4489, -70.6693" may be cut before the comma,
      // after it and after the space, and trimming makes all three alike. Without this check one
      // place would count as three and be refused as ambiguous. Comparing doubles exactly works
      // because the same text was read each time.
      for (const TPair& other : found) known = known || (other.latitude == pair.latitude && other.longitude == pair.longitude);
      if (!known) found.push_back(pair);
    }
    if (found.size() == 1) {
      reading.Usable = true;
      reading.Latitude = found.front().latitude;
      reading.Longitude = found.front().longitude;
      reading.How = "coordinates";
      return reading;
    }
    // More than one distinct reading is refused rather than guessed at.
    if (found.size() > 1) {
      reading.Problem = std::string("more than one place can be read out of it; separate latitude and longitude "
                                    "with a comma: ") + FORMS;
    } else if (mixed) {
      reading.Problem = std::string("one angle has its hemisphere letter and the other has none; give both or "
                                    "neither: ") + FORMS;
    } else {
      reading.Problem = std::string("not a latitude and a longitude, parted by a comma or a space; ") + FORMS;
    }
    return reading;
  }
  const TCityLookup lookup = FindCity(value);
  if (lookup.City) {
    reading.Usable = true;
    reading.Latitude = LatitudeOf(*lookup.City);
    reading.Longitude = LongitudeOf(*lookup.City);
    reading.How = "the city " + lookup.City->City + " (" + lookup.City->Zone + ")";
    return reading;
  }
  const std::string name = EncodeUtf8(value);
  if (lookup.Ambiguous) {
    // Here Nearest holds the matching zones, at least two, so front() exists. In the branch below
    // it holds the city names closest in spelling.
    reading.Problem = "\"" + name + "\" is the city of several time zones (" + List(lookup.Nearest) +
                      "): write the zone, such as Place = " + lookup.Nearest.front() + ", or the coordinates";
  } else {
    reading.Problem = "no city \"" + name + "\" in the time-zone table; the nearest names are " +
                      List(lookup.Nearest) + "; or write the coordinates as a map gives them (Place = -33.4489, -70.6693)";
  }
  return reading;
}

}  // namespace dayarc
