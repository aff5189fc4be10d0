// The two inner loops of the row-by-row resampler, kept plain as the
// reference beside a faster form of each (resample_sse2.cpp) that must give
// the same bytes; SSE2 is part of every x86-64 processor, so the faster form
// is taken wherever it was built.
#pragma once

#include <cstddef>
#include <cstdint>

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

const TResampleKernels& ResampleKernels();

void LerpAcrossReference(const uint8_t* line, const TSamplePosition* columns, int32_t count, float* out);
void LerpDownReference(const float* upper, const float* lower, float fraction, std::size_t count, uint8_t* out);
void FillSse2ResampleKernels(TResampleKernels& kernels);

}  // namespace dayarc
