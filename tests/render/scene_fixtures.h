// Small images, a counting message poll and a generator whose images are
// test fixtures, for the scene tests.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>

#include "image/pixmap.h"
#include "render/message_poll.h"
#include "render/wallpaper_generator.h"

namespace dayarc::test {

using TBytes = std::array<uint8_t, 4>;

inline PPixmap FilledImage(int32_t width, int32_t height, TColor color, TPixelFormat format = FORMAT_RGBA,
                           int32_t align = 4) {
  PPixmap image = TPixmap::Create(width, height, format, align);
  image->ClearPixels(color);
  return image;
}

inline TBytes BytesAt(const TPixmap& image, int32_t x, int32_t y) {
  const uint8_t* p = image.PixelPtr(x, y);
  return {p[0], p[1], p[2], p[3]};
}

// An opaque RGBA image whose pixel (c, r) holds the bytes (1 + r, 1 + c, tag,
// 255), in rows padded beyond the width. Blended at opacity 255 onto a frame
// of zeros such a pixel becomes (r, c, tag - 1, 252): every visible pixel
// tells which image it came from and which of its pixels it is.
inline PPixmap MarkerImage(int32_t width, int32_t height, uint8_t tag) {
  PPixmap image = TPixmap::Create(width, height, FORMAT_RGBA, 64);
  for (int32_t r = 0; r < height; ++r) {
    uint8_t* p = image->PixelPtr(0, r);
    for (int32_t c = 0; c < width; ++c, p += 4) {
      p[0] = static_cast<uint8_t>(1 + r);
      p[1] = static_cast<uint8_t>(1 + c);
      p[2] = tag;
      p[3] = 255;
    }
  }
  return image;
}

struct TPlacement {
  int32_t x = 0;  // the image's top-left corner in the frame
  int32_t y = 0;
  int64_t visible = 0;  // frame pixels that show it
  bool operator==(const TPlacement&) const = default;
};

inline void PrintTo(const TPlacement& p, std::ostream* os) {
  *os << "(" << p.x << ", " << p.y << ") with " << p.visible << " pixels";
}

// Where a marker image landed in a frame that was all zeros; nothing when no
// pixel shows it. All its pixels must agree on the corner, or the corner is
// reported as INT32_MIN.
inline std::optional<TPlacement> FindMarker(const TPixmap& frame, uint8_t tag) {
  std::optional<TPlacement> found;
  for (int32_t y = 0; y < frame.height; ++y) {
    for (int32_t x = 0; x < frame.width; ++x) {
      const TBytes b = BytesAt(frame, x, y);
      if (b[3] != 252 || b[2] != tag - 1) continue;
      const TPlacement here{x - b[1], y - b[0], 0};
      if (!found) {
        found = here;
      } else if (found->x != here.x || found->y != here.y) {
        found->x = found->y = INT32_MIN;
      }
      ++found->visible;
    }
  }
  return found;
}

// Counts the polls of the scene's pixel loops while it lives.
class TPollCounter {
 public:
  TPollCounter() {
    count_ = 0;
    SetMessagePoll(&Count);
  }
  ~TPollCounter() { SetMessagePoll(nullptr); }
  TPollCounter(const TPollCounter&) = delete;
  TPollCounter& operator=(const TPollCounter&) = delete;

  int count() const { return count_; }

 private:
  static void Count() { ++count_; }
  static inline int count_ = 0;
};

// A generator for a width x height frame of zeros whose layer images are
// single transparent pixels and whose canvas is mid grey (128, which moves a
// channel one step down); tests replace the images they look at.
inline PWallpaperGenerator FixtureGenerator(int32_t width, int32_t height) {
  PWallpaperGenerator g = TWallpaperGenerator::New();
  g->ResW = width;
  g->ResH = height;
  // The layers' formulas with the frame's own width, whatever its shape.
  g->ScaleW = width;
  const auto clear = [] { return FilledImage(1, 1, 0x00000000); };
  g->Zadovaza = clear();
  g->Sun = clear();
  g->Landscape = clear();
  g->Doze = clear();
  g->Moon = clear();
  g->LandscapeNight = clear();
  g->Stars = clear();
  g->FallingStar = clear();
  g->Triangle = clear();
  for (int i = 0; i < 3; ++i) {
    g->Clouds[i] = clear();
    g->NightClouds[i] = clear();
  }
  g->CanvasTexture = FilledImage(width, height, 0xFF808080, FORMAT_RGB);
  g->Wallpaper = FilledImage(width, height, 0);
  return g;
}

}  // namespace dayarc::test
