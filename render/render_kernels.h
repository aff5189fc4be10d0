// The pixel loops of the layers, one row (or one run of a row) at a time, in
// one table per instruction-set level. The scalar table is the reference: it
// is the straightforward code as written, and every faster table must give
// the same bytes. Each entry works on whole rows, so rows can be painted in
// any order and by several threads.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "image/color.h"
#include "image/simd_level.h"

namespace dayarc {

// What a row of the day background needs; set once per frame.
struct TDayBackground {
  int32_t width = 0;
  int32_t sun_x = 0;
  int32_t sun_y = 0;
  double r1 = 0;  // inner glow radius
  double r2 = 0;  // outer glow span
  // The smallest squared distance whose square root is not below r1: the
  // inner rule holds exactly below it. Only the fast rows read it.
  int64_t inner_edge = 0;
  // The glow as steps of the squared distance D from the sun: the glow
  // index of D is 256 + the outer weight beyond the inner radius and the
  // inner weight inside it, and glow_steps[g] the smallest D whose index
  // is g or more (GLOW_BEYOND where no D up to GLOW_STEP_LIMIT has one),
  // each found with the reference's own operations. Only the fast rows
  // read them.
  static constexpr int GLOW_INDEXES = 512;
  static constexpr int GLOW_STEP_PAD = 8;
  static constexpr int32_t GLOW_BEYOND = std::numeric_limits<int32_t>::max();
  // The largest D of a pixel closer than 2^15 columns and rows.
  static constexpr int64_t GLOW_STEP_LIMIT = 2 * ((int64_t{1} << 15) - 1) * ((int64_t{1} << 15) - 1);
  int32_t glow_steps[GLOW_INDEXES + GLOW_STEP_PAD] = {};
  // The pixel of each glow index as the bytes of an RGBA pixel: its sky in
  // a ray's gap (weight 0), in a ray's core (weight 120), and the sky
  // alone, each followed by GLOW_STEP_PAD entries of 0.
  uint32_t glow_gap_pixels[GLOW_INDEXES + GLOW_STEP_PAD] = {};
  uint32_t glow_core_pixels[GLOW_INDEXES + GLOW_STEP_PAD] = {};
  uint32_t glow_sky_pixels[GLOW_INDEXES + GLOW_STEP_PAD] = {};
  // The directions, in degrees clockwise from the right, where a ray's
  // weight leaves 0, reaches 120, leaves 120 and is 0 again, for all ten
  // rays in ascending order, with their cotangents; ray_between[i] tells
  // what lies between edge i and edge i + 1 (after the last: up to the
  // first plus 360). Only the fast rows read them.
  static constexpr int RAY_EDGES = 40;
  double ray_edge_deg[RAY_EDGES] = {};
  double ray_edge_cot[RAY_EDGES] = {};
  int8_t ray_between[RAY_EDGES] = {};
  // Which ramp lies between edge i and edge i + 1, or -1; and the middle
  // direction of each ramp (rising 3.5 and falling 16.5 degrees into a
  // ray's sector) as float cosine and sine, with the ray weight's change
  // per radian away from it there (+-24 180 / pi). Only the fast rows read
  // them.
  static constexpr int RAY_RAMPS = 20;
  int8_t ray_ramp_between[RAY_EDGES] = {};
  float ray_ramp_cos[RAY_RAMPS] = {};
  float ray_ramp_sin[RAY_RAMPS] = {};
  float ray_ramp_slope[RAY_RAMPS] = {};
};

// What lies between two ray edges: weight 0, weight 120, or the ramp
// between them, where the weight has to be worked out pixel by pixel.
inline constexpr int8_t RAY_GAP = 0;
inline constexpr int8_t RAY_CORE = 1;
inline constexpr int8_t RAY_RAMP = 2;

// What a row of the night background needs; set once per frame. The haze of
// each column and the halo colour of each distance are tables, since they
// depend on one coordinate only; the reference row ignores them and
// computes every pixel as written.
struct TNightBackground {
  int32_t width = 0;
  int32_t height = 0;
  int32_t moon_x = 0;
  int32_t moon_y = 0;
  int64_t haze_width = 0;  // hw
  int64_t moon_width = 0;  // m
  std::vector<TColor> haze;  // e of each column
  // l of each distance below halo.size(); from there on l is 0.
  std::vector<TColor> halo;
  // The same two tables as the bytes of RGBA pixels, read by the fast rows
  // through these plain pointers; the halo's is followed by HALO_PAD
  // entries of 0, for the pixels just beyond it.
  static constexpr int HALO_PAD = 8;
  std::vector<uint32_t> haze_pixel_table;
  std::vector<uint32_t> halo_pixel_table;
  const uint32_t* haze_pixels = nullptr;
  const uint32_t* halo_pixels = nullptr;
  int32_t halo_size = 0;
  // How many columns from the left share column 0's haze (all of them left
  // of the haze band): there each row is one colour outside the halo.
  int32_t haze_flat_end = 0;

