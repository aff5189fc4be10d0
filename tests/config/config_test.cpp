/*
 * Runs the settings loader on real files in a temporary folder and checks both of its results: the
 * globals Latitude, Longitude and UpdateDelay, which it sets, and the report it returns, which
 * says what was read, from where and what was wrong. The order in a file test is to write the
 * bytes, call Load, then compare, because a further Load overwrites the globals. Longitudes count
 * west as positive, and the delay is given in minutes but held in milliseconds. Along with file
 * contents, the tests cover first starts, files that cannot be made or used, and, at the end, the
 * two number parsers on their own.
 */
#include "config/config.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace dayarc {
namespace {

namespace fs = std::filesystem;

// These are Latin-1 bytes with CR LF line ends. Each literal is split after \xB0 because a hex
// escape swallows all hex digits that follow, so the 22 would become part of it. The lines take 20
// + 20 + 18 = 58 bytes, not counting the final zero.
constexpr char DEFAULT_FILE_BYTES[] =
    "Latitude = 47\xB0"
    "22'N\r\n"
    "Longitude = 8\xB0"
    "33'E\r\n"
    "UpdateDelay = 10\r\n";

// Gives each test an empty folder of its own and known wrong values in the globals, so that
// neither files nor settings carry over from one test to the next.
class ConfigFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // create_directory returns false if the folder is already there, and the loop then draws
    // another number. Tests running at the same time thus never share a folder.
    std::random_device random;
    do {
      dir_ = fs::temp_directory_path() / ("dayarc-config-" + std::to_string(random()));
    } while (!fs::create_directory(dir_));
    // Values no rule produces, so a setting that Load leaves alone shows.
    Latitude = 123.0;
    Longitude = 321.0;
    UpdateDelay = 7;
  }
  void TearDown() override {
    // With an error_code the clean-up does not throw, so a folder that cannot be removed does not
    // fail a test that passed.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // Binary mode lets CR, LF and zero bytes reach the disk as given. An existing file is emptied
  // first. The stream is a temporary and closes at the end of its statement, so the file is
  // complete before the path is returned.
  std::string Write(const std::string& bytes, const std::string& name = "Config.ini") {
    const fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }
  // A file that is missing reads as an empty string, so comparing against expected bytes also
  // fails if nothing was written.
  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Set by SetUp and removed with all its contents by TearDown; entries a test makes should stay
  // below it.
  fs::path dir_;
};

TEST_F(ConfigFileTest, SaveDefaultWritesTheFiftyEightBytes) {
  const std::string path = (dir_ / "Config.ini").string();
  Write("latitude = 1\r\nsomething longer than the default file, to be emptied ...........\r\n");
  EXPECT_TRUE(TConfig::SaveDefault(path));
  // The comparison covers the size too, so a tail left from the longer old file, or line ends
  // changed on writing, would show.
  EXPECT_EQ(Read(path), std::string(DEFAULT_FILE_BYTES, 58));
}

TEST_F(ConfigFileTest, MissingFileIsCreatedWithDefaultsAndRead) {
  const fs::path path = dir_ / "Config.ini";
  const TConfigReport report = TConfig::Load(path.string());
  EXPECT_TRUE(report.Created);
  EXPECT_EQ(report.Source, path.string());
  EXPECT_EQ(Read(path), std::string(DEFAULT_FILE_BYTES, 58));
  // The note about the defaults belongs to the load that created the file. The second Load finds
  // the file in place, and its source text is the bare path.
  EXPECT_EQ(ConfigSourceText(report), path.string() + " (written with the defaults)");
  EXPECT_EQ(ConfigSourceText(TConfig::Load(path.string())), path.string());
  EXPECT_DOUBLE_EQ(Latitude, 47 + 22 / 60.0);
  EXPECT_DOUBLE_EQ(Longitude, -8.55);
  // 10 minutes * 60000 = 600000 ms, from the line in the new file. The delay built into the
  // program is 300000, so this also shows that the file was read after it was written.
  EXPECT_EQ(UpdateDelay, 600000);
}

// One file content with everything expected from it. For a key the content does not set, the row
// expects the built-in default and not the fixture's starting value.
struct TLoadCase {
  const char* name;
  std::string file;
  double latitude;
  double longitude;
  // In milliseconds, although the file gives minutes: a line with 7 is expected as 420000.
  int32_t update_delay;
  // nullptr: the file is read without a word; else the one message holds it.
  const char* message = nullptr;
};

// GoogleTest finds this by argument-dependent lookup and prints the name of a case; without it,
// the parameter would be shown as a dump of its bytes.
void PrintTo(const TLoadCase& c, std::ostream* os) { *os << c.name; }

// Joins the file fixture with a parameter, so each row runs as a test of its own with a fresh
// folder and reset globals.
class LoadTest : public ConfigFileTest, public ::testing::WithParamInterface<TLoadCase> {};

