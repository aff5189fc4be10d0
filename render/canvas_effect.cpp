#include <cstdint>
#include <stdexcept>

#include "render/layer_checks.h"
#include "render/message_poll.h"
#include "render/wallpaper_generator.h"

namespace dayarc {
namespace {

// Soft light with the frame as the base, p * (p + 2q(1 - p)) (Pegtop's
// formula), in integers divided by 256.
inline uint8_t SoftLight(uint32_t p, uint32_t q) {
  const uint32_t s = (2 * q * (255 - p)) >> 8;
  return static_cast<uint8_t>((p * (p + s)) >> 8);
}

}  // namespace

int TWallpaperGenerator::ApplyCanvasEffect() {
  TPixmap& frame = RequireFrame(*this, "ApplyCanvasEffect");
  const TPixmap& texture = RequireImage(CanvasTexture, "ApplyCanvasEffect", "CanvasTexture");
  if (texture.width < ResW || texture.height < ResH) {
    throw std::logic_error("ApplyCanvasEffect: the canvas texture does not cover the frame");
  }
  // The texture keeps its own format; its channel offsets are looked up once.
  const TPixelFormatInfo& info = FormatInfo(texture.format);
  const int red = info.grey ? 0 : info.red;
  const int green = info.grey ? 0 : info.green;
  const int blue = info.grey ? 0 : info.blue;
  const int step = info.bytes_per_pixel;

  for (int32_t y = 0; y < ResH; ++y) {
    uint8_t* p = frame.PixelPtr(0, y);
    const uint8_t* t = texture.PixelPtr(0, y);
    for (int32_t x = 0; x < ResW; ++x, p += 4, t += step) {
      p[0] = SoftLight(p[0], t[red]);
      p[1] = SoftLight(p[1], t[green]);
      p[2] = SoftLight(p[2], t[blue]);
      p[3] = 255;
    }
    PollMessages();
  }
  return 0;
}

}  // namespace dayarc
