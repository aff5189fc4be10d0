/*
 * Checks how command-line arguments become a TRenderOptions and how unusable ones are turned down.
 * Parse passes a list of words to ParseRenderOptions; accepted lists are compared field by field,
 * while refused ones have to throw a TUsageError, whose text is then examined. The angle table
 * calls ParseLatitude and ParseLongitude directly, so it covers the syntax without the rest of a
 * command line. Messages are matched in part, so wording outside the listed pieces may change
 * freely.
 */
#include "tools/render/render_options.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace dayarc::render_tool {
namespace {

TRenderOptions Parse(std::vector<std::string_view> args) { return ParseRenderOptions(args); }

TEST(RenderOptionsTest, ReadsEveryOption) {
  const TRenderOptions o = Parse({"-o", "Frame.PNG", "--config", "my.ini", "--size", "1280x720", "--at",
                                  "2024-02-29 23:59:58", "--lat", "47.3667N", "--lon", "8.55E"});
  // An ASSERT rather than an EXPECT, since the next line dereferences the optional, which is
  // undefined while it is empty.
  ASSERT_TRUE(o.Output);
  EXPECT_EQ(*o.Output, "Frame.PNG");
  // The kind follows from the ending of the file name, whatever its case: .PNG here, .bmp further
  // down.
  EXPECT_EQ(o.OutputKind, TOutputKind::Png);
  EXPECT_EQ(o.ConfigPath.value_or(""), "my.ini");
  ASSERT_TRUE(o.Size);
  EXPECT_EQ(o.Size->Width, 1280);
  EXPECT_EQ(o.Size->Height, 720);
  ASSERT_TRUE(o.At);
  EXPECT_EQ(o.At->Year, 2024);
  EXPECT_EQ(o.At->Month, 2);
  EXPECT_EQ(o.At->Day, 29);
  EXPECT_EQ(o.At->Hour, 23);
  EXPECT_EQ(o.At->Minute, 59);
  EXPECT_EQ(o.At->Second, 58);
  EXPECT_DOUBLE_EQ(o.Latitude.value_or(0), 47.3667);
  // East is negative, so 8.55E has to come back as -8.55. The fallback 0 differs from the expected
  // value, so a missing longitude fails here as well.
  EXPECT_DOUBLE_EQ(o.Longitude.value_or(0), -8.55);
  EXPECT_FALSE(o.Info || o.Sheet || o.Help || o.Ratio);

  const TRenderOptions bmp = Parse({"--ratio", "0.75", "-o", "out/wall.bmp"});
  EXPECT_EQ(bmp.OutputKind, TOutputKind::Bitmap);
  EXPECT_EQ(bmp.Ratio.value_or(-1), 0.75);
  // A report is not painted into a file, so --info has to be accepted without -o.
  EXPECT_TRUE(Parse({"--info", "--lat", "78N"}).Info);
  EXPECT_TRUE(Parse({"--sheet", "-o", "day.png"}).Sheet);
  // --help wins over the unknown option in front of it, which would otherwise be refused.
  EXPECT_TRUE(Parse({"--bogus", "--help"}).Help);
}

// The degree sign typed in UTF-8, and as the one byte of Config.ini.
const std::string DEG = "\xC2\xB0";
// Joined at run time rather than written inside the angle literals: in "\xB022" the digits of the
// minutes would be taken as part of the hex escape.
const std::string LATIN1_DEG = "\xB0";

// North and west positive, as in Config.ini.
TEST(RenderOptionsTest, AnglesInConfigSyntaxOrDecimalWithHemisphere) {
  struct Case {
    bool latitude;
    std::string text;
    double degrees;
  };
  // The expected values are written as sums of degrees, minutes and seconds. For 8 degrees 33'30"
  // east that is -(8 + 0.55 + 0.00833), about -8.55833.
  const Case cases[] = {
      {true, "47" + DEG + "22'N", 47 + 22 / 60.0},
      {true, "47" + LATIN1_DEG + "22'N", 47 + 22 / 60.0},
      {true, "33" + DEG + "52's", -(33 + 52 / 60.0)},
      {true, "22'N", 22 / 60.0},
      {true, "47.3667N", 47.3667},
      {true, "90S", -90},
      {false, "8" + DEG + "33'E", -8.55},
      {false, "8" + DEG + "33'30\"E", -(8 + 33 / 60.0 + 30 / 3600.0)},
      {false, "151" + DEG + "12'w", 151.2},
      {false, "8.55E", -8.55},
      {false, "0W", 0},
      // Read as they plainly say, by Config.ini's own reader.
      {true, "47.5" + DEG + "N", 47.5},
      {true, "69" + DEG + "39\xE2\x80\xB2N", 69 + 39 / 60.0},
      {true, "S33" + DEG + "52'", -(33 + 52 / 60.0)},
      {true, "47\xBA" "22'N", 47 + 22 / 60.0},
      {false, "151" + DEG + "12' East", -151.2},
      // A latitude has one sign convention only: north positive.
      {true, "47.37", 47.37},
      {true, "-33.45", -33.45},
  };
  for (const Case& c : cases) {
    const double degrees = c.latitude ? ParseLatitude(c.text) : ParseLongitude(c.text);
    // Sixtieths such as 22/60 have no exact binary value, and the reader may add the parts in
    // another order, so a tiny difference is allowed.
    EXPECT_NEAR(degrees, c.degrees, 1e-12) << c.text;
  }
}

TEST(RenderOptionsTest, BadArgumentsAreNamedInTheMessage) {
  struct Case {
    std::vector<std::string_view> args;
    std::string_view starts, mentions;
  };
  const std::string seventy_five_minutes = "47" + DEG + "75'N";
  // Some rows look alike but test different rules. 0x100 is a width of 0 and a height of 100, well
  // formed but out of range, while -5x100 already fails on its form. nan does read as a number,
  // yet lies in no interval, so it gets the range message and 0.2x the "not a number" one.
  const Case cases[] = {
      {{"--lat", "\"47.37N\"", "-o", "a.png"}, "--lat \"47.37N\":", "quotes are no part of an angle; write 47.37N"},
      {{"--lon", "-8.55", "-o", "a.png"}, "--lon -8.55:", "bare number"},
      {{"--lon", "8", "-o", "a.png"}, "--lon 8:", "bare number"},
      {{"--lat", "8.55E", "-o", "a.png"}, "--lat 8.55E:", "N or S"},
      {{"--lon", "47N", "-o", "a.png"}, "--lon 47N:", "E or W"},
      {{"--lat", "33" + DEG + "52'S;Sydney", "-o", "a.png"}, "--lat 33", "text after the hemisphere"},
      // Config.ini reads these with a message; here they are refused.
      {{"--lat", seventy_five_minutes, "-o", "a.png"}, "--lat 47", "minutes of 60 or more"},
      {{"--lat", "-47N", "-o", "a.png"}, "--lat -47N:", "minus sign"},
      {{"--lat", "12'5" + DEG + "N", "-o", "a.png"}, "--lat 12'5", "not an angle in a known form"},
      {{"--lat", "91N", "-o", "a.png"}, "--lat 91N:", "90 degrees"},
      {{"--lon", "180.5E", "-o", "a.png"}, "--lon 180.5E:", "180 degrees"},
      {{"--lat"}, "--lat:", "needs an angle"},
      {{"-o", "frame.jpg"}, "-o frame.jpg:", ".bmp or .png"},
      {{"-o", "png"}, "-o png:", ".bmp or .png"},
      {{"-o", "dir.png/frame"}, "-o dir.png/frame:", ".bmp or .png"},
      {{"-o", "a.png", "-o", "b.png"}, "-o:", "more than once"},
      {{"--size", "1920*1080", "-o", "a.png"}, "--size 1920*1080:", "WIDTHxHEIGHT"},
      {{"--size", "0x100", "-o", "a.png"}, "--size 0x100:", "between 1 and"},
      {{"--size", "-5x100", "-o", "a.png"}, "--size -5x100:", "WIDTHxHEIGHT"},
      {{"--at", "2024-02-30 10:00", "-o", "a.png"}, "--at 2024-02-30 10:00:", "no such date"},
      {{"--at", "2023-02-29 10:00", "-o", "a.png"}, "--at 2023-02-29 10:00:", "no such date"},
      {{"--at", "2024-03-21 24:00", "-o", "a.png"}, "--at 2024-03-21 24:00:", "no such time"},
      {{"--at", "2024-03-21T12:00", "-o", "a.png"}, "--at 2024-03-21T12:00:", "YYYY-MM-DD"},
      {{"--at", "2024-3-21 12:00", "-o", "a.png"}, "--at 2024-3-21 12:00:", "YYYY-MM-DD"},
      {{"--ratio", "1", "-o", "a.png"}, "--ratio 1:", "[0, 1)"},
      {{"--ratio", "-0.1", "-o", "a.png"}, "--ratio -0.1:", "[0, 1)"},
      {{"--ratio", "nan", "-o", "a.png"}, "--ratio nan:", "[0, 1)"},
      {{"--ratio", "0.2x", "-o", "a.png"}, "--ratio 0.2x:", "not a number"},
      {{"--ratio", "0.3", "--at", "2024-03-21 12:00", "-o", "a.png"}, "--ratio:", "--at"},
      {{"--ratio", "0.3", "--sheet", "-o", "a.png"}, "--ratio:", "--sheet"},
      {{"--info", "-o", "a.png"}, "--info:", "drop -o"},
      {{"--sheet", "-o", "a.bmp"}, "--sheet:", ".png"},
      {{"--lat", "47N"}, "-o FILE", "--info"},
      {{"--frobnicate", "-o", "a.png"}, "--frobnicate:", "unknown"},
  };
  for (const Case& c : cases) {
    try {
      Parse(c.args);
      // ADD_FAILURE does not leave the loop, so the remaining rows are still tried. An exception
      // of another type is not caught below and fails the test.
      ADD_FAILURE() << "accepted: " << c.starts;
    } catch (const TUsageError& e) {
      const std::string message = e.what();
      // With start position 0, rfind can match nowhere but at the beginning, so this is a test for
      // a prefix.
      EXPECT_EQ(message.rfind(c.starts, 0), 0u) << message;
      EXPECT_NE(message.find(c.mentions), std::string::npos) << message;
      EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
  }
}

}  // namespace
}  // namespace dayarc::render_tool
