// The texts the Linux bindings hand to X11 and GNOME, and read back.
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/linux/linux_desktop.h"
#include "platform/ascii_case.h"

namespace dayarc::platform::linux_desktop {
namespace {

// Takes a lower-case "0x" and at least one digit of either case: "0x1f" gives 1, then 1 * 16 + 15
// = 31. The length limit of two digits per byte keeps the shift from pushing bits out of the word.
std::optional<unsigned long> ParseHexWord(std::string_view text) {
  if (!text.starts_with("0x") || text.size() < 3 || text.size() > 2 + 2 * sizeof(unsigned long)) return std::nullopt;
  unsigned long value = 0;
  for (const char c : text.substr(2)) {
    const int digit = HexValue(c);
    if (digit < 0) return std::nullopt;
    value = value << 4 | static_cast<unsigned long>(digit);
  }
  return value;
}

// Shared by FrameLinkPath, which writes it, and WallpaperFileOfFrameLink, which looks for it. The
// leading dot keeps the links out of ordinary folder listings.
constexpr std::string_view kFrameLinkStart = ".dayarc-";
// Slot numbers as names carry them: 1 to 999999999, no leading zero.
constexpr std::size_t kFrameLinkDigits = 9;

}  // namespace

// A value with a line break is refused before the disk is asked, so a saved setting of several
// lines, such as FormatGnomeToken writes, is not taken for a path. stat follows links, so a link
// to a regular file counts.
bool NamesExistingFile(const std::string& value) {
  if (value.empty() || value.find('\n') != std::string::npos) return false;
  struct stat status {};
  return stat(value.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// True only for a path that is known and is empty or cannot be found; nullopt gives false, as
// nothing is known about the picture then. A link whose target is gone counts as not found.
bool PathNamesNoPicture(const std::optional<std::string>& path) {
  return path && (path->empty() || access(path->c_str(), F_OK) != 0);
}

std::string DescribePicturePath(const std::optional<std::string>& path, const std::string& value) {
  return path && !path->empty() ? *path : value;
}

std::string RefusedValueText(std::string_view binding, std::string_view value) {
  constexpr std::size_t kExcerpt = 80;
  std::string shown;
  // Control characters become '?', so a value with line breaks still makes a one-line message. The
  // excerpt is counted in bytes.
  for (const char c : value.substr(0, kExcerpt)) {
    const auto byte = static_cast<unsigned char>(c);
    shown += byte < 0x20 || byte == 0x7f ? '?' : c;
  }
  if (value.size() > kExcerpt) shown += "...";
  return "The wallpaper to hand back, \"" + shown + "\", is neither a file there is nor a setting the " +
         std::string(binding) + " binding knows; the desktop's default is shown instead";
}

// Returns "" when the name is valid. Otherwise each invalid byte is written as an escape, so that
// the message itself is valid UTF-8: a Latin-1 "caf" followed by the byte E9 is shown as caf\xE9.
std::string Utf8FolderProblem(std::string_view binding, const std::string& folder) {
  if (g_utf8_validate(folder.data(), static_cast<gssize>(folder.size()), nullptr)) return std::string();
  std::string shown;
  const char* at = folder.data();
  const char* const end = folder.data() + folder.size();
  while (at < end) {
    const char* valid_end = nullptr;
    // Leaves valid_end at the first invalid byte, or at end when the rest is valid. Each round
    // steps over one bad byte, so the loop finishes.
    g_utf8_validate(at, end - at, &valid_end);
    shown.append(at, valid_end);
    if (valid_end == end) break;
    char hex[8];
    std::snprintf(hex, sizeof(hex), "\\x%02X", static_cast<unsigned char>(*valid_end));
    shown += hex;
    at = valid_end + 1;
  }
  return "The wallpaper folder " + shown + " has a name that is not valid UTF-8, which the " + std::string(binding) +
         " desktop cannot take; set TMPDIR to a folder whose name is";
}

// Gives -1 for anything but a hex digit; callers must test for that before they shift the value
// in.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Does not check the code itself: ParseGVariantString refuses surrogates and values above 0x10FFFF
// before calling. For example, 0x20AC takes the three-byte branch and becomes E2 82 AC.
void AppendUtf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | code >> 6);
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | code >> 12);
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | code >> 18);
    out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

// Works byte by byte, so a UTF-8 "é" becomes %C3%A9. A '%' is itself encoded unless also_plain
// lists it, which lets PercentDecode restore the text.
std::string PercentEncode(std::string_view text, std::string_view also_plain) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    // Unsigned, because a negative char shifted right would index kHex below its start.
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
                       byte == '-' || byte == '.' || byte == '_' || byte == '~' ||
                       also_plain.find(c) != std::string_view::npos;
    if (plain) {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    }
  }
  return out;
}

