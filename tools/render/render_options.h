// The command line of dayarc-render.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace dayarc::render_tool {

// A bad argument: the message names it. The tool prints it and exits with
// status 2, having written nothing.
class TUsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class TOutputKind { Bitmap, Png };

struct TFrameSize {
  int32_t Width = 0;
  int32_t Height = 0;
};

// A local calendar date and clock time, as typed.
struct TLocalTime {
  int Year = 0;
  int Month = 0;
  int Day = 0;
  int Hour = 0;
  int Minute = 0;
  int Second = 0;
};

struct TRenderOptions {
  bool Help = false;
  bool Version = false;
  bool Info = false;
  bool Sheet = false;
  std::optional<std::string> Output;
  TOutputKind OutputKind = TOutputKind::Bitmap;
  std::optional<std::string> ConfigPath;
  std::optional<TFrameSize> Size;
  std::optional<TLocalTime> At;
  std::optional<double> Ratio;
  // Degrees, north and WEST positive, as the settings hold them.
  std::optional<double> Latitude;
  std::optional<double> Longitude;
};

// The arguments after the program name. Throws TUsageError.
TRenderOptions ParseRenderOptions(std::span<const std::string_view> args);

// "47°22'N" (the degree sign as the byte 0xB0 or in UTF-8), "47.3667N";
// north positive. A bare number is refused. Throws TUsageError naming option.
double ParseLatitude(std::string_view text, std::string_view option = "--lat");
// "8°33'E", "8.55E"; WEST positive, as in Config.ini.
double ParseLongitude(std::string_view text, std::string_view option = "--lon");

// "YYYY-MM-DD HH:MM" or "YYYY-MM-DD HH:MM:SS", a real calendar date.
TLocalTime ParseLocalTime(std::string_view text, std::string_view option = "--at");

// The moment that the local clock of the process's time zone shows as that
// time (mktime, daylight-saving time left to the zone's rules). Throws
// TUsageError when there is none.
std::time_t LocalMoment(const TLocalTime& local);

extern const char USAGE[];

}  // namespace dayarc::render_tool
