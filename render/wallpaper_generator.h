// TWallpaperGenerator: the one object that paints the wallpaper. It holds
// the built-in images scaled once for the screen, the frame, and the values
// the layers of one frame share.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "image/color.h"
#include "image/pixmap.h"

namespace dayarc {

struct TDayPhase;

class TWallpaperGenerator;
using PWallpaperGenerator = std::shared_ptr<TWallpaperGenerator>;

class TWallpaperGenerator {
 public:
  // The screen width for which the images are drawn.
  static constexpr int32_t RENDER_WIDTH = 2048;

  int32_t ResW = 0;
  int32_t ResH = 0;
  // The frame width the layer images are scaled for, and the column where
  // their scene starts: ResW and 0 up to 2.4:1; on a wider frame those of a
  // 2.4:1 frame of the same height, its scene centred (render/wide_frame.h).
  // Set by Create; every layer, and every faster form of one, reads them here.
  int32_t ScaleW = 0;
  int32_t SceneX = 0;
  PPixmap Doze;
  PPixmap Moon;
  PPixmap LandscapeNight;
  PPixmap Stars;
  PPixmap FallingStar;
  std::array<PPixmap, 3> NightClouds;
  PPixmap Triangle;
  PPixmap Zadovaza;
  PPixmap Sun;
  PPixmap Landscape;
  std::array<PPixmap, 3> Clouds;
  PPixmap CanvasTexture;
  PPixmap Wallpaper;
  double DayRatio = 0.0;
  int32_t SunX = 0;
  int32_t SunY = 0;
  int32_t MoonX = 0;
  int32_t MoonY = 0;

  // An empty generator: no images, zero size. Only Create may follow.
  static PWallpaperGenerator New();

  // Loads and scales every built-in image for a width x height frame and
  // creates the frame; returns the generator itself.
  TWallpaperGenerator* Create(int32_t width, int32_t height);

  // The named built-in image, resampled: targetHeight 0 scales with
  // ScaleW (the screen width up to 2.4:1); otherwise the height is
  // capped at targetHeight, never enlarged.
  PPixmap LoadPixmapScaled(std::string_view name, int32_t targetHeight) const;

  // One complete frame in Wallpaper for the current moment, at the place
  // the settings give.
  int Generate();
  // The same for a moment described by its day phase; reads no clock and no
  // setting.
  int GenerateFor(const TDayPhase& phase);
  int GenerateDay();
  int GenerateNight();

  int DrawNightBackground();
  int DrawDayBackground();
  int DrawNightSky();
  int DrawDaySky();
  int DrawNightForeground();
  int DrawDayForeground();

  int ApplyCanvasEffect();
  int CalculateSunPosition();

  static TColor BlendColor(TColor a, TColor b, uint32_t w);
  static int BlendPixmap(TPixmap& destination, const TPixmap& source, int32_t x, int32_t y, int32_t opacity);

 private:
  // Create's last step on a frame wider than 2.4:1.
  void ComposeWideScene();
};

}  // namespace dayarc