std::optional<std::string> PercentDecode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Both digits must be there: "%41" passes with i = 0 and size 3, "%4" does not.
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = HexValue(text[i + 1]);
    const int low = HexValue(text[i + 2]);
    // %00 is refused as well, since a path cannot contain a zero byte.
    if (high < 0 || low < 0 || (high == 0 && low == 0)) return std::nullopt;
    out += static_cast<char>(high << 4 | low);
    i += 2;
  }
  return out;
}

// Only puts the working folder in front; "." and ".." stay as they are. If that folder cannot be
// read, the relative path comes back unchanged.
std::string AbsolutePath(const std::string& path) {
  if (path.starts_with('/')) return path;
  char buffer[PATH_MAX];
  if (!getcwd(buffer, sizeof(buffer))) return path;
  std::string absolute = buffer;
  // The working folder may be "/", which already ends in a slash.
  if (!absolute.ends_with('/')) absolute += '/';
  return absolute + path;
}

std::string FileUri(std::string_view absolute_path) { return "file://" + PercentEncode(absolute_path, "/"); }

std::optional<std::string> FilePathFromUri(std::string_view uri) {
  if (uri.size() < 7 || !EqualsIgnoringCase(uri.substr(0, 7), "file://")) return std::nullopt;
  uri.remove_prefix(7);
  if (uri.size() >= 9 && EqualsIgnoringCase(uri.substr(0, 9), "localhost")) uri.remove_prefix(9);
  // Another host, or a query or fragment, names no local file.
  if (!uri.starts_with('/') || uri.find_first_of("?#") != std::string_view::npos) return std::nullopt;
  // Decoded only after the search for '?' and '#', so that an encoded %3F or %23 stays part of the
  // file name.
  return PercentDecode(uri);
}

// Writes the quoted text form that ParseGVariantString reads back: it's becomes 'it\'s'. Bytes
// from 0x80 up pass through unchanged, so UTF-8 text stays readable.
std::string QuoteGVariantString(std::string_view value) {
  std::string text = "'";
  for (const char c : value) {
    switch (c) {
      case '\'': text += "\\'"; break;
      case '\\': text += "\\\\"; break;
      case '\n': text += "\\n"; break;
      case '\t': text += "\\t"; break;
      case '\r': text += "\\r"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          static constexpr char kHex[] = "0123456789abcdef";
          text += "\\u00";
          text += kHex[static_cast<unsigned char>(c) >> 4];
          text += kHex[c & 0xF];
        } else {
          text += c;
        }
    }
  }
  text += '\'';
  return text;
}

std::optional<std::string> ParseGVariantString(std::string_view text) {
  // Without this, a lone quote would count as both the opening and the closing one.
  if (text.size() < 2) return std::nullopt;
  // Either quote is accepted, as GLib prints a string that contains a single quote in double
  // quotes.
  const char quote = text.front();
  if ((quote != '\'' && quote != '"') || text.back() != quote) return std::nullopt;
  text = text.substr(1, text.size() - 2);
  std::string value;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // A bare quote inside means that the text is not one single string, as in 'a', 'b'.
    if (c == quote) return std::nullopt;
    if (c != '\\') {
      value += c;
      continue;
    }
    // A backslash in last place means that the closing quote was itself escaped, so the string
    // never ended.
    if (++i == text.size()) return std::nullopt;
    const char e = text[i];
    if (e == 'u' || e == 'U') {
      const std::size_t digits = e == 'u' ? 4 : 8;
      // i is at the 'u', so the last digit is at i + digits and must lie inside the text.
      if (i + digits >= text.size()) return std::nullopt;
      uint32_t code = 0;
      for (std::size_t k = 1; k <= digits; ++k) {
        const int digit = HexValue(text[i + k]);
        if (digit < 0) return std::nullopt;
        code = code << 4 | static_cast<uint32_t>(digit);
      }
      // Refuses zero, surrogate halves and anything beyond Unicode's last code point, none of
      // which AppendUtf8 checks.
      if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
      AppendUtf8(value, code);
      i += digits;
      continue;
    }
    switch (e) {
      case 'a': value += '\a'; break;
      case 'b': value += '\b'; break;
      case 'f': value += '\f'; break;
      case 'n': value += '\n'; break;
      case 'r': value += '\r'; break;
      case 't': value += '\t'; break;
      case 'v': value += '\v'; break;
      // Any other escaped character stands for itself, which covers the backslash and both quotes.
      default: value += e;
    }
  }
  return value;
}

