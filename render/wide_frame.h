// How a frame wider than 2.4:1 is composed. The artwork is laid out by the
// frame's width, which holds up to 2.4:1 (2560x1080, 3440x1440); beyond it
// the landscape would grow taller than the frame and bury the sky. Such a
// frame keeps the scene of a 2.4:1 frame of its height instead: the images
// keep that frame's size, the 2.4:1 scene stands in the middle, and the
// landscape and canvas continue left and right of it in mirrored copies.
// Frames up to 2.4:1 are untouched by all of this.
#pragma once

#include <cstdint>

#include "image/pixmap.h"

namespace dayarc {

// The frame width the layer images are scaled for: the width itself up to
// 2.4:1 (5 * width <= 12 * height), beyond it the width of a 2.4:1 frame of
// the same height, 12 * height / 5 truncated.
inline int32_t SceneWidthFor(int32_t width, int32_t height) {
  const int64_t widest = int64_t{12} * height / 5;
  return int64_t{5} * width <= int64_t{12} * height ? width : static_cast<int32_t>(widest);
}

// The column where the 2.4:1 scene starts: 0 up to 2.4:1, else the scene is
// centred, so the noon sun and the midnight moon stand over the middle of the
// landscape as they do at 2.4:1.
inline int32_t SceneLeftFor(int32_t width, int32_t height) { return (width - SceneWidthFor(width, height)) / 2; }

// The column of a tile, period columns wide with its column 0 at frame
// column origin, that frame column x shows when copies of the tile repeat
// mirrored: every other copy is flipped, so neighbouring copies meet edge
// column to the same edge column and no seam shows.
int32_t MirroredColumn(int64_t x, int64_t origin, int32_t period);

// A width x height image (height at most the tile's) whose column x is the
// tile's column MirroredColumn(x, origin, tile width), its top height rows.
PPixmap MirrorTiled(const TPixmap& tile, int32_t width, int32_t height, int32_t origin);

// The star lattice of a wide frame. The lattice is blended at (50, 10) as on
// every frame; here it is continued in copies period columns apart, which
// keeps its spacing, so that the frame's right end looks as a 2.4:1 frame's
// does (the same starless band before the right edge) and the stars reach
// the left edge. The result is frame_width - scene_width + lattice width
// columns wide (it covers frame columns 50 up to that band) and
// max_height rows high at most; copies start at columns frame_width -
// scene_width - k * period of it, the rest is transparent.
PPixmap RepeatedLattice(const TPixmap& lattice, int32_t frame_width, int32_t scene_width, int32_t period,
                        int32_t max_height);

}  // namespace dayarc
