/*
 * Turns the decoded text of Config.ini into the global settings and a list of messages. The text
 * is cut into numbered lines, and each goes through a line reader that picks a handler by its key
 * and reports what it skips or reads with doubt. Angles and the delay take effect at once, so a
 * later line overrides an earlier one, while a place is held back until the last line is done. A
 * skipped line leaves its setting alone, so the caller must have put the defaults in force
 * beforehand, as LoadFrom does.
 */
#include "config/config_lines.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "config/angle_reader.h"
#include "config/place_reader.h"
#include "config/text_decoding.h"
#include "config/theme_setting.h"
#include "platform/ascii_case.h"

namespace dayarc {
namespace {

// The limit below comes to 35791 minutes, or 2147460000 ms; one minute more would overflow
// int32_t.
constexpr int32_t MS_PER_MINUTE = 60 * 1000;
// The most minutes whose milliseconds still fit UpdateDelay.
constexpr int32_t MAX_UPDATE_DELAY_MINUTES = INT32_MAX / MS_PER_MINUTE;

// 99 lies above every base used here, so one test against the base rejects both foreign characters
// and digits too high for it, such as A in decimal.
int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 99;
}

// One byte a character for the whole-number reader; what lies beyond ISO
// 8859-1 is no digit of any base.
std::string Latin1(std::u32string_view text) {
  std::string out;
  for (const char32_t c : text) out.push_back(c < 0x100 ? static_cast<char>(c) : '\x1A');
  return out;
}

std::string Trimmed(std::u32string_view line) {
  std::size_t begin = 0;
  std::size_t end = line.size();
  while (begin < end && (line[begin] == ' ' || line[begin] == '\t')) ++begin;
  while (end > begin && (line[end - 1] == ' ' || line[end - 1] == '\t')) --end;
  return EncodeUtf8(line.substr(begin, end - begin));
}

// A whole number the way the file writes one, with nothing after it.
bool IsPlainWholeNumber(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  int base = 10;
  if (i < text.size() && (text[i] == '%' || text[i] == '$')) base = text[i++] == '%' ? 2 : 16;
  // A sign or base mark alone, or an empty value, is no number.
  if (i == text.size()) return false;
  for (; i < text.size(); ++i) {
    if (DigitValue(text[i]) >= base) return false;
  }
  // Says nothing of the size: 99999999999 passes here, and ApplyDelay reports the range.
  return true;
}

// What follows "=" on the line as written, blanks inside kept (a theme's
// name may hold one).
std::string ValueOf(std::u32string_view raw) {
  const std::size_t equals = raw.find('=');
  return equals == std::u32string_view::npos ? std::string() : Trimmed(raw.substr(equals + 1));
}

std::string Minutes(int32_t minutes) { return std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes"); }

class TLineReader {
 public:
  // Keeps references only, so path and report must outlive the reader.
  TLineReader(const std::string& path, TConfigReport& report) : path_(path), report_(report) {}

  // Works on two forms of the line: one without blanks to judge its shape and key, so "Update
  // Delay" also matches, and the raw one for angles, places, themes and messages.
  void Apply(std::u32string_view raw, int number) {
    std::u32string line;
    for (const char32_t c : raw) {
      if (c != ' ' && c != '\t') line.push_back(c);
    }
    // Blank lines, comments and section heads of the INI habit.
    if (line.empty() || line[0] == ';' || line[0] == '#' || (line[0] == '[' && line.back() == ']')) return;
    const std::size_t equals = line.find('=');
    if (equals == std::u32string::npos || line.find('=', equals + 1) != std::u32string::npos) {
      Say(number, raw, "not a \"key = value\" line; skipped");
      return;
    }
    std::string key;
    for (const char32_t c : std::u32string_view(line).substr(0, equals)) {
      key.push_back(c < 0x80 ? static_cast<char>(LowerAscii(c)) : '\x1A');
    }
    // The value keeps its spaces: they tell 33 27 S from 33°27'S.
    const std::u32string_view value = raw.substr(raw.find('=') + 1);
    if (key == "latitude") {
      ApplyAngle(number, raw, value, TAngleAxis::Latitude, Latitude);
    } else if (key == "longitude") {
      ApplyAngle(number, raw, value, TAngleAxis::Longitude, Longitude);
    } else if (key == "place") {
      ApplyPlace(number, raw, value);
    } else if (key == "updatedelay") {
      // No result at all means the key is not a theme key; an empty text means it was applied with
      // nothing to report.
      ApplyDelay(number, raw, Latin1(std::u32string_view(line).substr(equals + 1)));
    } else if (const std::optional<std::string> problem = ApplyThemeKey(key, ValueOf(raw))) {
      if (!problem->empty()) Say(number, raw, *problem);
    } else {
      Say(number, raw, "unknown key; skipped (the keys are Place, Latitude, Longitude, UpdateDelay, Theme, ThemeOffset, "
                       "ThemeLight and ThemeDark)");
    }
  }

  // Place wins over Latitude and Longitude wherever the lines stand: it is
  // the key a user adds to the file the first start wrote.
  void Finish() {
    // Lines count from 1, so 0 means no usable Place was read. With neither a place nor an angle,
    // PlaceSource stays empty and LoadFrom fills it in.
    if (place_line_) {
      Latitude = place_.Latitude;
      Longitude = place_.Longitude;
      report_.PlaceSource = "Place on line " + std::to_string(place_line_) +
                            (place_.How == "coordinates" ? std::string() : ", " + place_.How) +
                            (angle_lines_ ? ", over Latitude and Longitude" : "");
    } else if (angle_lines_) {
      report_.PlaceSource = "Latitude and Longitude";
    }
  }

 private:
  void ApplyPlace(int number, std::u32string_view raw, std::u32string_view value) {
    const TPlaceReading reading = ReadPlace(value);
    if (!reading.Usable) {
      Say(number, raw, reading.Problem + "; skipped");
      return;
    }
    // The last usable Place wins; an unusable one leaves an earlier one standing.
    place_ = reading;
    place_line_ = number;
  }

  void Say(int number, std::u32string_view raw, const std::string& what) {
    report_.Messages.push_back(path_ + ":" + std::to_string(number) + ": \"" + Trimmed(raw) + "\": " + what);
  }

  void ApplyAngle(int number, std::u32string_view raw, std::u32string_view value, TAngleAxis axis, double& setting) {
    const TAngleReading reading = ReadAngle(value, axis);
    const std::string problem = DescribeAngleProblem(reading, axis);
    if (reading.Usable) {
      setting = reading.Degrees;
      // Counts usable angles only, so PlaceSource never credits a skipped line.
      ++angle_lines_;
      if (reading.Problem == TAngleProblem::NoHemisphere) {
        Say(number, raw,
            problem + "; read as " + FormatAngle(setting, axis) + " as earlier versions did (west positive); " +
                LetterAdvice(reading));
      } else if (!problem.empty()) {
        Say(number, raw, problem + "; read as " + FormatAngle(setting, axis));
      }
    } else {
      // The value shown is the one in force now, from an earlier line or the defaults.
      Say(number, raw, problem + "; skipped, so the " + (axis == TAngleAxis::Latitude ? "latitude" : "longitude") +
                           " stays " + FormatAngle(setting, axis));
    }
  }

  void ApplyDelay(int number, std::u32string_view raw, const std::string& value) {
    const int32_t read = TConfig::ReadWholeNumber(value);
    int32_t minutes = read;
    // Clamped before the multiplication, which could overflow: 40000 becomes 35791, and 0 or an
    // empty value becomes 1. The unclamped number is kept in read to choose the message.
    if (minutes < 1) minutes = 1;
    if (minutes > MAX_UPDATE_DELAY_MINUTES) minutes = MAX_UPDATE_DELAY_MINUTES;
    UpdateDelay = minutes * MS_PER_MINUTE;
    // Form is tested before range, so "10min" is reported as malformed and read as 10 minutes.
    if (!IsPlainWholeNumber(value)) {
      Say(number, raw, "not a whole number of minutes; read as " + Minutes(minutes));
    } else if (read < 1) {
      Say(number, raw, "less than one minute; read as 1 minute");
    } else if (read > MAX_UPDATE_DELAY_MINUTES) {
      Say(number, raw, "more than the longest pause; read as " + Minutes(minutes));
    }
  }

  const std::string& path_;
  TConfigReport& report_;
  TPlaceReading place_;
  int place_line_ = 0;
  int angle_lines_ = 0;
};

}  // namespace

void ApplyConfigText(const std::string& path, std::u32string_view text, TConfigReport& report) {
  TLineReader reader(path, report);
  int number = 1;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char32_t c = text[i];
    // LF, CR and NUL each end a line.
    if (c != '\n' && c != '\r' && c != 0) continue;
    reader.Apply(text.substr(start, i - start), number++);
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // A last line without an end still counts; after a final line end nothing is left to read.
  if (start < text.size()) reader.Apply(text.substr(start), number);
  reader.Finish();
}


}  // namespace dayarc
