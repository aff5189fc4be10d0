#include "config/config.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace dayarc {

double Latitude = 0.0;
double Longitude = 0.0;
int32_t UpdateDelay = 0;

namespace {

constexpr double DEFAULT_LATITUDE = 47.0;
constexpr double DEFAULT_LONGITUDE = -8.5;
constexpr int32_t DEFAULT_UPDATE_DELAY_MS = 300000;

constexpr int32_t MS_PER_MINUTE = 60 * 1000;
// The most minutes whose milliseconds still fit UpdateDelay.
constexpr int32_t MAX_UPDATE_DELAY_MINUTES = INT32_MAX / MS_PER_MINUTE;

// ISO 8859-1, so the degree sign is the single byte 0xB0.
constexpr std::string_view DEFAULT_FILE =
    "Latitude = 47\xB0"
    "22'N\r\n"
    "Longitude = 8\xB0"
    "33'E\r\n"
    "UpdateDelay = 10\r\n";
static_assert(DEFAULT_FILE.size() == 58);

constexpr char DEGREE_SIGN = '\xB0';

void SetBuiltinDefaults() {
  Latitude = DEFAULT_LATITUDE;
  Longitude = DEFAULT_LONGITUDE;
  UpdateDelay = DEFAULT_UPDATE_DELAY_MS;
}

// Only ever creates a file that was not there: an entry that exists but
// could not be read (a dangling link, a file locked or without read
// permission) is the user's and must not be replaced by the defaults.
bool CreateDefaultFile(const std::string& path) {
  const int fd = platform::CreateNewFile(path);
  if (fd < 0) return false;
  const bool complete = platform::WriteToFile(fd, DEFAULT_FILE.data(), DEFAULT_FILE.size()) == DEFAULT_FILE.size();
  const bool closed = platform::CloseFile(fd);
  // A cut-off default file would be read as settings nobody chose
  // ("UpdateDelay = 1") on every later start.
  if (!complete || !closed) {
    platform::DeleteFile(path);
    return false;
  }
  return true;
}

bool IsWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 99;
}

char ToLowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char ToUpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Characters [begin, end) of text; empty when end does not lie after begin.
std::string_view Range(std::string_view text, std::ptrdiff_t begin, std::ptrdiff_t end) {
  if (end <= begin) return {};
  return text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

std::ptrdiff_t IndexOf(std::string_view text, char c) {
  const std::size_t at = text.find(c);
  return at == std::string_view::npos ? -1 : static_cast<std::ptrdiff_t>(at);
}

void ApplyLine(const std::string& raw) {
  std::string line;
  line.reserve(raw.size());
  for (const char c : raw) {
    if (c != ' ' && c != '\t') line.push_back(c);
  }
  const std::size_t equals = line.find('=');
  if (equals == std::string::npos || line.find('=', equals + 1) != std::string::npos) return;

  std::string key = line.substr(0, equals);
  for (char& c : key) c = ToLowerAscii(c);
  const std::string_view value = std::string_view(line).substr(equals + 1);

  if (key == "latitude") {
    Latitude = TConfig::ConvertToDegrees(value);
  } else if (key == "longitude") {
    Longitude = TConfig::ConvertToDegrees(value);
  } else if (key == "updatedelay") {
    int32_t minutes = TConfig::ReadWholeNumber(value);
    if (minutes < 1) minutes = 1;
    if (minutes > MAX_UPDATE_DELAY_MINUTES) minutes = MAX_UPDATE_DELAY_MINUTES;
    UpdateDelay = minutes * MS_PER_MINUTE;
  }
}

}  // namespace

void TConfig::SaveDefault() { SaveDefault(CONFIG_FILE_NAME); }

void TConfig::SaveDefault(const std::string& path) {
  std::FILE* file = platform::OpenFile(path, "wb");
  if (!file) return;
  const bool complete = std::fwrite(DEFAULT_FILE.data(), 1, DEFAULT_FILE.size(), file) == DEFAULT_FILE.size();
  const bool closed = std::fclose(file) == 0;
  if (!complete || !closed) platform::DeleteFile(path);
}

void TConfig::Load() { Load(CONFIG_FILE_NAME); }

void TConfig::Load(const std::string& path) {
  std::FILE* file = platform::OpenFile(path, "rb");
  if (!file && CreateDefaultFile(path)) file = platform::OpenFile(path, "rb");
  // Also without any file: settings of zero would make the update loop
  // rewrite the wallpaper without a pause.
  SetBuiltinDefaults();
  if (!file) return;

  std::string line;
  for (;;) {
    const int c = std::getc(file);
    if (c == EOF) break;
    if (c == '\n' || c == '\0') {
      ApplyLine(line);
      line.clear();
    } else if (c != '\r') {
      line.push_back(static_cast<char>(c));
    }
  }
  ApplyLine(line);
  std::fclose(file);
}

double TConfig::ConvertToDegrees(std::string_view value) {
  std::string upper(value);
  for (char& c : upper) c = ToUpperAscii(c);
  const std::string_view text = upper;

  const std::ptrdiff_t d = IndexOf(text, DEGREE_SIGN);
  const std::ptrdiff_t m = IndexOf(text, '\'');
  const std::ptrdiff_t s = IndexOf(text, '"');

  double result = 0.0;
  if (d >= 0) result += ReadWholeNumber(Range(text, 0, d));
  if (m >= 0) result += ReadWholeNumber(Range(text, d + 1, m)) / 60.0;
  if (s >= 0) result += ReadWholeNumber(Range(text, m + 1, s)) / 3600.0;
  if (!text.empty() && (text.back() == 'E' || text.back() == 'S')) result = -result;
  return result;
}

int32_t TConfig::ReadWholeNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsWhiteSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  int base = 10;
  if (i < text.size() && (text[i] == '%' || text[i] == '$')) {
    base = text[i] == '%' ? 2 : 16;
    ++i;
  }
  // Held as a magnitude that stops growing just past the int32 range, so any
  // number of digits saturates instead of wrapping.
  constexpr int64_t LIMIT = int64_t{INT32_MAX} + 1;
  int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    const int digit = DigitValue(text[i]);
    if (digit >= base) break;
    magnitude = magnitude * base + digit;
    if (magnitude > LIMIT) magnitude = LIMIT;
  }
  if (negative) return static_cast<int32_t>(-magnitude);  // -LIMIT is INT32_MIN
  return static_cast<int32_t>(magnitude < LIMIT ? magnitude : INT32_MAX);
}

}  // namespace dayarc
