// The place of a time zone: its principal city, as tzdata names and locates
// it; and the city of that table a person names.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dayarc {

struct TZoneCity {
  // The zone as tzdata names it now ("America/New_York").
  std::string Zone;
  // "New York", from the last part of the zone's name.
  std::string City;
  // Seconds of arc, north and east positive.
  int LatitudeSeconds = 0;
  int LongitudeSeconds = 0;
};

// Degrees, north positive; west positive, as the settings count them. Summed
// as the angle reader sums 40°42'51"N, so the written file reads back the same
// doubles.
double LatitudeOf(const TZoneCity& city);
double LongitudeOf(const TZoneCity& city);

// The zone with its city, also under an old name (US/Eastern); nullopt for
// zones without a city (UTC, Etc/GMT+5) and names tzdata does not know.
std::optional<TZoneCity> FindZoneCity(std::string_view zone);

// The zone a Windows time-zone key stands for ("Tokyo Standard Time" ->
// "Asia/Tokyo"), "" for a key the table does not hold.
std::string ZoneOfWindowsKey(std::string_view key);

// "America/Argentina/Buenos_Aires" -> "Buenos Aires".
std::string CityOfZoneName(std::string_view zone);

struct TCityLookup {
  // The one city of that name; nullopt when none or several.
  std::optional<TZoneCity> City;
  // When none or several: the nearest names (the zones when several share
  // the name), at most a few.
  std::vector<std::string> Nearest;
  bool Ambiguous = false;
};

// A city by name, case, accents, spaces and underscores aside ("sao paulo",
// "São Paulo", "New_York"); also the zone's own name ("Europe/Zurich").
TCityLookup FindCity(std::u32string_view name);

// Every zone of the table with a city, for the tests and the tools.
std::vector<TZoneCity> AllZoneCities();

}  // namespace dayarc
