#include <algorithm>
#include <cmath>
#include <cstdint>

#include "render/layer_checks.h"
#include "render/message_poll.h"
#include "render/scene_math.h"
#include "render/wallpaper_generator.h"

namespace dayarc {
namespace {

constexpr TColor SKY_AT_SUN = 0xFFFFFBCD;
constexpr TColor SKY_AT_INNER_RADIUS = 0xFFFFDDCD;
constexpr TColor SKY_BEYOND = 0xFFFFC8B2;
constexpr TColor RAY_LIGHT = 0xFFFFFFD2;

struct TCloudDrift {
  int index;
  double base;
  double offset;
  double span;
};

// The strip drawn first travels furthest.
constexpr TCloudDrift DAY_CLOUDS[] = {
    {2, 0.5, 200, 0.5},
    {1, 0.5, 100, 0.4},
    {0, 0.5, -50, 0.3},
};

constexpr int32_t CLOUD_TOP = -20;

}  // namespace

int TWallpaperGenerator::DrawDayBackground() {
  TPixmap& frame = RequireFrame(*this, "DrawDayBackground");
  // The glow keeps its size around the sun on a frame wider than 2.4:1.
  const double W = RequireScaleWidth(*this, "DrawDayBackground");
  const double r1 = 1000 * W / 1680;
  const double r2 = 1500 * W / 1680;

  for (int32_t y = 0; y < ResH; ++y) {
    uint8_t* p = frame.PixelPtr(0, y);
    const auto ray_dy = static_cast<double>(static_cast<int64_t>(y) - SunY);
    for (int32_t x = 0; x < ResW; ++x, p += 4) {
      const double d = std::sqrt(static_cast<double>(SquaredDistance(x, y, SunX, SunY)));
      TColor sky;
      if (d < r1) {
        sky = BlendColor(SKY_AT_SUN, SKY_AT_INNER_RADIUS, static_cast<uint32_t>(d * 255 / r1));
      } else {
        sky = BlendColor(SKY_AT_INNER_RADIUS, SKY_BEYOND,
                         static_cast<uint32_t>(std::min((d - r1) * 255 / (r1 + r2), 255.0)));
      }

      // Ten rays, one per 36 degree sector, centred on 10 + 36k degrees
      // clockwise from the right; rays and gaps are each 18 degrees wide.
      const double a = std::atan2(ray_dy, static_cast<double>(static_cast<int64_t>(x) - SunX)) * RAD_TO_DEG;
      const double phase = std::fmod(a + 360, 36);
      double q = 1.8 - std::fabs(phase - 10) / 5;
      q = std::min(q, 1.0);
      q = std::max(q, 0.0);
      const auto ray = static_cast<uint32_t>(q * 120);

      StoreRgba(p, BlendColor(sky, RAY_LIGHT, ray));
    }
    PollMessages();
  }
  return 0;
}

int TWallpaperGenerator::DrawDaySky() {
  TPixmap& frame = RequireFrame(*this, "DrawDaySky");
  const TPixmap& sun = RequireImage(Sun, "DrawDaySky", "Sun");
  BlendPixmap(frame, sun, CentredCorner(SunX, sun.width), CentredCorner(SunY, sun.height), 255);

  const double progress = 2 * DayRatio;
  for (const TCloudDrift& drift : DAY_CLOUDS) {
    const TPixmap& cloud = RequireImage(Clouds[drift.index], "DrawDaySky", "Clouds");
    BlendPixmap(frame, cloud, DriftPosition(drift.base, drift.offset, progress, drift.span, ResW), CLOUD_TOP, 255);
  }
  return 0;
}

int TWallpaperGenerator::DrawDayForeground() {
  TPixmap& frame = RequireFrame(*this, "DrawDayForeground");
  const TPixmap& landscape = RequireImage(Landscape, "DrawDayForeground", "Landscape");
  const TPixmap& emblem = RequireImage(Zadovaza, "DrawDayForeground", "Zadovaza");
  BlendForeground(frame, landscape, emblem);
  return 0;
}

}  // namespace dayarc
