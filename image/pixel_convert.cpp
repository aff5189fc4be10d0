/*
 * Converts runs of pixels between formats, using the 32-bit colour word as the common form:
 * DecodePixel reads a pixel into it and EncodePixel writes it out, with channel offsets taken from
 * FormatInfo. ConvertPixels copies equal formats, sends three frequent pairs to row functions
 * chosen by SIMD level, and takes the remaining pairs pixel by pixel. The reference loops define
 * the bytes that the faster row functions must reproduce.
 */
#include "image/pixel_convert.h"

#include <cstring>

#include "image/pixel_convert_rows.h"

namespace dayarc {

const char* PixelFormatName(TPixelFormat format) {
  switch (format) {
    case TPixelFormat::Rgba: return "RGBA";
    case TPixelFormat::Rgb: return "RGB";
    case TPixelFormat::Bgr: return "BGR";
    case TPixelFormat::Grey: return "GREY";
  }
  return "?";
}

TColor DecodePixel(const uint8_t* p, TPixelFormat format) {
  const TPixelFormatInfo& info = FormatInfo(format);
  // Grey has -1 as its colour offsets, so it must be handled before they are used as indices.
  if (info.grey) return MakeColor(255, p[0], p[0], p[0]);
  const uint32_t alpha = info.alpha >= 0 ? p[info.alpha] : 255u;
  return MakeColor(alpha, p[info.red], p[info.green], p[info.blue]);
}

void EncodePixel(uint8_t* p, TPixelFormat format, TColor color) {
  const TPixelFormatInfo& info = FormatInfo(format);
  // Adding 500 before the division rounds to nearest: pure green gives 255 * 587 = 149685, then
  // 150185 / 1000 = 150, where plain truncation would give 149.
  if (info.grey) {
    // Rec. 601 luma in integers; the weights sum to 1000, so grey stays grey.
    p[0] = static_cast<uint8_t>((ColorRed(color) * 299 + ColorGreen(color) * 587 + ColorBlue(color) * 114 + 500) /
                                1000);
    return;
  }
  p[info.red] = static_cast<uint8_t>(ColorRed(color));
  p[info.green] = static_cast<uint8_t>(ColorGreen(color));
  p[info.blue] = static_cast<uint8_t>(ColorBlue(color));
  if (info.alpha >= 0) p[info.alpha] = static_cast<uint8_t>(ColorAlpha(color));
}

void ConvertPixels(const uint8_t* src, TPixelFormat src_format, uint8_t* dst, TPixelFormat dst_format,
                   int32_t count) {
  if (count <= 0) return;
  const int src_bpp = BytesPerPixel(src_format);
  const int dst_bpp = BytesPerPixel(dst_format);
  if (src_format == dst_format) {
    if (src != dst) std::memmove(dst, src, static_cast<size_t>(count) * static_cast<size_t>(src_bpp));
    return;
  }
  // The bitmap writer's conversion runs once per frame over every pixel, and
  // resampling a photograph goes through RGBA and back: these get their own
  // loops, which give the same bytes as the general one.
  if (src_format == TPixelFormat::Rgba && dst_format == TPixelFormat::Bgr) {
    ConvertRowsFor(ActiveSimdLevel()).RgbaToBgr(src, dst, count);
    return;
  }
  if (src_format == TPixelFormat::Rgb && dst_format == TPixelFormat::Rgba) {
    ConvertRowsFor(ActiveSimdLevel()).RgbToRgba(src, dst, count);
    return;
  }
  if (src_format == TPixelFormat::Rgba && dst_format == TPixelFormat::Rgb) {
    ConvertRowsFor(ActiveSimdLevel()).RgbaToRgb(src, dst, count);
    return;
  }
  // Pairs without a loop of their own, such as grey to RGBA or BGR to RGB, end up here.
  for (int32_t i = 0; i < count; ++i, src += src_bpp, dst += dst_bpp) {
    EncodePixel(dst, dst_format, DecodePixel(src, src_format));
  }
}

void RgbaToBgrReference(const uint8_t* src, uint8_t* dst, int32_t count) {
  for (int32_t i = 0; i < count; ++i, src += 4, dst += 3) {
    dst[0] = src[2];
    dst[1] = src[1];
    dst[2] = src[0];
  }
}

void RgbToRgbaReference(const uint8_t* src, uint8_t* dst, int32_t count) {
  for (int32_t i = 0; i < count; ++i, src += 3, dst += 4) {
    dst[0] = src[0];
    dst[1] = src[1];
    dst[2] = src[2];
    dst[3] = 255;
  }
}

void RgbaToRgbReference(const uint8_t* src, uint8_t* dst, int32_t count) {
  for (int32_t i = 0; i < count; ++i, src += 4, dst += 3) {
    dst[0] = src[0];
    dst[1] = src[1];
    dst[2] = src[2];
  }
}

const TConvertRows& ConvertRowsFor(TSimdLevel level) {
  // SSE2 alone has no byte shuffle worth the trouble here: its table is the
  // reference's.
  static const auto tables = MakeSimdTables<TConvertRows>([](TSimdLevel usable) {
    // The three functions share one signature, so a wrong order here would still compile; it must
    // follow the fields of TConvertRows. Where AVX2 is usable, FillAvx2ConvertRows replaces the
    // entries, and on processors other than x86 it leaves them as they are.
    TConvertRows rows{RgbToRgbaReference, RgbaToRgbReference, RgbaToBgrReference};
    if (usable >= TSimdLevel::Avx2) FillAvx2ConvertRows(rows);
    return rows;
  });
  return SimdTableFor(tables, level);
}

}  // namespace dayarc
