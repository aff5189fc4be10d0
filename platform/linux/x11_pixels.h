// Frames in the pixel layout of an X server's visual.
#pragma once

#include <X11/Xlib.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "image/pixmap.h"

namespace dayarc::platform::linux_desktop {

// Turns 8-bit channels into the bits of a TrueColor visual's masks.
struct TChannelTables {
  std::array<uint32_t, 256> Red{};
  std::array<uint32_t, 256> Green{};
  std::array<uint32_t, 256> Blue{};
};

// The tables of a visual with fixed colour masks; nullopt for a palette.
std::optional<TChannelTables> ChannelTablesFor(const Visual* visual);

// The top and bottom rows of a BGR image as pixel values of the visual:
// enough to tell a pixmap that still holds the image from any other.
std::vector<uint32_t> EdgeRows(const TPixmap& image, const TChannelTables& tables);

// Rows first_row to first_row + rows - 1 of the BGR image in the server's
// pixel layout for the visual whose tables are given; nullptr for rows
// outside the image or a pixel size the server should never use.
XImage* PackImage(Display* display, Visual* visual, int depth, const TChannelTables& tables, const TPixmap& image,
                  int32_t first_row, int32_t rows);

}  // namespace dayarc::platform::linux_desktop
