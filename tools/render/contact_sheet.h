// One picture of a whole day: a small frame for every hour, each labelled.
#pragma once

#include <cstdint>

#include "image/pixmap.h"
#include "render/wallpaper_generator.h"
#include "tools/render/render_options.h"

namespace dayarc::render_tool {

inline constexpr int32_t SHEET_COLUMNS = 6;
inline constexpr int32_t SHEET_ROWS = 4;
// The side of the box each small frame fits in.
inline constexpr int32_t THUMBNAIL_SIZE = 320;

// The frames the generator paints for 00:00, 01:00, ... 23:00 local time on
// the date of day, at the place given (degrees, north and west positive).
PPixmap PaintContactSheet(TWallpaperGenerator& generator, double latitude, double longitude, const TLocalTime& day);

// A smaller copy: halved while that stays at least as wide as width (each
// halving averages two by two pixels), then filtered to width x height.
PPixmap ReduceImage(const TPixmap& image, int32_t width, int32_t height);

// "HH:00" in a 5 x 7 pixel font enlarged scale times, top-left at (x, y).
void DrawHourLabel(TPixmap& sheet, int32_t x, int32_t y, int hour, int32_t scale, TColor color);

}  // namespace dayarc::render_tool
