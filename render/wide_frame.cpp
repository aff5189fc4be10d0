#include "render/wide_frame.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace dayarc {
namespace {

struct TCopyPlace {
  int64_t copy;    // which copy, 0 the one at the origin, negative left of it
  int32_t within;  // columns from that copy's left edge
};

// Floor division: the copies left of the origin count -1, -2, ...
TCopyPlace PlaceIn(int64_t x, int64_t origin, int32_t period) {
  const int64_t d = x - origin;
  int64_t copy = d / period;
  int64_t within = d % period;
  if (within < 0) {
    within += period;
    --copy;
  }
  return {copy, static_cast<int32_t>(within)};
}

}  // namespace

int32_t MirroredColumn(int64_t x, int64_t origin, int32_t period) {
  const TCopyPlace place = PlaceIn(x, origin, period);
  return place.copy % 2 == 0 ? place.within : period - 1 - place.within;
}

PPixmap MirrorTiled(const TPixmap& tile, int32_t width, int32_t height, int32_t origin) {
  if (tile.width <= 0 || height > tile.height) throw std::invalid_argument("MirrorTiled: the tile is too small");
  PPixmap result = TPixmap::Create(width, height, tile.format, 4);
  const auto bpp = static_cast<std::size_t>(tile.BytesPerPixel());
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* source = tile.PixelPtr(0, y);
    uint8_t* out = result->PixelPtr(0, y);
    // One copy's run at a time: forwards in a plain copy, backwards in a
    // flipped one.
    for (int32_t x = 0; x < width;) {
      const TCopyPlace place = PlaceIn(x, origin, tile.width);
      const int32_t run = std::min(width - x, tile.width - place.within);
      if (place.copy % 2 == 0) {
        std::memcpy(out + x * bpp, source + place.within * bpp, run * bpp);
      } else {
        const int32_t first = tile.width - 1 - place.within;
        for (int32_t i = 0; i < run; ++i) std::memcpy(out + (x + i) * bpp, source + (first - i) * bpp, bpp);
      }
      x += run;
    }
  }
  return result;
}

PPixmap RepeatedLattice(const TPixmap& lattice, int32_t frame_width, int32_t scene_width, int32_t period,
                        int32_t max_height) {
  if (lattice.format != FORMAT_RGBA) throw std::invalid_argument("RepeatedLattice: the lattice is not RGBA");
  const int32_t width = frame_width - scene_width + lattice.width;
  const int32_t height = std::min(lattice.height, std::max(max_height, 1));
  PPixmap result = TPixmap::Create(width, height, FORMAT_RGBA, 4);
  result->ClearPixels(0);
  // Copies never overlap, also where rounding makes the period shorter than
  // the lattice at tiny sizes.
  const int64_t step = std::max(period, lattice.width);
  for (int64_t left = frame_width - scene_width; left + lattice.width > 0; left -= step) {
    const int64_t first = std::max<int64_t>(-left, 0);
    const auto bytes = static_cast<std::size_t>(lattice.width - first) * 4;
    for (int32_t y = 0; y < height; ++y) {
      std::memcpy(result->PixelPtr(static_cast<int32_t>(left + first), y),
                  lattice.PixelPtr(static_cast<int32_t>(first), y), bytes);
    }
  }
  return result;
}

}  // namespace dayarc
