// The place a first start writes into Config.ini: that of the system's time
// zone, or Zurich's, the built-in one, where the zone names no city.
#pragma once

#include <optional>
#include <string>

#include "config/zone_place.h"
#include "platform/process.h"

namespace dayarc {

struct TSystemZone {
  // As tzdata names it ("America/New_York"); "" when the system names none
  // that tzdata could know.
  std::string Zone;
  // Where it was read, for the messages: "TZ", "/etc/localtime",
  // "/etc/timezone", "the Windows time zone \"Tokyo Standard Time\"".
  std::string From;
};

// TZ first (":Europe/Zurich", a path into zoneinfo, "" for UTC), then the
// zone /etc/localtime links to, then /etc/timezone; on Windows the zone of
// its key.
TSystemZone SystemZoneOf(const platform::TTimeZoneFacts& facts);

struct TDefaultPlace {
  // false: no zone was asked for; the first start writes the three lines of
  // earlier versions.
  bool Asked = false;
  TSystemZone Zone;
  // The zone's city; nullopt: Zurich's place, the built-in one.
  std::optional<TZoneCity> City;
};

TDefaultPlace DefaultPlaceOf(const TSystemZone& zone);

// Degrees, north and west positive.
double DefaultLatitude(const TDefaultPlace& place);
double DefaultLongitude(const TDefaultPlace& place);

// Where the place came from, for the start-up report: "the time zone
// America/New_York (New York)", "the built-in default (Zurich)".
std::string DefaultPlaceText(const TDefaultPlace& place);

// Why the place is Zurich's, said once among the start-up lines: "the
// time zone Etc/UTC (/etc/localtime) names no city; set Place in Config.ini
// to yours"; "" when the zone names a city.
std::string NoCityMessage(const TDefaultPlace& place);

// The default Config.ini: a comment that names the zone and tells how to
// give an exact place, then Latitude, Longitude and UpdateDelay. Lines end
// in "\n" (else "\r\n"); the degree sign is UTF-8 (else the Latin-1 byte).
std::string DefaultFileText(const TDefaultPlace& place, bool unix_form);

// 40°42'51"N, 74°00'23"W: seconds of arc in the form the file has always
// had, UTF-8.
std::string AngleFormOf(int seconds, bool latitude);

}  // namespace dayarc
