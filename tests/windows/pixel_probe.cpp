// Writes into a folder what the generator paints with and what it paints:
// every built-in image decoded and scaled for the screen (PAM files, alpha
// kept), and whole frames for fixed day ratios and fixed moments (BMP files,
// the program's own bytes). Built for Linux and for Windows, so that the two
// builds' pixels can be compared byte for byte.
//
//   dayarc-pixel-probe WIDTHxHEIGHT FOLDER
//
// The moments are read in the process's time zone; run both builds in the
// same one (TZ=UTC0).
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "app/bitmap_writer.h"
#include "assets/builtin_resources.h"
#include "image/image_decoder.h"
#include "platform/files.h"
#include "render/wallpaper_generator.h"
#include "solar/solar_clock.h"

namespace {

using dayarc::PPixmap;
using dayarc::TPixmap;

bool WritePam(const TPixmap& image, const std::string& path) {
  const auto& info = dayarc::FormatInfo(image.format);
  const char* tuple = info.grey ? "GRAYSCALE" : info.alpha >= 0 ? "RGB_ALPHA" : "RGB";
  std::FILE* file = dayarc::platform::OpenFile(path, "wb");
  if (!file) return false;
  // The tuple type names the channels; BGR rows keep their own order and are
  // marked so.
  std::fprintf(file, "P7\nWIDTH %d\nHEIGHT %d\nDEPTH %d\nMAXVAL 255\nTUPLTYPE %s%s\nENDHDR\n", image.width,
               image.height, info.bytes_per_pixel, tuple, image.format == dayarc::FORMAT_BGR ? "_BGR" : "");
  const std::size_t row_bytes = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(info.bytes_per_pixel);
  bool ok = true;
  for (int32_t y = 0; y < image.height && ok; ++y) {
    ok = std::fwrite(image.PixelPtr(0, y), 1, row_bytes, file) == row_bytes;
  }
  return std::fclose(file) == 0 && ok;
}

struct TMoment {
  const char* label;
  double latitude;
  double longitude;  // west positive
  std::time_t moment;
};

// Zurich through a summer day, and the two polar cases of Longyearbyen.
constexpr TMoment kMoments[] = {
    {"zurich_2024-06-21_0100Z", 47.3667, -8.55, 1718931600},
    {"zurich_2024-06-21_0340Z", 47.3667, -8.55, 1718941200},
    {"zurich_2024-06-21_1125Z", 47.3667, -8.55, 1718969100},
    {"zurich_2024-06-21_1930Z", 47.3667, -8.55, 1718998200},
    {"zurich_2024-12-21_1200Z", 47.3667, -8.55, 1734782400},
    {"zurich_2024-03-20_1730Z", 47.3667, -8.55, 1710955800},
    {"longyearbyen_2024-06-21_1200Z", 78.2232, -15.6267, 1718971200},
    {"longyearbyen_2024-12-21_1200Z", 78.2232, -15.6267, 1734782400},
};

constexpr double kRatios[] = {0.0, 0.1, 0.25, 0.4, 0.499, 0.5, 0.6, 0.75, 0.9, 0.999};

// A double as the 16 hex digits of its bits: no printf's own rounding or
// spelling of not-a-number in the way.
std::string Bits(double value) {
  char text[17];
  std::snprintf(text, sizeof(text), "%016llx", static_cast<unsigned long long>(std::bit_cast<uint64_t>(value)));
  return text;
}

std::string FileNameOf(std::string name) {
  for (char& c : name) {
    if (c == '/' || c == '.') c = '_';
  }
  return name;
}

}  // namespace

int main(int argc, char** argv) {
  int width = 0;
  int height = 0;
  char tail = 0;
  if (argc != 3 || std::sscanf(argv[1], "%dx%d%c", &width, &height, &tail) != 2 || width <= 0 || height <= 0) {
    std::fprintf(stderr, "usage: dayarc-pixel-probe WIDTHxHEIGHT FOLDER\n");
    return 2;
  }
  const std::string folder = argv[2];
  try {
    dayarc::RegisterBuiltinResources();
    std::vector<std::pair<std::string, PPixmap>> images;
    for (std::string_view name : dayarc::kBuiltinResourceNames) {
      images.emplace_back("decoded_" + FileNameOf(std::string(name)), dayarc::LoadPixmap(name));
    }
    dayarc::PWallpaperGenerator generator = dayarc::TWallpaperGenerator::New();
    generator->Create(width, height);
    const std::pair<const char*, PPixmap> scaled[] = {
        {"Zadovaza", generator->Zadovaza},
        {"Sun", generator->Sun},
        {"Landscape", generator->Landscape},
        {"DayCloud1", generator->Clouds[0]},
        {"DayCloud2", generator->Clouds[1]},
        {"DayCloud3", generator->Clouds[2]},
        {"Doze", generator->Doze},
        {"Moon", generator->Moon},
        {"LandscapeNight", generator->LandscapeNight},
        {"Stars", generator->Stars},
        {"FallingStar", generator->FallingStar},
        {"NightCloud1", generator->NightClouds[0]},
        {"NightCloud2", generator->NightClouds[1]},
        {"NightCloud3", generator->NightClouds[2]},
        {"Triangle", generator->Triangle},
        {"CanvasTexture", generator->CanvasTexture},
    };
    for (const auto& [name, image] : scaled) images.emplace_back(std::string("scaled_") + name, image);

    for (const auto& [name, image] : images) {
      const std::string path = folder + "/" + name + ".pam";
      if (!WritePam(*image, path)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
      }
    }

    // The numbers behind the frames, to the last bit, where the two maths
    // libraries may part.
    std::FILE* numbers = dayarc::platform::OpenFile(folder + "/numbers.txt", "wb");
    if (!numbers) {
      std::fprintf(stderr, "cannot write %s/numbers.txt\n", folder.c_str());
      return 1;
    }
    const auto print_positions = [&](const dayarc::TWallpaperGenerator& g) {
      std::fprintf(numbers, " sun %d %d moon %d %d\n", g.SunX, g.SunY, g.MoonX, g.MoonY);
    };
    for (double ratio : kRatios) {
      dayarc::TDayPhase phase;
      phase.Ratio = ratio;
      generator->GenerateFor(phase);
      char name[64];
      std::snprintf(name, sizeof(name), "/frame_ratio_%.3f.bmp", ratio);
      dayarc::SaveBitmap(*generator->Wallpaper, folder + name);
      std::fprintf(numbers, "ratio %.3f", ratio);
      print_positions(*generator);
    }
    for (const TMoment& m : kMoments) {
      const dayarc::TDayPhase phase = dayarc::ComputeDayPhaseAt(m.latitude, m.longitude, m.moment);
      generator->GenerateFor(phase);
      dayarc::SaveBitmap(*generator->Wallpaper, folder + "/frame_" + m.label + ".bmp");
      std::fprintf(numbers, "%s day %d ratio %s fraction %s now %s events", m.label, static_cast<int>(phase.DayNumber),
                   Bits(phase.Ratio).c_str(), Bits(phase.SolarDayFraction).c_str(), Bits(phase.Now).c_str());
      for (double event : phase.Events) std::fprintf(numbers, " %s", Bits(event).c_str());
      print_positions(*generator);
    }
    if (std::fclose(numbers) != 0) return 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
