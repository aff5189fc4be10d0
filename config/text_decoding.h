// The bytes of a small text file (Config.ini) as characters, whatever editor
// wrote them.
#pragma once

#include <string>
#include <string_view>

namespace dayarc {

enum class TTextEncoding {
  Latin1,        // ISO 8859-1: one byte a character
  Utf8,          // valid UTF-8 without a byte-order mark
  Utf8WithBom,   // the mark EF BB BF, skipped
  Utf16LE,       // the mark FF FE, then 16-bit units, low byte first
  Utf16BE,       // the mark FE FF
};

// A file that starts with a byte-order mark is read in the encoding it names.
// Without one, a file that is valid UTF-8 is read as UTF-8 and any other as
// ISO 8859-1: a Latin-1 text is valid UTF-8 only where a byte from C2 to F4
// is followed by the right number of bytes from 80 to BF ("Â°" and the like),
// which nobody writes in a settings file. Malformed UTF-16 gives U+FFFD.
std::u32string DecodeText(std::string_view bytes, TTextEncoding* encoding = nullptr);

// The form above for one string of a command line: UTF-8 where valid, else
// ISO 8859-1.
std::u32string DecodeUtf8OrLatin1(std::string_view bytes);

std::string EncodeUtf8(std::u32string_view text);

const char* EncodingName(TTextEncoding encoding);

}  // namespace dayarc
