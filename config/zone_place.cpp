/*
 * Finds a city and its place by zone name, by Windows key or by a name someone typed. Exact names
 * go through Find, a binary search over the constant tables, and an alias takes one further step
 * through the link table. Typed names are compared in the form Folded gives them, against every
 * row; when none matches, the closest spellings are offered. CityOf turns a table row into the
 * TZoneCity that callers get.
 */
#include "config/zone_place.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "config/zone_table.h"
#include "platform/ascii_case.h"

namespace dayarc {
namespace {

// The two overloads let Find search place rows and link rows with the same code.
std::string_view KeyOf(const TZonePlace& place) { return place.Zone; }
std::string_view KeyOf(const TZoneLink& link) { return link.Name; }

// The tables are sorted by their first field, by byte.
template <typename T>
const T* Find(const T* table, std::size_t count, std::string_view key) {
  const T* end = table + count;
  const T* at =
      std::lower_bound(table, end, key, [](const T& entry, std::string_view wanted) { return KeyOf(entry) < wanted; });
  // lower_bound gives the first entry not below key, which may be the end or merely a neighbour,
  // hence both tests. In a table out of order, entries that are there could be missed.
  if (at == end || KeyOf(*at) != key) return nullptr;
  return at;
}

TZoneCity CityOf(const TZonePlace& place) {
  TZoneCity city;
  city.Zone = place.Zone;
  city.City = CityOfZoneName(place.Zone);
  city.LatitudeSeconds = place.Latitude;
  city.LongitudeSeconds = place.Longitude;
  return city;
}

double DegreesOf(int seconds) {
  const int magnitude = seconds < 0 ? -seconds : seconds;
  double degrees = 0.0;
  // Works on the magnitude and puts the sign on last, so minutes and seconds add away from zero:
  // -30780 gives 8 + 33 / 60 = 8.55, then -8.55.
  degrees += magnitude / 3600;
  degrees += (magnitude / 60 % 60) / 60.0;
  degrees += (magnitude % 60) / 3600.0;
  return seconds < 0 ? -degrees : degrees;
}

// The letters of Latin-1 and Latin Extended-A without their accents, one
// letter each (Æ as A is near enough for finding a name).
constexpr std::string_view LATIN1_LETTERS = "AAAAAAACEEEEIIIIDNOOOOO OUUUUYTsaaaaaaaceeeeiiiidnooooo ouuuuyty";
constexpr std::string_view EXTENDED_A_LETTERS =
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIiIiJjKkkLlLlLlLlLlNnNnNnnNnOoOoOoOoRrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";
// Folded indexes these by c - 0xC0 and c - 0x100 without a further check, so the lengths must
// cover C0 to FF and 100 to 17F exactly.
static_assert(LATIN1_LETTERS.size() == 64 && EXTENDED_A_LETTERS.size() == 128);

// A name as compared: lower-case letters without accents, any run of
// spaces, underscores, hyphens, dots, commas and apostrophes as one space.
std::string Folded(std::u32string_view name) {
  std::string out;
  // A gap is only noted here and written before the next letter, so blanks at either end vanish
  // and a run becomes one: " São__Paulo " gives "sao paulo".
  bool gap = false;
  for (const char32_t c : name) {
    char letter = 0;
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/') {
      letter = static_cast<char>(c);
    } else if (c >= 'A' && c <= 'Z') {
      letter = static_cast<char>(LowerAscii(c));
    } else if (c >= 0xC0 && c <= 0xFF) {
      letter = LATIN1_LETTERS[c - 0xC0];
    } else if (c >= 0x100 && c <= 0x17F) {
      letter = EXTENDED_A_LETTERS[c - 0x100];
    } else if (c == ' ' || c == '_' || c == '-' || c == '.' || c == ',' || c == '\'' || c == '\t' || c == 0xA0 ||
               c == 0x2019) {
      gap = true;
      continue;
    } else {
      // An unknown character keeps its position as "?", so it spoils an exact match but costs just
      // one step in EditDistance.
      letter = '?';
    }
    // The blanks in LATIN1_LETTERS stand at the signs × and ÷, which thus part words.
    if (letter == ' ') {
      gap = true;
      continue;
    }
    letter = LowerAscii(letter);
    if (gap && !out.empty()) out.push_back(' ');
    gap = false;
    out.push_back(letter);
  }
  return out;
}

std::string Folded(std::string_view ascii) {
  // One byte becomes one character, which is right for ASCII alone.
  std::u32string text(ascii.begin(), ascii.end());
  return Folded(std::u32string_view(text));
}

std::size_t EditDistance(std::string_view a, std::string_view b) {
  // One row of the usual edit-distance table is enough: before it is overwritten, row[j] is the
  // value above, and diagonal keeps the one above and to the left. "lima" to "roma" costs 2.
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

constexpr std::size_t NEAREST_NAMES = 3;

}  // namespace

double LatitudeOf(const TZoneCity& city) { return DegreesOf(city.LatitudeSeconds); }

// The table counts east as positive and the settings count west: Zurich's 30780 becomes -8.55.
double LongitudeOf(const TZoneCity& city) { return -DegreesOf(city.LongitudeSeconds); }

std::string CityOfZoneName(std::string_view zone) {
  // The last part is the city: "America/Argentina/Buenos_Aires" gives "Buenos Aires". A name
  // without a slash is taken whole.
  const std::size_t slash = zone.rfind('/');
  std::string city(slash == std::string_view::npos ? zone : zone.substr(slash + 1));
  std::replace(city.begin(), city.end(), '_', ' ');
  return city;
}

std::optional<TZoneCity> FindZoneCity(std::string_view zone) {
  if (const TZonePlace* place = Find(ZONE_PLACES, ZONE_PLACE_COUNT, zone)) return CityOf(*place);
  // For an alias the result carries the name of the zone it links to, not the one asked for. A
  // link to a zone without a place gives nullopt.
  if (const TZoneLink* link = Find(ZONE_LINKS, ZONE_LINK_COUNT, zone)) {
    if (const TZonePlace* place = Find(ZONE_PLACES, ZONE_PLACE_COUNT, link->Zone)) return CityOf(*place);
  }
  return std::nullopt;
}

std::string ZoneOfWindowsKey(std::string_view key) {
  const TZoneLink* link = Find(WINDOWS_ZONES, WINDOWS_ZONE_COUNT, key);
  return link ? std::string(link->Zone) : std::string();
}

TCityLookup FindCity(std::u32string_view name) {
  const std::string wanted = Folded(name);
  TCityLookup lookup;
  std::vector<const TZonePlace*> matches;
  for (std::size_t i = 0; i < ZONE_PLACE_COUNT; ++i) {
    const TZonePlace& place = ZONE_PLACES[i];
    // The full zone name matches too, which lets a user settle a city name shared by several
    // zones.
    if (Folded(CityOfZoneName(place.Zone)) == wanted || Folded(std::string_view(place.Zone)) == wanted) {
      matches.push_back(&place);
    }
  }
  if (matches.size() == 1) {
    lookup.City = CityOf(*matches.front());
    return lookup;
  }
  if (matches.size() > 1) {
    lookup.Ambiguous = true;
    // Zones are listed here rather than cities, since the city names may be the same and would not
    // tell the matches apart.
    for (const TZonePlace* place : matches) lookup.Nearest.push_back(place->Zone);
    return lookup;
  }
  struct TNear {
    std::size_t distance;
    std::string name;
  };
  std::vector<TNear> near;
  for (std::size_t i = 0; i < ZONE_PLACE_COUNT; ++i) {
    const std::string city = CityOfZoneName(ZONE_PLACES[i].Zone);
    near.push_back({EditDistance(wanted, Folded(city)), city});
  }
  // Stable, so names at the same distance keep the table's order and the suggestions do not vary
  // between runs.
  std::stable_sort(near.begin(), near.end(), [](const TNear& a, const TNear& b) { return a.distance < b.distance; });
  for (std::size_t i = 0; i < near.size() && lookup.Nearest.size() < NEAREST_NAMES; ++i) {
    lookup.Nearest.push_back(near[i].name);
  }
  return lookup;
}

std::vector<TZoneCity> AllZoneCities() {
  std::vector<TZoneCity> cities;
  for (std::size_t i = 0; i < ZONE_PLACE_COUNT; ++i) cities.push_back(CityOf(ZONE_PLACES[i]));
  return cities;
}

}  // namespace dayarc
