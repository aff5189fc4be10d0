#include <algorithm>
#include <cmath>
#include <cstdint>

#include "render/layer_checks.h"
#include "render/message_poll.h"
#include "render/scene_math.h"
#include "render/wallpaper_generator.h"

namespace dayarc {
namespace {

constexpr TColor SKY_TOP = 0xFF504D9D;
constexpr TColor SKY_BOTTOM = 0xFF4D919D;
constexpr TColor HAZE_START = 0x00343265;
constexpr TColor HAZE_END = 0xAA7231BB;
constexpr TColor HALO_START = 0x00000000;
constexpr TColor HALO_END = 0x40FFFFFF;

struct TNightDrift {
  const PPixmap* image;
  const char* name;
  double base;
  double offset;
  double span;
  int32_t y;
};

}  // namespace

int TWallpaperGenerator::DrawNightBackground() {
  TPixmap& frame = RequireFrame(*this, "DrawNightBackground");
  const int64_t W = ResW;
  const int64_t H = ResH;
  // A frame under 3 pixels wide has no haze band and a moon 0 pixels wide no
  // halo: both weights are then 0 instead of a division by zero.
  // Beyond 2.4:1 the haze keeps the width it has at 2.4:1, so the right end
  // of the sky looks as it does there.
  const int64_t hw = (2 * int64_t{RequireScaleWidth(*this, "DrawNightBackground")}) / 5;
  const int64_t m = RequireImage(Moon, "DrawNightBackground", "Moon").width;

  for (int32_t y = 0; y < ResH; ++y) {
    uint8_t* p = frame.PixelPtr(0, y);
    const TColor g = BlendColor(SKY_TOP, SKY_BOTTOM, static_cast<uint32_t>((y * int64_t{256}) / H));
    for (int32_t x = 0; x < ResW; ++x, p += 4) {
      const int64_t haze = hw > 0 ? (std::max<int64_t>(x - W + hw, 0) * 256) / hw : 0;
      const TColor e = BlendColor(HAZE_START, HAZE_END, static_cast<uint32_t>(haze));
      const TColor f = BlendColor(g, e, e >> 24);

      const auto dist = static_cast<int64_t>(std::sqrt(static_cast<double>(SquaredDistance(x, y, MoonX, MoonY))));
      int64_t h = m > 0 ? 255 - ((dist - m / 2) * 256) / m : 0;
      h = std::max<int64_t>(h, 0);
      h = std::min<int64_t>(h, 255);
      // Not plain white: the halo's colour grows with its alpha, so a weak
      // halo pulls the sky towards dark grey.
      const TColor l = BlendColor(HALO_START, HALO_END, static_cast<uint32_t>(h));

      StoreRgba(p, BlendColor(f, l, l >> 24));
    }
    PollMessages();
  }
  return 0;
}

int TWallpaperGenerator::DrawNightSky() {
  TPixmap& frame = RequireFrame(*this, "DrawNightSky");
  BlendPixmap(frame, RequireImage(Stars, "DrawNightSky", "Stars"), 50, 10, 255);
  const TPixmap& moon = RequireImage(Moon, "DrawNightSky", "Moon");
  BlendPixmap(frame, moon, CentredCorner(MoonX, moon.width), CentredCorner(MoonY, moon.height), 255);

  const TNightDrift drifts[] = {
      {&NightClouds[2], "NightClouds", 0.5, 200, 0.5, -20},
      {&NightClouds[1], "NightClouds", 0.5, 100, 0.4, -20},
      {&NightClouds[0], "NightClouds", 0.5, 0, 0.3, -20},
      {&FallingStar, "FallingStar", 0.7, 0, 0.3, 200},
      {&Triangle, "Triangle", 0.5, 0, 0.3, 50},
  };
  const double progress = 2 * (DayRatio - 0.5);
  for (const TNightDrift& drift : drifts) {
    const TPixmap& image = RequireImage(*drift.image, "DrawNightSky", drift.name);
    BlendPixmap(frame, image, DriftPosition(drift.base, drift.offset, progress, drift.span, ResW), drift.y, 255);
  }
  return 0;
}

int TWallpaperGenerator::DrawNightForeground() {
  TPixmap& frame = RequireFrame(*this, "DrawNightForeground");
  const TPixmap& landscape = RequireImage(LandscapeNight, "DrawNightForeground", "LandscapeNight");
  const TPixmap& emblem = RequireImage(Doze, "DrawNightForeground", "Doze");
  BlendForeground(frame, landscape, emblem);
  return 0;
}

}  // namespace dayarc
