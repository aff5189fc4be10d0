#include "config/config.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "config/config_lines.h"
#include "config/theme_setting.h"
#include "config/utf8_path.h"
#include "platform/files.h"
#include "platform/process.h"

namespace dayarc {

double Latitude = 0.0;
double Longitude = 0.0;
int32_t UpdateDelay = 0;

namespace {

namespace fs = std::filesystem;

constexpr double DEFAULT_LATITUDE = 47.0;
constexpr double DEFAULT_LONGITUDE = -8.5;
constexpr int32_t DEFAULT_UPDATE_DELAY_MS = 300000;

// Config.ini holds three short lines; anything much larger is not one, and a
// device that never ends must not be read for ever.
constexpr std::size_t MAX_FILE_SIZE = 64 * 1024;

// ISO 8859-1, so the degree sign is the single byte 0xB0.
constexpr std::string_view CLASSIC_DEFAULT_FILE =
    "Latitude = 47\xB0"
    "22'N\r\n"
    "Longitude = 8\xB0"
    "33'E\r\n"
    "UpdateDelay = 10\r\n";
static_assert(CLASSIC_DEFAULT_FILE.size() == 58);

constexpr std::string_view UNIX_DEFAULT_FILE =
    "Latitude = 47\xC2\xB0"
    "22'N\n"
    "Longitude = 8\xC2\xB0"
    "33'E\n"
    "UpdateDelay = 10\n";

constexpr char DEGREE_SIGN = '\xB0';

std::string DefaultFile(TDefaultFileForm form, const TDefaultPlace& place) {
  if (place.Asked) return DefaultFileText(place, form == TDefaultFileForm::Unix);
  return std::string(form == TDefaultFileForm::Unix ? UNIX_DEFAULT_FILE : CLASSIC_DEFAULT_FILE);
}

void SetBuiltinDefaults() {
  Latitude = DEFAULT_LATITUDE;
  Longitude = DEFAULT_LONGITUDE;
  UpdateDelay = DEFAULT_UPDATE_DELAY_MS;
  SetThemeDefaults();
}

// Makes the folders of path that are missing, private to the user.
std::string MakeFolders(const fs::path& folder) {
  std::error_code error;
  // The root ("/", "C:\\") is there, and no folder to make.
  fs::path made = folder.root_path();
  for (const fs::path& part : folder.relative_path()) {
    made /= part;
    if (fs::is_directory(made, error)) continue;
    if (!fs::create_directory(made, error) && error) {
      return "cannot create the folder " + Utf8OfPath(made) + ": " + error.message();
    }
    fs::permissions(made, fs::perms::owner_all, fs::perm_options::replace, error);
  }
  return std::string();
}

// Only ever creates a file that was not there: an entry that exists but
// could not be read (a dangling link, a file locked or without read
// permission) is the user's and must not be replaced by the defaults.
std::string CreateDefaultFile(const std::string& path, TDefaultFileForm form, const TDefaultPlace& place) {
  const std::string contents = DefaultFile(form, place);
  const int fd = platform::CreateNewFile(path);
  if (fd < 0) return platform::LastErrorText();
  const bool complete = platform::WriteToFile(fd, contents.data(), contents.size()) == contents.size();
  const std::string write_error = complete ? std::string() : platform::LastErrorText();
  const bool closed = platform::CloseFile(fd);
  // A cut-off default file would be read as settings nobody chose
  // ("UpdateDelay = 1") on every later start.
  if (!complete || !closed) {
    const std::string why = !complete ? write_error : platform::LastErrorText();
    platform::DeleteFile(path);
    return why.empty() ? "the file could not be written whole" : why;
  }
  return std::string();
}

enum class TFileState { Read, Missing, Unusable };

// The bytes of the file at path, following a link to its end; why not in
// *why.
TFileState ReadConfigBytes(const std::string& path, std::string& bytes, std::string& why) {
  std::error_code error;
  const fs::file_status entry = fs::symlink_status(PathOfUtf8(path), error);
  if (!fs::exists(entry)) {
    if (error && error != std::errc::no_such_file_or_directory && error != std::errc::not_a_directory) {
      why = error.message();
      return TFileState::Unusable;
    }
    return TFileState::Missing;
  }
  std::string target = path;
  if (fs::is_symlink(entry)) {
    const fs::path end = fs::canonical(PathOfUtf8(path), error);
    if (error) {
      std::error_code ignored;
      why = "it is a link to " + Utf8OfPath(fs::read_symlink(PathOfUtf8(path), ignored)) + ", which " +
            (error == std::errc::no_such_file_or_directory ? std::string("does not exist") : error.message());
      return TFileState::Unusable;
    }
    target = Utf8OfPath(end);
  }
  const fs::file_status status = fs::status(PathOfUtf8(target), error);
  if (fs::is_directory(status)) {
    why = "it is a folder";
    return TFileState::Unusable;
  }
  if (fs::exists(status) && !fs::is_regular_file(status)) {
    why = "it is not a regular file";
    return TFileState::Unusable;
  }
  const std::string too_large = "it is larger than " + std::to_string(MAX_FILE_SIZE / 1024) + " KiB";
  const std::uintmax_t size = fs::file_size(PathOfUtf8(target), error);
  if (!error && size > MAX_FILE_SIZE) {
    why = too_large;
    return TFileState::Unusable;
  }
  std::string problem;
  const std::optional<std::string> contents = platform::ReadSmallFile(target, MAX_FILE_SIZE, &problem);
  if (!contents) {
    why = problem.empty() ? "it vanished while being read" : problem == "it is too large" ? too_large : problem;
    return TFileState::Unusable;
  }
  bytes = *contents;
  return TFileState::Read;
}

bool IsWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 99;
}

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

TConfigReport LoadFrom(const std::string& path, const TDefaultFileForm* create, bool make_folder,
                       const TDefaultPlace& place) {
  TConfigReport report;
  report.File = path;
  // Also without any file: settings of zero would make the update loop
  // rewrite the wallpaper without a pause.
  SetBuiltinDefaults();
  // Without a file of its own the place is the time zone's.
  const auto use_default_place = [&] {
    if (!place.Asked) {
      report.PlaceSource = "the built-in default";
      return;
    }
    Latitude = DefaultLatitude(place);
    Longitude = DefaultLongitude(place);
    report.PlaceSource = DefaultPlaceText(place);
    const std::string no_city = NoCityMessage(place);
    if (!no_city.empty()) report.PlaceSource += ": " + no_city;
  };
  std::string bytes;
  std::string why;
  TFileState state = ReadConfigBytes(path, bytes, why);
  if (state == TFileState::Missing && create) {
    std::string problem;
    if (make_folder) problem = MakeFolders(PathOfUtf8(path).parent_path());
    if (problem.empty()) {
      problem = CreateDefaultFile(path, *create, place);
      if (problem.empty()) {
        report.Created = true;
        state = ReadConfigBytes(path, bytes, why);
      }
    }
    if (!problem.empty()) {
      report.Source = BUILTIN_DEFAULTS;
      report.FileMissing = true;
      report.Reason = problem;
      report.Why = "there is no " + path + " and it cannot be created: " + problem;
      use_default_place();
      return report;
    }
  }
  if (state != TFileState::Read) {
    report.Source = BUILTIN_DEFAULTS;
    report.FileMissing = state == TFileState::Missing;
    report.Reason = report.FileMissing ? "no such file" : why;
    report.Why = report.FileMissing ? "there is no " + path : path + " cannot be used: " + why;
    use_default_place();
    return report;
  }
  report.Source = path;
  const std::u32string text = DecodeText(bytes, &report.Encoding);
  ApplyConfigText(path, text, report);
  if (report.Created && place.Asked) {
    // The lines just written are the time zone's place.
    report.PlaceSource = DefaultPlaceText(place) + ", written to the file";
    // Not a fault, so among the start-up lines rather than the problems.
    const std::string no_city = NoCityMessage(place);
    if (!no_city.empty()) report.PlaceSource += ": " + no_city;
  } else if (report.PlaceSource.empty()) {
    report.PlaceSource = "the built-in default";
  }
  return report;
}

}  // namespace

std::string ConfigSourceText(const TConfigReport& report) {
  if (report.Source == BUILTIN_DEFAULTS) return std::string(BUILTIN_DEFAULTS) + ": " + report.Why;
  return report.Source + (report.Created ? " (written with the defaults)" : "");
}

bool TConfig::SaveDefault(const std::string& path, TDefaultFileForm form) {
  const std::string contents = DefaultFile(form, TDefaultPlace{});
  std::FILE* file = platform::OpenFile(path, "wb");
  if (!file) return false;
  const bool complete = std::fwrite(contents.data(), 1, contents.size(), file) == contents.size();
  const bool closed = std::fclose(file) == 0;
  if (!complete || !closed) platform::DeleteFile(path);
  return complete && closed;
}

TConfigReport TConfig::Load(const std::string& path, TDefaultFileForm form, bool make_folder) {
  return LoadFrom(path, &form, make_folder, TDefaultPlace{});
}

TConfigReport TConfig::Load(const std::string& path, TDefaultFileForm form, bool make_folder,
                            const TDefaultPlace& place) {
  return LoadFrom(path, &form, make_folder, place);
}

TConfigReport TConfig::Read(const std::string& path) { return LoadFrom(path, nullptr, false, TDefaultPlace{}); }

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
