// Paths are UTF-8 strings throughout; std::filesystem takes a narrow string
// in the system's code page on Windows, so the conversion is spelt out.
#pragma once

#include <filesystem>
#include <string>

namespace dayarc {

inline std::filesystem::path PathOfUtf8(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string Utf8OfPath(const std::filesystem::path& path) {
  const std::u8string text = path.generic_u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace dayarc
