// The one picture of a desktop that spans its monitors: each monitor's frame
// at its place on the layout's canvas, black where no monitor is. It is
// never made whole in memory; the bitmap writer takes it row by row.
#pragma once

#include <cstdint>
#include <vector>

#include "app/bitmap_writer.h"
#include "image/pixmap.h"
#include "platform/desktop.h"

namespace dayarc {

// The frame painted for a monitor size.
using TFrameOf = const TPixmap& (*)(const void* context, platform::TScreenSize size);

class TSpannedPicture final : public TBitmapRows {
 public:
  // The frames are looked up once, here; they must stay while the picture
  // is written.
  TSpannedPicture(const platform::TDesktopLayout& layout, TFrameOf frame_of, const void* context);

  int32_t Width() const override { return width_; }
  int32_t Height() const override { return height_; }
  // A later monitor of the layout lies over an earlier one where they meet.
  void RowBgr(int32_t y, uint8_t* out) const override;

 private:
  // What of one frame shows: canvas columns x0..x1 of rows y0..y1, whose
  // frame pixel lies at (x - left, y - top).
  struct TPiece {
    const TPixmap* frame;
    int32_t left, top, x0, x1, y0, y1;
  };

  int32_t width_;
  int32_t height_;
  std::vector<TPiece> pieces_;
};

}  // namespace dayarc
