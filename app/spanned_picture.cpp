/*
 * Works out once, at construction, which part of each monitor's frame falls on the canvas, then
 * builds any row on request from those pieces. Only pointers to the frames are held, so rows are
 * read from the caller's pixels.
 */
#include "app/spanned_picture.h"

#include <algorithm>
#include <cstring>

#include "image/pixel_convert.h"

namespace dayarc {

TSpannedPicture::TSpannedPicture(const platform::TDesktopLayout& layout, TFrameOf frame_of, const void* context)
    : width_(layout.Canvas.Width), height_(layout.Canvas.Height) {
  for (const platform::TMonitor& monitor : layout.Monitors) {
    const TPixmap& frame = frame_of(context, {monitor.Area.Width, monitor.Area.Height});
    // The monitor's rectangle on the canvas, clipped to it.
    const int64_t left = int64_t{monitor.Area.X} - layout.Canvas.X;
    // Canvas coordinates start at 0 whatever the layout's origin: with Canvas.Y at -1080, a
    // monitor at Y 0 begins at row 1080.
    const int64_t top = int64_t{monitor.Area.Y} - layout.Canvas.Y;
    const int64_t x0 = std::max<int64_t>(left, 0);
    const int64_t y0 = std::max<int64_t>(top, 0);
    const int64_t x1 = std::min<int64_t>(left + frame.width, width_);
    const int64_t y1 = std::min<int64_t>(top + frame.height, height_);
    // A frame wholly off the canvas, or an empty one, leaves no piece.
    if (x0 >= x1 || y0 >= y1) continue;
    pieces_.push_back({&frame, static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(x0),
                       static_cast<int32_t>(x1), static_cast<int32_t>(y0), static_cast<int32_t>(y1)});
  }
}

void TSpannedPicture::RowBgr(int32_t y, uint8_t* out) const {
  std::memset(out, 0, static_cast<std::size_t>(width_) * 3);
  for (const TPiece& piece : pieces_) {
    if (y < piece.y0 || y >= piece.y1) continue;
    // Subtracting left and top turns canvas coordinates into the frame's own: with left at -100
    // and x0 at 0, copying starts at frame column 100.
    ConvertPixels(piece.frame->PixelPtr(piece.x0 - piece.left, y - piece.top), piece.frame->format,
                  out + static_cast<std::ptrdiff_t>(piece.x0) * 3, FORMAT_BGR, piece.x1 - piece.x0);
  }
}

}  // namespace dayarc
