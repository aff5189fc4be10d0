// The format conversions with byte shuffles (SSSE3, which every AVX2
// processor has): sixteen pixels a step, the rest as the reference does it.
// Only this file is built with -mavx2.
#include "image/pixel_convert_rows.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace dayarc {
// Named after the instruction set, so that nothing compiled here is taken
// for a plain build's copy of the same inline code.
namespace avx2_convert {

inline __m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

void RgbToRgba(const uint8_t* src, uint8_t* dst, int32_t count) {
  // Four three-byte pixels from the first twelve bytes, a zero byte after
  // each, which the alpha mask then sets.
  const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m128i alpha = _mm_set1_epi32(static_cast<int32_t>(0xFF000000u));
  int32_t i = 0;
  for (; i + 16 <= count; i += 16, src += 48, dst += 64) {
    const __m128i in0 = Load(src);
    const __m128i in1 = Load(src + 16);
    const __m128i in2 = Load(src + 32);
    Store(dst, _mm_or_si128(_mm_shuffle_epi8(in0, spread), alpha));
    Store(dst + 16, _mm_or_si128(_mm_shuffle_epi8(_mm_alignr_epi8(in1, in0, 12), spread), alpha));
    Store(dst + 32, _mm_or_si128(_mm_shuffle_epi8(_mm_alignr_epi8(in2, in1, 8), spread), alpha));
    Store(dst + 48, _mm_or_si128(_mm_shuffle_epi8(_mm_srli_si128(in2, 4), spread), alpha));
  }
  RgbToRgbaReference(src, dst, count - i);
}

// Four four-byte pixels to twelve bytes in the order pack gives, sixteen
// pixels to three full stores; the rest is left to the caller. Gives the
// number of pixels done.
int32_t DropAlpha(const uint8_t* src, uint8_t* dst, int32_t count, __m128i pack) {
  int32_t i = 0;
  for (; i + 16 <= count; i += 16, src += 64, dst += 48) {
    const __m128i s0 = _mm_shuffle_epi8(Load(src), pack);
    const __m128i s1 = _mm_shuffle_epi8(Load(src + 16), pack);
    const __m128i s2 = _mm_shuffle_epi8(Load(src + 32), pack);
    const __m128i s3 = _mm_shuffle_epi8(Load(src + 48), pack);
    Store(dst, _mm_or_si128(s0, _mm_slli_si128(s1, 12)));
    Store(dst + 16, _mm_or_si128(_mm_srli_si128(s1, 4), _mm_slli_si128(s2, 8)));
    Store(dst + 32, _mm_or_si128(_mm_srli_si128(s2, 8), _mm_slli_si128(s3, 4)));
  }
  return i;
}

void RgbaToRgb(const uint8_t* src, uint8_t* dst, int32_t count) {
  const __m128i pack = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  const int32_t done = DropAlpha(src, dst, count, pack);
  RgbaToRgbReference(src + done * 4, dst + done * 3, count - done);
}

void RgbaToBgr(const uint8_t* src, uint8_t* dst, int32_t count) {
  const __m128i pack = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
  const int32_t done = DropAlpha(src, dst, count, pack);
  RgbaToBgrReference(src + done * 4, dst + done * 3, count - done);
}

}  // namespace avx2_convert

void FillAvx2ConvertRows(TConvertRows& rows) {
  rows.RgbToRgba = avx2_convert::RgbToRgba;
  rows.RgbaToRgb = avx2_convert::RgbaToRgb;
  rows.RgbaToBgr = avx2_convert::RgbaToBgr;
}

}  // namespace dayarc
#else
namespace dayarc {
void FillAvx2ConvertRows(TConvertRows&) {}
}  // namespace dayarc
#endif
