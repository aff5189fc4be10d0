// The place of a time zone, the system's zone, the first start's place and
// the Place key, against the system's own tzdata and CLDR where installed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "config/default_place.h"
#include "config/place_reader.h"
#include "config/text_decoding.h"
#include "config/zone_place.h"

namespace dayarc {
namespace {

// ISO 6709 +DDMM[SS] as signed seconds of arc, read here on its own.
int SecondsOf(const std::string& text, int degree_digits) {
  // The sign is taken from the character and applied to the whole sum. Read as a number, "-00"
  // would be 0 and the minus of a place less than one degree from zero would be lost.
  const int sign = text[0] == '-' ? -1 : 1;
  // The degrees have two digits in a latitude and three in a longitude, hence degree_digits.
  // "+404251" with 2 gives 40 * 3600 + 42 * 60 + 51 = 146571, and "-0740023" with 3 gives -(74 *
  // 3600 + 0 + 23) = -266423.
  const std::string digits = text.substr(1);
  const int degrees = std::stoi(digits.substr(0, degree_digits));
  const int minutes = std::stoi(digits.substr(degree_digits, 2));
  // Seconds are optional, and std::stoi throws on an empty string, so they are read only when
  // digits follow the minutes.
  const int seconds = digits.size() > static_cast<std::size_t>(degree_digits + 2)
                          ? std::stoi(digits.substr(degree_digits + 2))
                          : 0;
  return sign * (degrees * 3600 + minutes * 60 + seconds);
}

// Walks the installed table row by row and compares zone, city and coordinates with what
// FindZoneCity gives, then looks the city up by its name alone.
TEST(ZoneCityTest, EveryZoneOfZone1970TabGivesItsOwnCity) {
  std::ifstream tab("/usr/share/zoneinfo/zone1970.tab");
  if (!tab) GTEST_SKIP() << "tzdata is not installed";
  std::string line;
  int rows = 0;
  while (std::getline(tab, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> columns;
    std::stringstream split(line);
    for (std::string column; std::getline(split, column, '\t');) columns.push_back(column);
    ASSERT_GE(columns.size(), 3u) << line;
    const std::string& coordinates = columns[1];
    // The search starts at 1 to pass the latitude's own sign and stop at the longitude's. In
    // "+4042-07400" it finds 5, which parts "+4042" from "-07400".
    const std::size_t cut = coordinates.find_first_of("+-", 1);
    const std::string& zone = columns[2];
    SCOPED_TRACE(zone);
    const std::optional<TZoneCity> city = FindZoneCity(zone);
    ASSERT_TRUE(city.has_value());
    EXPECT_EQ(city->Zone, zone);
    EXPECT_EQ(city->City, CityOfZoneName(zone));
    // Both values are whole seconds of arc, so they are compared exactly. East is positive here,
    // as in the table, while the places read further down count west as positive.
    EXPECT_EQ(city->LatitudeSeconds, SecondsOf(coordinates.substr(0, cut), 2));
    EXPECT_EQ(city->LongitudeSeconds, SecondsOf(coordinates.substr(cut), 3));
    // And the city is found by its name too.
    const TCityLookup lookup = FindCity(DecodeUtf8OrLatin1(city->City));
    ASSERT_TRUE(lookup.City.has_value()) << city->City;
    // The name alone must lead back to the same zone, so two rows whose cities were mistaken for
    // each other would fail here.
    EXPECT_EQ(lookup.City->Zone, zone);
    ++rows;
  }
  // Guards against a file that opens but yields few or no rows, with which the loop would pass
  // without having checked much.
  EXPECT_GT(rows, 300);
}

TEST(ZoneCityTest, WindowsKeysOfTheCldrTableGiveAPlaceOrZurich) {
  std::ifstream xml("/usr/share/unicode/cldr/common/supplemental/windowsZones.xml");
  if (!xml) GTEST_SKIP() << "unicode-cldr-core is not installed";
  const std::string text((std::istreambuf_iterator<char>(xml)), {});
  int keys = 0;
  int with_city = 0;
  // A plain text search is enough here: each element is cut from its "<mapZone " to the next "/>",
  // and at + 1 moves the search past the current match.
  for (std::size_t at = text.find("<mapZone "); at != std::string::npos; at = text.find("<mapZone ", at + 1)) {
    const std::string element = text.substr(at, text.find("/>", at) - at);
    // Territory 001 marks the default zone of a Windows key. The rows for single countries repeat
    // the key and are passed over.
    if (element.find("territory=\"001\"") == std::string::npos) continue;
    // 7 is the length of other=" so the key starts right behind the opening quote and runs to the
    // next one.
    const std::size_t other = element.find("other=\"") + 7;
    const std::string key = element.substr(other, element.find('"', other) - other);
    SCOPED_TRACE(key);
    platform::TTimeZoneFacts facts;
    facts.WindowsKey = key;
    const TSystemZone zone = SystemZoneOf(facts);
    ASSERT_FALSE(zone.Zone.empty());
    EXPECT_EQ(zone.From, "the Windows time zone \"" + key + "\"");
    const TDefaultPlace place = DefaultPlaceOf(zone);
    // Zones under Etc/ are offsets from universal time and have no city, so the place stays empty
    // and the message has to say so.
    if (zone.Zone.starts_with("Etc/")) {
      EXPECT_FALSE(place.City.has_value());
      EXPECT_NE(NoCityMessage(place).find("names no city"), std::string::npos);
    } else {
      ASSERT_TRUE(place.City.has_value()) << zone.Zone;
      ++with_city;
    }
    ++keys;
  }
  EXPECT_GT(keys, 130);
  EXPECT_GT(with_city, 120);
}

TEST(ZoneCityTest, NamesAndOldNames) {
  struct TCase {
    const char* zone;
    const char* city;  // nullptr: no city
    // Left out in the rows without a city, where it is never compared.
    const char* canonical = "";
  };
  // An old name must lead to the present zone: US/Eastern gives America/New_York. Europe/Oslo,
  // however, keeps its own name and city.
  const TCase cases[] = {
      {"America/New_York", "New York", "America/New_York"},
      {"US/Eastern", "New York", "America/New_York"},
      {"Asia/Calcutta", "Kolkata", "Asia/Kolkata"},
      {"America/Argentina/Buenos_Aires", "Buenos Aires", "America/Argentina/Buenos_Aires"},
      {"Europe/Oslo", "Oslo", "Europe/Oslo"},
      {"Asia/Tokyo", "Tokyo", "Asia/Tokyo"},
      {"UTC", nullptr},
      {"Etc/UTC", nullptr},
      {"Etc/GMT+5", nullptr},
      {"EST5EDT", nullptr},
      {"Mars/Olympus_Mons", nullptr},
      {"", nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.zone);
    const std::optional<TZoneCity> city = FindZoneCity(c.zone);
    ASSERT_EQ(city.has_value(), c.city != nullptr);
    // Needed before the lines below: here the optional is empty and c.city is null, and neither
    // may be read.
    if (!city) continue;
    EXPECT_EQ(city->City, c.city);
    EXPECT_EQ(city->Zone, c.canonical);
  }
  EXPECT_EQ(ZoneOfWindowsKey("Tokyo Standard Time"), "Asia/Tokyo");
  EXPECT_EQ(ZoneOfWindowsKey("Eastern Standard Time"), "America/New_York");
  EXPECT_EQ(ZoneOfWindowsKey("W. Europe Standard Time"), "Europe/Berlin");
  // An unknown key gives an empty string, which SystemZoneOf passes on as an empty zone in the
  // table below.
  EXPECT_EQ(ZoneOfWindowsKey("No Such Standard Time"), "");
}

TEST(SystemZoneTest, WhereTheZoneIsRead) {
  struct TCase {
    const char* name;
    platform::TTimeZoneFacts facts;
    const char* zone;
    const char* from;
  };
  // TzSet is separate from Tz because a TZ that is set but empty means UTC, while an unset one
  // lets the search go on to the link and the file.
  const auto facts = [](bool tz_set, const char* tz, const char* link, const char* file, const char* key = "") {
    platform::TTimeZoneFacts f;
    f.TzSet = tz_set;
    f.Tz = tz;
    f.LocaltimeLink = link;
    f.TimezoneFile = file;
    f.WindowsKey = key;
    return f;
  };
  // The rows fix the order: TZ wins over the link and the file, and the link wins over the file. A
  // link outside the zoneinfo tree is passed over, and the newline at the end of the file's text
  // is dropped.
  const TCase cases[] = {
      {"TZ first", facts(true, "America/New_York", "/usr/share/zoneinfo/Asia/Tokyo", "Asia/Tokyo"), "America/New_York",
       "TZ"},
      {"TZ with a colon", facts(true, ":Europe/Zurich", "", ""), "Europe/Zurich", "TZ"},
      {"TZ as a path", facts(true, "/usr/share/zoneinfo/Asia/Tokyo", "", ""), "Asia/Tokyo", "TZ"},
      {"empty TZ is universal time", facts(true, "", "/usr/share/zoneinfo/Asia/Tokyo", ""), "UTC", "TZ"},
      {"TZ as a rule", facts(true, "EST5EDT,M3.2.0,M11.1.0", "", ""), "EST5EDT,M3.2.0,M11.1.0", "TZ"},
      {"the link", facts(false, "", "/usr/share/zoneinfo/America/Santiago", "Europe/Zurich"), "America/Santiago",
       "/etc/localtime"},
      {"a relative link", facts(false, "", "../usr/share/zoneinfo/posix/Australia/Sydney", ""), "Australia/Sydney",
       "/etc/localtime"},
      {"a link elsewhere, then the file", facts(false, "", "/etc/my-zone", "Asia/Kolkata\n"), "Asia/Kolkata",
       "/etc/timezone"},
      {"nothing at all", facts(false, "", "", ""), "", ""},
      {"Windows", facts(false, "", "", "", "Tokyo Standard Time"), "Asia/Tokyo",
       "the Windows time zone \"Tokyo Standard Time\""},
      {"an unknown Windows key", facts(false, "", "", "", "Somewhere Time"), "",
       "the Windows time zone \"Somewhere Time\""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TSystemZone zone = SystemZoneOf(c.facts);
    EXPECT_EQ(zone.Zone, c.zone);
    // The source is named even when the Windows key is unknown and the zone is empty; it is empty
    // only when there was nothing to read.
    EXPECT_EQ(zone.From, c.from);
  }
}

TEST(DefaultPlaceTest, TheZonesCityOrZurichWithOneLine) {
  const TDefaultPlace new_york = DefaultPlaceOf({"America/New_York", "TZ"});
  ASSERT_TRUE(new_york.City.has_value());
  EXPECT_DOUBLE_EQ(DefaultLatitude(new_york), 40 + 42 / 60.0 + 51 / 3600.0);
  // West is positive in these degrees, so New York has +74 and Zurich, below, -8.55.
  EXPECT_DOUBLE_EQ(DefaultLongitude(new_york), 74 + 0 / 60.0 + 23 / 3600.0);
  EXPECT_EQ(DefaultPlaceText(new_york), "the time zone America/New_York (New York)");
  EXPECT_EQ(NoCityMessage(new_york), "");
  // With true the text has UTF-8 degree signs and plain \n; with false, as for Tokyo below, it has
  // the single byte B0 and \r\n. The literals are split after the degree sign because a hex escape
  // would otherwise take in the digits that follow.
  EXPECT_EQ(DefaultFileText(new_york, true),
            "# New York's place, from the time zone America/New_York. For your exact place, write it as a map "
            "gives it, such as Place = -33.4489, -70.6693, or name a city: Place = New York\n"
            "Latitude = 40\xC2\xB0" "42'51\"N\n"
            "Longitude = 74\xC2\xB0" "00'23\"W\n"
            "UpdateDelay = 10\n");
  const TDefaultPlace tokyo = DefaultPlaceOf({"Asia/Tokyo", "the Windows time zone \"Tokyo Standard Time\""});
  const std::string classic = DefaultFileText(tokyo, false);
  EXPECT_NE(classic.find("\r\nLatitude = 35\xB0" "39'16\"N\r\nLongitude = 139\xB0" "44'41\"E\r\n"),
            std::string::npos)
      << classic;
  // C2 is the first byte of the UTF-8 degree sign, so finding none shows that no sign was written
  // in two bytes.
  EXPECT_EQ(classic.find("\xC2"), std::string::npos);

  for (const char* zone : {"UTC", "Etc/GMT+5", ""}) {
    SCOPED_TRACE(zone);
    // An empty zone comes with an empty source, as SystemZoneOf returns it when it finds nothing.
    const TDefaultPlace place = DefaultPlaceOf({zone, *zone ? "TZ" : ""});
    EXPECT_FALSE(place.City.has_value());
    // The built-in place is 47°22'N 8°33'E, with 33 / 60 = 0.55. It is not the Europe/Zurich entry
    // of the zone table, which reads as 47°23'N 8°32'E in the ReadPlace cases.
    EXPECT_DOUBLE_EQ(DefaultLatitude(place), 47 + 22 / 60.0);
    EXPECT_DOUBLE_EQ(DefaultLongitude(place), -8.55);
    EXPECT_EQ(DefaultPlaceText(place), "the built-in default (Zurich)");
    const std::string message = NoCityMessage(place);
    EXPECT_NE(message.find("set Place in Config.ini"), std::string::npos);
    // The message must quote the zone it could not place, or say that there was none to quote.
    EXPECT_NE(message.find(*zone ? zone : "names no time zone"), std::string::npos) << message;
    EXPECT_EQ(message.find('\n'), std::string::npos);
    EXPECT_NE(DefaultFileText(place, true).find("Latitude = 47\xC2\xB0" "22'N\nLongitude = 8\xC2\xB0" "33'E\n"),
              std::string::npos);
  }
}

TEST(AngleFormTest, ReadsBackTheSameSeconds) {
  // The flag chooses N and S over E and W, and the sign chooses between the two. Seconds appear
  // only when they are not zero, and minutes always have two digits: 74 * 3600 + 23 gives
  // 74°00'23".
  EXPECT_EQ(AngleFormOf(-(33 * 3600 + 27 * 60), true), "33\xC2\xB0" "27'S");
  EXPECT_EQ(AngleFormOf(8 * 3600 + 33 * 60, false), "8\xC2\xB0" "33'E");
  EXPECT_EQ(AngleFormOf(-(74 * 3600 + 23), false), "74\xC2\xB0" "00'23\"W");
  // Zero counts as positive, so it gets N and not S.
  EXPECT_EQ(AngleFormOf(0, true), "0\xC2\xB0" "00'N");
}

TEST(ReadPlaceTest, Table) {
  struct TCase {
    const char* value;  // UTF-8
    bool usable;
    double latitude;    // north positive
    double longitude;   // WEST positive
    const char* says;   // How when usable, else a part of Problem
  };
  // The zone table's Santiago, 33°27'S 70°40'W, turned into the signs of this table: south
  // negative, west positive.
  const double santiago_lat = -(33 + 27 / 60.0);
  const double santiago_lon = 70 + 40 / 60.0;
  // A map's "-70.6693" has east positive, so it is expected back as +70.6693. A comma may part the
  // two numbers or stand for the decimal point, as in "47,37; 8,55". Refused are a latitude above
  // 90, a longitude written first, a single number, and a pair in which only one angle has its
  // letter.
  const TCase cases[] = {
      {"-33.4489, -70.6693", true, -33.4489, 70.6693, "coordinates"},
      {"-33.4489,-70.6693", true, -33.4489, 70.6693, "coordinates"},
      {"  -33.4489   -70.6693 ", true, -33.4489, 70.6693, "coordinates"},
      {"40.7128, -74.0060", true, 40.7128, 74.006, "coordinates"},
      {"47,37; 8,55", true, 47.37, -8.55, "coordinates"},
      {"33°27'S 70°40'W", true, santiago_lat, santiago_lon, "coordinates"},
      {"33°27'S, 70°40'W", true, santiago_lat, santiago_lon, "coordinates"},
      {"S 33°27' W 70°40'", true, santiago_lat, santiago_lon, "coordinates"},
      {"33.45S 70.67W", true, -33.45, 70.67, "coordinates"},
      {"-33°27', -70°40'", true, santiago_lat, santiago_lon, "coordinates"},
      {"Santiago", true, -(33 + 27 / 60.0), 70 + 40 / 60.0, "the city Santiago (America/Santiago)"},
      {"new york", true, 40 + 42 / 60.0 + 51 / 3600.0, 74 + 23 / 3600.0, "the city New York (America/New_York)"},
      {"São Paulo", true, -(23 + 32 / 60.0), 46 + 37 / 60.0, "the city Sao Paulo (America/Sao_Paulo)"},
      {"SAO_PAULO", true, -(23 + 32 / 60.0), 46 + 37 / 60.0, "the city Sao Paulo (America/Sao_Paulo)"},
      {"Zürich", true, 47 + 23 / 60.0, -(8 + 32 / 60.0), "the city Zurich (Europe/Zurich)"},
      {"Europe/Zurich", true, 47 + 23 / 60.0, -(8 + 32 / 60.0), "the city Zurich (Europe/Zurich)"},
      {"port au prince", true, 18 + 32 / 60.0, 72 + 20 / 60.0, "the city Port-au-Prince (America/Port-au-Prince)"},
      // Refused, with what to write.
      {"Santiagoo", false, 0, 0, "no city \"Santiagoo\" in the time-zone table; the nearest names are Santiago"},
      {"Atlantis", false, 0, 0, "no city \"Atlantis\""},
      {"", false, 0, 0, "no place; write it as a map gives it (Place = -33.4489, -70.6693)"},
      {"33°27'S -70.6693", false, 0, 0, "one angle has its hemisphere letter and the other has none"},
      {"3370", false, 0, 0, "not a latitude and a longitude, parted by a comma or a space"},
      {"1, 2, 3", false, 0, 0, "more than one place can be read out of it"},
      {"95, 10", false, 0, 0, "not a latitude and a longitude"},
      {"-33.4489", false, 0, 0, "not a latitude and a longitude"},
      {"70°40'W 33°27'S", false, 0, 0, "not a latitude and a longitude"},
      {"\"-33.4489, -70.6693\"", false, 0, 0, "not a latitude and a longitude"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.value);
    // The value is decoded first, so "São Paulo" and "Zürich" reach ReadPlace as characters and
    // not as UTF-8 bytes, and can match the table's plain spellings.
    const TPlaceReading reading = ReadPlace(DecodeUtf8OrLatin1(c.value));
    // Stops the test on a mismatch, since c.says is a whole text for one outcome and part of a
    // message for the other. Problem is printed to show why a place was refused.
    ASSERT_EQ(reading.Usable, c.usable) << reading.Problem;
    if (c.usable) {
      EXPECT_DOUBLE_EQ(reading.Latitude, c.latitude);
      EXPECT_DOUBLE_EQ(reading.Longitude, c.longitude);
      EXPECT_EQ(reading.How, c.says);
    } else {
      EXPECT_NE(reading.Problem.find(c.says), std::string::npos) << reading.Problem;
      // The problem has to stay on one line, whatever value it quotes.
      EXPECT_EQ(reading.Problem.find('\n'), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace dayarc
