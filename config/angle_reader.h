// The one reader of an angle of latitude or longitude, for Config.ini and for
// the preview tool's --lat and --lon.
//
// The forms: degrees, minutes and seconds with their signs (47°22'N,
// 8°33'30"E), each part optional (22'N), the last given part possibly with a
// decimal point or comma (47.3667N, 47.9°N, 47°22.5'N); the degree sign
// also as º (the ordinal sign beside it on many keyboards) or ˚, minutes
// also as ′ ’ ´, seconds also as ″ ” or two apostrophes. The hemisphere is
// the letter right after the angle, N S E W in either case, or the word
// North, South, East, West; also right before it (S33°52', as satellite
// receivers write it). Spaces carry no meaning, except between two numbers.
// A latitude without a letter is signed, north positive, as every map and
// receiver writes it; a longitude without one keeps the reading of earlier
// versions, west positive.
#pragma once

#include <string>
#include <string_view>

namespace dayarc {

enum class TAngleAxis { Latitude, Longitude };

enum class TAngleProblem {
  None,
  // Read, with something the user should hear about:
  NoHemisphere,        // a longitude without E or W: read as earlier
                       // versions did, west positive
  TrailingText,        // text after the hemisphere, ignored
  SignWithHemisphere,  // "-47°N": the sign negates the degrees, the letter
                       // the result, as earlier versions did
  // Not read; the setting keeps what it had:
  Empty,            // no angle at all
  WrongHemisphere,  // N or S for a longitude, E or W for a latitude
  OutOfRange,       // beyond 90° or 180°, or a minute or second of 60 or more
  Quoted,           // "33°27'S" in quotes
  SpacedNumbers,    // 33 27 S: numbers with only a space between them
  UnusualForm,      // anything else that is none of the forms (33deg27'S)
};

struct TAngleReading {
  // Signed degrees, north and WEST positive; meaningful when Usable.
  double Degrees = 0.0;
  bool Usable = true;
  TAngleProblem Problem = TAngleProblem::None;
  // TrailingText: the ignored text; OutOfRange: what is out of range;
  // NoHemisphere: the angle as written without its sign; Quoted,
  // SpacedNumbers, UnusualForm: the form it resembles, "" when none.
  std::string Detail;
  // The hemisphere letter given, 0 for none.
  char Hemisphere = 0;
};

TAngleReading ReadAngle(std::u32string_view text, TAngleAxis axis);

// One phrase for the problem of a reading, such as "no hemisphere letter (N
// or S) after the angle"; "" when there is none.
std::string DescribeAngleProblem(const TAngleReading& reading, TAngleAxis axis);

// For a longitude without a letter, exactly what to write instead ("write
// 70.67W for west or 70.67E for east, or ..."); "" for any other reading.
std::string LetterAdvice(const TAngleReading& reading);

// "47.36667° N", "8.55000° E": a setting as a person reads it.
std::string FormatAngle(double degrees, TAngleAxis axis);

}  // namespace dayarc
