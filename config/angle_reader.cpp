#include "config/angle_reader.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string>
#include <system_error>
#include <vector>

#include "config/config.h"
#include "config/text_decoding.h"

namespace dayarc {
namespace {

constexpr char DEGREE_SIGN = '\xB0';
// Stands for any character beyond ISO 8859-1: no sign, digit or letter.
constexpr char OTHER = '\x1A';

// The text with spaces dropped, ASCII letters in upper case and every sign
// in the one byte that the older reader knows (° as 0xB0, ', "), so both
// readers see the same string; origin[i] is where character i came from.
struct TNormalised {
  std::string text;
  std::vector<std::size_t> origin;
};

bool IsSpace(char32_t c) { return c == ' ' || c == '\t' || c == 0xA0 || c == 0x2009 || c == 0x202F; }

TNormalised Normalise(std::u32string_view text) {
  TNormalised out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char32_t c = text[i];
    if (IsSpace(c)) continue;
    char byte;
    if (c == 0xB0 || c == 0xBA || c == 0x2DA) {
      byte = DEGREE_SIGN;
    } else if (c == '\'' || c == 0x2032 || c == 0x2019 || c == 0xB4) {
      byte = '\'';
      // Two apostrophes are how many people type the seconds' sign.
      if (!out.text.empty() && out.text.back() == '\'' && out.origin.back() + 1 == i && c == '\'' &&
          text[out.origin.back()] == '\'') {
        out.text.back() = '"';
        continue;
      }
    } else if (c == '"' || c == 0x2033 || c == 0x201D) {
      byte = '"';
    } else if (c >= 'a' && c <= 'z') {
      byte = static_cast<char>(c - 'a' + 'A');
    } else if (c < 0x100) {
      byte = static_cast<char>(c);
    } else {
      byte = OTHER;
    }
    out.text.push_back(byte);
    out.origin.push_back(i);
  }
  return out;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Degrees, minutes and seconds as written, with their signs in order.
struct TParts {
  double value[3] = {0.0, 0.0, 0.0};
  bool given[3] = {false, false, false};
  std::size_t end = 0;  // where the hemisphere should begin
};

// The strict forms; false for anything else.
bool ReadParts(const std::string& s, std::size_t pos, TParts& parts) {
  int last = -1;
  bool fraction = false;
  bool any = false;
  while (pos < s.size() && IsDigit(s[pos])) {
    if (fraction) return false;  // only the last part may have a fraction
    std::string number;
    while (pos < s.size() && IsDigit(s[pos])) number.push_back(s[pos++]);
    if (pos + 1 < s.size() && (s[pos] == '.' || s[pos] == ',') && IsDigit(s[pos + 1])) {
      fraction = true;
      number.push_back('.');
      ++pos;
      while (pos < s.size() && IsDigit(s[pos])) number.push_back(s[pos++]);
    }
    double value = 0.0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error != std::errc() || end != number.data() + number.size()) {
      // Too many digits for a double: beyond any range.
      value = HUGE_VAL;
    }
    int mark = -1;
    if (pos < s.size()) {
      if (s[pos] == DEGREE_SIGN) mark = 0;
      if (s[pos] == '\'') mark = 1;
      if (s[pos] == '"') mark = 2;
    }
    const bool implicit = mark < 0;
    if (implicit) {
      // "47.3667N" is degrees; "47°22N" minutes; "47°22'30N" seconds.
      mark = last + 1;
      if (mark > 2) return false;
    } else {
      if (mark <= last) return false;
      ++pos;
    }
    parts.value[mark] = value;
    parts.given[mark] = true;
    last = mark;
    any = true;
    if (implicit) break;
  }
  parts.end = pos;
  return any;
}

// The hemisphere at pos: 'N', 'S', 'E', 'W' or 0; length is what it takes.
char ReadHemisphere(const std::string& s, std::size_t pos, std::size_t& length) {
  for (const std::string_view word : {"NORTH", "SOUTH", "EAST", "WEST"}) {
    if (std::string_view(s).substr(pos).starts_with(word)) {
      length = word.size();
      return word[0];
    }
  }
  if (pos < s.size() && (s[pos] == 'N' || s[pos] == 'S' || s[pos] == 'E' || s[pos] == 'W')) {
    length = 1;
    return s[pos];
  }
  length = 0;
  return 0;
}

bool OfAxis(char hemisphere, TAngleAxis axis) {
  return axis == TAngleAxis::Latitude ? (hemisphere == 'N' || hemisphere == 'S')
                                      : (hemisphere == 'E' || hemisphere == 'W');
}

double Limit(TAngleAxis axis) { return axis == TAngleAxis::Latitude ? 90.0 : 180.0; }

// The older reading of the whole value, with its minutes and seconds.
struct TOlderReading {
  double degrees = 0.0;
  double minutes = 0.0;
  double seconds = 0.0;
};

TOlderReading ReadAsBefore(const std::string& s) {
  TOlderReading older;
  older.degrees = TConfig::ConvertToDegrees(s);
  const std::size_t d = s.find(DEGREE_SIGN);
  const std::size_t m = s.find('\'');
  const std::size_t q = s.find('"');
  const std::size_t after_d = d == std::string::npos ? 0 : d + 1;
  const std::size_t after_m = m == std::string::npos ? 0 : m + 1;
  if (m != std::string::npos && m > after_d) older.minutes = TConfig::ReadWholeNumber(s.substr(after_d, m - after_d));
  if (q != std::string::npos && q > after_m) older.seconds = TConfig::ReadWholeNumber(s.substr(after_m, q - after_m));
  return older;
}

// Refuses what no place on Earth can be; else keeps the reading.
void CheckRange(TAngleReading& reading, double minutes, double seconds, TAngleAxis axis) {
  const char* what = nullptr;
  if (!(std::fabs(minutes) < 60)) what = "minutes";
  if (!(std::fabs(seconds) < 60)) what = "seconds";
  if (what) {
    reading.Detail = what;
  } else if (!(std::fabs(reading.Degrees) <= Limit(axis))) {
    reading.Detail = "degrees";
  } else {
    return;
  }
  reading.Usable = false;
  reading.Problem = TAngleProblem::OutOfRange;
}

bool IsQuote(char32_t c) {
  return c == '"' || c == '\'' || c == 0x201C || c == 0x201D || c == 0x2018 || c == 0x2019 || c == 0x201E ||
         c == 0xAB || c == 0xBB;
}

bool IsDigit32(char32_t c) { return c >= '0' && c <= '9'; }

std::u32string_view TrimmedSpaces(std::u32string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

// An angle opens with a digit, a sign or a hemisphere, never with a quote:
// one there was copied along with the value.
bool IsQuoted(std::u32string_view text) {
  text = TrimmedSpaces(text);
  return !text.empty() && IsQuote(text.front());
}

bool IsMark(char32_t c) {
  return c == 0xB0 || c == 0xBA || c == 0x2DA || c == '\'' || c == 0x2032 || c == 0x2019 || c == 0xB4 || c == '"' ||
         c == 0x2033 || c == 0x201D;
}

// "33 27 S": spaces may stand anywhere ("4 7 ° 2 2 ' N" is 47°22'N), but
// between two numbers that no sign closes they hide which is the degrees
// and which the minutes.
bool HasSpacedNumbers(std::u32string_view text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (!IsDigit32(text[i]) || !IsSpace(text[i + 1])) continue;
    std::size_t j = i + 1;
    while (j < text.size() && IsSpace(text[j])) ++j;
    if (j == text.size() || !IsDigit32(text[j])) continue;
    while (j < text.size() && (IsDigit32(text[j]) || IsSpace(text[j]) || text[j] == '.' || text[j] == ',')) ++j;
    if (j == text.size() || !IsMark(text[j])) return true;
    i = j;
  }
  return false;
}

char32_t Upper32(char32_t c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

bool IsNumberToken(std::u32string_view token) {
  if (token.empty()) return false;
  for (const char32_t c : token) {
    if (!IsDigit32(c) && c != '.' && c != ',') return false;
  }
  return true;
}

TAngleReading ReadAngleOf(std::u32string_view text, TAngleAxis axis, bool suggest);

// The documented form a refused value most likely meant: quotes dropped,
// "deg" as the degree sign, spaced numbers as degrees, minutes and seconds;
// "" when that is no clean angle either.
std::string Resemblance(std::u32string_view text, TAngleAxis axis) {
  text = TrimmedSpaces(text);
  while (!text.empty() && IsQuote(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsQuote(text.back()) && !(text.size() > 1 && IsDigit32(text[text.size() - 2]))) {
    text.remove_suffix(1);
  }
  std::u32string words;
  for (std::size_t i = 0; i < text.size(); ++i) {
    bool replaced = false;
    for (const std::u32string_view word : {U"DEGREES", U"DEGREE", U"DEG"}) {
      if (i + word.size() > text.size()) continue;
      bool same = true;
      for (std::size_t k = 0; k < word.size() && same; ++k) same = Upper32(text[i + k]) == word[k];
      if (same) {
        words.push_back(0xB0);
        i += word.size() - 1;
        replaced = true;
        break;
      }
    }
    if (!replaced) words.push_back(text[i]);
  }
  std::vector<std::u32string_view> tokens;
  std::u32string_view rest = words;
  while (!rest.empty()) {
    while (!rest.empty() && IsSpace(rest.front())) rest.remove_prefix(1);
    std::size_t length = 0;
    while (length < rest.size() && !IsSpace(rest[length])) ++length;
    if (length) tokens.push_back(rest.substr(0, length));
    rest.remove_prefix(length);
  }
  constexpr char32_t MARKS[] = {0xB0, '\'', '"'};
  std::u32string candidate;
  std::size_t mark = 0;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    candidate += tokens[i];
    // Each bare number but a lone one gets the next sign: 33 27 S is
    // 33°27'S.
    const bool more = i + 1 < tokens.size() && IsDigit32(tokens[i + 1].front());
    if (IsNumberToken(tokens[i]) && (more || mark > 0) && mark < 3) {
      candidate.push_back(MARKS[mark++]);
    }
  }
  const TAngleReading reading = ReadAngleOf(candidate, axis, false);
  if (!reading.Usable || reading.Problem != TAngleProblem::None) return std::string();
  return EncodeUtf8(candidate);
}

TAngleReading ReadAngleOf(std::u32string_view text, TAngleAxis axis, bool suggest) {
  const TNormalised normal = Normalise(text);
  const std::string& s = normal.text;
  TAngleReading reading;
  const auto refuse = [&](TAngleProblem problem) {
    reading.Usable = false;
    reading.Problem = problem;
    reading.Degrees = 0.0;
    if (suggest && problem != TAngleProblem::Empty) reading.Detail = Resemblance(text, axis);
    return reading;
  };
  if (s.empty()) return refuse(TAngleProblem::Empty);
  if (IsQuoted(text)) return refuse(TAngleProblem::Quoted);
  if (HasSpacedNumbers(text)) return refuse(TAngleProblem::SpacedNumbers);

  const bool minus = s[0] == '-';
  const std::size_t start = (s[0] == '+' || minus) ? 1 : 0;
  TParts parts;
  std::size_t length = 0;
  char hemisphere = 0;
  // "N47°22'", as satellite receivers write it.
  std::size_t lead_length = 0;
  const char lead = start == 0 ? ReadHemisphere(s, 0, lead_length) : 0;
  if (lead && ReadParts(s, lead_length, parts) && parts.end == s.size()) {
    hemisphere = lead;
  } else {
    parts = TParts{};
    if (!ReadParts(s, start, parts)) return refuse(TAngleProblem::UnusualForm);
    hemisphere = ReadHemisphere(s, parts.end, length);
  }
  // Summed in the older reader's order, so its forms give the same doubles.
  double degrees = 0.0;
  degrees += parts.value[0];
  degrees += parts.value[1] / 60.0;
  degrees += parts.value[2] / 3600.0;
  if (!hemisphere) {
    if (parts.end != s.size()) return refuse(TAngleProblem::UnusualForm);
    // The sign applies to the whole angle: -33°27' is as far south as
    // 33°27'S.
    reading.Degrees = minus ? -degrees : degrees;
    if (axis == TAngleAxis::Longitude) {
      reading.Problem = TAngleProblem::NoHemisphere;
      std::u32string_view written = TrimmedSpaces(text);
      if (!written.empty() && (written.front() == '-' || written.front() == '+')) written.remove_prefix(1);
      reading.Detail = EncodeUtf8(TrimmedSpaces(written));
    }
    CheckRange(reading, parts.value[1], parts.value[2], axis);
    return reading;
  }
  if (!OfAxis(hemisphere, axis)) {
    reading.Usable = false;
    reading.Problem = TAngleProblem::WrongHemisphere;
    reading.Detail = std::string(1, hemisphere);
    return reading;
  }
  reading.Hemisphere = hemisphere;
  if (minus) {
    // Earlier versions negated the degrees, then the result; kept as it was.
    const TOlderReading older = ReadAsBefore(s);
    reading.Degrees = older.degrees;
    reading.Problem = TAngleProblem::SignWithHemisphere;
    CheckRange(reading, older.minutes, older.seconds, axis);
    return reading;
  }
  reading.Degrees = (hemisphere == 'S' || hemisphere == 'E') ? -degrees : degrees;
  const std::size_t rest = parts.end + length;
  if (rest < s.size()) {
    reading.Problem = TAngleProblem::TrailingText;
    reading.Detail = EncodeUtf8(text.substr(normal.origin[rest]));
  }
  CheckRange(reading, parts.value[1], parts.value[2], axis);
  return reading;
}

}  // namespace

TAngleReading ReadAngle(std::u32string_view text, TAngleAxis axis) { return ReadAngleOf(text, axis, true); }

std::string LetterAdvice(const TAngleReading& reading) {
  if (reading.Problem != TAngleProblem::NoHemisphere) return std::string();
  return "write " + reading.Detail + "W for west or " + reading.Detail +
         "E for east, or the place as a map gives it (east positive): Place = latitude, longitude";
}

std::string DescribeAngleProblem(const TAngleReading& reading, TAngleAxis axis) {
  const bool latitude = axis == TAngleAxis::Latitude;
  const std::string letters = latitude ? "N or S" : "E or W";
  switch (reading.Problem) {
    case TAngleProblem::None:
      return std::string();
    case TAngleProblem::Empty:
      return "no angle";
    case TAngleProblem::NoHemisphere:
      return "no hemisphere letter (" + letters + ") after the angle";
    case TAngleProblem::TrailingText:
      return "text after the hemisphere ignored: \"" + reading.Detail + "\"";
    case TAngleProblem::SignWithHemisphere:
      return "a minus sign and a hemisphere letter together";
    case TAngleProblem::Quoted:
    case TAngleProblem::SpacedNumbers:
    case TAngleProblem::UnusualForm: {
      const std::string what = reading.Problem == TAngleProblem::Quoted ? "quotes are no part of an angle"
                               : reading.Problem == TAngleProblem::SpacedNumbers
                                   ? "numbers with only a space between them are no angle"
                                   : "not an angle in a known form";
      if (!reading.Detail.empty()) return what + "; write " + reading.Detail;
      return what + std::string(", such as ") + (latitude ? "47°22'N or -33.45" : "8°33'E or 70.67W");
    }
    case TAngleProblem::WrongHemisphere:
      return reading.Detail + " is no hemisphere of a " + (latitude ? "latitude" : "longitude") + " (" + letters + ")";
    case TAngleProblem::OutOfRange:
      if (reading.Detail == "degrees") return latitude ? "more than 90 degrees" : "more than 180 degrees";
      return reading.Detail + " of 60 or more";
  }
  return std::string();
}

std::string FormatAngle(double degrees, TAngleAxis axis) {
  char text[64];
  const char hemisphere = axis == TAngleAxis::Latitude ? (degrees < 0 ? 'S' : 'N') : (degrees > 0 ? 'W' : 'E');
  std::snprintf(text, sizeof(text), "%.5f\xC2\xB0 %c", std::fabs(degrees), hemisphere);
  return text;
}

}  // namespace dayarc
