// TWallpaperGenerator: the one object that paints the wallpaper. It holds
// the built-in images scaled once for the screen, the frame, and the values
// the layers of one frame share.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "image/color.h"
#include "image/pixel_runs.h"
#include "image/pixmap.h"
#include "render/layer_image.h"

namespace dayarc {

struct TDayPhase;
struct TGeneratorImageRow;
enum class TGeneratorImage : uint8_t;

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
  // The format of the frames Create and the first frames make: FORMAT_RGBA,
  // or FORMAT_BGR for the rows of the bitmap file as they are written (the
  // pitch the file's stride, the bytes past the pixels zero, the alpha,
  // which the canvas effect makes 255 anyway, not kept). Only GenerateFor,
  // GenerateDay and GenerateNight paint a BGR frame.
  TPixelFormat FrameFormat = FORMAT_RGBA;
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
  // The same sizes without loading anything yet: the first frame loads the
  // images its scene needs and makes the frame. What the program uses, so
  // that it never holds both scenes' images, and holds the layers as pixel
  // runs only (render/generator_images.h), their fields left empty; Create
  // keeps every image's pixels in its field, and the layers blend those.
  TWallpaperGenerator* Prepare(int32_t width, int32_t height);
  // Lets the frame go until the next frame is painted, once it has been
  // written out; a frame set by hand stays.
  void ReleaseFrame();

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

  // The images that Create loaded and that are held now; those of the scene
  // not being shown are let go before a frame of the other scene loads its
  // own, so that the two sets are never held at once after the first frame.
  int32_t HeldImageCount() const;

  // The image of which as the layers blend it: the runs loaded with it while
  // its field still holds the image they were made of (or is empty because
  // only the runs were kept), otherwise the field's image; neither when the
  // field is empty and nothing was loaded.
  TLayerImage LayerImage(TGeneratorImage which) const;

 private:
  // Loads the images of the scenes given (Create: all of them) on the paint
  // threads; with only_released, only those let go earlier.
  void LoadImages(bool day, bool night, bool only_released);
  // An image of a frame wider than 2.4:1 as the layers use it; nullptr
  // for those that stay as they are.
  PPixmap ComposeWide(const TGeneratorImageRow& row, const TPixmap& image) const;
  // Before painting: the other scene's images are let go, then the images
  // this scene needs are there again.
  void RestoreImages(bool night);
  // Sizes and bookkeeping, shared by Create and Prepare.
  void SetUpFor(int32_t width, int32_t height);

  // The image Create loaded into each row's field (render/generator_images.h),
  // nullptr once let go, so that an image someone set by hand is never
  // dropped or replaced.
  std::vector<const TPixmap*> loaded_;
  // The runs a prepared generator loaded in place of each layer's image.
  std::vector<PPixelRuns> runs_;
  // Whether the layers keep their pixels instead of runs: Create, whose
  // callers read every image.
  bool keep_pixels_ = true;
  // The frame this generator made, so that one set by hand is kept.
  const TPixmap* own_frame_ = nullptr;
  bool frame_released_ = false;
};

}  // namespace dayarc
