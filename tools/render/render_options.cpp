/*
 * Turns the command line into a TRenderOptions, or throws TUsageError with a one-line reason.
 * ParseRenderOptions walks the arguments once for --help and --version and once for the rest,
 * hands each value to its own parser, and checks last which options go together. LocalMoment is
 * used later, when a parsed local time has to become a moment: it asks mktime and compares the
 * answer with the question to find times the zone's clock skips. Syntax and calendar are thus
 * checked while parsing, the time zone only on conversion.
 */
#include "tools/render/render_options.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <string>
#include <system_error>

#include "config/angle_reader.h"
#include "config/text_decoding.h"
#include "solar/solar_clock.h"

namespace dayarc::render_tool {

// The limits told here, such as the years and the range of the ratio, are repeated by hand from
// the parsers below; change both together.
const char USAGE[] =
    "Usage: dayarc-render -o FILE [options]\n"
    "       dayarc-render --info [options]\n"
    "Paints the wallpaper that dayarc would paint, into FILE: a .bmp file holds\n"
    "exactly the bytes dayarc writes, a .png file the same picture.\n"
    "\n"
    "  -o FILE          write the frame to FILE (.bmp or .png)\n"
    "  --config FILE    read the place from FILE (a readable regular file)\n"
    "                   instead of the Config.ini that dayarc reads; when that\n"
    "                   is missing, the place of dayarc's default file\n"
    "                   (47°22'N 8°33'E), without creating it\n"
    "  --size WxH       frame size in pixels (default: the primary screen's)\n"
    "  --at \"YYYY-MM-DD HH:MM[:SS]\"\n"
    "                   paint for this local time of the time zone (TZ) instead\n"
    "                   of now; years 1000 to 9999 (before 1970 too, where the\n"
    "                   system's clock functions reach); a time that the zone's\n"
    "                   clock skips (a change to summer time) is refused\n"
    "  --ratio D        paint for the day ratio D in [0, 1) without the clock:\n"
    "                   0 sunrise, 0.25 midday, 0.5 sunset, 0.75 midnight\n"
    "  --lat ANGLE      latitude, such as 47°22'N or 47.3667N (the forms of\n"
    "                   Config.ini; quote it for the shell: --lat \"47°22'N\")\n"
    "  --lon ANGLE      longitude, such as 8°33'E or 8.55E; a bare number is\n"
    "                   refused, because Config.ini counts west as positive\n"
    "  --info           print the Config.ini read and where the place came from,\n"
    "                   the place, the local time, yesterday's, today's and\n"
    "                   tomorrow's sunrise and sunset, the day ratio, the scene\n"
    "                   and the theme (Theme in Config.ini) with its next switch\n"
    "                   instead of painting\n"
    "  --sheet          write a PNG contact sheet of 24 small frames, one for each\n"
    "                   hour of the day given by --at (default: today)\n"
    "  --help           print this text\n"
    "  --version        print the version\n"
    "\n"
    "Bad arguments are reported on one line and end the program with status 2.\n";

namespace {

// Builds messages such as "--size 0x5: each side must lie ...", leaving out the value when it is
// empty. It does not return, and callers count on that: they dereference optionals right after it,
// and KindOfOutput ends with it.
[[noreturn]] void Refuse(std::string_view option, std::string_view value, std::string_view why) {
  std::string message(option);
  if (!value.empty()) message.append(" ").append(value);
  message.append(": ").append(why);
  throw TUsageError(message);
}

// Plain ASCII comparison, here and in ToUpper, so the locale has no influence.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

char ToUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool AllDigits(std::string_view text) {
  // Without this an empty text would pass as a number, and "x1080" would be read as a width of 0.
  if (text.empty()) return false;
  for (const char c : text) {
    if (!IsDigit(c)) return false;
  }
  return true;
}

// Digits only, and few enough of them to fit.
std::optional<int> SmallNumber(std::string_view text) {
  // Six digits give at most 999999, so the sum below cannot overflow an int. Leading zeros count
  // towards the six; signs and spaces are refused.
  if (!AllDigits(text) || text.size() > 6) return std::nullopt;
  int value = 0;
  for (const char c : text) value = value * 10 + (c - '0');
  return value;
}

// Reads an angle in either form and returns signed degrees. The axis selects the example shown in
// messages, and option is the name they start with.
double ParseAngle(std::string_view text, std::string_view option, TAngleAxis axis) {
  const std::string hint = axis == TAngleAxis::Latitude ? "47°22'N or 47.3667N" : "8°33'E or 8.55E";
  if (text.empty()) Refuse(option, "", "an angle is needed, such as " + hint);
  // The reader of Config.ini; what it would only report there is refused
  // here, where the user can mend it at once.
  const TAngleReading reading = ReadAngle(DecodeUtf8OrLatin1(text), axis);
  // Has its own message because the sign conventions conflict: a bare 8.55 for a longitude could
  // mean either side of Greenwich.
  if (reading.Problem == TAngleProblem::NoHemisphere) {
    Refuse(option, text,
           "a bare number is ambiguous (Config.ini counts west as positive, GPS east); "
           "give the hemisphere, such as " +
               hint);
  }
  if (reading.Problem != TAngleProblem::None) {
    Refuse(option, text, DescribeAngleProblem(reading, axis) + "; write it such as " + hint);
  }
  return reading.Degrees;
}

// 2000 and 2024 are leap years, 1900 is not.
bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must already be known to lie in 1 to 12, as it indexes the table.
int DaysInMonth(int year, int month) {
  constexpr int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : DAYS[month - 1];
}

TFrameSize ParseSize(std::string_view text) {
  // Splits at the first x; a second one stays in the height, so "1920x1080x2" fails as a number.
  const std::size_t x = text.find_first_of("xX");
  const std::optional<int> width = x == std::string_view::npos ? std::nullopt : SmallNumber(text.substr(0, x));
  // The test for npos matters here: npos + 1 wraps to 0, and the whole text would be taken for the
  // height.
  const std::optional<int> height = x == std::string_view::npos ? std::nullopt : SmallNumber(text.substr(x + 1));
  if (!width || !height) Refuse("--size", text, "expected WIDTHxHEIGHT, such as 1920x1080");
  constexpr int LIMIT = 16384;
  if (*width < 1 || *height < 1 || *width > LIMIT || *height > LIMIT) {
    Refuse("--size", text, "each side must lie between 1 and 16384 pixels");
  }
  return {*width, *height};
}

double ParseRatio(std::string_view text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character it cannot use, so the end must be compared too;
  // otherwise "0.5abc" would pass as 0.5.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    Refuse("--ratio", text, "not a number");
  }
  // Written as a negation so that NaN, which from_chars accepts and which fails both comparisons,
  // is refused as well.
  if (!(value >= 0.0 && value < 1.0)) Refuse("--ratio", text, "the day ratio lies in [0, 1)");
  return value;
}

TOutputKind KindOfOutput(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  const std::size_t slash = path.find_last_of("/\\");
  std::string extension;
  // A dot counts only after the last separator: "out.png/frame" has no extension. Both kinds of
  // slash separate, on every platform.
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
    for (const char c : path.substr(dot)) extension.push_back(static_cast<char>(ToUpper(c)));
  }
  if (extension == ".BMP") return TOutputKind::Bitmap;
  if (extension == ".PNG") return TOutputKind::Png;
  Refuse("-o", path, "the file name must end in .bmp or .png");
}

}  // namespace

