// dayarc-render as a user runs it, and the parts of it that read the time
// zone (set through TZ with POSIX rules, which need no zone database).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/bitmap_writer.h"
#include "app/command_line.h"
#include "assets/builtin_resources.h"
#include "image/image_decoder.h"
#include "image/resource_store.h"
#include "image/simd_level.h"
#include "render/paint_threads.h"
#include "render/wallpaper_generator.h"
#include "solar/solar_clock.h"
#include "tests/support/scoped_environment.h"
#include "tools/render/info_report.h"
#include "tools/render/render_options.h"

namespace dayarc::render_tool {
namespace {

namespace fs = std::filesystem;

const char* const CENTRAL_EUROPE = "CET-1CEST,M3.5.0,M10.5.0/3";

using testing_support::TScopedZone;

TEST(LocalMomentTest, LocalClockOfTheZoneWithItsDaylightSavingTime) {
  struct Case {
    const char* zone;
    std::string_view at;
    // Seconds since the start of 1970 in universal time. The winter row, 12:00 by a clock one hour
    // ahead, is thus the moment of 11:00 universal time.
    std::time_t moment;
  };
  const Case cases[] = {
      {"UTC0", "2024-03-21 12:00", 1711022400},
      {CENTRAL_EUROPE, "2024-01-15 12:00", 1705316400},
      // Summer time: 12:00 on the clock is 10:00 universal time.
      {CENTRAL_EUROPE, "2024-07-01 12:00:30", 1719828030},
      // Before 1970, down to the second that mktime also gives for a failure.
      {"UTC0", "1969-12-31 23:59:59", -1},
      {"UTC0", "1900-01-01 00:00", -2208988800},
      {CENTRAL_EUROPE, "1000-01-01 01:00", -30610224000},
      // The repeated hour of October: one of its two moments.
      {CENTRAL_EUROPE, "2024-10-27 03:00", 1729994400},
  };
  for (const Case& c : cases) {
    // The zone has to be in force before LocalMoment converts, since the same clock reading is
    // another moment in another zone.
    const TScopedZone zone(c.zone);
    EXPECT_EQ(LocalMoment(ParseLocalTime(c.at)), c.moment) << c.zone << " " << c.at;
  }
}

// A local time that the zone's clock skips is refused, with the readings
// on either side of the gap and the nearer one offered.
TEST(LocalMomentTest, SkippedTimesAreRefusedWithTheNearestValidTime) {
  struct Case {
    const char* zone;
    std::string_view at;
    const char* says;
  };
  // The nearest time is found by distance to the two edges of the gap. 02:30 lies 30:01 after
  // 01:59:59 and 30:00 before 03:00:00, so the later edge is offered; 02:10 lies 10:01 and 50:00
  // away, so the earlier one is. For the skipped day, 09:00 is nine hours and a second from the
  // one edge and fifteen hours from the other.
  const Case cases[] = {
      {CENTRAL_EUROPE, "2024-03-31 02:30",
       "--at 2024-03-31 02:30:00: no such local time in this time zone, its clock skips from 2024-03-31 01:59:59 to "
       "2024-03-31 03:00:00; the nearest is 2024-03-31 03:00:00"},
      {CENTRAL_EUROPE, "2024-03-31 02:10", "the nearest is 2024-03-31 01:59:59"},
      // Samoa moved across the date line and had no 30 December 2011.
      {"Pacific/Apia", "2011-12-30 09:00",
       "its clock skips from 2011-12-29 23:59:59 to 2011-12-31 00:00:00; the nearest is 2011-12-29 23:59:59"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    // The POSIX rule starts with C and needs no database, which is how the two kinds of zone are
    // told apart; a named zone starting with C would slip past this check. GTEST_SKIP leaves the
    // whole test, so rows with named zones belong after the others.
    if (c.zone[0] != 'C' && !fs::exists(fs::path("/usr/share/zoneinfo") / c.zone)) {
      GTEST_SKIP() << "no time-zone database";
    }
    const TScopedZone zone(c.zone);
    try {
      LocalMoment(ParseLocalTime(c.at));
      ADD_FAILURE() << "accepted";
    } catch (const TUsageError& e) {
      // A substring is enough, so the later rows can leave out the part of the message that the
      // first row spells out.
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
}

TEST(InfoReportTest, PlaceEventsRatioAndScene) {
  struct Case {
    double latitude, longitude;
    std::string_view at;
    std::vector<std::string> lines;
  };
  const double zurich_lat = 47 + 22 / 60.0;
  // West is positive, so Zurich, east of Greenwich, has a negative longitude; the report shows it
  // as 8.55000E, with a letter instead of the sign.
  const double zurich_lon = -(8 + 33 / 60.0);
  // The ratio runs from 0 to 0.5 between sunrise and sunset, and from 0.5 to 1 through the night.
  // With the sun up from about 06:26 to 18:39, noon is 334 of 733 minutes into the day, half of
  // which is about 0.228. At 20:00, 81 of 707 night minutes have passed, giving about 0.557.
  const Case cases[] = {
      {zurich_lat,
       zurich_lon,
       "2024-03-21 12:00",
       {"place:       47.36667N 8.55000E", "local time:  2024-03-21 12:00:00 CET",
        "today:       06:26:", "day ratio:   0.2276", "scene:       day"}},
      {zurich_lat, zurich_lon, "2024-03-21 20:00", {"  18:39:", "day ratio:   0.5572", "scene:       night"}},
      {zurich_lat, zurich_lon, "2024-03-21 06:00", {"day ratio:   0.9814", "scene:       night"}},
      {78,
       -15,
       "2024-12-21 12:00",
       {"place:       78.00000N 15.00000E", "today:       none", "scene:       polar night"}},
      {78, -15, "2024-06-21 12:00", {"scene:       polar day", "the sky follows the solar day"}},
      {-33.8667, -151.2, "2024-06-21 12:00", {"place:       33.86670S 151.20000E"}},
  };
  const TScopedZone zone(CENTRAL_EUROPE);
  for (const Case& c : cases) {
    const std::string report = InfoReport(c.latitude, c.longitude, LocalMoment(ParseLocalTime(c.at)));
    for (const std::string& line : c.lines) EXPECT_NE(report.find(line), std::string::npos) << line << "\n" << report;
    // The level and the number of threads depend on the machine, so the expected line is put
    // together from the same functions at run time.
    const std::string painting = std::string("painting:    ") + SimdLevelName() + ", " + std::to_string(PaintThreads());
    EXPECT_NE(report.find(painting), std::string::npos) << report;
  }
}

// Makes the shell take the text literally. A single quote cannot stand inside single quotes, so
// the quoting is closed, an escaped quote added and the quoting opened again: it's becomes
// 'it'\''s'.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Returns the bytes unchanged. A file that cannot be opened gives an empty string and no error, so
// whether a file exists has to be asked separately.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces what the file held. The stream is a temporary, so it is flushed and closed at the end
// of the statement, before the tool is started. Binary mode keeps the \r\n and the lone degree
// bytes of the configurations as written.
void WriteFile(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

struct TRun {
  // Stays -1 when the command did not exit normally, a value that no exit status can have.
  int status = -1;
  std::string out, err;
};

// Gives each test a fresh folder, which serves as the tool's home and takes the output files and
// the captured stdout and stderr. It is deleted afterwards with all it holds.
class RenderToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::path(::testing::TempDir()) / "dayarc-render-XXXXXX").string();
    // mkdtemp replaces the six X in place, so the pattern has to be a writable string that ends in
    // them. If it fails, the ASSERT keeps the test body from running with no folder set.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The tool in a home of its own: the Config.ini it looks for without
  // --config is the test's, never the user's.
  TRun Run(const std::vector<std::string>& args, const char* zone = CENTRAL_EUROPE) const {
    // Appended piece by piece: GCC 12 at -O3 reports a false overlap for
    // "literal" + std::string here.
    std::string command = "env -u XDG_CONFIG_HOME HOME=";
    command += Quoted(dir_.string());
    command += " TZ=";
    command += Quoted(zone);
    command += ' ';
    command += Quoted(DAYARC_RENDER_TOOL);
    // Quoted one by one, so that a value with a space, such as a date and time, reaches the tool
    // as one argument.
    for (const std::string& arg : args) command += " " + Quoted(arg);
    command += " >" + Quoted((dir_ / "stdout").string()) + " 2>" + Quoted((dir_ / "stderr").string());
    const int raw = std::system(command.c_str());
    TRun run;
    // std::system returns a wait status, not the exit code, which has to be taken out of it with
    // these macros.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    // Read at once, as the next Run writes to the same two files.
    run.out = ReadFile(dir_ / "stdout");
    run.err = ReadFile(dir_ / "stderr");
    return run;
  }

  std::string Path(const char* name) const { return (dir_ / name).string(); }

  // The frame the program paints for a ratio, from the same built-in images.
  static PPixmap Frame(int32_t width, int32_t height, double ratio) {
    // The store is emptied on both sides of the painting, so that images left by another test
    // cannot get into the frame and none are left for the next one. Registering has to come before
    // the generator is created.
    ClearResources();
    RegisterBuiltinResources();
    const PWallpaperGenerator g = TWallpaperGenerator::New();
    g->Create(width, height);
    TDayPhase phase;
    phase.Ratio = ratio;
    g->GenerateFor(phase);
    ClearResources();
    return g->Wallpaper;
  }

  fs::path dir_;
};

TEST_F(RenderToolTest, BadArgumentsWriteNothingAndExitWithStatus2) {
  struct Case {
    std::vector<std::string> args;
    std::string message;  // how stderr begins
  };
  const std::string out = Path("out.png");
  // Besides wrong arguments there are paths that exist but cannot serve as a configuration.
  // /dev/zero never ends, so it has to be refused for its kind rather than read through. The row
  // with the skipped hour relies on Run's default zone, where that time does not exist.
  const Case cases[] = {
      {{"--lon", "47", "-o", out}, "dayarc-render: --lon 47: "},
      {{"--size", "64x36", "--at", "2024-13-01 00:00", "-o", out}, "dayarc-render: --at 2024-13-01 00:00: "},
      {{"-o", Path("out.gif")}, "dayarc-render: -o "},
      {{"--config", Path("missing.ini"), "--ratio", "0.3", "--size", "8x8", "-o", out}, "dayarc-render: --config "},
      {{"--info", "-o", out}, "dayarc-render: --info: "},
      {{"--config", dir_.string(), "--info"}, "dayarc-render: --config " + dir_.string() + ": it is a folder"},
      {{"--config", "/dev/zero", "--info"}, "dayarc-render: --config /dev/zero: it is not a regular file"},
      {{"--config", Path("dangling.ini"), "--info"}, "dayarc-render: --config " + Path("dangling.ini") + ": it is a link"},
      {{"--info", "--at", "2024-03-31 02:30"}, "dayarc-render: --at 2024-03-31 02:30:00: no such local time"},
  };
  // The target is never created, so the link itself is there while the file behind it is not.
  fs::create_symlink(dir_ / "nowhere", Path("dangling.ini"));
  for (const Case& c : cases) {
    // Written anew for each row: a tool that opened its output before it had checked all the
    // arguments would empty the file, and the comparison below would show it.
    WriteFile(out, "keep");
    const TRun run = Run(c.args);
    EXPECT_EQ(run.status, 2) << c.message;
    EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << run.err;
    // Exactly one newline means a message of one line, properly ended.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(ReadFile(out), "keep") << c.message;
    EXPECT_FALSE(fs::exists(Path("out.gif")));
  }
}

TEST_F(RenderToolTest, BitmapHoldsTheProgramsBytesAndPngTheSamePicture) {
  const PPixmap frame = Frame(64, 36, 0.3);
  // The expected file comes from the SaveBitmap of the app, so the two bitmaps can be compared
  // byte for byte.
  SaveBitmap(*frame, Path("expected.bmp"));

  ASSERT_EQ(Run({"-o", Path("frame.bmp"), "--ratio", "0.3", "--size", "64x36"}).status, 0);
  // EXPECT_TRUE rather than EXPECT_EQ, which would print both files as text on a mismatch.
  EXPECT_TRUE(ReadFile(Path("frame.bmp")) == ReadFile(Path("expected.bmp")));

  ASSERT_EQ(Run({"--size", "64x36", "--ratio", "0.3", "-o", Path("frame.png")}).status, 0);
  const std::string png = ReadFile(Path("frame.png"));
  // The same picture can be packed into different PNG bytes, so the file is decoded and its pixels
  // are compared.
  const PPixmap decoded = DecodePng({reinterpret_cast<const uint8_t*>(png.data()), png.size()});
  ASSERT_EQ(decoded->width, 64);
  ASSERT_EQ(decoded->height, 36);
  // Counted first and checked once, so a wrong picture gives one failure rather than up to 2304.
  int differing = 0;
  for (int32_t y = 0; y < 36; ++y) {
    for (int32_t x = 0; x < 64; ++x) differing += decoded->ReadPixel(x, y) != frame->ReadPixel(x, y);
  }
  EXPECT_EQ(differing, 0);
}

TEST_F(RenderToolTest, AFileThatCannotBeWrittenIsReported) {
  for (const char* name : {"missing/frame.bmp", "missing/frame.png"}) {
    const TRun run = Run({"-o", Path(name), "--ratio", "0.3", "--size", "8x8"});
    // Status 1 is for arguments that were fine but whose output failed, as against 2 for bad
    // arguments. The folder is absent, and the tool is expected not to create it.
    EXPECT_EQ(run.status, 1) << name;
    EXPECT_NE(run.err.find("missing/frame"), std::string::npos) << run.err;
  }
}

TEST_F(RenderToolTest, ContactSheetOfOneDay) {
  // The size asked for is 64x36, yet the cells of the sheet are expected at 320 x 180 all the
  // same.
  const TRun run = Run({"--sheet", "--size", "64x36", "--at", "2024-06-21 00:00", "--lat", "47.3667N", "--lon", "8.55E",
                        "-o", Path("sheet.png")});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string png = ReadFile(Path("sheet.png"));
  const PPixmap sheet = DecodePng({reinterpret_cast<const uint8_t*>(png.data()), png.size()});
  // Six columns and four rows of 320 x 180 frames with their labels, 12
  // pixels apart.
  ASSERT_EQ(sheet->width, 6 * 320 + 7 * 12);
  // Each of the four rows is a frame of 180 and a label of 24 pixels, with five gaps around them:
  // 816 + 60 = 876. The width above comes to 1920 + 84 = 2004.
  ASSERT_EQ(sheet->height, 4 * (180 + 24) + 5 * 12);
  // Midnight (first row) is darker than noon (third row) in Zurich.
  const auto brightness = [&](int32_t top) {
    int64_t sum = 0;
    for (int32_t y = top; y < top + 180; ++y) {
      for (int32_t x = 12; x < 12 + 320; ++x) {
        const TColor c = sheet->ReadPixel(x, y);
        sum += ColorRed(c) + ColorGreen(c) + ColorBlue(c);
      }
    }
    return sum;
  };
  // Rows start 180 + 24 + 12 = 216 pixels apart, so the third begins at 12 + 432 = 444. With 24
  // frames over the day, six to a row, its first frame is number 12 counted from 0, which is noon.
  EXPECT_LT(brightness(12), brightness(12 + 2 * (180 + 24 + 12)));
}

TEST_F(RenderToolTest, InfoReadsTheConfigurationAndCreatesNoFile) {
  // The literal is split before the E because E is a hex digit and would be read as part of the
  // escape; N is not one, so the latitude needs no split.
  WriteFile(Path("Config.ini"),
            "Latitude = 78\xB0N\r\nLongitude = 15\xB0"
            "E\r\n");
  const TRun run = Run({"--info", "--config", Path("Config.ini"), "--at", "2024-12-21 12:00"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.rfind("config:      " + Path("Config.ini") + "\nplace from:  Latitude and Longitude\n"
                          "place:       78.00000N 15.00000E\n", 0), 0u) << run.out;
  EXPECT_NE(run.out.find("scene:       polar night"), std::string::npos) << run.out;
  // The file has no Theme line, so the theme is reported as off.
  EXPECT_NE(run.out.find("theme:       off\n"), std::string::npos) << run.out;

  // The theme of that moment and its next switch, as dayarc would show it.
  WriteFile(Path("Theme.ini"), "Latitude = 78\xB0N\r\nLongitude = 15\xB0" "E\r\nTheme = sun\r\nThemeOffset = 15\r\n");
  const TRun theme = Run({"--info", "--config", Path("Theme.ini"), "--at", "2024-12-21 12:00"});
  EXPECT_EQ(theme.status, 0) << theme.err;
  // At 78 degrees north the sun stays down for weeks around the solstice, so the next switch has
  // to be searched for far beyond the following day. The day of the month is left open.
  EXPECT_NE(theme.out.find("theme:       sun, 15 minutes offset, dark now; light at 2025-02-"), std::string::npos)
      << theme.out;
  // Three sources compete here: --lon goes before Place, and Place before Latitude and Longitude.
  // The result mixes them, with Tokyo's latitude and the longitude of the option; the 78 degrees
  // of the first line are not used.
  WriteFile(Path("Place.ini"), "Latitude = 78\xB0N\nPlace = Tokyo\n");
  const TRun place = Run({"--info", "--config", Path("Place.ini"), "--lon", "15E"});
  EXPECT_NE(place.out.find("place from:  --lon, the latitude from Place on line 2, the city Tokyo (Asia/Tokyo), over "
                           "Latitude and Longitude\nplace:       35.65444N 15.00000E\n"), std::string::npos) << place.out;

  // Without --config: the Config.ini beside the program, or the default
  // file's place without writing one.
  // Problems of the file are said, the settings read all the same.
  WriteFile(Path("Sydney.ini"), "Latitude = 33\xB0" "52'S ; Sydney\r\nLongitude = 151\xB0" "12' East\r\n");
  const TRun sydney = Run({"--info", "--config", Path("Sydney.ini"), "--at", "2024-06-21 12:00"});
  EXPECT_EQ(sydney.status, 0) << sydney.err;
  EXPECT_NE(sydney.out.find("place:       33.86667S 151.20000E"), std::string::npos) << sydney.out;
  // The file holds the degree sign as one byte, while the message shows it in UTF-8. The whole of
  // stderr is compared, so "12' East" on the second line has to pass without a message.
  EXPECT_EQ(sydney.err, "dayarc-render: " + Path("Sydney.ini") +
                            ":1: \"Latitude = 33\xC2\xB0" "52'S ; Sydney\": text after the hemisphere ignored: "
                            "\"; Sydney\"; read as 33.86667\xC2\xB0 S\n");

  const fs::path beside = fs::path(DAYARC_RENDER_TOOL).parent_path() / "Config.ini";
  // A Config.ini may already lie beside the tool in the build folder. It would then be read, and
  // the expectations about a missing file would not hold, so they are left out.
  const bool existed = fs::exists(beside);
  const TRun plain = Run({"--info"});
  EXPECT_EQ(plain.status, 0) << plain.err;
  if (!existed) {
    EXPECT_FALSE(fs::exists(beside));
    // With XDG_CONFIG_HOME unset, the path is built from HOME, which Run points at the test's
    // folder.
    const std::string file = (dir_ / ".config" / "dayarc" / "Config.ini").string();
    // A POSIX rule names no city, so the place falls back to Zurich; the run below, with
    // America/New_York, takes its place from the zone's name.
    EXPECT_EQ(plain.out.rfind("config:      none yet: dayarc writes " + file + " on its first start\n"
                              "place from:  the built-in default (Zurich): the time zone " + CENTRAL_EUROPE +
                              " (TZ) names no city; set Place in Config.ini to yours\n"
                              "place:       47.36667N 8.55000E\n", 0), 0u) << plain.out;
    // The place of the time zone, as dayarc's first start writes it.
    const TRun new_york = Run({"--info", "--at", "2026-06-21 12:00"}, "America/New_York");
    EXPECT_NE(new_york.out.find("place from:  the time zone America/New_York (New York)\n"
                                "place:       40.71417N 74.00639W\n"), std::string::npos) << new_york.out;
    EXPECT_NE(new_york.out.find("scene:       day\n"), std::string::npos) << new_york.out;
    // Checked after both runs: a report names the path but leaves writing the file to dayarc.
    EXPECT_FALSE(fs::exists(file));
  }
}

TEST_F(RenderToolTest, VersionIsThatOfDayarc) {
  const TRun run = Run({"--version"});
  EXPECT_EQ(run.status, 0);
  // substr(6) drops the six letters of "dayarc" from the program's own version text, so that text
  // has to begin with the name. The rest, line end included, must be the same in both programs.
  EXPECT_EQ(run.out, "dayarc-render" + VersionText().substr(6));
  EXPECT_EQ(run.err, "");
}

}  // namespace
}  // namespace dayarc::render_tool
