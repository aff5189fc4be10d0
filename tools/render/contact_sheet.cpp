/*
 * Paints the same date twenty-four times, once per full hour, and tiles the shrunken frames on a
 * single pixmap. For each hour PaintContactSheet turns the local time into a moment and a day
 * phase, has the generator paint it, reduces the result with ReduceImage and copies it into its
 * cell before the next hour is painted. DrawHourLabel then writes the hour below the frame, one
 * DrawGlyph call per character. The generator is the caller's and must already be prepared, since
 * its ResW and ResH set the shape of the cells.
 */
#include "tools/render/contact_sheet.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "image/resample.h"
#include "solar/solar_clock.h"

namespace dayarc::render_tool {
namespace {

constexpr int32_t MARGIN = 12;
constexpr int32_t LABEL_SCALE = 2;
constexpr int32_t GLYPH_WIDTH = 5;
constexpr int32_t GLYPH_HEIGHT = 7;
// 7 * 2 + 10 = 24 pixels: the text takes 14 and leaves 5 above and 5 below.
constexpr int32_t LABEL_HEIGHT = GLYPH_HEIGHT * LABEL_SCALE + 10;
constexpr TColor SHEET_BACKGROUND = 0xFF202024;
constexpr TColor LABEL_COLOR = 0xFFE8E8E8;

// Rows of five bits, the leftmost pixel in the highest bit: 0 to 9, then ':'.
constexpr std::array<std::array<uint8_t, GLYPH_HEIGHT>, 11> GLYPHS{{
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E},
    {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F},
    {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02},
    {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E},
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E},
    {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},
    {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00},
}};
constexpr int COLON = 10;

void DrawGlyph(TPixmap& sheet, int32_t x, int32_t y, int glyph, int32_t scale, TColor color) {
  for (int32_t row = 0; row < GLYPH_HEIGHT * scale; ++row) {
    const uint8_t bits = GLYPHS[glyph][row / scale];
    for (int32_t column = 0; column < GLYPH_WIDTH * scale; ++column) {
      const int32_t px = x + column;
      const int32_t py = y + row;
      // Bit 4 is the leftmost pixel, so at scale 2 columns 0 and 1 both test bit 4 and columns 8
      // and 9 test bit 0. The bounds are tested per pixel, so a glyph that crosses an edge is cut
      // off there.
      if ((bits >> (GLYPH_WIDTH - 1 - column / scale)) & 1 && px >= 0 && px < sheet.width && py >= 0 &&
          py < sheet.height) {
        sheet.WritePixel(px, py, color);
      }
    }
  }
}

}  // namespace

void DrawHourLabel(TPixmap& sheet, int32_t x, int32_t y, int hour, int32_t scale, TColor color) {
  const int glyphs[] = {hour / 10 % 10, hour % 10, COLON, 0, 0};
  // One blank font column separates the characters: 12 pixels a step at scale 2.
  const int32_t advance = (GLYPH_WIDTH + 1) * scale;
  for (int i = 0; i < 5; ++i) DrawGlyph(sheet, x + i * advance, y, glyphs[i], scale, color);
}

PPixmap ReduceImage(const TPixmap& image, int32_t width, int32_t height) {
  PPixmap reduced;
  const TPixmap* current = &image;
  // Going from 1920x1080 to 320x180 passes through 960x540 and 480x270 and stops there, as 240 is
  // below 320; the last call filters 480x270 down. Without a halving, current still points at the
  // caller's image.
  while (current->width / 2 >= width && current->height / 2 >= height) {
    reduced = ResamplePixmap(*current, current->width / 2, current->height / 2);
    current = reduced.get();
  }
  return ResamplePixmap(*current, width, height);
}

PPixmap PaintContactSheet(TWallpaperGenerator& generator, double latitude, double longitude, const TLocalTime& day) {
  // Each small frame fits a square box, its aspect kept.
  const int64_t w = generator.ResW;
  const int64_t h = generator.ResH;
  const int64_t box = THUMBNAIL_SIZE;
  // The longer side fills the box and the other is rounded to the nearest pixel: 1920x1080 gives
  // 320x180. The lower bound of 1 keeps a very flat or narrow frame from vanishing.
  const auto thumb_w = static_cast<int32_t>(std::max<int64_t>(1, w >= h ? box : (box * w + h / 2) / h));
  const auto thumb_h = static_cast<int32_t>(std::max<int64_t>(1, w >= h ? (box * h + w / 2) / w : box));
  const int32_t cell_h = thumb_h + LABEL_HEIGHT;
  // A margin lies around and between the cells, hence one more than there are columns or rows.
  // Frames of 320x180 make a sheet of 2004x876.
  PPixmap sheet = TPixmap::Create(SHEET_COLUMNS * thumb_w + (SHEET_COLUMNS + 1) * MARGIN,
                                  SHEET_ROWS * cell_h + (SHEET_ROWS + 1) * MARGIN, FORMAT_RGBA, 4);
  sheet->ClearPixels(SHEET_BACKGROUND);

  for (int hour = 0; hour < SHEET_COLUMNS * SHEET_ROWS; ++hour) {
    TLocalTime at = day;
    at.Hour = hour;
    at.Minute = 0;
    at.Second = 0;
    generator.GenerateFor(ComputeDayPhaseAt(latitude, longitude, LocalMoment(at)));
    const PPixmap thumb = ReduceImage(*generator.Wallpaper, thumb_w, thumb_h);

    const int32_t x = MARGIN + (hour % SHEET_COLUMNS) * (thumb_w + MARGIN);
    const int32_t y = MARGIN + (hour / SHEET_COLUMNS) * (cell_h + MARGIN);
    for (int32_t row = 0; row < thumb_h; ++row) {
      // Copies bytes without converting, so the reduced frame must have the sheet's 4-byte pixel
      // layout.
      std::memcpy(sheet->PixelPtr(x, y + row), thumb->PixelPtr(0, row), static_cast<std::size_t>(thumb_w) * 4);
    }
    DrawHourLabel(*sheet, x, y + thumb_h + (LABEL_HEIGHT - GLYPH_HEIGHT * LABEL_SCALE) / 2, hour, LABEL_SCALE,
                  LABEL_COLOR);
  }
  return sheet;
}

}  // namespace dayarc::render_tool