TEST_P(LoadTest, Settings) {
  const TLoadCase& c = GetParam();
  const std::string path = Write(c.file);
  const TConfigReport report = TConfig::Load(path);
  EXPECT_DOUBLE_EQ(Latitude, c.latitude);
  EXPECT_DOUBLE_EQ(Longitude, c.longitude);
  EXPECT_EQ(UpdateDelay, c.update_delay);
  EXPECT_EQ(report.Source, path);
  // Why is kept for a file that could not be used as a whole. A refused line leaves it empty and
  // leaves Source at the path; it shows up only in Messages.
  EXPECT_EQ(report.Why, "");
  if (!c.message) {
    // The streamed part is evaluated only if the check fails, that is when there is a message, so
    // front() is not called on an empty list.
    EXPECT_TRUE(report.Messages.empty()) << report.Messages.front();
  } else {
    // ASSERT and not EXPECT: the lines below index Messages[0], which does not exist in an empty
    // list.
    ASSERT_EQ(report.Messages.size(), 1u);
    EXPECT_NE(report.Messages[0].find(c.message), std::string::npos) << report.Messages[0];
    EXPECT_EQ(report.Messages[0].rfind(path + ":", 0), 0u) << report.Messages[0];
    // A message has to stay on one line, even where it quotes text from the file.
    EXPECT_EQ(report.Messages[0].find('\n'), std::string::npos) << report.Messages[0];
  }
}

// These differ from what the default file says (47°22', -8.55 and 600000), so a result tells
// whether it came from the file or from the program.
const double LAT = 47.0;   // built-in defaults, for keys a file does not set
const double LON = -8.5;
const int32_t DELAY = 300000;