double ParseLatitude(std::string_view text, std::string_view option) {
  return ParseAngle(text, option, TAngleAxis::Latitude);
}

double ParseLongitude(std::string_view text, std::string_view option) {
  return ParseAngle(text, option, TAngleAxis::Longitude);
}

TLocalTime ParseLocalTime(std::string_view text, std::string_view option) {
  const auto field = [&](std::size_t at, std::size_t length) { return SmallNumber(text.substr(at, length)); };
  // The length is tested first, so the fixed positions that follow lie inside the text.
  // "2024-06-21 05:30" has 16 characters; seconds add a colon and two digits, making 19.
  const bool shape = (text.size() == 16 || (text.size() == 19 && text[16] == ':')) && text[4] == '-' &&
                     text[7] == '-' && text[10] == ' ' && text[13] == ':';
  const std::optional<int> year = shape ? field(0, 4) : std::nullopt;
  const std::optional<int> month = shape ? field(5, 2) : std::nullopt;
  const std::optional<int> day = shape ? field(8, 2) : std::nullopt;
  const std::optional<int> hour = shape ? field(11, 2) : std::nullopt;
  const std::optional<int> minute = shape ? field(14, 2) : std::nullopt;
  // Seconds left out count as 0, while seconds given but malformed stay empty and are refused.
  const std::optional<int> second = !shape ? std::nullopt : text.size() == 19 ? field(17, 2) : std::optional<int>(0);
  if (!year || !month || !day || !hour || !minute || !second) {
    Refuse(option, text, "expected \"YYYY-MM-DD HH:MM\" or \"YYYY-MM-DD HH:MM:SS\"");
  }
  // The order matters: DaysInMonth is reached only with a month in range. Four digits already
  // limit the year to 9999.
  if (*year < 1000 || *month < 1 || *month > 12 || *day < 1 || *day > DaysInMonth(*year, *month)) {
    Refuse(option, text, "no such date");
  }
  // A leap second, 60, is refused too. SmallNumber yields no negative values, so upper bounds are
  // enough.
  if (*hour > 23 || *minute > 59 || *second > 59) Refuse(option, text, "no such time of day");
  return {*year, *month, *day, *hour, *minute, *second};
}

