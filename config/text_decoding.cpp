/*
 * Turns raw bytes into code points and code points back into UTF-8. DecodeText goes by a
 * byte-order mark first, then tries strict UTF-8, and falls back to ISO 8859-1, which gives a
 * character for any byte, so decoding never fails as a whole. The UTF-8 decoder is all or nothing,
 * whereas the UTF-16 one puts U+FFFD in place of each bad unit and goes on. The functions share no
 * state.
 */
#include "config/text_decoding.h"

#include <cstddef>
#include <cstdint>

namespace dayarc {
namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

// char may be signed; without the cast, bytes from 80 up would be negative and the range tests and
// shifts would go wrong.
unsigned char Byte(std::string_view bytes, std::size_t i) { return static_cast<unsigned char>(bytes[i]); }

// Decodes bytes as UTF-8 into out; false at the first malformed sequence
// (overlong forms, surrogates and values past U+10FFFF included).
bool DecodeUtf8(std::string_view bytes, std::u32string& out) {
  // On failure out keeps what was decoded up to the bad sequence, so a caller must replace it, as
  // those here do with DecodeLatin1.
  out.clear();
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const unsigned char lead = Byte(bytes, i);
    if (lead < 0x80) {
      out.push_back(lead);
      ++i;
      continue;
    }
    int length = 0;
    char32_t code = 0;
    char32_t least = 0;
    // C0 and C1 could only begin overlong forms and F5 upwards only values past U+10FFFF, so
    // neither is a lead byte. Bytes 80 to BF only continue a sequence.
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2, code = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3, code = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4, code = lead & 0x07, least = 0x10000;
    } else {
      return false;
    }
    // Checked before the continuation bytes are read, so a sequence cut off by the end of the text
    // is malformed and not read past.
    if (i + length > bytes.size()) return false;
    for (int k = 1; k < length; ++k) {
      const unsigned char next = Byte(bytes, i + k);
      if ((next & 0xC0) != 0x80) return false;
      // Each further byte adds six bits: C2 B0 starts with 2, and 2 << 6 | 30 (hex) gives B0, the
      // degree sign.
      code = (code << 6) | (next & 0x3F);
    }
    // least catches overlong forms the lead byte lets through: E0 80 80 decodes to 0, below 0x800.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    out.push_back(code);
    i += length;
  }
  return true;
}

std::u32string DecodeLatin1(std::string_view bytes) {
  std::u32string out;
  out.reserve(bytes.size());
  // The first 256 code points are those of ISO 8859-1, so the byte is the character.
  for (std::size_t i = 0; i < bytes.size(); ++i) out.push_back(Byte(bytes, i));
  return out;
}

std::u32string DecodeUtf16(std::string_view bytes, bool big_endian) {
  std::u32string out;
  out.reserve(bytes.size() / 2);
  const auto unit = [&](std::size_t i) -> char32_t {
    return big_endian ? (Byte(bytes, i) << 8 | Byte(bytes, i + 1)) : (Byte(bytes, i + 1) << 8 | Byte(bytes, i));
  };
  std::size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) {
    const char32_t first = unit(i);
    // A pair needs four bytes. A high half without its low half becomes U+FFFD alone, and the unit
    // after it is read afresh.
    if (first >= 0xD800 && first <= 0xDBFF && i + 3 < bytes.size()) {
      const char32_t second = unit(i + 2);
      if (second >= 0xDC00 && second <= 0xDFFF) {
        // D83D DE00 gives 10000 + (3D << 10) + 200 = 1F600 (hex). The extra step below, with the
        // loop's own, passes all four bytes.
        out.push_back(0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00));
        i += 2;
        continue;
      }
    }
    out.push_back(first >= 0xD800 && first <= 0xDFFF ? REPLACEMENT : first);
  }
  // A last odd byte is half a character.
  if (i < bytes.size()) out.push_back(REPLACEMENT);
  return out;
}

}  // namespace

std::u32string DecodeText(std::string_view bytes, TTextEncoding* encoding) {
  TTextEncoding found = TTextEncoding::Latin1;
  std::u32string text;
  // The marks come first because EF BB BF is itself valid UTF-8: the plain attempt would leave
  // U+FEFF as the first character of the text.
  if (bytes.starts_with("\xEF\xBB\xBF")) {
    found = TTextEncoding::Utf8WithBom;
    // A mark followed by bytes that are not UTF-8 still says what the editor
    // meant; the bad bytes are read one a character.
    if (!DecodeUtf8(bytes.substr(3), text)) text = DecodeLatin1(bytes.substr(3));
  } else if (bytes.starts_with("\xFF\xFE")) {
    found = TTextEncoding::Utf16LE;
    text = DecodeUtf16(bytes.substr(2), false);
  } else if (bytes.starts_with("\xFE\xFF")) {
    found = TTextEncoding::Utf16BE;
    text = DecodeUtf16(bytes.substr(2), true);
  } else if (DecodeUtf8(bytes, text)) {
    found = TTextEncoding::Utf8;
  } else {
    text = DecodeLatin1(bytes);
  }
  if (encoding) *encoding = found;
  return text;
}

std::u32string DecodeUtf8OrLatin1(std::string_view bytes) {
  std::u32string text;
  if (!DecodeUtf8(bytes, text)) text = DecodeLatin1(bytes);
  return text;
}

std::string EncodeUtf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) {
    // Surrogates and values past U+10FFFF have no UTF-8 form; replacing them keeps the output
    // valid.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = REPLACEMENT;
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      // E9 (é) gives C0 | 3 = C3, then 80 | 29 = A9. The longer forms split off six bits a byte in
      // the same way.
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

const char* EncodingName(TTextEncoding encoding) {
  switch (encoding) {
    case TTextEncoding::Latin1:
      return "ISO 8859-1";
    case TTextEncoding::Utf8:
      return "UTF-8";
    case TTextEncoding::Utf8WithBom:
      return "UTF-8 with byte-order mark";
    case TTextEncoding::Utf16LE:
      return "UTF-16 LE";
    case TTextEncoding::Utf16BE:
      return "UTF-16 BE";
  }
  return "?";
}

}  // namespace dayarc