// Row names become test names, so they must be unique and consist of letters, digits and
// underscores. A refused line leaves its setting as it was: after 10°N, a 95°N keeps 10. The delay
// is clamped, not refused: below one minute gives 60000 ms, and the top is 2147483647 / 60000 =
// 35791 whole minutes, or 2147460000 ms. Place wins wherever it stands, and its second number is
// east positive, so "1, 2" gives longitude -2.
INSTANTIATE_TEST_SUITE_P(
    Lines, LoadTest,
    ::testing::Values(
        // The forms documented from the start keep their meaning.
        TLoadCase{"DefaultFile", std::string(DEFAULT_FILE_BYTES, 58), 47 + 22 / 60.0, -8.55, 600000},
        TLoadCase{"Empty", "", LAT, LON, DELAY},
        TLoadCase{"South", "latitude = 33\xB0" "52'S\r\n", -(33 + 52 / 60.0), LON, DELAY},
        TLoadCase{"WestLowerCaseLetterUpperCaseKey", "LONGITUDE = 151\xB0" "12'w\r\n", LAT, 151.2, DELAY},
        TLoadCase{"Seconds", "longitude = 8\xB0" "33'30\"E\r\n", LAT, -(8 + 33 / 60.0 + 30 / 3600.0), DELAY},
        TLoadCase{"UnsignedDecimalLatitudeIsNorth", "latitude = 47.37\r\n", 47.37, LON, DELAY},
        TLoadCase{"MinusNorth", "latitude = -47\xB0N\r\n", -47.0, LON, DELAY, "minus sign"},
        TLoadCase{"MinusSouth", "latitude = -47\xB0S\r\n", 47.0, LON, DELAY, "read as 47.00000\xC2\xB0 N"},
        TLoadCase{"MinutesOnly", "latitude = 22'N\r\n", 22 / 60.0, LON, DELAY},
        TLoadCase{"EmptyValueKeepsTheLatitude", "latitude =\r\n", LAT, LON, DELAY,
                  "no angle; skipped, so the latitude stays 47.00000\xC2\xB0 N"},
        TLoadCase{"SpaceInsideKey", "Update Delay = 7\r\n", LAT, LON, 420000},
        TLoadCase{"DelayZero", "updatedelay = 0\r\n", LAT, LON, 60000, "less than one minute"},
        TLoadCase{"DelayNegative", "updatedelay = -3\r\n", LAT, LON, 60000, "less than one minute"},
        TLoadCase{"DelayNotANumber", "updatedelay = soon\r\n", LAT, LON, 60000, "not a whole number"},
        TLoadCase{"DelayFraction", "updatedelay = 2.5\r\n", LAT, LON, 120000, "read as 2 minutes"},
        TLoadCase{"DelayHexadecimal", "updatedelay = $10\r\n", LAT, LON, 960000},
        TLoadCase{"DelayBinary", "updatedelay = %110\r\n", LAT, LON, 360000},
        TLoadCase{"SpacedDigits", "latitude = 4 7 \xB0 2 2 ' N\r\n", 47 + 22 / 60.0, LON, DELAY},
        TLoadCase{"TabsAnywhere", "lati\ttude\t=\t47\xB0\t22'N", 47 + 22 / 60.0, LON, DELAY},
        TLoadCase{"Utf8DegreeSign", "Latitude = 47\xC2\xB0" "22'N\r\nLongitude = 8\xC2\xB0" "33'E\r\n",
                  47 + 22 / 60.0, -8.55, DELAY},
        TLoadCase{"OnlyUpdateDelay", "updatedelay = 2\r\n", LAT, LON, 120000},
        TLoadCase{"ThreePartsSkipped", "latitude=1\xB0=2\r\n", LAT, LON, DELAY, "not a \"key = value\" line"},
        TLoadCase{"NoEqualsSkipped", "latitude 12\xB0N\r\n", LAT, LON, DELAY, "not a \"key = value\" line"},
        TLoadCase{"UnknownKeySkipped", "altitude = 400\xB0N\r\n", LAT, LON, DELAY, "unknown key"},
        TLoadCase{"LastLineWins", "latitude = 10\xB0N\nlatitude = 20\xB0N\n", 20.0, LON, DELAY},
        TLoadCase{"LinefeedOnly", "latitude = 10\xB0N\nlongitude = 20\xB0" "E\nupdatedelay = 3", 10.0, -20.0, 180000},
        TLoadCase{"ZeroByteEndsLine", std::string("latitude = 10\xB0N") + '\0' + "longitude = 20\xB0W", 10.0, 20.0, DELAY},
        // 35791 minutes is the most whose milliseconds fit in 32 bits.
        TLoadCase{"DelayAtLimit", "updatedelay = 35791\r\n", LAT, LON, 35791 * 60000},
        TLoadCase{"DelayAboveLimit", "updatedelay = 35792\r\n", LAT, LON, 35791 * 60000, "longest pause"},
        TLoadCase{"DelayBeyondInt32", "updatedelay = 99999999999999999999\r\n", LAT, LON, 35791 * 60000, "longest pause"},
        TLoadCase{"DelayBelowInt32", "updatedelay = -99999999999999999999\r\n", LAT, LON, 60000, "less than one minute"},
        TLoadCase{"DelayHexBeyondInt32", "updatedelay = $FFFFFFFF\r\n", LAT, LON, 35791 * 60000, "longest pause"},
        TLoadCase{"CommentsAndSections", "; my place\r\n# also a comment\r\n[dayarc]\r\n\r\nlatitude = 10\xB0N\r\n", 10.0,
                  LON, DELAY},
        // Read as they plainly say, where earlier versions read something else
        // without a word.
        TLoadCase{"DecimalWithLetter", "Latitude = 47.3667N\r\n", 47.3667, LON, DELAY},
        TLoadCase{"DecimalWithDegreeSign", "Latitude = 47.9\xB0N\r\n", 47.9, LON, DELAY},
        TLoadCase{"DecimalWithUtf8DegreeSign", "Latitude = 47.5\xC2\xB0N\r\n", 47.5, LON, DELAY},
        TLoadCase{"DecimalEast", "Longitude = 8.55E\r\n", LAT, -8.55, DELAY},
        TLoadCase{"DecimalMinutes", "Longitude = 8\xB0" "33.5'E\r\n", LAT, -(8 + 33.5 / 60), DELAY},
        TLoadCase{"DecimalComma", "Latitude = 47,25N\r\n", 47.25, LON, DELAY},
        TLoadCase{"CommentAfterHemisphere", "Latitude = 33\xB0" "52'S ; Sydney\r\n", -(33 + 52 / 60.0), LON, DELAY,
                  "text after the hemisphere ignored: \"; Sydney\""},
        TLoadCase{"WordEast", "Longitude = 151\xB0" "12' East\r\n", LAT, -151.2, DELAY},
        TLoadCase{"WordNorthLowerCase", "Latitude = 47\xB0" "22'north\r\n", 47 + 22 / 60.0, LON, DELAY},
        TLoadCase{"WordSouthWest", "Latitude = 33\xB0S\r\nLongitude = 70\xB0West\r\n", -33.0, 70.0, DELAY},
        TLoadCase{"NoLetterKeepsTheOlderReading", "Longitude = 8\xB0" "33'\r\n", LAT, 8.55, DELAY,
                  "no hemisphere letter (E or W) after the angle; read as 8.55000\xC2\xB0 W"},
        // What maps and receivers give, and what a value copied with too
        // much or too little of its form used to be read as (0° N for
        // -33.45, 0.45° N for the quoted one, 0.55° S for "deg").
        TLoadCase{"SignedDecimalLatitudeIsSouth", "Latitude = -33.45\r\n", -33.45, LON, DELAY},
        TLoadCase{"SignedAngleLatitudeIsSouth", "Latitude = -33\xB0" "27'\r\n", -(33 + 27 / 60.0), LON, DELAY},
        TLoadCase{"QuotedRefused", "Latitude = \"33\xB0" "27'S\"\r\n", LAT, LON, DELAY,
                  "quotes are no part of an angle; write 33\xC2\xB0" "27'S; skipped, so the latitude stays 47.00000\xC2\xB0 N"},
        TLoadCase{"SpacedNumbersRefused", "Latitude = 33 27 S\r\n", LAT, LON, DELAY,
                  "numbers with only a space between them are no angle; write 33\xC2\xB0" "27'S; skipped"},
        TLoadCase{"DegWordRefused", "Latitude = 33deg27'S\r\n", LAT, LON, DELAY,
                  "not an angle in a known form; write 33\xC2\xB0" "27'S; skipped"},
        TLoadCase{"RefusedKeepsAnEarlierLine", "Longitude = 70\xB0" "40'W\r\nLongitude = '70.67W'\r\n", LAT,
                  70 + 40 / 60.0, DELAY, "write 70.67W; skipped, so the longitude stays 70.66667\xC2\xB0 W"},
        TLoadCase{"MapLongitudeIsEastAndSaysWhatToWrite", "Longitude = -70.6693\r\n", LAT, -70.6693, DELAY,
                  "read as 70.66930\xC2\xB0 E as earlier versions did (west positive); write 70.6693W for west or "
                  "70.6693E for east, or the place as a map gives it (east positive): Place = latitude, longitude"},
        TLoadCase{"BareDecimalLongitudeIsWest", "Longitude = 70.67\r\n", LAT, 70.67, DELAY, "write 70.67W"},
        // Place: the whole place in one value, winning over Latitude and
        // Longitude wherever it stands.
        TLoadCase{"PlaceAsMapsGiveIt", "Latitude = 10\xB0N\r\nPlace = -33.4489, -70.6693\r\nLongitude = 20\xB0W\r\n",
                  -33.4489, 70.6693, DELAY},
        TLoadCase{"PlaceWithLetters", "Place = 33\xC2\xB0" "27'S 70\xC2\xB0" "40'W\n", -(33 + 27 / 60.0), 70 + 40 / 60.0,
                  DELAY},
        TLoadCase{"PlaceCityUtf8", "place = S\xC3\xA3o Paulo\n", -(23 + 32 / 60.0), 46 + 37 / 60.0, DELAY},
        TLoadCase{"PlaceCityLatin1", "PLACE = S\xE3o Paulo\r\n", -(23 + 32 / 60.0), 46 + 37 / 60.0, DELAY},
        TLoadCase{"PlaceSpaceBetween", "Place = -33.4489 -70.6693\n", -33.4489, 70.6693, DELAY},
        TLoadCase{"PlaceDecimalsWithLetters", "Place = 33.45S, 70.67W\n", -33.45, 70.67, DELAY},
        TLoadCase{"PlaceCityTwoWords", "Place = New York\n", 40 + 42 / 60.0 + 51 / 3600.0, 74 + 23 / 3600.0, DELAY},
        TLoadCase{"PlaceCityWithoutAccents", "Place = sao paulo\n", -(23 + 32 / 60.0), 46 + 37 / 60.0, DELAY},
        TLoadCase{"PlaceZoneName", "Place = Europe/Zurich\n", 47 + 23 / 60.0, -(8 + 32 / 60.0), DELAY},
        TLoadCase{"PlaceLastWins", "Place = Santiago\nPlace = 1, 2\n", 1.0, -2.0, DELAY},
        TLoadCase{"PlaceRefusedKeepsTheAngles", "Latitude = 10\xB0N\r\nPlace = Atlantis\r\n", 10.0, LON, DELAY,
                  "\"Place = Atlantis\": no city \"Atlantis\" in the time-zone table; the nearest names are "},
        TLoadCase{"PlaceRefusedKeepsAnEarlierPlace", "Place = Santiago\r\nPlace = 3370\r\n", -(33 + 27 / 60.0),
                  70 + 40 / 60.0, DELAY, "not a latitude and a longitude"},
        TLoadCase{"LatitudeBeyondNinety", "Latitude = 91\xB0N\r\n", LAT, LON, DELAY, "more than 90 degrees; skipped"},
        TLoadCase{"LongitudeBeyond180", "Longitude = 180.5\xB0W\r\n", LAT, LON, DELAY, "more than 180 degrees"},
        TLoadCase{"AtTheLimits", "Latitude = 90\xB0S\r\nLongitude = 180\xB0" "E\r\n", -90.0, -180.0, DELAY},
        TLoadCase{"DegreesBeyondInt32", "latitude = 999999999999\xB0N\r\n", LAT, LON, DELAY, "more than 90 degrees"},
        TLoadCase{"SixtyMinutes", "latitude = 47\xB0" "60'N\r\n", LAT, LON, DELAY, "minutes of 60 or more"},
        TLoadCase{"SixtySeconds", "latitude = 47\xB0" "1'60\"N\r\n", LAT, LON, DELAY, "seconds of 60 or more"},
        TLoadCase{"OutOfRangeKeepsAnEarlierLine", "latitude = 10\xB0N\r\nlatitude = 95\xB0N\r\n", 10.0, LON, DELAY,
                  "stays 10.00000\xC2\xB0 N"},
        TLoadCase{"OrdinalSignLatin1", "Latitude = 47\xBA" "22'N\r\n", 47 + 22 / 60.0, LON, DELAY},
        TLoadCase{"OrdinalSignUtf8", "Latitude = 47\xC2\xBA" "22'N\r\n", 47 + 22 / 60.0, LON, DELAY},
        TLoadCase{"PrimesUtf8", "Latitude = 69\xC2\xB0" "39\xE2\x80\xB2" "30\xE2\x80\xB3N\r\n",
                  69 + 39 / 60.0 + 30 / 3600.0, LON, DELAY},
        TLoadCase{"TwoApostrophesForSeconds", "Longitude = 18\xB0" "57'30''E\r\n", LAT, -(18 + 57 / 60.0 + 30 / 3600.0),
                  DELAY},
        TLoadCase{"HemisphereFirst", "Latitude = S 33\xB0 52'\r\n", -(33 + 52 / 60.0), LON, DELAY},
        TLoadCase{"WrongAxisLetter", "Latitude = 8\xB0" "33'E\r\n", LAT, LON, DELAY, "E is no hemisphere of a latitude"},
        TLoadCase{"ByteOrderMarkSkipped", "\xEF\xBB\xBFlatitude = 10\xB0N\r\nlongitude = 20\xB0W\r\n", 10.0, 20.0,
                  DELAY},
        TLoadCase{"CarriageReturnEndsLine", "latitude = 10\xB0N\rlongitude = 20\xB0W\rupdatedelay = 4\r", 10.0, 20.0,
                  240000}),
    [](const ::testing::TestParamInfo<TLoadCase>& info) { return std::string(info.param.name); });