namespace {

std::string FormatLocalTime(const TLocalTime& t) {
  char text[64];
  std::snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d", t.Year, t.Month, t.Day, t.Hour, t.Minute,
                t.Second);
  return text;
}

// Undoes the offsets of std::tm, which counts years from 1900 and months from 0; LocalMoment
// applies them the other way.
TLocalTime LocalTimeOf(const std::tm& fields) {
  return {fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec};
}

// LocalMoment compares the requested time with the one mktime settled on; a field left out here
// would let a shifted time through.
bool operator==(const TLocalTime& a, const TLocalTime& b) {
  return a.Year == b.Year && a.Month == b.Month && a.Day == b.Day && a.Hour == b.Hour && a.Minute == b.Minute &&
         a.Second == b.Second;
}

// A wall-clock reading as seconds on one scale (1970-01-01 00:00:00 is 0),
// so readings compare and subtract.
int64_t WallSeconds(const TLocalTime& t) {
  // 2440588 is the Julian day number of 1970-01-01, so 1970-01-02 00:00:00 gives 86400. The 64-bit
  // type is needed because the seconds of distant years exceed an int.
  const int64_t days = int64_t{JulianDayNumber(t.Year, t.Month, t.Day)} - 2440588;
  return days * 86400 + t.Hour * 3600 + t.Minute * 60 + t.Second;
}

// The readings of the zone's clock on either side of a gap that wall falls
// into: the last before it and the first after it.
void AroundTheGap(int64_t wall, TLocalTime& before, TLocalTime& after) {
  // No zone is more than a day from UTC: two days on either side bracket it.
  std::time_t low = static_cast<std::time_t>(wall - 2 * 86400);
  std::time_t high = static_cast<std::time_t>(wall + 2 * 86400);
  // A binary search over moments: low keeps a reading not later than wall and high a later one,
  // until they are one second apart. For 02:30 in a gap from 02:00 to 03:00 they end at the
  // moments that read 01:59:59 and 03:00:00.
  while (high - low > 1) {
    const std::time_t middle = low + (high - low) / 2;
    (WallSeconds(LocalTimeOf(LocalCalendarTime(middle))) > wall ? high : low) = middle;
  }
  before = LocalTimeOf(LocalCalendarTime(low));
  after = LocalTimeOf(LocalCalendarTime(high));
}

}  // namespace

// Converts a local time to a moment and throws TUsageError when the system cannot express it or
// the zone's clock never shows it.
std::time_t LocalMoment(const TLocalTime& local) {
  std::tm fields{};
  fields.tm_year = local.Year - 1900;
  fields.tm_mon = local.Month - 1;
  fields.tm_mday = local.Day;
  fields.tm_hour = local.Hour;
  fields.tm_min = local.Minute;
  fields.tm_sec = local.Second;
  // Leaves it to mktime whether summer time applies. For an hour that the clock shows twice, the
  // choice between the two is mktime's as well.
  fields.tm_isdst = -1;
  // mktime gives -1 both for a failure and for 1969-12-31 23:59:59 UTC; only
  // a success fills in the weekday.
  fields.tm_wday = -1;
  const std::time_t moment = std::mktime(&fields);
  const std::string option = "--at " + FormatLocalTime(local);
  if (fields.tm_wday < 0) throw TUsageError(option + ": the system cannot express that moment in this time zone");
  // mktime does not fail on a skipped time but moves it and rewrites fields, so a difference from
  // the request reveals the gap.
  if (!(LocalTimeOf(fields) == local)) {
    const int64_t wall = WallSeconds(local);
    TLocalTime before, after;
    AroundTheGap(wall, before, after);
    // With a gap from 02:00 to 03:00, 02:30:00 lies 1801 seconds after 01:59:59 and 1800 before
    // 03:00:00, so 03:00:00 is named. A tie goes to the earlier one.
    const TLocalTime& nearest = wall - WallSeconds(before) <= WallSeconds(after) - wall ? before : after;
    throw TUsageError(option + ": no such local time in this time zone, its clock skips from " +
                      FormatLocalTime(before) + " to " + FormatLocalTime(after) + "; the nearest is " +
                      FormatLocalTime(nearest));
  }
  return moment;
}

