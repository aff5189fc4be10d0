// The pixel loops of the layers, one row (or one run of a row) at a time, in
// one table per instruction-set level. The scalar table is the reference: it
// is the straightforward code as written, and every faster table must give
// the same bytes. Each entry works on whole rows, so rows can be painted in
// any order and by several threads.
#pragma once

#include <cstdint>
#include <vector>

#include "image/color.h"
#include "render/simd_level.h"

namespace dayarc {

// What a row of the day background needs; set once per frame.
struct TDayBackground {
  int32_t width = 0;
  int32_t sun_x = 0;
  int32_t sun_y = 0;
  double r1 = 0;  // inner glow radius
  double r2 = 0;  // outer glow span
};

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
  // through these plain pointers.
  std::vector<uint32_t> haze_pixel_table;
  std::vector<uint32_t> halo_pixel_table;
  const uint32_t* haze_pixels = nullptr;
  const uint32_t* halo_pixels = nullptr;
  int32_t halo_size = 0;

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
  // The canvas effect over count frame pixels with a texture run in RGB.
  void (*CanvasRgbRun)(uint8_t* frame, const uint8_t* texture, int32_t count);
  // The ray phase, in degrees, of count pixels of a row from dx0 on, dy
  // from the sun, as the fast day rows estimate it (the reference leaves
  // it null); only the test of its error bound reads it.
  void (*RayPhaseRow)(int32_t dx0, int32_t dy, int32_t count, float* out);
};

// The most the fast rows' ray phase may be off the reference's, in degrees.
// Where the weight would change within this distance they take the
// reference's own value. The polynomial is good to 2e-8 radians; the float
// steps after it add some 1e-4 degrees at most.
inline constexpr float RAY_PHASE_ERROR_DEG = 5e-4f;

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

}  // namespace dayarc
