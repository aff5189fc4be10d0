#include "render/wallpaper_generator.h"

#include <algorithm>

#include "image/image_decoder.h"
#include "image/resample.h"
#include "render/wide_frame.h"

namespace dayarc {
namespace {

// The star lattice has ten columns 143 pixels apart at the drawing width.
constexpr int64_t STAR_LATTICE_PERIOD = 10 * 143;

}  // namespace

PWallpaperGenerator TWallpaperGenerator::New() { return std::make_shared<TWallpaperGenerator>(); }

TWallpaperGenerator* TWallpaperGenerator::Create(int32_t width, int32_t height) {
  ResW = width;
  ResH = height;
  ScaleW = SceneWidthFor(width, height);
  SceneX = SceneLeftFor(width, height);

  Zadovaza = LoadPixmapScaled("Day/Zadovaza.png", 0);
  Sun = LoadPixmapScaled("Day/Sun.png", 0);
  Landscape = LoadPixmapScaled("Day/Landscape.png", 0);
  Clouds[0] = LoadPixmapScaled("Day/DayCloud1.png", height);
  Clouds[1] = LoadPixmapScaled("Day/DayCloud2.png", height);
  Clouds[2] = LoadPixmapScaled("Day/DayCloud3.png", height);
  Doze = LoadPixmapScaled("Night/Doze.png", 0);
  Moon = LoadPixmapScaled("Night/Moon.png", 0);
  LandscapeNight = LoadPixmapScaled("Night/LandscapeNight.png", 0);
  Stars = LoadPixmapScaled("Night/Stars.png", 0);
  FallingStar = LoadPixmapScaled("Night/FallingStar.png", 0);
  NightClouds[0] = LoadPixmapScaled("Night/NightCloud1.png", height);
  NightClouds[1] = LoadPixmapScaled("Night/NightCloud2.png", height);
  NightClouds[2] = LoadPixmapScaled("Night/NightCloud3.png", height);
  Triangle = LoadPixmapScaled("Night/Triangle.png", 0);

  // The canvas covers the whole frame (beyond 2.4:1 the scene's part of it)
  // with its aspect kept; the canvas effect uses its top-left width x height
  // pixels.
  const int32_t scene_width = ScaleW;
  PPixmap texture = LoadPixmap("CanvasTexture.jpg");
  const int32_t tw = texture->width;
  const int32_t th = texture->height;
  if (static_cast<double>(scene_width) / tw > static_cast<double>(height) / th) {
    CanvasTexture =
        ResamplePixmap(*texture, scene_width, static_cast<int32_t>(static_cast<int64_t>(th) * scene_width / tw));
  } else {
    CanvasTexture = ResamplePixmap(*texture, static_cast<int32_t>(static_cast<int64_t>(tw) * height / th), height);
  }
  texture.reset();

  if (scene_width < width) ComposeWideScene();

  Wallpaper = TPixmap::Create(width, height, FORMAT_RGBA, 4);
  return this;
}

// The 2.4:1 scene in the middle of the frame, the landscapes and the canvas
// continued in mirrored copies to both edges, the star lattice repeated at
// its own spacing. Each image then covers the frame in one piece, so the
// layers blend it as on any other frame, and what Create keeps grows with
// the frame's area: every image is scaled by the frame's height.
void TWallpaperGenerator::ComposeWideScene() {
  Landscape = MirrorTiled(*Landscape, ResW, Landscape->height, SceneX);
  LandscapeNight = MirrorTiled(*LandscapeNight, ResW, LandscapeNight->height, SceneX);
  // Only the top ResH rows of the canvas are ever read.
  CanvasTexture = MirrorTiled(*CanvasTexture, ResW, ResH, SceneX);
  const auto period = static_cast<int32_t>((STAR_LATTICE_PERIOD * ScaleW + RENDER_WIDTH / 2) / RENDER_WIDTH);
  Stars = RepeatedLattice(*Stars, ResW, ScaleW, period, ResH - 10);
}

PPixmap TWallpaperGenerator::LoadPixmapScaled(std::string_view name, int32_t targetHeight) const {
  PPixmap image = LoadPixmap(name);
  const int64_t w = image->width;
  const int64_t h = image->height;
  int64_t w2;
  int64_t h2;
  if (targetHeight != 0) {
    h2 = std::min<int64_t>(targetHeight, h);
    // A strip on a frame only a few rows high would round to no columns at
    // all; one column keeps the image, and the frame, well defined.
    w2 = std::max<int64_t>(w * h2 / h, 1);
  } else {
    // size * scale width / 2048 rounded up, in integers.
    w2 = (w * ScaleW - 1) / RENDER_WIDTH + 1;
    h2 = (h * ScaleW - 1) / RENDER_WIDTH + 1;
  }
  return ResamplePixmap(*image, static_cast<int32_t>(w2), static_cast<int32_t>(h2));
}

}  // namespace dayarc
