// The resampler's inner loops in SSE2: the same single-precision operations
// in the same order, four channels or four values at a time.
#include "image/resample_rows.h"

#if defined(__SSE2__)
#include <emmintrin.h>

namespace dayarc {
namespace {

inline __m128 Channels(const uint8_t* p) {
  int32_t word;
  __builtin_memcpy(&word, p, 4);
  const __m128i zero = _mm_setzero_si128();
  return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(word), zero), zero));
}

void LerpAcross(const uint8_t* line, const TSamplePosition* columns, int32_t count, float* out) {
  for (int32_t x = 0; x < count; ++x, out += 4) {
    const TSamplePosition& col = columns[x];
    const __m128 a = Channels(line + col.base * 4);
    const __m128 b = Channels(line + col.next * 4);
    _mm_storeu_ps(out, _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), _mm_set1_ps(col.fraction))));
  }
}

void LerpDown(const float* upper, const float* lower, float fraction, std::size_t count, uint8_t* out) {
  const __m128 f = _mm_set1_ps(fraction);
  std::size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    __m128i v[4];
    for (int k = 0; k < 4; ++k) {
      const __m128 u = _mm_loadu_ps(upper + i + 4 * k);
      const __m128 l = _mm_loadu_ps(lower + i + 4 * k);
      // Truncated toward zero, then limited to 0 to 255 by the saturating
      // packs, as the reference limits it.
      v[k] = _mm_cvttps_epi32(_mm_add_ps(u, _mm_mul_ps(_mm_sub_ps(l, u), f)));
    }
    const __m128i words = _mm_packus_epi16(_mm_packs_epi32(v[0], v[1]), _mm_packs_epi32(v[2], v[3]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), words);
  }
  if (i < count) LerpDownReference(upper + i, lower + i, fraction, count - i, out + i);
}

}  // namespace

void FillSse2ResampleKernels(TResampleKernels& kernels) {
  kernels.Across = LerpAcross;
  kernels.Down = LerpDown;
}

}  // namespace dayarc
#else
namespace dayarc {
void FillSse2ResampleKernels(TResampleKernels&) {}
}  // namespace dayarc
#endif