// One content in every encoding and line end an editor may choose.
TEST_F(ConfigFileTest, EncodingsAndLineEnds) {
  // Char16_t units serve as the single source for both UTF-16 variants, so these differ in byte
  // order and nothing else.
  const std::u16string text = u"Latitude = 33\u00B052'S\r\nLongitude = 151\u00B012'E\r\nUpdateDelay = 3\r\n";
  // Starts with the byte order mark, then writes each unit as two bytes: the degree sign 0x00B0
  // becomes 00 B0 in big endian and B0 00 in little endian.
  const auto utf16 = [&](bool big_endian) {
    std::string bytes = big_endian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t unit : text) {
      // Shifting and masking take the unit apart by value, so the bytes come out the same on a
      // machine of either byte order.
      const char high = static_cast<char>(unit >> 8);
      const char low = static_cast<char>(unit & 0xFF);
      // The braces build a string of exactly two characters, so a zero byte is appended like any
      // other and does not end the text.
      bytes += big_endian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
  };
  const std::string utf8 = "Latitude = 33\xC2\xB0" "52'S\r\nLongitude = 151\xC2\xB0" "12'E\r\nUpdateDelay = 3\r\n";
  std::string latin1_cr_only = "Latitude = 33\xB0" "52'S\rLongitude = 151\xB0" "12'E\rUpdateDelay = 3\r";
  // No line end after the last setting: a reader that takes a line only at its terminator would
  // lose UpdateDelay here.
  std::string utf8_lf = "Latitude = 33\xC2\xB0" "52'S\nLongitude = 151\xC2\xB0" "12'E\nUpdateDelay = 3";
  struct TCase {
    const char* name;
    std::string bytes;
    TTextEncoding encoding;
  };
  const TCase cases[] = {
      {"UTF-8", utf8, TTextEncoding::Utf8},
      {"UTF-8 with BOM", "\xEF\xBB\xBF" + utf8, TTextEncoding::Utf8WithBom},
      {"UTF-8, LF, no last line end", utf8_lf, TTextEncoding::Utf8},
      {"UTF-16 LE", utf16(false), TTextEncoding::Utf16LE},
      {"UTF-16 BE", utf16(true), TTextEncoding::Utf16BE},
      {"ISO 8859-1, CR only", latin1_cr_only, TTextEncoding::Latin1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Reset in each round; otherwise the angles read from the previous encoding could pass for
    // this one's.
    Latitude = Longitude = 0.0;
    const TConfigReport report = TConfig::Load(Write(c.bytes));
    EXPECT_DOUBLE_EQ(Latitude, -(33 + 52 / 60.0));
    EXPECT_DOUBLE_EQ(Longitude, -151.2);
    EXPECT_EQ(UpdateDelay, 180000);
    // All the rows hold the same settings, so this is the check that tells which way the bytes
    // were taken.
    EXPECT_EQ(report.Encoding, c.encoding);
    EXPECT_TRUE(report.Messages.empty()) << report.Messages.front();
  }
}

TEST_F(ConfigFileTest, ReportSaysWhereThePlaceCameFrom) {
  struct TCase {
    const char* file;
    const char* source;
  };
  const TCase cases[] = {
      {"Latitude = 10\xB0N\nLongitude = 20\xB0W\n", "Latitude and Longitude"},
      {"UpdateDelay = 3\n", "the built-in default"},
      {"Latitude = 10\xB0N\nPlace = 1, 2\n", "Place on line 2, over Latitude and Longitude"},
      {"\nPlace = 1, 2\n", "Place on line 2"},
      {"Place = santiago\n", "Place on line 1, the city Santiago (America/Santiago)"},
      {"Latitude = 10\xB0N\nPlace = Atlantis\n", "Latitude and Longitude"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(TConfig::Load(Write(c.file)).PlaceSource, c.source);
  }
}

// The first start: the file gets the place of the system's time zone, in
// the form of the platform, and reads back as the place it names.
TEST_F(ConfigFileTest, FirstStartWritesTheTimeZonesPlace) {
  // The zone is handed in by the test and not taken from the machine, so the expected city is
  // fixed.
  const TDefaultPlace new_york = DefaultPlaceOf({"America/New_York", "TZ"});
  // Neither xdg nor dayarc exists yet, so Load, told by its third argument to make the folder, has
  // to create both levels.
  const fs::path path = dir_ / "xdg" / "dayarc" / "Config.ini";
  TConfigReport report = TConfig::Load(path.string(), TDefaultFileForm::Unix, true, new_york);
  EXPECT_TRUE(report.Created);
  // The flag of DefaultFileText goes with the form passed to Load: true for Unix here, false for
  // Classic below.
  EXPECT_EQ(Read(path), DefaultFileText(new_york, true));
  // Load reads back what it wrote, so this fails if the angles written to the file do not give the
  // same place again.
  EXPECT_DOUBLE_EQ(Latitude, DefaultLatitude(new_york));
  EXPECT_DOUBLE_EQ(Longitude, DefaultLongitude(new_york));
  EXPECT_EQ(UpdateDelay, 600000);
  EXPECT_TRUE(report.Messages.empty()) << report.Messages.front();
  EXPECT_EQ(report.PlaceSource, "the time zone America/New_York (New York), written to the file");
  // Read again, it is a file like any other.
  report = TConfig::Load(path.string(), TDefaultFileForm::Unix, true, DefaultPlaceOf({"Asia/Tokyo", "TZ"}));
  // Tokyo was passed this time, yet the place stays New York: once a file exists, it wins over the
  // time zone.
  EXPECT_FALSE(report.Created);
  EXPECT_DOUBLE_EQ(Latitude, DefaultLatitude(new_york));
  // The file holds plain angles, so from the second start on the report names them and no longer
  // the zone.
  EXPECT_EQ(report.PlaceSource, "Latitude and Longitude");

  // Windows keeps CR LF and one byte a character.
  const TDefaultPlace tokyo = DefaultPlaceOf({"Asia/Tokyo", "the Windows time zone \"Tokyo Standard Time\""});
  // A second path, because the first already has a file and would be read, not written. Its folder
  // exists, so Load need not make one.
  const fs::path classic = dir_ / "Config.ini";
  report = TConfig::Load(classic.string(), TDefaultFileForm::Classic, false, tokyo);
  EXPECT_EQ(Read(classic), DefaultFileText(tokyo, false));
  EXPECT_DOUBLE_EQ(Latitude, 35 + 39 / 60.0 + 16 / 3600.0);
  // 139°44'41" east, hence negative.
  EXPECT_DOUBLE_EQ(Longitude, -(139 + 44 / 60.0 + 41 / 3600.0));
  // The classic form stores the degree sign as the single byte B0. That is not valid UTF-8 on its
  // own, so the file is recognised as Latin-1.
  EXPECT_EQ(report.Encoding, TTextEncoding::Latin1);
}

TEST_F(ConfigFileTest, ZoneWithoutCityGivesZurichAndSaysSoOnce) {
  const TDefaultPlace utc = DefaultPlaceOf({"Etc/UTC", "/etc/localtime"});
  const fs::path path = dir_ / "Config.ini";
  const TConfigReport report = TConfig::Load(path.string(), TDefaultFileForm::Unix, false, utc);
  // 47°22', the value of the default file, and not the 47.0 used when no file can be written.
  EXPECT_DOUBLE_EQ(Latitude, 47 + 22 / 60.0);
  EXPECT_DOUBLE_EQ(Longitude, -8.55);
  // A zone without a city is no error in the file. It is told through PlaceSource, so Messages
  // stays empty.
  EXPECT_TRUE(report.Messages.empty()) << report.Messages.front();
  EXPECT_EQ(report.PlaceSource,
            "the built-in default (Zurich), written to the file: the time zone Etc/UTC (/etc/localtime) names no "
            "city; set Place in Config.ini to yours");
  // The next start reads the file and has nothing more to say.
  EXPECT_EQ(TConfig::Load(path.string(), TDefaultFileForm::Unix, false, utc).PlaceSource, "Latitude and Longitude");
}

// No file can be made: the time zone's place all the same.
TEST_F(ConfigFileTest, UncreatableFileStillGivesTheTimeZonesPlace) {
  // A regular file stands where the path needs a folder, so creating Config.ini below it fails
  // even for root, whom permissions would not stop.
  Write("not a directory", "plain");
  const TDefaultPlace santiago = DefaultPlaceOf({"America/Santiago", "TZ"});
  const TConfigReport report = TConfig::Load((dir_ / "plain" / "Config.ini").string(), TDefaultFileForm::Unix, false,
                                             santiago);
  // Source speaks of the settings as a whole: no file supplied them, though the place below does
  // come from the zone.
  EXPECT_EQ(report.Source, BUILTIN_DEFAULTS);
  EXPECT_DOUBLE_EQ(Latitude, -(33 + 27 / 60.0));
  EXPECT_DOUBLE_EQ(Longitude, 70 + 40 / 60.0);
  // The 5 minutes built into the program, not the 10 of a default file, since no such file was
  // written.
  EXPECT_EQ(UpdateDelay, 300000);
  // The same wording as on a successful first start, but without ", written to the file".
  EXPECT_EQ(report.PlaceSource, "the time zone America/Santiago (Santiago)");
}

// Each message names the file and the line it is about, lines counted
// whatever ends them.
TEST_F(ConfigFileTest, MessagesNameFileAndLine) {
  // The line ends are mixed: CR LF, an empty line, a lone CR, a lone LF, CR LF. CR LF counts once
  // and a lone CR or LF once each, which puts the three faulty lines at 3, 4 and 5.
  const std::string path = Write("Latitude = 47\xB0N\r\n\r\nLongitud = 8\xB0" "E\rLatitude = 91\xB0N\nUpdateDelay = x\r\n");
  const TConfigReport report = TConfig::Load(path);
  // Stops the test if the count differs, as the checks below index the messages, which come in
  // file order.
  ASSERT_EQ(report.Messages.size(), 3u);
  // The file is Latin-1 but the message is UTF-8: the byte B0 is quoted as C2 B0. Compared in
  // full, so a new key has to be added to this list as well.
  EXPECT_EQ(report.Messages[0], path + ":3: \"Longitud = 8\xC2\xB0" "E\": unknown key; skipped (the keys are "
                                       "Place, Latitude, Longitude, UpdateDelay, Theme, ThemeOffset, ThemeLight and "
                                       "ThemeDark)");
  EXPECT_EQ(report.Messages[1].rfind(path + ":4: \"Latitude = 91\xC2\xB0N\": more than 90 degrees", 0), 0u)
      << report.Messages[1];
  EXPECT_EQ(report.Messages[2].rfind(path + ":5: ", 0), 0u) << report.Messages[2];
  EXPECT_DOUBLE_EQ(Latitude, 47.0);
}

// A file that cannot be opened and cannot be created leaves the built-in
// defaults in force, says why, and nothing is written anywhere.
TEST_F(ConfigFileTest, UncreatableFileGivesBuiltinDefaults) {
  Write("not a directory", "plain");
  // Two ways to fail: a folder that is missing, which Load does not make unless asked to, and a
  // plain file in the folder's place.
  for (const fs::path& path : {dir_ / "missing" / "Config.ini", dir_ / "plain" / "Config.ini"}) {
    SCOPED_TRACE(path.string());
    // Set again in each round, so the defaults have to be assigned by this very Load and cannot be
    // left over from the round before.
    Latitude = 123.0;
    Longitude = 321.0;
    UpdateDelay = 0;
    const TConfigReport report = TConfig::Load(path.string());
    // Exact comparison is fine: 47.0 and -8.5 have exact binary forms and no arithmetic is
    // involved.
    EXPECT_EQ(Latitude, 47.0);
    EXPECT_EQ(Longitude, -8.5);
    EXPECT_EQ(UpdateDelay, 300000);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(report.Source, BUILTIN_DEFAULTS);
    // Only the beginning is fixed; the reason after the colon comes from the system and differs
    // between platforms.
    EXPECT_EQ(report.Why.rfind("there is no " + path.string() + " and it cannot be created: ", 0), 0u) << report.Why;
    EXPECT_FALSE(report.Created);
  }
}

// Entries that exist but are no readable file: the built-in defaults, the
// reason, and the entry left as it was (never replaced, never written
// through, never read for ever).
TEST_F(ConfigFileTest, UnusableEntriesAreLeftAloneAndNamed) {
  struct TCase {
    const char* name;
    std::string path;
    const char* reason;
  };
  // Filled step by step, because not every system or account can make each kind of entry. One that
  // cannot be made is left out and the others still run.
  std::vector<TCase> cases;
  fs::create_directory(dir_ / "folder");
  cases.push_back({"folder", (dir_ / "folder").string(), "it is a folder"});
  std::error_code error;
  // The target never exists. Opening this link for writing would create elsewhere.ini, which the
  // last check of this test looks for.
  fs::create_symlink(dir_ / "elsewhere.ini", dir_ / "dangling", error);
  if (!error) cases.push_back({"dangling link", (dir_ / "dangling").string(), "which does not exist"});
#ifndef _WIN32
  // Opening a FIFO for reading normally blocks until someone writes to it, so Load has to refuse
  // it by its type before opening it in that way; if not, this test would hang.
  if (mkfifo((dir_ / "fifo").c_str(), 0600) == 0) {
    cases.push_back({"FIFO", (dir_ / "fifo").string(), "not a regular file"});
  }
  // A read of /dev/zero never reaches an end, so neither waiting for the end of the file nor its
  // reported size can protect the loader.
  if (fs::exists("/dev/zero")) cases.push_back({"device", "/dev/zero", "not a regular file"});
#endif
  // One KiB above the limit. Filled with #, the file would be a single comment line, so its size
  // is the only reason to refuse it.
  Write(std::string(65 * 1024, '#'), "large.ini");
  cases.push_back({"too large", (dir_ / "large.ini").string(), "larger than 64 KiB"});
#ifndef _WIN32
  // Permissions mean nothing to root.
  if (geteuid() != 0) {
    Write("latitude = 10\xB0N\r\n", "locked.ini");
    // Takes away even the owner's read permission. TearDown can still delete the file, since on
    // POSIX that depends on the folder's permissions.
    fs::permissions(dir_ / "locked.ini", fs::perms::none);
    // The first letter is left out so that the reason matches in either case.
    cases.push_back({"unreadable", (dir_ / "locked.ini").string(), "ermission denied"});
  }
#endif
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Latitude = 123.0;
    // symlink_status looks at the link itself. A status that follows links would report the
    // dangling one as not found, and a link replaced by a file could go unnoticed.
    const std::optional<fs::file_type> before = fs::symlink_status(c.path).type();
    const TConfigReport report = TConfig::Load(c.path);
    EXPECT_EQ(Latitude, 47.0);
    EXPECT_EQ(Longitude, -8.5);
    EXPECT_EQ(UpdateDelay, 300000);
    EXPECT_EQ(report.Source, BUILTIN_DEFAULTS);
    // "cannot be used" is for something that exists; a path with nothing there gets "there is no"
    // instead.
    EXPECT_EQ(report.Why.rfind(c.path + " cannot be used: ", 0), 0u) << report.Why;
    EXPECT_EQ(ConfigSourceText(report), "built-in defaults: " + report.Why);
    EXPECT_NE(report.Why.find(c.reason), std::string::npos) << report.Why;
    // The entry must keep its type: a folder stays a folder, and a link is not replaced by a
    // default file.
    EXPECT_EQ(fs::symlink_status(c.path).type(), before);
  }
  // Shows that no default file was written through the dangling link to its target.
  EXPECT_FALSE(fs::exists(dir_ / "elsewhere.ini"));
}

// A link to a file is followed: dotfile managers keep Config.ini elsewhere.
TEST_F(ConfigFileTest, LinkToAFileIsRead) {
  const std::string target = Write("latitude = 10\xB0N\r\n", "real.ini");
  std::error_code error;
  fs::create_symlink(target, dir_ / "Config.ini", error);
  // Where links cannot be made, as for a Windows account without that right, the test is reported
  // as skipped and not as passed.
  if (error) GTEST_SKIP() << "no symbolic links here: " << error.message();
  const TConfigReport report = TConfig::Load((dir_ / "Config.ini").string());
  EXPECT_EQ(Latitude, 10.0);
  // The report names the path that was asked for, not the file the link leads to.
  EXPECT_EQ(report.Source, (dir_ / "Config.ini").string());
}

// Read is the variant of Load without side effects on the disk: with no file there, it reports
// that and writes nothing.
TEST_F(ConfigFileTest, ReadNeverCreates) {
  const fs::path path = dir_ / "Config.ini";
  const TConfigReport report = TConfig::Read(path.string());
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(report.Source, BUILTIN_DEFAULTS);
  // Shorter than the text Load gives, which goes on with why the file cannot be created; here no
  // attempt is made.
  EXPECT_EQ(report.Why, "there is no " + path.string());
  // The globals are still set to the built-in defaults, so the fixture's 123 must be gone.
  EXPECT_EQ(Latitude, 47.0);
}

// The user's configuration folder is made on the first start, private, and
// the file written there is what cat and every Linux editor show right.
TEST_F(ConfigFileTest, DefaultFileInAFolderMadeForIt) {
  // Two folder levels are missing, and the third argument of Load asks for them to be made.
  const fs::path path = dir_ / "config" / "dayarc" / "Config.ini";
  const TConfigReport report = TConfig::Load(path.string(), TDefaultFileForm::Unix, true);
  EXPECT_TRUE(report.Created) << report.Why;
  EXPECT_EQ(report.Source, path.string());
  // The Unix form has the degree sign as the two UTF-8 bytes C2 B0 and ends its lines with LF
  // alone, but it holds the same settings as the classic one.
  EXPECT_EQ(Read(path), "Latitude = 47\xC2\xB0" "22'N\nLongitude = 8\xC2\xB0" "33'E\nUpdateDelay = 10\n");
#ifndef _WIN32
  // The mask drops special bits such as set-group-ID, which a folder can inherit from its parent.
  // What remains must be exactly 0700: everything for the owner, nothing for anyone else.
  EXPECT_EQ(fs::status(dir_ / "config" / "dayarc").permissions() & fs::perms::all, fs::perms::owner_all);
#endif
  EXPECT_DOUBLE_EQ(Latitude, 47 + 22 / 60.0);
  EXPECT_DOUBLE_EQ(Longitude, -8.55);
  EXPECT_EQ(UpdateDelay, 600000);
  EXPECT_TRUE(report.Messages.empty());

  // Read again later, the same file says the same.
  EXPECT_FALSE(TConfig::Load(path.string(), TDefaultFileForm::Unix, true).Created);
  // Checked after the second Load, so it covers reading a file that was already there.
  EXPECT_DOUBLE_EQ(Longitude, -8.55);
}

// This parser is called without an axis, so S and E both make the result negative, in lower case
// too, and no hemisphere is refused as wrong for the angle. The degree sign is the single Latin-1
// byte.
TEST(ConvertToDegreesTest, Angles) {
  struct TCase {
    const char* value;
    double degrees;
  };
  // Parts that are missing count as 0 and nothing is reported, so an empty text and a lone E both
  // give 0. With all parts present, 8°33'30"s gives -(8 + 0.55 + 0.00833) = -8.55833.
  const TCase cases[] = {
      {"47\xB0" "22'N", 47 + 22 / 60.0},
      {"8\xB0" "33'e", -(8 + 33 / 60.0)},
      {"8\xB0" "33'30\"s", -(8 + 33 / 60.0 + 30 / 3600.0)},
      {"30\"", 30 / 3600.0},                 // seconds without minutes read from the start
      {"\xB0" "22'N", 22 / 60.0},            // empty degrees read as 0
      {"12'5\xB0N", 12.0},                    // quote before the degree sign: degrees "12'5", minutes empty
      {"47.9\xB0N", 47.0},                   // the older reading ends the degrees at the point
      {"47.9\xB0N", 47.0},                    // the older reading ends the degrees at the point
      {"47\xB0" "22'", 47 + 22 / 60.0},      // the last character is no letter: positive
      {"E", 0.0},
      {"", 0.0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_DOUBLE_EQ(TConfig::ConvertToDegrees(c.value), c.degrees);
  }
}

// The number is read as leading white space, at most one sign, an optional $ for hexadecimal or %
// for binary, then digits up to the first character that is none in that base. With no digits the
// result is 0, so it cannot be told from a written 0.
TEST(ReadWholeNumberTest, Numbers) {
  struct TCase {
    const char* text;
    int32_t value;
  };
  // %1012 stops at the 2 and reads 101, which is 5; -$10 is -16, with the sign before the prefix.
  // Values beyond 32 bits stick at the nearest limit and do not wrap: $80000000 is 2147483648, one
  // too many, and gives INT32_MAX, while its negative fits exactly as INT32_MIN. The value decides
  // and not the number of digits, as the row of zeros before 12 shows.
  const TCase cases[] = {
      {"42", 42},
      {"  \t+42x", 42},
      {"-42", -42},
      {"\n\v\f\r7", 7},
      {"$1f", 31},
      {"$1F", 31},
      {"-$10", -16},
      {"%1012", 5},
      {"", 0},
      {"-", 0},
      {"$", 0},
      {"%2", 0},
      {"+-5", 0},
      {"x5", 0},
      {"2147483647", INT32_MAX},
      {"2147483648", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"-2147483649", INT32_MIN},
      {"$80000000", INT32_MAX},
      {"-$80000000", INT32_MIN},
      {"%11111111111111111111111111111111111111111", INT32_MAX},
      {"000000000000000000000000000000000012", 12},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TConfig::ReadWholeNumber(c.text), c.value);
  }
}

}  // namespace
}  // namespace dayarc
