#include "render/layer_placement.h"

#include "render/layer_checks.h"
#include "render/scene_math.h"
#include "render/wallpaper_generator.h"

namespace dayarc {
namespace {

struct TDrift {
  const PPixmap TWallpaperGenerator::*image;
  int index;  // within an array of strips, or -1
  const char* name;
  double base;
  double offset;
  double span;
  int32_t y;
};

constexpr int32_t CLOUD_TOP = -20;

// The strip drawn first travels furthest.
const TDrift DAY_DRIFTS[] = {
    {nullptr, 2, "Clouds", 0.5, 200, 0.5, CLOUD_TOP},
    {nullptr, 1, "Clouds", 0.5, 100, 0.4, CLOUD_TOP},
    {nullptr, 0, "Clouds", 0.5, -50, 0.3, CLOUD_TOP},
};

const TDrift NIGHT_DRIFTS[] = {
    {nullptr, 2, "NightClouds", 0.5, 200, 0.5, CLOUD_TOP},
    {nullptr, 1, "NightClouds", 0.5, 100, 0.4, CLOUD_TOP},
    {nullptr, 0, "NightClouds", 0.5, 0, 0.3, CLOUD_TOP},
    {&TWallpaperGenerator::FallingStar, -1, "FallingStar", 0.7, 0, 0.3, 200},
    {&TWallpaperGenerator::Triangle, -1, "Triangle", 0.5, 0, 0.3, 50},
};

std::vector<TLayerPlacement> Foreground(const TWallpaperGenerator& g, const TPixmap& landscape, const TPixmap& emblem) {
  const int32_t h = g.ResH;
  return {{&landscape, 0, h - landscape.height}, {&emblem, 10, h - emblem.height - 10}};
}

}  // namespace

std::vector<TLayerPlacement> DaySkyPlacements(const TWallpaperGenerator& g) {
  const TPixmap& sun = RequireImage(g.Sun, "DrawDaySky", "Sun");
  std::vector<TLayerPlacement> placements{{&sun, CentredCorner(g.SunX, sun.width), CentredCorner(g.SunY, sun.height)}};
  const double progress = 2 * g.DayRatio;
  for (const TDrift& drift : DAY_DRIFTS) {
    const TPixmap& cloud = RequireImage(g.Clouds[drift.index], "DrawDaySky", drift.name);
    placements.push_back({&cloud, DriftPosition(drift.base, drift.offset, progress, drift.span, g.ResW), drift.y});
  }
  return placements;
}

std::vector<TLayerPlacement> NightSkyPlacements(const TWallpaperGenerator& g) {
  const TPixmap& stars = RequireImage(g.Stars, "DrawNightSky", "Stars");
  const TPixmap& moon = RequireImage(g.Moon, "DrawNightSky", "Moon");
  std::vector<TLayerPlacement> placements{
      {&stars, 50, 10},
      {&moon, CentredCorner(g.MoonX, moon.width), CentredCorner(g.MoonY, moon.height)},
  };
  const double progress = 2 * (g.DayRatio - 0.5);
  for (const TDrift& drift : NIGHT_DRIFTS) {
    const PPixmap& image = drift.image ? g.*drift.image : g.NightClouds[drift.index];
    const TPixmap& checked = RequireImage(image, "DrawNightSky", drift.name);
    placements.push_back({&checked, DriftPosition(drift.base, drift.offset, progress, drift.span, g.ResW), drift.y});
  }
  return placements;
}

std::vector<TLayerPlacement> DayForegroundPlacements(const TWallpaperGenerator& g) {
  return Foreground(g, RequireImage(g.Landscape, "DrawDayForeground", "Landscape"),
                    RequireImage(g.Zadovaza, "DrawDayForeground", "Zadovaza"));
}

std::vector<TLayerPlacement> NightForegroundPlacements(const TWallpaperGenerator& g) {
  return Foreground(g, RequireImage(g.LandscapeNight, "DrawNightForeground", "LandscapeNight"),
                    RequireImage(g.Doze, "DrawNightForeground", "Doze"));
}

}  // namespace dayarc
