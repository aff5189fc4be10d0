// The one angle reader, as Config.ini and the preview tool both use it.
#include "config/angle_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "config/text_decoding.h"

namespace dayarc {
namespace {

// Angles carry one sign rule throughout: N and W count as positive, S and E as negative. So 8°33'E
// is expected as -(8 + 33/60) = -8.55, while W 70.5 stays 70.5.
constexpr TAngleAxis LAT = TAngleAxis::Latitude;
constexpr TAngleAxis LON = TAngleAxis::Longitude;
using P = TAngleProblem;

// A problem does not always make a reading useless. The rows here with TrailingText, NoHemisphere
// or SignWithHemisphere still give degrees to work with; the problem is then a remark beside the
// value.
TEST(ReadAngleTest, Table) {
  struct TCase {
    const char* text;  // UTF-8
    TAngleAxis axis;
    double degrees;    // when usable
    TAngleProblem problem;
  };
  // The marks vary on purpose: °, º and ˚ for degrees; ', ′, ’ and ´ for minutes; " or two
  // apostrophes for seconds. Blanks may split even a number as long as the marks are there, so 4 7
  // ° 2 2 ' N is 47 + 22/60. A minus sign and a letter both take effect: -47°S is south negated,
  // hence +47.
  const TCase cases[] = {
      {"47°22'N", LAT, 47 + 22 / 60.0, P::None},
      {"47 ° 22 ' N", LAT, 47 + 22 / 60.0, P::None},
      {"8°33'30\"e", LON, -(8 + 33 / 60.0 + 30 / 3600.0), P::None},
      {"8°33'30''E", LON, -(8 + 33 / 60.0 + 30 / 3600.0), P::None},
      {"69°39′N", LAT, 69 + 39 / 60.0, P::None},
      {"18°57’E", LON, -(18 + 57 / 60.0), P::None},
      {"47º22´N", LAT, 47 + 22 / 60.0, P::None},
      {"47˚22'N", LAT, 47 + 22 / 60.0, P::None},
      {"47.3667N", LAT, 47.3667, P::None},
      {"47.3667 North", LAT, 47.3667, P::None},
      {"+47°N", LAT, 47.0, P::None},
      {"47°22N", LAT, 47 + 22 / 60.0, P::None},
      {"47°22.5'N", LAT, 47 + 22.5 / 60, P::None},
      {"47°22'30.5\"S", LAT, -(47 + 22 / 60.0 + 30.5 / 3600), P::None},
      {"N47°22'", LAT, 47 + 22 / 60.0, P::None},
      {"w 70.5", LON, 70.5, P::None},
      {"0E", LON, 0.0, P::None},
      {"180W", LON, 180.0, P::None},
      {"90°S", LAT, -90.0, P::None},
      {"33°52'S;Sydney", LAT, -(33 + 52 / 60.0), P::TrailingText},
      {"47°NE", LAT, 47.0, P::TrailingText},
      {"151°12'Eastwards", LON, -151.2, P::TrailingText},
      {"4 7 ° 2 2 ' N", LAT, 47 + 22 / 60.0, P::None},
      // A latitude without a letter is signed, north positive, as maps
      // write it; the sign holds for the whole angle.
      {"47.37", LAT, 47.37, P::None},
      {"-33.45", LAT, -33.45, P::None},
      {"+12.5", LAT, 12.5, P::None},
      {"47.9°", LAT, 47.9, P::None},
      {"-33°27'", LAT, -(33 + 27 / 60.0), P::None},
      {"30\"", LAT, 30 / 3600.0, P::None},
      // A longitude without one keeps the older reading: west positive.
      {"8°33'", LON, 8.55, P::NoHemisphere},
      {"70.67", LON, 70.67, P::NoHemisphere},
      {"-70.6693", LON, -70.6693, P::NoHemisphere},
      {"-8°33'", LON, -8.55, P::NoHemisphere},
      {"-47°N", LAT, -47.0, P::SignWithHemisphere},
      {"-47°S", LAT, 47.0, P::SignWithHemisphere},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.text);
    const TAngleReading reading = ReadAngle(DecodeUtf8OrLatin1(c.text), c.axis);
    EXPECT_TRUE(reading.Usable);
    EXPECT_EQ(reading.Problem, c.problem);
    // The comparison allows a few units in the last place, because sums such as 47 + 22/60 +
    // 30/3600 need not round the same way in the reader.
    EXPECT_DOUBLE_EQ(reading.Degrees, c.degrees);
    // The description is empty exactly when there is no problem, so an empty text can stand for
    // "nothing to say".
    EXPECT_EQ(DescribeAngleProblem(reading, c.axis).empty(), c.problem == P::None);
  }
}

// The counterpart of the table above: nothing here yields a value, and the description is compared
// in full, since it is what tells the user how to write the angle.
TEST(ReadAngleTest, Refused) {
  struct TCase {
    const char* text;
    TAngleAxis axis;
    TAngleProblem problem;
    const char* says;
  };
  // The limits themselves are allowed: 90°S and 180W pass above, 90.0001S and 180.5E fail here,
  // and minutes and seconds must stay below 60. The row of several hundred nines fits no built-in
  // integer type and must still end as out of range. Where the intended angle can be made out, the
  // text offers it, as 33°27'S for 33 27 S; otherwise it gives an example that suits the axis.
  const TCase cases[] = {
      {"91°N", LAT, P::OutOfRange, "more than 90 degrees"},
      {"90.0001S", LAT, P::OutOfRange, "more than 90 degrees"},
      {"180.5E", LON, P::OutOfRange, "more than 180 degrees"},
      {"999999999999°N", LAT, P::OutOfRange, "more than 90 degrees"},
      {"9999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
       "99999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
       "999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999N",
       LAT, P::OutOfRange, "more than 90 degrees"},
      {"47°60'N", LAT, P::OutOfRange, "minutes of 60 or more"},
      {"47°75'", LAT, P::OutOfRange, "minutes of 60 or more"},
      {"47°1'60\"N", LAT, P::OutOfRange, "seconds of 60 or more"},
      {"95°", LAT, P::OutOfRange, "more than 90 degrees"},
      {"8°33'E", LAT, P::WrongHemisphere, "E is no hemisphere of a latitude (N or S)"},
      {"47°N", LON, P::WrongHemisphere, "N is no hemisphere of a longitude (E or W)"},
      {"", LAT, P::Empty, "no angle"},
      {"  ", LON, P::Empty, "no angle"},
      // Not one of the forms: refused, with the form it resembles.
      {"\"33°27'S\"", LAT, P::Quoted, "quotes are no part of an angle; write 33°27'S"},
      {"'70°40'W'", LON, P::Quoted, "quotes are no part of an angle; write 70°40'W"},
      {"“47.5N”", LAT, P::Quoted, "quotes are no part of an angle; write 47.5N"},
      {"\"x\"", LAT, P::Quoted, "quotes are no part of an angle, such as 47°22'N or -33.45"},
      {"33 27 S", LAT, P::SpacedNumbers, "numbers with only a space between them are no angle; write 33°27'S"},
      {"70 40 30 W", LON, P::SpacedNumbers, "numbers with only a space between them are no angle; write 70°40'30\"W"},
      {"1 30 E", LON, P::SpacedNumbers, "numbers with only a space between them are no angle; write 1°30'E"},
      {"47°22 30N", LAT, P::SpacedNumbers, "numbers with only a space between them are no angle, such as 47°22'N or -33.45"},
      {"33deg27'S", LAT, P::UnusualForm, "not an angle in a known form; write 33°27'S"},
      {"33 DEGREES 27'S", LAT, P::UnusualForm, "not an angle in a known form; write 33°27'S"},
      {"°22'N", LAT, P::UnusualForm, "not an angle in a known form, such as 47°22'N or -33.45"},
      {"12'5°N", LAT, P::UnusualForm, "not an angle in a known form, such as 47°22'N or -33.45"},
      {"$2F°N", LAT, P::UnusualForm, "not an angle in a known form, such as 47°22'N or -33.45"},
      {"47.5°22'N", LAT, P::UnusualForm, "not an angle in a known form, such as 47°22'N or -33.45"},
      {"47°22'O", LON, P::UnusualForm, "not an angle in a known form, such as 8°33'E or 70.67W"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.text);
    const TAngleReading reading = ReadAngle(DecodeUtf8OrLatin1(c.text), c.axis);
    // Degrees is not compared, as a refused reading has no value to rely on.
    EXPECT_FALSE(reading.Usable);
    EXPECT_EQ(reading.Problem, c.problem);
    EXPECT_EQ(DescribeAngleProblem(reading, c.axis), c.says);
  }
}

// Blanks are skipped while an angle is read, yet the remark has to show the user's own text: the
// blank before the semicolon goes, the one inside "; Sydney" stays.
TEST(ReadAngleTest, TrailingTextIsQuotedAsWritten) {
  const TAngleReading reading = ReadAngle(U"33°52'S ; Sydney", LAT);
  EXPECT_EQ(DescribeAngleProblem(reading, LAT), "text after the hemisphere ignored: \"; Sydney\"");
}

// A longitude without a letter is ambiguous, so the advice spells out both choices. The sign is
// dropped first: -70.6693 becomes 70.6693W or 70.6693E, never a sign together with a letter.
TEST(ReadAngleTest, LetterlessLongitudeSaysWhatToWrite) {
  struct TCase {
    const char* text;
    const char* advice;
  };
  const TCase cases[] = {
      {"70.67", "write 70.67W for west or 70.67E for east, or the place as a map gives it (east positive): "
                "Place = latitude, longitude"},
      {" -70.6693 ", "write 70.6693W for west or 70.6693E for east"},
      {"8°33'", "write 8°33'W for west or 8°33'E for east"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.text);
    const TAngleReading reading = ReadAngle(DecodeUtf8OrLatin1(c.text), LON);
    // rfind with position 0 returns 0 only if the advice begins with the expected text, so rows
    // may give just its start.
    EXPECT_EQ(LetterAdvice(reading).rfind(c.advice, 0), 0u) << LetterAdvice(reading);
  }
  // No advice is due once a letter is given, nor for a latitude, whose sign already settles north
  // or south.
  EXPECT_EQ(LetterAdvice(ReadAngle(U"70.67W", LON)), "");
  EXPECT_EQ(LetterAdvice(ReadAngle(U"-33.45", LAT)), "");
}

TEST(ReadAngleTest, HemisphereGiven) {
  EXPECT_EQ(ReadAngle(U"33°S", LAT).Hemisphere, 'S');
  EXPECT_EQ(ReadAngle(U"W 70", LON).Hemisphere, 'W');
  // The letter is reported as found, before or after the number, and is not worked out from the
  // sign: -33 lies south but gives 0.
  EXPECT_EQ(ReadAngle(U"-33", LAT).Hemisphere, 0);
}

// The sign turns into a letter and five decimals are kept, so 47 + 22/60 is rounded up to
// 47.36667, and -8.55 as a longitude is 8.55000° E.
TEST(FormatAngleTest, Hemispheres) {
  EXPECT_EQ(FormatAngle(47 + 22 / 60.0, LAT), "47.36667° N");
  EXPECT_EQ(FormatAngle(-33.5, LAT), "33.50000° S");
  EXPECT_EQ(FormatAngle(-8.55, LON), "8.55000° E");
  EXPECT_EQ(FormatAngle(151.2, LON), "151.20000° W");
}

// The encoding is found from the bytes alone: a byte order mark decides first, then valid UTF-8,
// and whatever is left is Latin-1. Plain ASCII therefore counts as UTF-8.
TEST(DecodeTextTest, Encodings) {
  struct TCase {
    const char* name;
    std::string bytes;
    std::u32string text;
    TTextEncoding encoding;
  };
  // The UTF-16 rows pass a length because their zero bytes would otherwise end the string early.
  // The pair D83D DE00 gives 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600. In the last row the lone
  // surrogate and the odd byte each become U+FFFD.
  const TCase cases[] = {
      {"ASCII", "a=1", U"a=1", TTextEncoding::Utf8},
      {"Latin-1 degree", "47\xB0N", U"47°N", TTextEncoding::Latin1},
      {"UTF-8 degree", "47\xC2\xB0N", U"47°N", TTextEncoding::Utf8},
      {"overlong UTF-8 is Latin-1", "\xC0\xAF", U"\u00C0\u00AF", TTextEncoding::Latin1},
      {"cut-off UTF-8 is Latin-1", "47\xE2\x80", U"47\u00E2\u0080", TTextEncoding::Latin1},
      {"UTF-8 BOM", "\xEF\xBB\xBF" "a", U"a", TTextEncoding::Utf8WithBom},
      {"UTF-16 LE pair", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), U"\U0001F600", TTextEncoding::Utf16LE},
      {"UTF-16 BE", std::string("\xFE\xFF\x00\x61\x00\xB0", 6), U"a°", TTextEncoding::Utf16BE},
      {"UTF-16 lone surrogate, odd byte", std::string("\xFF\xFE\x00\xD8\x61", 5), U"\uFFFD\uFFFD",
       TTextEncoding::Utf16LE},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TTextEncoding encoding = TTextEncoding::Latin1;
    // This call also fills in encoding, so it has to come before the check of it.
    EXPECT_EQ(DecodeText(c.bytes, &encoding), c.text);
    EXPECT_EQ(encoding, c.encoding);
  }
  // The way back: U+00B0 takes two bytes and U+1F600, beyond 16 bits, takes four.
  EXPECT_EQ(EncodeUtf8(U"47°N \U0001F600"), "47\xC2\xB0N \xF0\x9F\x98\x80");
}

}  // namespace
}  // namespace dayarc