TRenderOptions ParseRenderOptions(std::span<const std::string_view> args) {
  TRenderOptions options;
  // A pass of its own, so that help and version work beside wrong or incomplete arguments. It
  // looks at values as well: "-o --help" prints the help. Whichever of the two comes first wins.
  for (const std::string_view arg : args) {
    if (arg == "--help" || arg == "-h") {
      options.Help = true;
      return options;
    }
    if (arg == "--version") {
      options.Version = true;
      return options;
    }
  }

  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // Takes the next argument and moves i past it, so the loop does not see it as an option. It
    // accepts whatever follows, even a text with a leading dash; arg is a copy and still names the
    // option.
    const auto value = [&](std::string_view what) {
      if (i + 1 >= args.size()) Refuse(arg, "", std::string("needs ") + std::string(what));
      return args[++i];
    };
    // Called before value, so a repeated option is reported as such even when its second value is
    // missing.
    const auto once = [&](bool already) {
      if (already) Refuse(arg, "", "given more than once");
    };
    if (arg == "-o") {
      once(options.Output.has_value());
      const std::string_view path = value("a file name");
      options.OutputKind = KindOfOutput(path);
      options.Output = std::string(path);
    } else if (arg == "--config") {
      once(options.ConfigPath.has_value());
      const std::string_view path = value("a file name");
      // An empty argument differs from a missing one, which value already refuses; both get the
      // same message.
      if (path.empty()) Refuse(arg, "", "needs a file name");
      options.ConfigPath = std::string(path);
    } else if (arg == "--size") {
      once(options.Size.has_value());
      options.Size = ParseSize(value("WIDTHxHEIGHT"));
    } else if (arg == "--at") {
      once(options.At.has_value());
      options.At = ParseLocalTime(value("\"YYYY-MM-DD HH:MM[:SS]\""));
    } else if (arg == "--ratio") {
      once(options.Ratio.has_value());
      options.Ratio = ParseRatio(value("a day ratio in [0, 1)"));
    } else if (arg == "--lat") {
      once(options.Latitude.has_value());
      options.Latitude = ParseLatitude(value("an angle"));
    } else if (arg == "--lon") {
      once(options.Longitude.has_value());
      options.Longitude = ParseLongitude(value("an angle"));
    } else if (arg == "--info") {
      once(options.Info);
      options.Info = true;
    } else if (arg == "--sheet") {
      once(options.Sheet);
      options.Sheet = true;
    } else {
      Refuse(arg, "", "unknown argument (see --help)");
    }
  }

  // Combinations are checked after the loop, so the order of the arguments does not matter.
  if (options.Info && options.Output) Refuse("--info", "", "prints and writes nothing; drop -o");
  if (options.Info && options.Sheet) Refuse("--info", "", "cannot be combined with --sheet");
  if (options.Ratio) {
    if (options.Info) Refuse("--ratio", "", "cannot be combined with --info, which reads the clock");
    if (options.Sheet) Refuse("--ratio", "", "cannot be combined with --sheet, which paints every hour");
    if (options.At) Refuse("--ratio", "", "cannot be combined with --at: the ratio replaces the clock");
  }
  // Run relies on this: once past its --info branch it dereferences Output without a test.
  if (!options.Info && !options.Output) throw TUsageError("-o FILE is needed (or --info); see --help");
  // OutputKind is meaningful only once -o was given; the checks above ensure that for --sheet, as
  // it cannot go with --info.
  if (options.Sheet && options.OutputKind != TOutputKind::Png)
    Refuse("--sheet", "", "writes a PNG: -o must name a .png file");
  return options;
}

}  // namespace dayarc::render_tool
