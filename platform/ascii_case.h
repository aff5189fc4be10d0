// Letter case of ASCII only: names of settings, bindings and files compare
// the same in every locale, and a byte of UTF-8 is never touched.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>

namespace dayarc {

template <typename Char>
  requires(std::is_same_v<Char, char> || std::is_same_v<Char, char32_t>)
constexpr Char LowerAscii(Char c) {
  return c >= Char('A') && c <= Char('Z') ? static_cast<Char>(c - Char('A') + Char('a')) : c;
}

inline std::string LowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = LowerAscii(c);
  return lower;
}

}  // namespace dayarc