// Puts the link's name in the wallpaper's own folder: slot 0 of "/tmp/w.png" gives
// "/tmp/.dayarc-1-w.png". Slots count from 0 but names from 1, as WallpaperFileOfFrameLink refuses
// a leading zero.
std::string FrameLinkPath(std::string_view wallpaper_file, int slot) {
  const std::size_t slash = wallpaper_file.rfind('/');
  const std::size_t name_start = slash == std::string_view::npos ? 0 : slash + 1;
  std::string path(wallpaper_file.substr(0, name_start));
  path += kFrameLinkStart;
  path += std::to_string(slot + 1);
  path += '-';
  path += wallpaper_file.substr(name_start);
  return path;
}

std::optional<std::string> WallpaperFileOfFrameLink(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t name_start = slash == std::string_view::npos ? 0 : slash + 1;
  std::string_view name = path.substr(name_start);
  if (!name.starts_with(kFrameLinkStart)) return std::nullopt;
  name.remove_prefix(kFrameLinkStart.size());
  std::size_t digits = 0;
  while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9') ++digits;
  // The zero count is tested first, so name[0] is read only when there is a digit.
  if (digits == 0 || digits > kFrameLinkDigits || name[0] == '0') return std::nullopt;
  // There must be a dash and at least one character after it; ".dayarc-1-" names no wallpaper.
  if (digits + 1 >= name.size() || name[digits] != '-') return std::nullopt;
  return std::string(path.substr(0, name_start)) + std::string(name.substr(digits + 1));
}

std::string FormatX11PixmapToken(const TX11RootPixmaps& pixmaps) {
  char text[64];
  std::snprintf(text, sizeof(text), "0x%lx,0x%lx", pixmaps.RootPixmap, pixmaps.EsetrootPixmap);
  return std::string(X11_PIXMAP_PREFIX) + text;
}

std::optional<TX11RootPixmaps> ParseX11PixmapToken(std::string_view token) {
  if (!token.starts_with(X11_PIXMAP_PREFIX)) return std::nullopt;
  token.remove_prefix(X11_PIXMAP_PREFIX.size());
  const std::size_t comma = token.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  const std::optional<unsigned long> root = ParseHexWord(token.substr(0, comma));
  const std::optional<unsigned long> esetroot = ParseHexWord(token.substr(comma + 1));
  // A root pixmap of 0 is X11's None, so there would be nothing to restore; the second value may
  // be 0. Another comma in the token fails in ParseHexWord.
  if (!root || !esetroot || *root == 0) return std::nullopt;
  return TX11RootPixmaps{*root, *esetroot};
}

std::string FormatX11SolidToken(unsigned long pixel) {
  char text[32];
  std::snprintf(text, sizeof(text), "0x%lx", pixel);
  return std::string(X11_SOLID_PREFIX) + text;
}

// Unlike a pixmap id, 0 is a valid result here, as it can be a real pixel value.
std::optional<unsigned long> ParseX11SolidToken(std::string_view token) {
  if (!token.starts_with(X11_SOLID_PREFIX)) return std::nullopt;
  return ParseHexWord(token.substr(X11_SOLID_PREFIX.size()));
}

// One field per line after the prefix. A field must not contain a line break, or ParseGnomeToken
// would count too many and refuse the token.
std::string FormatGnomeToken(const TGnomeBackground& background) {
  return std::string(GNOME_SAVED_PREFIX) + background.PictureUri + '\n' + background.PictureUriDark + '\n' +
         background.PictureOptions;
}

std::optional<TGnomeBackground> ParseGnomeToken(std::string_view token) {
  if (!token.starts_with(GNOME_SAVED_PREFIX)) return std::nullopt;
  token.remove_prefix(GNOME_SAVED_PREFIX.size());
  const std::size_t first = token.find('\n');
  if (first == std::string_view::npos) return std::nullopt;
  const std::size_t second = token.find('\n', first + 1);
  // Exactly two line breaks are required. Fields may be empty: a prefix followed by just two
  // breaks gives three empty strings.
  if (second == std::string_view::npos || token.find('\n', second + 1) != std::string_view::npos) return std::nullopt;
  return TGnomeBackground{std::string(token.substr(0, first)), std::string(token.substr(first + 1, second - first - 1)),
                          std::string(token.substr(second + 1))};
}

}  // namespace dayarc::platform::linux_desktop
