// The two inner loops of the row-by-row resampler, kept plain as the
// reference beside faster forms of each (resample_sse2.cpp,
// resample_avx2.cpp) that must give the same bytes, one table per
// instruction-set level, chosen as the layers' pixel loops are.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/simd_level.h"

namespace dayarc {

struct TSamplePosition {
  int32_t base;
  int32_t next;  // base + 1, or base itself at the last column or row
  float fraction;
};

struct TResampleKernels {
  // count RGBA pixels of one source row filtered across: four floats each.
  void (*Across)(const uint8_t* line, const TSamplePosition* columns, int32_t count, float* out);
  // count floats of two filtered rows filtered down, truncated to bytes.
  void (*Down)(const float* upper, const float* lower, float fraction, std::size_t count, uint8_t* out);
};

// The table of the level in use, and that of a level (or of the widest one
// the machine has below it).
const TResampleKernels& ResampleKernels();
const TResampleKernels& ResampleKernelsFor(TSimdLevel level);

void LerpAcrossReference(const uint8_t* line, const TSamplePosition* columns, int32_t count, float* out);
void LerpDownReference(const float* upper, const float* lower, float fraction, std::size_t count, uint8_t* out);
void FillSse2ResampleKernels(TResampleKernels& kernels);
void FillAvx2ResampleKernels(TResampleKernels& kernels);

}  // namespace dayarc
