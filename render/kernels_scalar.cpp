// The reference rows: the layers' pixel loops exactly as written, one row at
// a time. Faster tables are tested against these, byte for byte.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "render/render_kernels.h"
#include "render/scene_colors.h"
#include "render/scene_math.h"
#include "render/soft_light.h"
#include "render/wallpaper_generator.h"

namespace dayarc {
namespace {

using namespace scene_colors;

TColor Blend(TColor a, TColor b, uint32_t w) { return TWallpaperGenerator::BlendColor(a, b, w); }

int64_t HazeWeight(int64_t x, int64_t width, int64_t hw) {
  // A frame under 3 pixels wide has no haze band: the weight is then 0
  // instead of a division by zero.
  return hw > 0 ? (std::max<int64_t>(x - width + hw, 0) * 256) / hw : 0;
}

int64_t HaloWeight(int64_t dist, int64_t m) {
  // A moon 0 pixels wide has no halo.
  int64_t h = m > 0 ? 255 - ((dist - m / 2) * 256) / m : 0;
  h = std::max<int64_t>(h, 0);
  h = std::min<int64_t>(h, 255);
  return h;
}

// The four bytes StoreRgba writes, as one word in memory order.
uint32_t PixelBytes(TColor c) {
  uint8_t bytes[4];
  StoreRgba(bytes, c);
  uint32_t word;
  std::memcpy(&word, bytes, 4);
  return word;
}

// The glow of squared distance D from the sun as one index: the inner
// weight inside the inner radius, 256 + the outer weight beyond it. The
// reference pixel and the fast rows' tables both take the glow from here.
int GlowIndex(const TDayBackground& params, uint64_t D) {
  const double r1 = params.r1;
  const double r2 = params.r2;
  const double d = std::sqrt(static_cast<double>(D));
  if (d < r1) return static_cast<int>(static_cast<uint32_t>(d * 255 / r1));
  return 256 + static_cast<int>(static_cast<uint32_t>(std::min((d - r1) * 255 / (r1 + r2), 255.0)));
}

// The sky of a glow index.
TColor GlowSky(int g) {
  const auto w = static_cast<uint32_t>(g & 255);
  return g < 256 ? Blend(SKY_AT_SUN, SKY_AT_INNER_RADIUS, w) : Blend(SKY_AT_INNER_RADIUS, SKY_BEYOND, w);
}

// The smallest D from lo on whose glow index is g or more, for a g that
// GLOW_STEP_LIMIT reaches. The index never falls as D grows (the square
// root, the products and the quotients are all monotonic), so a search
// finds it; it starts from the step the weight's formula puts it at, which
// is a few values off at most.
int64_t GlowStep(const TDayBackground& params, int g, int64_t lo) {
  const int64_t limit = TDayBackground::GLOW_STEP_LIMIT;
  const double r1 = params.r1;
  const double d = g < 256 ? g * r1 / 255 : r1 + (g - 256) * (r1 + params.r2) / 255;
  const int64_t guess = static_cast<int64_t>(std::min(d * d, static_cast<double>(limit)));
  int64_t low = lo;  // index below g before low, or low == lo
  int64_t high = limit;  // index g or more at high
  if (guess - 4 > low && GlowIndex(params, guess - 4) < g) low = guess - 4;
  if (guess + 4 >= low && guess + 4 < high && GlowIndex(params, guess + 4) >= g) high = guess + 4;
  while (low < high) {
    const int64_t middle = low + (high - low) / 2;
    if (GlowIndex(params, middle) >= g) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  return low;
}

}  // namespace

// Ten rays, one per 36 degree sector, centred on 10 + 36k degrees clockwise
// from the right; rays and gaps are each 18 degrees wide.
uint32_t DayRayWeight(int64_t dx, int64_t dy) {
  const double a = std::atan2(static_cast<double>(dy), static_cast<double>(dx)) * RAD_TO_DEG;
  const double phase = std::fmod(a + 360, 36);
  double q = 1.8 - std::fabs(phase - 10) / 5;
  q = std::min(q, 1.0);
  q = std::max(q, 0.0);
  return static_cast<uint32_t>(q * 120);
}

TColor DayBackgroundPixel(const TDayBackground& params, int32_t x, int32_t y) {
  const TColor sky = GlowSky(GlowIndex(params, SquaredDistance(x, y, params.sun_x, params.sun_y)));
  const uint32_t ray = DayRayWeight(static_cast<int64_t>(x) - params.sun_x, static_cast<int64_t>(y) - params.sun_y);
  return Blend(sky, RAY_LIGHT, ray);
}

void DayBackgroundRowReference(const TDayBackground& params, int32_t y, uint8_t* row) {
  for (int32_t x = 0; x < params.width; ++x, row += 4) StoreRgba(row, DayBackgroundPixel(params, x, y));
}

TColor NightBackgroundPixel(const TNightBackground& params, int32_t x, int32_t y) {
  const int64_t W = params.width;
  const int64_t H = params.height;
  const TColor g = Blend(NIGHT_SKY_TOP, NIGHT_SKY_BOTTOM, static_cast<uint32_t>((y * int64_t{256}) / H));
  const TColor e = Blend(HAZE_START, HAZE_END, static_cast<uint32_t>(HazeWeight(x, W, params.haze_width)));
  const TColor f = Blend(g, e, e >> 24);
  const auto dist =
      static_cast<int64_t>(std::sqrt(static_cast<double>(SquaredDistance(x, y, params.moon_x, params.moon_y))));
  // Not plain white: the halo's colour grows with its alpha, so a weak halo
  // pulls the sky towards dark grey.
  const TColor l = Blend(HALO_START, HALO_END, static_cast<uint32_t>(HaloWeight(dist, params.moon_width)));
  return Blend(f, l, l >> 24);
}

void NightBackgroundRowReference(const TNightBackground& params, int32_t y, uint8_t* row) {
  for (int32_t x = 0; x < params.width; ++x, row += 4) StoreRgba(row, NightBackgroundPixel(params, x, y));
}

void BlendRunReference(uint8_t* d, const uint8_t* s, int32_t count, uint32_t o) {
  for (int32_t i = 0; i < count; ++i, s += 4, d += 4) {
    const uint32_t e = (s[3] * o) >> 8;
    const uint32_t f = 255u - e;
    d[0] = static_cast<uint8_t>((d[0] * f + s[0] * e) >> 8);
    d[1] = static_cast<uint8_t>((d[1] * f + s[1] * e) >> 8);
    d[2] = static_cast<uint8_t>((d[2] * f + s[2] * e) >> 8);
    // The alpha takes the square of the weight, not the source alpha.
    d[3] = static_cast<uint8_t>((d[3] * f + e * e) >> 8);
  }
}

// BlendRunReference with e = 0 on every channel, the alpha's e * e too.
void DimRunReference(uint8_t* d, int32_t count) {
  const auto bytes = static_cast<std::size_t>(count) * 4;
  for (std::size_t i = 0; i < bytes; ++i) d[i] = static_cast<uint8_t>((d[i] * 255u) >> 8);
}

void CanvasRgbRunReference(uint8_t* p, const uint8_t* t, int32_t count) {
  for (int32_t x = 0; x < count; ++x, p += 4, t += 3) {
    p[0] = SoftLight(p[0], t[0]);
    p[1] = SoftLight(p[1], t[1]);
    p[2] = SoftLight(p[2], t[2]);
    p[3] = 255;
  }
}

TDayBackground DayBackgroundFor(int32_t width, int32_t scale_width, int32_t sun_x, int32_t sun_y) {
  TDayBackground params;
  params.width = width;
  params.sun_x = sun_x;
  params.sun_y = sun_y;
  const double W = scale_width;
  params.r1 = 1000 * W / 1680;
  params.r2 = 1500 * W / 1680;
  // sqrt is correctly rounded and never decreases, so one step either way
  // from r1 squared finds the edge.
  int64_t edge = static_cast<int64_t>(std::floor(params.r1 * params.r1));
  while (edge > 0 && std::sqrt(static_cast<double>(edge - 1)) >= params.r1) --edge;
  while (std::sqrt(static_cast<double>(edge)) < params.r1) ++edge;
  params.inner_edge = edge;
  // The highest index a pixel closer than 2^15 columns and rows reaches;
  // the steps above it lie beyond every such pixel.
  const int top = GlowIndex(params, TDayBackground::GLOW_STEP_LIMIT);
  int64_t step = 0;
  for (int g = 0; g < TDayBackground::GLOW_INDEXES + TDayBackground::GLOW_STEP_PAD; ++g) {
    if (g <= top) {
      step = GlowStep(params, g, step);
      params.glow_steps[g] = static_cast<int32_t>(step);
    } else {
      params.glow_steps[g] = TDayBackground::GLOW_BEYOND;
    }
  }
  for (int g = 0; g < TDayBackground::GLOW_INDEXES; ++g) {
    const TColor sky = GlowSky(g);
    params.glow_sky_pixels[g] = PixelBytes(sky);
    params.glow_gap_pixels[g] = PixelBytes(Blend(sky, RAY_LIGHT, 0));
    params.glow_core_pixels[g] = PixelBytes(Blend(sky, RAY_LIGHT, 120));
  }
  // The weight 24 (9 - |p - 10|), limited to 0 to 120, is 0 below
  // p = 1 + 1/24 and above 19 - 1/24, and 120 from 6 to 14.
  const double edges[4] = {1 + 1.0 / 24, 6, 14, 19 - 1.0 / 24};
  const int8_t between[4] = {RAY_RAMP, RAY_CORE, RAY_RAMP, RAY_GAP};
  for (int ray = 0; ray < 10; ++ray) {
    for (int e = 0; e < 4; ++e) {
      const int i = 4 * ray + e;
      const double deg = 36.0 * ray + edges[e];
      params.ray_edge_deg[i] = deg;
      params.ray_edge_cot[i] = std::cos(deg * DEG_TO_RAD) / std::sin(deg * DEG_TO_RAD);
      params.ray_between[i] = between[e];
      params.ray_ramp_between[i] = static_cast<int8_t>(e == 0 ? 2 * ray : e == 2 ? 2 * ray + 1 : -1);
    }
    // A ramp's weight 24 (p - 1) rises through 60 at its middle; the other
    // one's 24 (19 - p) falls.
    for (int side = 0; side < 2; ++side) {
      const double middle = (36.0 * ray + (side == 0 ? 3.5 : 16.5)) * DEG_TO_RAD;
      params.ray_ramp_cos[2 * ray + side] = static_cast<float>(std::cos(middle));
      params.ray_ramp_sin[2 * ray + side] = static_cast<float>(std::sin(middle));
      params.ray_ramp_slope[2 * ray + side] = static_cast<float>((side == 0 ? 24 : -24) * RAD_TO_DEG);
    }
  }
  return params;
}

TNightBackground NightBackgroundFor(int32_t width, int32_t height, int32_t scale_width, int32_t moon_x, int32_t moon_y,
                                    int64_t moon_width) {
  TNightBackground params;
  params.width = width;
  params.height = height;
  params.moon_x = moon_x;
  params.moon_y = moon_y;
  params.haze_width = (2 * int64_t{scale_width}) / 5;
  params.moon_width = moon_width;
  params.haze.resize(static_cast<std::size_t>(std::max(width, 0)));
  for (int32_t x = 0; x < width; ++x) {
    params.haze[static_cast<std::size_t>(x)] =
        Blend(HAZE_START, HAZE_END, static_cast<uint32_t>(HazeWeight(x, width, params.haze_width)));
  }
  // The halo weight never grows with the distance; the table ends where it
  // has reached 0 for good.
  for (int64_t dist = 0;; ++dist) {
    const int64_t h = HaloWeight(dist, moon_width);
    if (h == 0) break;
    params.halo.push_back(Blend(HALO_START, HALO_END, static_cast<uint32_t>(h)));
  }
  params.haze_pixel_table.resize(params.haze.size());
  for (std::size_t i = 0; i < params.haze.size(); ++i) params.haze_pixel_table[i] = PixelBytes(params.haze[i]);
  params.halo_pixel_table.resize(params.halo.size() + TNightBackground::HALO_PAD, 0);
  for (std::size_t i = 0; i < params.halo.size(); ++i) params.halo_pixel_table[i] = PixelBytes(params.halo[i]);
  params.haze_pixels = params.haze_pixel_table.data();
  params.halo_pixels = params.halo_pixel_table.data();
  params.halo_size = static_cast<int32_t>(params.halo.size());
  while (params.haze_flat_end < width && params.haze_pixels[params.haze_flat_end] == params.haze_pixels[0]) {
    ++params.haze_flat_end;
  }
  return params;
}

void FillScalarKernels(TRenderKernels& table) {
  table.level = TSimdLevel::Scalar;
  table.DayBackgroundRow = DayBackgroundRowReference;
  table.NightBackgroundRow = NightBackgroundRowReference;
  table.BlendRun = BlendRunReference;
  table.DimRun = DimRunReference;
  table.CanvasRgbRun = CanvasRgbRunReference;
  table.RayPhaseRow = nullptr;
  table.RayRampRow = nullptr;
}

}  // namespace dayarc
