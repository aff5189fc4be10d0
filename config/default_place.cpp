/*
 * Turns what the system says about its time zone into the place a new Config.ini starts with.
 * SystemZoneOf settles on one zone name from the gathered facts, DefaultPlaceOf looks up the city
 * for it, and the functions after them read the resulting TDefaultPlace to give degrees, report
 * lines or the file's text. Where the city is empty they fall back to Zurich, so an unknown zone
 * is no error. Angles stay whole seconds of arc with north and east positive; just the degrees
 * count west as positive.
 */
#include "config/default_place.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace dayarc {
namespace {

// Zurich, as earlier versions wrote it: 47°22'N 8°33'E.
constexpr int ZURICH_LATITUDE_SECONDS = (47 * 60 + 22) * 60;
// East is positive here, as in the table's seconds: 8°33' is 30780. LongitudeOf turns the sign, so
// the default longitude comes out as -8.55 degrees.
constexpr int ZURICH_LONGITUDE_SECONDS = (8 * 60 + 33) * 60;

std::string Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  // A file's text tends to end in a line break, and the table lookup compares names exactly, so a
  // leftover "\n" would make a known zone miss.
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return std::string(text);
}

// "/usr/share/zoneinfo/America/New_York", "../usr/share/zoneinfo/posix/Asia/Tokyo"
// -> the zone; "" when the path is no zoneinfo file.
std::string ZoneOfPath(std::string_view path) {
  constexpr std::string_view MARK = "zoneinfo/";
  // The last mark counts, so a folder of the same name further up the path does no harm.
  // "../usr/share/zoneinfo/posix/Asia/Tokyo" leaves "posix/Asia/Tokyo", and the loop below takes
  // off "posix/".
  const std::size_t at = path.rfind(MARK);
  if (at == std::string_view::npos) return std::string();
  std::string_view zone = path.substr(at + MARK.size());
  for (const std::string_view variant : {"posix/", "right/"}) {
    if (zone.starts_with(variant)) zone.remove_prefix(variant.size());
  }
  return std::string(zone);
}

}  // namespace

// The first source that yields a name wins. A set TZ ends the search even when its value is no
// known zone, while a link or file that yields nothing lets the next source try.
TSystemZone SystemZoneOf(const platform::TTimeZoneFacts& facts) {
  TSystemZone zone;
  if (facts.TzSet) {
    zone.From = "TZ";
    std::string_view tz = facts.Tz;
    // ":Europe/Zurich" means the same zone as without the colon. A lone ":" becomes empty and so
    // counts as UTC.
    if (tz.starts_with(':')) tz.remove_prefix(1);
    // The C library reads an empty TZ as universal time.
    if (tz.empty()) {
      zone.Zone = "UTC";
    } else if (tz.starts_with('/')) {
      zone.Zone = ZoneOfPath(tz);
      // A path outside zoneinfo is kept whole, so that NoCityMessage can show what TZ held.
      if (zone.Zone.empty()) zone.Zone = std::string(tz);
    } else {
      zone.Zone = std::string(tz);
    }
    return zone;
  }
  if (!facts.LocaltimeLink.empty()) {
    zone.From = "/etc/localtime";
    zone.Zone = ZoneOfPath(facts.LocaltimeLink);
    // When the link leads to no zoneinfo file, From keeps "/etc/localtime" unless a later source
    // replaces it. NoCityMessage tells by a From without a Zone that a source was there but named
    // nothing usable.
    if (!zone.Zone.empty()) return zone;
  }
  const std::string file = Trimmed(facts.TimezoneFile);
  if (!file.empty()) {
    zone.From = "/etc/timezone";
    zone.Zone = file;
    return zone;
  }
  if (!facts.WindowsKey.empty()) {
    zone.From = "the Windows time zone \"" + facts.WindowsKey + "\"";
    zone.Zone = ZoneOfWindowsKey(facts.WindowsKey);
  }
  return zone;
}

TDefaultPlace DefaultPlaceOf(const TSystemZone& zone) {
  TDefaultPlace place;
  place.Asked = true;
  place.Zone = zone;
  place.City = FindZoneCity(zone.Zone);
  return place;
}

