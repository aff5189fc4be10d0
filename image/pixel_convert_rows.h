// The conversions between formats that run over whole images on the way in
// and out (decoded rows to the resampler's RGBA and back, the frame to the
// bitmap file's rows), one table per instruction-set level. The plain loops
// are the reference; a faster table must give the same bytes.
#pragma once

#include <cstdint>

#include "image/simd_level.h"

namespace dayarc {

struct TConvertRows {
  void (*RgbToRgba)(const uint8_t* src, uint8_t* dst, int32_t count);
  void (*RgbaToRgb)(const uint8_t* src, uint8_t* dst, int32_t count);
  void (*RgbaToBgr)(const uint8_t* src, uint8_t* dst, int32_t count);
};

// The table of a level, or of the widest one the machine has below it.
const TConvertRows& ConvertRowsFor(TSimdLevel level);

void RgbToRgbaReference(const uint8_t* src, uint8_t* dst, int32_t count);
void RgbaToRgbReference(const uint8_t* src, uint8_t* dst, int32_t count);
void RgbaToBgrReference(const uint8_t* src, uint8_t* dst, int32_t count);
void FillAvx2ConvertRows(TConvertRows& rows);

}  // namespace dayarc