  TNightBackground() = default;
  // The pointers follow the tables when they move; a copy would not.
  TNightBackground(TNightBackground&&) = default;
  TNightBackground& operator=(TNightBackground&&) = default;
  TNightBackground(const TNightBackground&) = delete;
  TNightBackground& operator=(const TNightBackground&) = delete;
};

struct TRenderKernels {
  TSimdLevel level;
  // Writes row y of the day background (width RGBA pixels at row).
  void (*DayBackgroundRow)(const TDayBackground& params, int32_t y, uint8_t* row);
  void (*NightBackgroundRow)(const TNightBackground& params, int32_t y, uint8_t* row);
  // Blends count source pixels over count destination pixels (both RGBA).
  void (*BlendRun)(uint8_t* destination, const uint8_t* source, int32_t count, uint32_t opacity);
  // What BlendRun does to count destination pixels under source pixels of
  // weight 0: every byte v becomes (255 v) >> 8, one less unless 0.
  void (*DimRun)(uint8_t* destination, int32_t count);
  // The canvas effect over count frame pixels with a texture run in RGB.
  void (*CanvasRgbRun)(uint8_t* frame, const uint8_t* texture, int32_t count);
  // The ray phase, in degrees, of count pixels of a row from dx0 on, dy
  // from the sun, as the fast day rows estimate it (the reference leaves
  // it null); only the test of its error bound reads it.
  void (*RayPhaseRow)(int32_t dx0, int32_t dy, int32_t count, float* out);
  // The ray weight before its truncation of count pixels of a row from dx0
  // on, dy from the sun, as the fast day rows estimate it from the series
  // of one ramp; NaN for each step of pixels that does not lie within
  // RAY_RAMP_REACH of that ramp's middle. Only the test of its error bound
  // reads it.
  void (*RayRampRow)(const TDayBackground& params, int ramp, int32_t dx0, int32_t dy, int32_t count, float* out);
};

// The most the fast rows' ray phase may be off the reference's, in degrees.
// Where the weight would change within this distance they take the
// reference's own value. With u = 2^-24: the quotient is within 3.7e-7 of
// small / big (the estimate's error squared plus four roundings), moving
// the arc tangent by at most 1.9e-7 radians; the polynomial is good to
// 2e-8, its float coefficients add 1.1e-7 and its evaluation, eight
// operations deep, at most 10u times the sum of its terms (1.92), 1.2e-6:
// 8.4e-5 degrees in all. The degrees (2u of 45), the two subtractions from
// 90 and 180, the sector's 36 and the weight's own steps round by at most
// 2.3e-5 more: 1.1e-4 degrees, under this bound.
inline constexpr float RAY_PHASE_ERROR_DEG = 1.5e-4f;

// The most the fast rows' direction within a ramp may be off, in degrees.
// There they rotate the pixel's offset (dx, dy), exact in float, by the
// ramp's middle direction, u = dx c + dy s and v = dy c - dx s with c, s
// the float cosine and sine, and take atan(v / u) from z - z^3 / 3 +
// z^5 / 5 wherever |z| <= tan 5 degrees. With u = 2^-24 and R the
// pixel's distance: c and s and the four products each round by 2^-24 of
// a term, and |dx| |s| + |dy| |c| <= R, so v is within 2.1 2^-24 R and u
// (at least 0.996 R) within 3 2^-24 R; with the division, z is within
// 2.5 2^-24 = 1.5e-7. The series leaves out at most z^7 / 7 < 5.4e-9 and
// its evaluation rounds by 1.2e-8 more: 1.7e-7 radians, 9.6e-6 degrees.
// The weight's scale (24 180 / pi, itself rounded), its product and the
// sum with 60 at the middle round by 1.9e-5 of a weight step, 7.8e-7
// degrees; the reference's own double rounding is below 1e-12. 1.1e-5 in
// all, under this bound.
inline constexpr float RAY_RAMP_ERROR_DEG = 2.5e-5f;
// The widest |v / u| the ramp series is used for: tan 5 degrees, a little
// under.
inline constexpr float RAY_RAMP_REACH = 0.0874f;

// The table of the level in use (ActiveSimdLevel).
const TRenderKernels& RenderKernels();
// The table of a given level; a level the machine lacks gives the widest
// one it has below it.
const TRenderKernels& RenderKernelsFor(TSimdLevel level);

// Building blocks of the tables, one set per instruction-set file. An entry
// a level does not speed up is left null and taken from the level below.
void FillScalarKernels(TRenderKernels& table);
void FillSse2Kernels(TRenderKernels& table);
void FillAvx2Kernels(TRenderKernels& table);

// The parameter tables of one frame; scale_width sizes the glow and the
// haze (the generator's ScaleW).
TDayBackground DayBackgroundFor(int32_t width, int32_t scale_width, int32_t sun_x, int32_t sun_y);
TNightBackground NightBackgroundFor(int32_t width, int32_t height, int32_t scale_width, int32_t moon_x,
                                    int32_t moon_y, int64_t moon_width);

// The reference per-pixel pieces that the fast rows fall back to where
// their own arithmetic cannot promise the same result. They live in the
// scalar file and use the same library calls as the reference rows.
uint32_t DayRayWeight(int64_t dx, int64_t dy);
TColor DayBackgroundPixel(const TDayBackground& params, int32_t x, int32_t y);
TColor NightBackgroundPixel(const TNightBackground& params, int32_t x, int32_t y);
void DayBackgroundRowReference(const TDayBackground& params, int32_t y, uint8_t* row);
void NightBackgroundRowReference(const TNightBackground& params, int32_t y, uint8_t* row);
void CanvasRgbRunReference(uint8_t* frame, const uint8_t* texture, int32_t count);
void BlendRunReference(uint8_t* destination, const uint8_t* source, int32_t count, uint32_t opacity);
void DimRunReference(uint8_t* destination, int32_t count);

}  // namespace dayarc
