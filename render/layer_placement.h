// Where each image of a scene goes: computed here once, read by the layer
// methods and by the fused frame painter alike.
#pragma once

#include <cstdint>
#include <vector>

#include "image/pixel_runs.h"
#include "image/pixmap.h"

namespace dayarc {

class TWallpaperGenerator;

// An image blended at opacity 255 with its top-left corner at (x, y), held
// either as its pixels (image) or as their runs (runs); the other is null.
struct TLayerPlacement {
  const TPixmap* image;
  const TPixelRuns* runs;
  int32_t x;
  int32_t y;
};

// In drawing order: the sun, then the clouds, last drawn on top.
std::vector<TLayerPlacement> DaySkyPlacements(const TWallpaperGenerator& generator);
// The stars, the moon, the clouds, the falling star and the triangle.
std::vector<TLayerPlacement> NightSkyPlacements(const TWallpaperGenerator& generator);
// The landscape band on the frame's bottom edge, the emblem 10 pixels in
// from the left and bottom edges.
std::vector<TLayerPlacement> DayForegroundPlacements(const TWallpaperGenerator& generator);
std::vector<TLayerPlacement> NightForegroundPlacements(const TWallpaperGenerator& generator);

}  // namespace dayarc
