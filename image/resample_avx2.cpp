// The resampler's inner loops in AVX2: the same single-precision operations
// in the same order as the reference, two pixels or eight values a register.
// Only this file is built with -mavx2, and it is entered only on a machine
// that has it.
#include "image/resample_rows.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace dayarc {
// Named after the instruction set, so that nothing compiled here is taken
// for a plain build's copy of the same inline code.
namespace avx2_resample {

// The four channels of the pixels at p and q, widened to eight floats.
inline __m256 TwoPixels(const uint8_t* p, const uint8_t* q) {
  int32_t first;
  int32_t second;
  __builtin_memcpy(&first, p, 4);
  __builtin_memcpy(&second, q, 4);
  const __m128i both = _mm_unpacklo_epi32(_mm_cvtsi32_si128(first), _mm_cvtsi32_si128(second));
  return _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(both));
}

void LerpAcross(const uint8_t* line, const TSamplePosition* columns, int32_t count, float* out) {
  int32_t x = 0;
  for (; x + 2 <= count; x += 2, out += 8) {
    const TSamplePosition& left = columns[x];
    const TSamplePosition& right = columns[x + 1];
    const __m256 a = TwoPixels(line + left.base * 4, line + right.base * 4);
    const __m256 b = TwoPixels(line + left.next * 4, line + right.next * 4);
    const __m256 f = _mm256_setr_m128(_mm_set1_ps(left.fraction), _mm_set1_ps(right.fraction));
    _mm256_storeu_ps(out, _mm256_add_ps(a, _mm256_mul_ps(_mm256_sub_ps(b, a), f)));
  }
  if (x < count) LerpAcrossReference(line, columns + x, count - x, out);
}

void LerpDown(const float* upper, const float* lower, float fraction, std::size_t count, uint8_t* out) {
  const __m256 f = _mm256_set1_ps(fraction);
  // The packs below work within each 128-bit half; this puts the four-byte
  // groups they leave back in order.
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  std::size_t i = 0;
  for (; i + 32 <= count; i += 32) {
    __m256i v[4];
    for (int k = 0; k < 4; ++k) {
      const __m256 u = _mm256_loadu_ps(upper + i + 8 * k);
      const __m256 l = _mm256_loadu_ps(lower + i + 8 * k);
      // Truncated toward zero, then limited to 0 to 255 by the saturating
      // packs, as the reference limits it.
      v[k] = _mm256_cvttps_epi32(_mm256_add_ps(u, _mm256_mul_ps(_mm256_sub_ps(l, u), f)));
    }
    const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(v[0], v[1]), _mm256_packs_epi32(v[2], v[3]));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_permutevar8x32_epi32(bytes, order));
  }
  if (i < count) LerpDownReference(upper + i, lower + i, fraction, count - i, out + i);
}

}  // namespace avx2_resample

void FillAvx2ResampleKernels(TResampleKernels& kernels) {
  kernels.Across = avx2_resample::LerpAcross;
  kernels.Down = avx2_resample::LerpDown;
}

}  // namespace dayarc
#else
namespace dayarc {
void FillAvx2ResampleKernels(TResampleKernels&) {}
}  // namespace dayarc
#endif
