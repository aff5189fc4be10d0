// Frames in the X server's pixel layout.
#include "platform/linux/x11_pixels.h"

#include <X11/Xutil.h>

#include <bit>
#include <cstdlib>

namespace dayarc::platform::linux_desktop {
namespace {

// Accepts a mask that is one unbroken run of at most 16 bits within the low 32, and fills the
// table with each channel value scaled to that run and shifted into place. False leaves the visual
// unsupported, which ChannelTablesFor passes on as nullopt.
bool FillChannelTable(unsigned long mask, std::array<uint32_t, 256>& table) {
  if (mask == 0 || mask > 0xFFFFFFFFul) return false;
  const auto word = static_cast<uint32_t>(mask);
  const int shift = std::countr_zero(word);
  const int bits = std::popcount(word);
  // Mask 0xF800 has shift 11 and 5 bits, and 0xF800 >> 11 is 31, as required. Mask 0x0A00 has
  // shift 9 and 2 bits, but leaves 5 instead of 3: there is a gap, so it is refused.
  if (bits > 16 || (word >> shift) != (1u << bits) - 1) return false;
  const uint32_t top = (1u << bits) - 1;
  // Adding 127 rounds to the nearest step, and 255 reaches top exactly. For 0xF800, c = 128 gives
  // (128 * 31 + 127) / 255 = 16, stored as 16 << 11 = 0x8000.
  for (uint32_t c = 0; c < 256; ++c) table[c] = (c * top + 127) / 255 << shift;
  return true;
}

// Writes each pixel byte by byte, so the result does not depend on this machine's own byte order.
// With four bytes, 0x00123456 goes out as 56 34 12 00, or as 00 12 34 56 with the most significant
// first. Rows start bytes_per_line apart, which can be more than the pixels need.
template <int kBytes, bool kMostSignificantFirst>
void PackRows(const TPixmap& image, int32_t first_row, XImage& target, const TChannelTables& tables) {
  for (int32_t y = 0; y < target.height; ++y) {
    const uint8_t* source = image.PixelPtr(0, first_row + y);
    auto* out = reinterpret_cast<uint8_t*>(target.data) + static_cast<std::ptrdiff_t>(y) * target.bytes_per_line;
    for (int32_t x = 0; x < image.width; ++x, source += 3, out += kBytes) {
      const uint32_t pixel = tables.Blue[source[0]] | tables.Green[source[1]] | tables.Red[source[2]];
      for (int i = 0; i < kBytes; ++i) {
        const int byte = kMostSignificantFirst ? kBytes - 1 - i : i;
        out[i] = static_cast<uint8_t>(pixel >> (8 * byte));
      }
    }
  }
}


}  // namespace

// The tables of a visual with fixed colour masks; nullopt for a palette.
std::optional<TChannelTables> ChannelTablesFor(const Visual* visual) {
  if (visual->c_class != TrueColor && visual->c_class != DirectColor) return std::nullopt;
  TChannelTables tables;
  if (!FillChannelTable(visual->red_mask, tables.Red) || !FillChannelTable(visual->green_mask, tables.Green) ||
      !FillChannelTable(visual->blue_mask, tables.Blue)) {
    return std::nullopt;
  }
  return tables;
}

// The top and bottom rows of a BGR image as pixel values of the visual:
// enough to tell a pixmap that still holds the image from any other.
std::vector<uint32_t> EdgeRows(const TPixmap& image, const TChannelTables& tables) {
  std::vector<uint32_t> rows;
  rows.reserve(2 * static_cast<std::size_t>(image.width));
  // An image one row high gives that row twice, so the result has 2 * width values at any height.
  for (const int32_t y : {0, image.height - 1}) {
    const uint8_t* source = image.PixelPtr(0, y);
    for (int32_t x = 0; x < image.width; ++x, source += 3) {
      rows.push_back(tables.Blue[source[0]] | tables.Green[source[1]] | tables.Red[source[2]]);
    }
  }
  return rows;
}

// The caller owns the returned image and frees it, pixels included, with XDestroyImage.
XImage* PackImage(Display* display, Visual* visual, int depth, const TChannelTables& tables, const TPixmap& image,
                  int32_t first_row, int32_t rows) {
  // Subtracting avoids the overflow that first_row + rows could have. With height 1080 and
  // first_row 1000, 80 rows pass and 81 are refused.
  if (first_row < 0 || rows <= 0 || rows > image.height - first_row) return nullptr;
  // The image is made without data because Xlib works out bytes_per_line here: rows are padded to
  // 32 bits, so five 24-bit pixels take 16 bytes, not 15.
  XImage* target = XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr,
                                static_cast<unsigned>(image.width), static_cast<unsigned>(rows), 32, 0);
  if (!target) return nullptr;
  // XDestroyImage releases data with the C library's free, so it must come from malloc and not
  // from new.
  target->data = static_cast<char*>(std::malloc(static_cast<std::size_t>(target->bytes_per_line) * rows));
  if (!target->data) {
    XDestroyImage(target);
    return nullptr;
  }
  const bool msb = target->byte_order == MSBFirst;
  // The pixel size is the server's choice and not the depth: depth 24 commonly travels in 32 bits.
  switch (target->bits_per_pixel) {
    case 32:
      msb ? PackRows<4, true>(image, first_row, *target, tables)
          : PackRows<4, false>(image, first_row, *target, tables);
      break;
    case 24:
      msb ? PackRows<3, true>(image, first_row, *target, tables)
          : PackRows<3, false>(image, first_row, *target, tables);
      break;
    case 16:
      msb ? PackRows<2, true>(image, first_row, *target, tables)
          : PackRows<2, false>(image, first_row, *target, tables);
      break;
    default:
      XDestroyImage(target);
      return nullptr;
  }
  return target;
}

}  // namespace dayarc::platform::linux_desktop
