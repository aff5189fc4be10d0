#include "config/config.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <random>
#include <string>
#include <system_error>

namespace dayarc {
namespace {

namespace fs = std::filesystem;

constexpr char DEFAULT_FILE_BYTES[] =
    "Latitude = 47\xB0"
    "22'N\r\n"
    "Longitude = 8\xB0"
    "33'E\r\n"
    "UpdateDelay = 10\r\n";

class ConfigFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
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
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  std::string Write(const std::string& bytes, const std::string& name = "Config.ini") {
    const fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }
  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path dir_;
};

TEST_F(ConfigFileTest, SaveDefaultWritesTheFiftyEightBytes) {
  const std::string path = (dir_ / "Config.ini").string();
  Write("latitude = 1\r\nsomething longer than the default file, to be emptied ...........\r\n");
  TConfig::SaveDefault(path);
  EXPECT_EQ(Read(path), std::string(DEFAULT_FILE_BYTES, 58));
}

TEST_F(ConfigFileTest, MissingFileIsCreatedWithDefaultsAndRead) {
  const fs::path path = dir_ / "Config.ini";
  TConfig::Load(path.string());
  EXPECT_EQ(Read(path), std::string(DEFAULT_FILE_BYTES, 58));
  EXPECT_DOUBLE_EQ(Latitude, 47 + 22 / 60.0);
  EXPECT_DOUBLE_EQ(Longitude, -8.55);
  EXPECT_EQ(UpdateDelay, 600000);
}

struct TLoadCase {
  const char* name;
  std::string file;
  double latitude;
  double longitude;
  int32_t update_delay;
};

void PrintTo(const TLoadCase& c, std::ostream* os) { *os << c.name; }

class LoadTest : public ConfigFileTest, public ::testing::WithParamInterface<TLoadCase> {};

TEST_P(LoadTest, Settings) {
  const TLoadCase& c = GetParam();
  TConfig::Load(Write(c.file));
  EXPECT_DOUBLE_EQ(Latitude, c.latitude);
  EXPECT_DOUBLE_EQ(Longitude, c.longitude);
  EXPECT_EQ(UpdateDelay, c.update_delay);
}

const double LAT = 47.0;   // built-in defaults, for keys a file does not set
const double LON = -8.5;
const int32_t DELAY = 300000;

INSTANTIATE_TEST_SUITE_P(
    Lines, LoadTest,
    ::testing::Values(
        TLoadCase{"DefaultFile", std::string(DEFAULT_FILE_BYTES, 58), 47 + 22 / 60.0, -8.55, 600000},
        TLoadCase{"Empty", "", LAT, LON, DELAY},
        TLoadCase{"South", "latitude = 33\xB0" "52'S\r\n", -(33 + 52 / 60.0), LON, DELAY},
        TLoadCase{"WestLowerCaseLetterUpperCaseKey", "LONGITUDE = 151\xB0" "12'w\r\n", LAT, 151.2, DELAY},
        TLoadCase{"Seconds", "longitude = 8\xB0" "33'30\"E\r\n", LAT, -(8 + 33 / 60.0 + 30 / 3600.0), DELAY},
        TLoadCase{"NoSignsReadsNothing", "latitude = 47.37\r\n", 0.0, LON, DELAY},
        TLoadCase{"PointEndsDegrees", "latitude = 47.5\xB0N\r\n", 47.0, LON, DELAY},
        TLoadCase{"MinusNorth", "latitude = -47\xB0N\r\n", -47.0, LON, DELAY},
        TLoadCase{"MinusSouth", "latitude = -47\xB0S\r\n", 47.0, LON, DELAY},
        TLoadCase{"MinutesOnly", "latitude = 22'N\r\n", 22 / 60.0, LON, DELAY},
        TLoadCase{"EmptyValue", "latitude =\r\n", 0.0, LON, DELAY},
        TLoadCase{"SpaceInsideKey", "Update Delay = 7\r\n", LAT, LON, 420000},
        TLoadCase{"DelayZero", "updatedelay = 0\r\n", LAT, LON, 60000},
        TLoadCase{"DelayNegative", "updatedelay = -3\r\n", LAT, LON, 60000},
        TLoadCase{"DelayNotANumber", "updatedelay = soon\r\n", LAT, LON, 60000},
        TLoadCase{"DelayFraction", "updatedelay = 2.5\r\n", LAT, LON, 120000},
        TLoadCase{"DelayHexadecimal", "updatedelay = $10\r\n", LAT, LON, 960000},
        TLoadCase{"DelayBinary", "updatedelay = %110\r\n", LAT, LON, 360000},
        TLoadCase{"SpacedDigits", "latitude = 4 7 \xB0 2 2 ' N\r\n", 47 + 22 / 60.0, LON, DELAY},
        TLoadCase{"TabsAndStrayCarriageReturns", "lati\ttude\r=\t47\xB0\r22'N", 47 + 22 / 60.0, LON, DELAY},
        TLoadCase{"Utf8DegreeSign", "Latitude = 47\xC2\xB0" "22'N\r\nLongitude = 8\xC2\xB0" "33'E\r\n",
                  47 + 22 / 60.0, -8.55, DELAY},
        TLoadCase{"ByteOrderMarkHidesFirstKey", "\xEF\xBB\xBFlatitude = 10\xB0N\r\nlongitude = 20\xB0W\r\n", LAT,
                  20.0, DELAY},
        TLoadCase{"OnlyUpdateDelay", "updatedelay = 2\r\n", LAT, LON, 120000},
        TLoadCase{"ThreePartsSkipped", "latitude=1\xB0=2\r\n", LAT, LON, DELAY},
        TLoadCase{"NoEqualsSkipped", "latitude 12\xB0N\r\n", LAT, LON, DELAY},
        TLoadCase{"UnknownKeySkipped", "altitude = 400\xB0N\r\n", LAT, LON, DELAY},
        TLoadCase{"LastLineWins", "latitude = 10\xB0N\nlatitude = 20\xB0N\n", 20.0, LON, DELAY},
        TLoadCase{"LinefeedOnly", "latitude = 10\xB0N\nlongitude = 20\xB0" "E\nupdatedelay = 3", 10.0, -20.0, 180000},
        TLoadCase{"ZeroByteEndsLine", std::string("latitude = 10\xB0N") + '\0' + "longitude = 20\xB0W", 10.0, 20.0, DELAY},
        // 35791 minutes is the most whose milliseconds fit in 32 bits.
        TLoadCase{"DelayAtLimit", "updatedelay = 35791\r\n", LAT, LON, 35791 * 60000},
        TLoadCase{"DelayAboveLimit", "updatedelay = 35792\r\n", LAT, LON, 35791 * 60000},
        TLoadCase{"DelayBeyondInt32", "updatedelay = 99999999999999999999\r\n", LAT, LON, 35791 * 60000},
        TLoadCase{"DelayBelowInt32", "updatedelay = -99999999999999999999\r\n", LAT, LON, 60000},
        TLoadCase{"DelayHexBeyondInt32", "updatedelay = $FFFFFFFF\r\n", LAT, LON, 35791 * 60000},
        TLoadCase{"DegreesBeyondInt32", "latitude = 99999999999\xB0N\r\n", 2147483647.0, LON, DELAY}),
    [](const ::testing::TestParamInfo<TLoadCase>& info) { return std::string(info.param.name); });

// A file that cannot be opened and cannot be created leaves the built-in
// defaults in force, and nothing is written anywhere.
TEST_F(ConfigFileTest, UnopenableFileGivesBuiltinDefaults) {
  Write("not a directory", "plain");
  for (const fs::path& path : {dir_ / "missing" / "Config.ini", dir_ / "plain" / "Config.ini"}) {
    SCOPED_TRACE(path.string());
    Latitude = 123.0;
    Longitude = 321.0;
    UpdateDelay = 0;
    TConfig::Load(path.string());
    EXPECT_EQ(Latitude, 47.0);
    EXPECT_EQ(Longitude, -8.5);
    EXPECT_EQ(UpdateDelay, 300000);
    EXPECT_FALSE(fs::exists(path));
  }
}

// An entry that exists but cannot be read is not replaced by the defaults,
// nor written through.
TEST_F(ConfigFileTest, UnreadableEntryIsLeftAlone) {
  const fs::path link = dir_ / "Config.ini";
  const fs::path target = dir_ / "elsewhere.ini";
  std::error_code error;
  fs::create_symlink(target, link, error);
  if (error) GTEST_SKIP() << "no symbolic links here: " << error.message();
  TConfig::Load(link.string());
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(Latitude, 47.0);
  EXPECT_EQ(Longitude, -8.5);
  EXPECT_EQ(UpdateDelay, 300000);
}

TEST(ConvertToDegreesTest, Angles) {
  struct TCase {
    const char* value;
    double degrees;
  };
  const TCase cases[] = {
      {"47\xB0" "22'N", 47 + 22 / 60.0},
      {"8\xB0" "33'e", -(8 + 33 / 60.0)},
      {"8\xB0" "33'30\"s", -(8 + 33 / 60.0 + 30 / 3600.0)},
      {"30\"", 30 / 3600.0},                 // seconds without minutes read from the start
      {"\xB0" "22'N", 22 / 60.0},            // empty degrees read as 0
      {"12'5\xB0N", 12.0},                    // quote before the degree sign: degrees "12'5", minutes empty
      {"47\xB0" "22'", 47 + 22 / 60.0},      // the last character is no letter: positive
      {"E", 0.0},
      {"", 0.0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_DOUBLE_EQ(TConfig::ConvertToDegrees(c.value), c.degrees);
  }
}

TEST(ReadWholeNumberTest, Numbers) {
  struct TCase {
    const char* text;
    int32_t value;
  };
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
