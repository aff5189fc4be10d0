// dayarc-render: paints the frame that dayarc would paint, for a chosen
// moment, place and size, into a file; or tells what dayarc sees.
#include <cstdio>
#include <ctime>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/bitmap_writer.h"
#include "app/command_line.h"
#include "assets/builtin_resources.h"
#include "app/theme_switcher.h"
#include "config/config.h"
#include "config/config_location.h"
#include "platform/desktop.h"
#include "platform/process.h"
#include "render/message_poll.h"
#include "render/wallpaper_generator.h"
#include "solar/solar_clock.h"
#include "tools/render/contact_sheet.h"
#include "tools/render/info_report.h"
#include "tools/render/png_file.h"
#include "tools/render/render_options.h"

namespace dayarc::render_tool {
namespace {

void SayConfigMessages(const TConfigReport& report) {
  for (const std::string& message : report.Messages) std::fprintf(stderr, "dayarc-render: %s\n", message.c_str());
}

// What the place was read from, for --info.
struct TPlaceOrigin {
  std::string Config;
  std::string PlaceSource;
};

// Sets Latitude and Longitude as dayarc would; never creates a file.
TPlaceOrigin LoadPlace(const TRenderOptions& options) {
  TPlaceOrigin origin;
  if (options.ConfigPath) {
    const TConfigReport report = TConfig::Read(*options.ConfigPath);
    if (report.Source == BUILTIN_DEFAULTS) throw TUsageError("--config " + *options.ConfigPath + ": " + report.Reason);
    SayConfigMessages(report);
    origin = {report.Source, report.PlaceSource};
  } else {
    // The file a dayarc beside this program reads.
    const TConfigLocation location = FindConfigLocation(platform::ProgramFilePath());
    const TConfigReport report = TConfig::Read(location.File);
    origin = {report.Source, report.PlaceSource};
    if (report.FileMissing) {
      // What dayarc paints on its first run, when it writes that file.
      const TDefaultPlace place = DefaultPlaceOf(SystemZoneOf(platform::ReadTimeZoneFacts()));
      Latitude = DefaultLatitude(place);
      Longitude = DefaultLongitude(place);
      const std::string no_city = NoCityMessage(place);
      origin = {"none yet: dayarc writes " + location.File + " on its first start",
                DefaultPlaceText(place) + (no_city.empty() ? "" : ": " + no_city)};
    } else if (report.Source == BUILTIN_DEFAULTS) {
      std::fprintf(stderr, "dayarc-render: %s; dayarc uses its built-in defaults then, and so does this\n",
                   report.Why.c_str());
      origin.Config = "none: " + report.Why;
    }
    SayConfigMessages(report);
  }
  if (options.Latitude || options.Longitude) {
    origin.PlaceSource = std::string(options.Latitude && options.Longitude ? "--lat and --lon"
                                     : options.Latitude                    ? "--lat, the longitude from "
                                                                           : "--lon, the latitude from ") +
                         (options.Latitude && options.Longitude ? "" : origin.PlaceSource);
  }
  if (options.Latitude) Latitude = *options.Latitude;
  if (options.Longitude) Longitude = *options.Longitude;
  return origin;
}

TFrameSize ScreenSize() {
  const platform::TRect screen = platform::CreateDesktop(platform::SilentReporter())->Layout().Monitors.front().Area;
  return {screen.Width, screen.Height};
}

// SaveBitmap says nothing when it cannot create the file; the file it puts
// in place is always a new one, which is how success shows.
void SaveBitmapChecked(const TPixmap& frame, const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  const bool existed = fs::exists(path, error);
  const fs::file_time_type before = existed ? fs::last_write_time(path, error) : fs::file_time_type{};
  SaveBitmap(frame, path);
  const auto expected_size = static_cast<std::uintmax_t>(BITMAP_HEADER_SIZE + BitmapStride(frame.width) * frame.height);
  const bool written = fs::exists(path, error) && fs::file_size(path, error) == expected_size &&
                       (!existed || fs::last_write_time(path, error) != before);
  if (!written) throw std::runtime_error("cannot write " + path);
}

int Run(const TRenderOptions& options) {
  // No window and no message queue to serve.
  SetMessagePoll(nullptr);
  const TPlaceOrigin origin = LoadPlace(options);
  const std::time_t moment = options.At ? LocalMoment(*options.At) : std::time(nullptr);

  if (options.Info) {
    std::fputs((SourceLines(origin.Config, origin.PlaceSource) + InfoReport(Latitude, Longitude, moment)).c_str(),
               stdout);
    // The theme dayarc would show at that moment, by the same Config.ini.
    std::fputs(("theme:       " + ThemeReportText(ThemeSettingsInForce(), moment) + "\n").c_str(), stdout);
    return 0;
  }

  const TFrameSize size = options.Size ? *options.Size : ScreenSize();
  RegisterBuiltinResources();
  const PWallpaperGenerator generator = TWallpaperGenerator::New();
  // As dayarc does: each frame loads the images of its own scene.
  generator->Prepare(size.Width, size.Height);

  if (options.Sheet) {
    TLocalTime day;
    if (options.At) {
      day = *options.At;
    } else {
      const std::tm fields = LocalCalendarTime(moment);
      day = {fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday, 0, 0, 0};
    }
    const PPixmap sheet = PaintContactSheet(*generator, Latitude, Longitude, day);
    WriteFileReplacing(*options.Output, EncodePng(*sheet));
    return 0;
  }

  TDayPhase phase;
  if (options.Ratio) {
    phase.Ratio = *options.Ratio;
  } else {
    phase = ComputeDayPhaseAt(Latitude, Longitude, moment);
  }
  generator->GenerateFor(phase);
  if (options.OutputKind == TOutputKind::Bitmap) {
    SaveBitmapChecked(*generator->Wallpaper, *options.Output);
  } else {
    WriteFileReplacing(*options.Output, EncodePng(*generator->Wallpaper));
  }
  return 0;
}

}  // namespace
}  // namespace dayarc::render_tool

int main(int argc, char** argv) {
  using namespace dayarc::render_tool;
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  try {
    const TRenderOptions options = ParseRenderOptions(args);
    if (options.Help) {
      std::fputs(USAGE, stdout);
      return 0;
    }
    if (options.Version) {
      // The version of the dayarc it belongs to: one build, one number.
      const std::string version = dayarc::VersionText();
      std::fputs(("dayarc-render" + version.substr(version.find(' '))).c_str(), stdout);
      return 0;
    }
    return Run(options);
  } catch (const TUsageError& e) {
    std::fprintf(stderr, "dayarc-render: %s\n", e.what());
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "dayarc-render: %s\n", e.what());
    return 1;
  }
}
