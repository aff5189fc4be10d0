/*
 * Turns the generator's frame size, sun and moon positions and DayRatio into lists of images with
 * their top-left corners, without painting anything. The sky functions put the fixed bodies first
 * and append the rows of a drift table through Drifting; the two foreground functions share
 * Foreground. The callers blend each list from front to back, so changing the order of entries
 * changes what covers what.
 */
#include "render/layer_placement.h"

#include <iterator>

#include "render/generator_images.h"
#include "render/layer_checks.h"
#include "render/scene_math.h"
#include "render/wallpaper_generator.h"

namespace dayarc {
namespace {

// The left edge starts at base * width + offset and moves right by span * width as progress goes
// from 0 to 1. Only offset is in plain pixels, so it does not grow with the frame; y stays fixed.
struct TDrift {
  TGeneratorImage image;
  const char* name;
  double base;
  double offset;
  double span;
  int32_t y;
};

// Negative, so the top 20 rows of a cloud strip fall above the frame.
constexpr int32_t CLOUD_TOP = -20;

// The strip drawn first travels furthest.
const TDrift DAY_DRIFTS[] = {
    {TGeneratorImage::DayCloud3, "Clouds", 0.5, 200, 0.5, CLOUD_TOP},
    {TGeneratorImage::DayCloud2, "Clouds", 0.5, 100, 0.4, CLOUD_TOP},
    {TGeneratorImage::DayCloud1, "Clouds", 0.5, -50, 0.3, CLOUD_TOP},
};

const TDrift NIGHT_DRIFTS[] = {
    {TGeneratorImage::NightCloud3, "NightClouds", 0.5, 200, 0.5, CLOUD_TOP},
    {TGeneratorImage::NightCloud2, "NightClouds", 0.5, 100, 0.4, CLOUD_TOP},
    {TGeneratorImage::NightCloud1, "NightClouds", 0.5, 0, 0.3, CLOUD_TOP},
    {TGeneratorImage::FallingStar, "FallingStar", 0.7, 0, 0.3, 200},
    {TGeneratorImage::Triangle, "Triangle", 0.5, 0, 0.3, 50},
};

// Copies no pixels: the placement points at the layer's image or runs, which must outlive it.
TLayerPlacement At(const TLayerImage& layer, int32_t x, int32_t y) { return {layer.image, layer.runs, x, y}; }

std::vector<TLayerPlacement> Foreground(const TWallpaperGenerator& g, const TLayerImage& landscape,
                                        const TLayerImage& emblem) {
  const int32_t h = g.ResH;
  // With ResH 1080 and an emblem 200 high, the emblem's top row is 1080 - 200 - 10 = 870.
  return {At(landscape, 0, h - landscape.height), At(emblem, 10, h - emblem.height - 10)};
}

std::vector<TLayerPlacement> Drifting(const TWallpaperGenerator& g, const TDrift* begin, const TDrift* end,
                                      double progress, const char* layer) {
  std::vector<TLayerPlacement> placements;
  for (const TDrift* drift = begin; drift != end; ++drift) {
    const TLayerImage image = RequireLayerImage(g, drift->image, layer, drift->name);
    // For the first day strip at width 1920 and progress 0.5, x is 960 + 200 + 480 = 1640.
    placements.push_back(At(image, DriftPosition(drift->base, drift->offset, progress, drift->span, g.ResW), drift->y));
  }
  return placements;
}

}  // namespace

std::vector<TLayerPlacement> DaySkyPlacements(const TWallpaperGenerator& g) {
  const TLayerImage sun = RequireLayerImage(g, TGeneratorImage::Sun, "DrawDaySky", "Sun");
  std::vector<TLayerPlacement> placements{
      At(sun, CentredCorner(g.SunX, sun.width), CentredCorner(g.SunY, sun.height))};
  // Day covers ratios 0 to 0.5, so doubling gives a progress of 0 to 1.
  for (const TLayerPlacement& cloud : Drifting(g, std::begin(DAY_DRIFTS), std::end(DAY_DRIFTS), 2 * g.DayRatio,
                                               "DrawDaySky")) {
    placements.push_back(cloud);
  }
  return placements;
}

std::vector<TLayerPlacement> NightSkyPlacements(const TWallpaperGenerator& g) {
  const TLayerImage stars = RequireLayerImage(g, TGeneratorImage::Stars, "DrawNightSky", "Stars");
  const TLayerImage moon = RequireLayerImage(g, TGeneratorImage::Moon, "DrawNightSky", "Moon");
  // The stars come first so that the moon is blended over them.
  std::vector<TLayerPlacement> placements{
      At(stars, 50, 10),
      At(moon, CentredCorner(g.MoonX, moon.width), CentredCorner(g.MoonY, moon.height)),
  };
  // Night starts at 0.5, which is subtracted so that progress begins at 0 again: a ratio of 0.75
  // gives 0.5.
  for (const TLayerPlacement& drifting : Drifting(g, std::begin(NIGHT_DRIFTS), std::end(NIGHT_DRIFTS),
                                                  2 * (g.DayRatio - 0.5), "DrawNightSky")) {
    placements.push_back(drifting);
  }
  return placements;
}

std::vector<TLayerPlacement> DayForegroundPlacements(const TWallpaperGenerator& g) {
  return Foreground(g, RequireLayerImage(g, TGeneratorImage::Landscape, "DrawDayForeground", "Landscape"),
                    RequireLayerImage(g, TGeneratorImage::Zadovaza, "DrawDayForeground", "Zadovaza"));
}

std::vector<TLayerPlacement> NightForegroundPlacements(const TWallpaperGenerator& g) {
  return Foreground(g, RequireLayerImage(g, TGeneratorImage::LandscapeNight, "DrawNightForeground", "LandscapeNight"),
                    RequireLayerImage(g, TGeneratorImage::Doze, "DrawNightForeground", "Doze"));
}

}  // namespace dayarc
