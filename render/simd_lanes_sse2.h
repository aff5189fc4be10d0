// Four-pixel lanes on SSE2, for the kernel text in simd_kernels.inl. Only
// kernels_sse2.cpp includes this (see simd_lanes_avx2.h).
#pragma once

#include <emmintrin.h>

#include <cstdint>

namespace dayarc::sse2_kernels {

struct V {
  static constexpr int N = 4;
  static constexpr int RGB_READ_AHEAD = 0;
  using I = __m128i;
  using W = __m128i;
  using F = __m128;
  using D = __m128d;

  static I Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
  static void Store(void* p, I v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
  static I Set1(int32_t v) { return _mm_set1_epi32(v); }
  static I Or(I a, I b) { return _mm_or_si128(a, b); }
  static I And(I a, I b) { return _mm_and_si128(a, b); }
  // The complement falls on the first operand: ~a & b.
  static I AndNot(I a, I b) { return _mm_andnot_si128(a, b); }
  static I Add32(I a, I b) { return _mm_add_epi32(a, b); }
  static I Sub32(I a, I b) { return _mm_sub_epi32(a, b); }
  // All ones in each lane where a > b (signed 32 bits), 0 elsewhere.
  static I Greater32(I a, I b) { return _mm_cmpgt_epi32(a, b); }
  // Whether every pixel's byte 3 (its alpha) is 0.
  static bool AlphaAllZero(I v) {
    // Comparing whole 32-bit lanes gives four mask bits per pixel, so 0xFFFF needs all four alphas
    // to be 0; one nonzero alpha clears its four bits.
    const __m128i alpha = _mm_and_si128(v, _mm_set1_epi32(static_cast<int32_t>(0xFF000000u)));
    return _mm_movemask_epi8(_mm_cmpeq_epi32(alpha, _mm_setzero_si128())) == 0xFFFF;
  }
  // Every byte less 1, 0 staying 0.
  static I DecrementBytes(I v) { return _mm_subs_epu8(v, _mm_set1_epi8(1)); }
  static I ShiftLeft16(I a) { return _mm_slli_epi32(a, 16); }

  // Interleaving with zero widens bytes to words: Low takes pixels 0 and 1, High pixels 2 and 3,
  // and Pack(Low, High) restores their order.
  static W Low(I v) { return _mm_unpacklo_epi8(v, _mm_setzero_si128()); }
  static W High(I v) { return _mm_unpackhi_epi8(v, _mm_setzero_si128()); }
  // Words are read as signed and clamped to a byte: 300 becomes 255, -5 becomes 0, and so does
  // 0x8000 or above.
  static I Pack(W lo, W hi) { return _mm_packus_epi16(lo, hi); }
  // Doubles each 32-bit lane (0, 0, 1, 1), so that a per-pixel mask covers the four words of each
  // pixel as Low lays them out.
  static W LowLanes(I v) { return _mm_unpacklo_epi32(v, v); }
  static W HighLanes(I v) { return _mm_unpackhi_epi32(v, v); }
  static W Set16(int16_t v) { return _mm_set1_epi16(v); }
  // Keeps the low 16 bits of the product. 255 * 255 = 65025 still fits as unsigned, and Shr8, a
  // logical shift, then gives 254.
  static W Mul16(W a, W b) { return _mm_mullo_epi16(a, b); }
  static W Add16(W a, W b) { return _mm_add_epi16(a, b); }
  static W Sub16(W a, W b) { return _mm_sub_epi16(a, b); }
  static W Shr8(W a) { return _mm_srli_epi16(a, 8); }
  static W Shr7(W a) { return _mm_srli_epi16(a, 7); }
  // The mask must be all ones or all zeros in each word; a partial mask would mix the bits of a
  // and b.
  static W Select16(W mask, W a, W b) { return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b)); }
  // 0xFF picks word 3 four times in each half, spreading each pixel's alpha over its four
  // channels.
  static W Alpha16(W a) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(a, 0xFF), 0xFF); }

  // Without a byte shuffle the pixels are put together one by one; exactly
  // 3 * N bytes are read.
  static I LoadRgb(const uint8_t* t) {
    // Byte 3 of each lane stays 0: bytes 1, 2, 3 give 0x00030201, so an opaque alpha has to be
    // added separately.
    return _mm_setr_epi32(t[0] | t[1] << 8 | t[2] << 16, t[3] | t[4] << 8 | t[5] << 16,
                          t[6] | t[7] << 8 | t[8] << 16, t[9] | t[10] << 8 | t[11] << 16);
  }
  // table[index] of each lane (see simd_lanes_avx2.h).
  static I GatherNear(const uint32_t* table, I index) {
    // The aligned store requires the 16-byte alignment. Indices are signed and not range-checked.
    alignas(16) int32_t i[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(i), index);
    return _mm_setr_epi32(static_cast<int32_t>(table[i[0]]), static_cast<int32_t>(table[i[1]]),
                          static_cast<int32_t>(table[i[2]]), static_cast<int32_t>(table[i[3]]));
  }

  // table[offset] of each lane, offsets 0 to N - 1.
  static I Lookup(const uint32_t* table, I offset) { return GatherNear(table, offset); }

  static void StoreF(float* p, F a) { _mm_storeu_ps(p, a); }
  static F SetF(float v) { return _mm_set1_ps(v); }
  static F IotaF() { return _mm_setr_ps(0, 1, 2, 3); }
  static F AddF(F a, F b) { return _mm_add_ps(a, b); }
  static F SubF(F a, F b) { return _mm_sub_ps(a, b); }
  static F MulF(F a, F b) { return _mm_mul_ps(a, b); }
  static F DivF(F a, F b) { return _mm_div_ps(a, b); }
  // An approximation, with a relative error of up to 1.5 * 2^-12, unlike DivF.
  static F RcpF(F a) { return _mm_rcp_ps(a); }
  static F SqrtF(F a) { return _mm_sqrt_ps(a); }
  // If either operand is NaN the result is b, so operand order matters; MaxF and MinD behave the
  // same.
  static F MinF(F a, F b) { return _mm_min_ps(a, b); }
  static F MaxF(F a, F b) { return _mm_max_ps(a, b); }
  // -0.0f has only the sign bit set, which the and-not clears.
  static F AbsF(F a) { return _mm_andnot_ps(_mm_set1_ps(-0.0f), a); }
  static F AndF(F a, F b) { return _mm_and_ps(a, b); }
  static F OrF(F a, F b) { return _mm_or_ps(a, b); }
  static F XorF(F a, F b) { return _mm_xor_ps(a, b); }
  static F SelectF(F mask, F a, F b) { return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b)); }
  static F LessF(F a, F b) { return _mm_cmplt_ps(a, b); }
  static F GreaterF(F a, F b) { return _mm_cmpgt_ps(a, b); }
  // Rounds toward zero, -2.7 to -2; NaN and values out of range give 0x80000000.
  static I TruncF(F a) { return _mm_cvttps_epi32(a); }
  // Follows the current rounding mode, by default nearest with ties to even: 2.5 gives 2, 3.5
  // gives 4.
  static I RoundF(F a) { return _mm_cvtps_epi32(a); }
  static F FromI(I a) { return _mm_cvtepi32_ps(a); }
  static int MaskF(F a) { return _mm_movemask_ps(a); }
  // Reinterprets the bits without converting, so a comparison mask stays intact; FromI converts
  // values.
  static I AsI(F a) { return _mm_castps_si128(a); }

  static D SetD(double v) { return _mm_set1_pd(v); }
  static D IotaD() { return _mm_setr_pd(0, 1); }
  static D AddD(D a, D b) { return _mm_add_pd(a, b); }
  static D SubD(D a, D b) { return _mm_sub_pd(a, b); }
  static D MulD(D a, D b) { return _mm_mul_pd(a, b); }
  static D DivD(D a, D b) { return _mm_div_pd(a, b); }
  static D MinD(D a, D b) { return _mm_min_pd(a, b); }
  static D SqrtD(D a) { return _mm_sqrt_pd(a); }
  static D LessD(D a, D b) { return _mm_cmplt_pd(a, b); }
  static D SelectD(D mask, D a, D b) { return _mm_or_pd(_mm_and_pd(mask, a), _mm_andnot_pd(mask, b)); }
  // Each conversion leaves its two integers in the low half, so joining the low halves yields lo's
  // lanes, then hi's.
  static I TruncD(D lo, D hi) { return _mm_unpacklo_epi64(_mm_cvttpd_epi32(lo), _mm_cvttpd_epi32(hi)); }
  static I MaskD(D lo, D hi) {
    // The low 32 bits of each 64-bit mask: lanes 0 and 2 of each.
    return _mm_castps_si128(_mm_shuffle_ps(_mm_castpd_ps(lo), _mm_castpd_ps(hi), _MM_SHUFFLE(2, 0, 2, 0)));
  }
};

}  // namespace dayarc::sse2_kernels
