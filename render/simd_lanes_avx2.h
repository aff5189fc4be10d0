// Eight-pixel lanes on AVX2, for the kernel text in simd_kernels.inl. Only
// kernels_avx2.cpp includes this; everything here is inline in that file's
// own namespace, so no function compiled for AVX2 can stand in for another
// file's copy.
#pragma once

#include <immintrin.h>

#include <cstdint>

namespace dayarc::avx2_kernels {

struct V {
  static constexpr int N = 8;  // pixels per step
  // Pixels beyond a step that a load of RGB texture bytes may touch.
  static constexpr int RGB_READ_AHEAD = 2;
  using I = __m256i;  // N 32-bit lanes, or N pixels of 4 bytes
  using W = __m256i;  // N / 2 pixels of four 16-bit channels (half a step)
  using F = __m256;   // N floats
  using D = __m256d;  // N / 2 doubles

  static I Load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
  static void Store(void* p, I v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }
  static I Set1(int32_t v) { return _mm256_set1_epi32(v); }
  static I Or(I a, I b) { return _mm256_or_si256(a, b); }
  static I And(I a, I b) { return _mm256_and_si256(a, b); }
  static I AndNot(I a, I b) { return _mm256_andnot_si256(a, b); }
  static I Add32(I a, I b) { return _mm256_add_epi32(a, b); }
  static I Sub32(I a, I b) { return _mm256_sub_epi32(a, b); }
  // All ones in each lane where a > b (signed 32 bits), 0 elsewhere.
  static I Greater32(I a, I b) { return _mm256_cmpgt_epi32(a, b); }
  // Whether every pixel's byte 3 (its alpha) is 0.
  static bool AlphaAllZero(I v) {
    return _mm256_testz_si256(v, _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u))) != 0;
  }
  // Every byte less 1, 0 staying 0.
  static I DecrementBytes(I v) { return _mm256_subs_epu8(v, _mm256_set1_epi8(1)); }
  static I ShiftLeft16(I a) { return _mm256_slli_epi32(a, 16); }

  // The pixels of a step as 16-bit channels, in two halves whose order the
  // lane expansions below and Pack follow.
  static W Low(I v) { return _mm256_unpacklo_epi8(v, _mm256_setzero_si256()); }
  static W High(I v) { return _mm256_unpackhi_epi8(v, _mm256_setzero_si256()); }
  static I Pack(W lo, W hi) { return _mm256_packus_epi16(lo, hi); }
  // A 32-bit value per pixel spread over its four channels; the value must
  // fill both halves of each lane (w | w << 16) or be 0 or all ones.
  static W LowLanes(I v) { return _mm256_unpacklo_epi32(v, v); }
  static W HighLanes(I v) { return _mm256_unpackhi_epi32(v, v); }
  static W Set16(int16_t v) { return _mm256_set1_epi16(v); }
  static W Mul16(W a, W b) { return _mm256_mullo_epi16(a, b); }
  static W Add16(W a, W b) { return _mm256_add_epi16(a, b); }
  static W Sub16(W a, W b) { return _mm256_sub_epi16(a, b); }
  static W Shr8(W a) { return _mm256_srli_epi16(a, 8); }
  static W Shr7(W a) { return _mm256_srli_epi16(a, 7); }
  static W Select16(W mask, W a, W b) { return _mm256_or_si256(_mm256_and_si256(mask, a), _mm256_andnot_si256(mask, b)); }
  // Channel 3 (alpha) of each pixel copied to all four.
  static W Alpha16(W a) { return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(a, 0xFF), 0xFF); }

  // N pixels of RGB bytes as RGBA words with alpha 0; reads 3 * (N + 2)
  // bytes at most.
  static I LoadRgb(const uint8_t* t) {
    const __m256i both = _mm256_set_m128i(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t + 12)),
                                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(t)));
    const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,  //
                                            0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    return _mm256_shuffle_epi8(both, spread);
  }
  // table[index] of each lane, where a step's indexes lie within N - 1 of
  // one another and N entries from the lowest may be read: one load from
  // the lowest and a permutation, since a gather is many times slower on
  // some processors.
  static I GatherNear(const uint32_t* table, I index) {
    __m256i low = _mm256_min_epi32(index, _mm256_permute2x128_si256(index, index, 1));
    low = _mm256_min_epi32(low, _mm256_shuffle_epi32(low, 0x4E));
    low = _mm256_min_epi32(low, _mm256_shuffle_epi32(low, 0xB1));
    const int32_t base = _mm256_cvtsi256_si32(low);
    const __m256i entries = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(table + base));
    return _mm256_permutevar8x32_epi32(entries, _mm256_sub_epi32(index, low));
  }

  // table[offset] of each lane, offsets 0 to N - 1: one load and a
  // permutation.
  static I Lookup(const uint32_t* table, I offset) {
    return _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(table)), offset);
  }

  static void StoreF(float* p, F a) { _mm256_storeu_ps(p, a); }
  static F SetF(float v) { return _mm256_set1_ps(v); }
  static F IotaF() { return _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7); }
  static F AddF(F a, F b) { return _mm256_add_ps(a, b); }
  static F SubF(F a, F b) { return _mm256_sub_ps(a, b); }
  static F MulF(F a, F b) { return _mm256_mul_ps(a, b); }
  static F DivF(F a, F b) { return _mm256_div_ps(a, b); }
  static F RcpF(F a) { return _mm256_rcp_ps(a); }
  static F SqrtF(F a) { return _mm256_sqrt_ps(a); }
  static F MinF(F a, F b) { return _mm256_min_ps(a, b); }
  static F MaxF(F a, F b) { return _mm256_max_ps(a, b); }
  static F AbsF(F a) { return _mm256_andnot_ps(_mm256_set1_ps(-0.0f), a); }
  static F AndF(F a, F b) { return _mm256_and_ps(a, b); }
  static F OrF(F a, F b) { return _mm256_or_ps(a, b); }
  static F XorF(F a, F b) { return _mm256_xor_ps(a, b); }
  static F SelectF(F mask, F a, F b) { return _mm256_blendv_ps(b, a, mask); }
  static F LessF(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_LT_OQ); }
  static F GreaterF(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_GT_OQ); }
  static I TruncF(F a) { return _mm256_cvttps_epi32(a); }
  static I RoundF(F a) { return _mm256_cvtps_epi32(a); }
  static F FromI(I a) { return _mm256_cvtepi32_ps(a); }
  static int MaskF(F a) { return _mm256_movemask_ps(a); }
  static I AsI(F a) { return _mm256_castps_si256(a); }

  static D SetD(double v) { return _mm256_set1_pd(v); }
  static D IotaD() { return _mm256_setr_pd(0, 1, 2, 3); }
  static D AddD(D a, D b) { return _mm256_add_pd(a, b); }
  static D SubD(D a, D b) { return _mm256_sub_pd(a, b); }
  static D MulD(D a, D b) { return _mm256_mul_pd(a, b); }
  static D DivD(D a, D b) { return _mm256_div_pd(a, b); }
  static D MinD(D a, D b) { return _mm256_min_pd(a, b); }
  static D SqrtD(D a) { return _mm256_sqrt_pd(a); }
  static D LessD(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_LT_OQ); }
  static D SelectD(D mask, D a, D b) { return _mm256_blendv_pd(b, a, mask); }
  // Two halves of truncated doubles as one vector of N 32-bit lanes.
  static I TruncD(D lo, D hi) { return _mm256_set_m128i(_mm256_cvttpd_epi32(hi), _mm256_cvttpd_epi32(lo)); }
  // A comparison of doubles as N 32-bit masks.
  static I MaskD(D lo, D hi) {
    const __m256i l = _mm256_castpd_si256(lo);
    const __m256i h = _mm256_castpd_si256(hi);
    // The low 32 bits of each 64-bit mask, in lane order.
    const __m256i pick = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
    return _mm256_blend_epi32(_mm256_permutevar8x32_epi32(l, pick), _mm256_permutevar8x32_epi32(h, pick), 0xF0);
  }
};

}  // namespace dayarc::avx2_kernels