namespace {

// Zurich where the zone names no city of the table.
TZoneCity CityOrZurich(const TDefaultPlace& place) {
  if (place.City) return *place.City;
  TZoneCity zurich;
  zurich.LatitudeSeconds = ZURICH_LATITUDE_SECONDS;
  zurich.LongitudeSeconds = ZURICH_LONGITUDE_SECONDS;
  return zurich;
}

}  // namespace

double DefaultLatitude(const TDefaultPlace& place) { return LatitudeOf(CityOrZurich(place)); }

double DefaultLongitude(const TDefaultPlace& place) { return LongitudeOf(CityOrZurich(place)); }

std::string DefaultPlaceText(const TDefaultPlace& place) {
  if (place.City) return "the time zone " + place.City->Zone + " (" + place.City->City + ")";
  return "the built-in default (Zurich)";
}

std::string NoCityMessage(const TDefaultPlace& place) {
  // Silent when no zone was asked for, as the built-in place is then expected, and when a city was
  // found.
  if (!place.Asked || place.City) return std::string();
  std::string why;
  if (!place.Zone.Zone.empty()) {
    why = "the time zone " + place.Zone.Zone + (place.Zone.From.empty() ? "" : " (" + place.Zone.From + ")") +
          " names no city";
  } else if (!place.Zone.From.empty()) {
    why = place.Zone.From + " names no zone tzdata knows";
  } else {
    why = "the system names no time zone";
  }
  return why + "; set Place in Config.ini to yours";
}

// The sign becomes the letter and the digits come from the magnitude: 146571 gives 146571 / 3600 =
// 40, 2442 % 60 = 42 and 51 left over, so 40°42'51"N. Zero counts as N or E.
std::string AngleFormOf(int seconds, bool latitude) {
  const int magnitude = seconds < 0 ? -seconds : seconds;
  const char hemisphere = latitude ? (seconds < 0 ? 'S' : 'N') : (seconds < 0 ? 'W' : 'E');
  char text[48];
  // Whole minutes leave the seconds out: 170520 is written 47°22'N.
  if (magnitude % 60 == 0) {
    std::snprintf(text, sizeof(text), "%d\xC2\xB0%02d'%c", magnitude / 3600, magnitude / 60 % 60, hemisphere);
  } else {
    std::snprintf(text, sizeof(text), "%d\xC2\xB0%02d'%02d\"%c", magnitude / 3600, magnitude / 60 % 60, magnitude % 60,
                  hemisphere);
  }
  return text;
}

std::string DefaultFileText(const TDefaultPlace& place, bool unix_form) {
  const int latitude = place.City ? place.City->LatitudeSeconds : ZURICH_LATITUDE_SECONDS;
  const int longitude = place.City ? place.City->LongitudeSeconds : ZURICH_LONGITUDE_SECONDS;
  std::string comment;
  if (place.City) {
    comment = "# " + place.City->City + "'s place, from the time zone " + place.City->Zone +
              ". For your exact place, write it as a map gives it, such as Place = -33.4489, -70.6693, "
              "or name a city: Place = " +
              place.City->City;
  } else {
    const std::string zone = place.Zone.Zone.empty() ? "the system names no time zone"
                                                     : "the time zone " + place.Zone.Zone + " names no city";
    comment = "# Zurich's place, the built-in one: " + zone +
              ". For your place, write it as a map gives it, such as Place = -33.4489, -70.6693, "
              "or name a city: Place = Santiago";
  }
  const std::string end = unix_form ? "\n" : "\r\n";
  std::string text = comment + end + "Latitude = " + AngleFormOf(latitude, true) + end +
                     "Longitude = " + AngleFormOf(longitude, false) + end + "UpdateDelay = 10" + end;
  // AngleFormOf writes the degree sign as the two bytes C2 B0. The classic form narrows that pair
  // to one byte and copies other bytes as they are. A lone B0 is malformed UTF-8, which is how
  // DecodeText comes to read this file as ISO 8859-1.
  if (!unix_form) {
    // One byte a character: the degree sign as 0xB0.
    std::string latin1;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\xC2' && i + 1 < text.size() && text[i + 1] == '\xB0') {
        latin1.push_back('\xB0');
        ++i;
      } else {
        latin1.push_back(text[i]);
      }
    }
    text = latin1;
  }
  return text;
}

}  // namespace dayarc
