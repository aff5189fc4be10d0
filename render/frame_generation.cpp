#include <cmath>
#include <stdexcept>

#include "render/frame_painter.h"
#include "render/generator_images.h"
#include "render/layer_checks.h"
#include "render/layer_placement.h"
#include "render/scene_choice.h"
#include "render/scene_math.h"
#include "render/wallpaper_generator.h"

namespace dayarc {

int TWallpaperGenerator::GenerateFor(const TDayPhase& phase) {
  if (!Wallpaper && !frame_released_) throw std::logic_error("The generator has no frame: Create comes first");
  // No clearing first: the background of either scene writes every pixel
  // before anything reads it, so the frame comes out the same.
  DayRatio = EffectiveDayRatio(phase);
  CalculateSunPosition();
  const bool night = IsNightScene(phase);
  if (night) {
    GenerateNight();
  } else {
    GenerateDay();
  }
  return 0;
}

namespace {

void RequireRgbaLayers(const TPaintPlan& plan) {
  for (const TLayerPlacement& layer : plan.layers) {
    if (layer.image && layer.image->format != FORMAT_RGBA) throw std::invalid_argument("BlendPixmap blends RGBA images only");
  }
}

}  // namespace

// The layers of the scene and the canvas effect, fused into one pass over
// bands of rows (frame_painter.h): the same bytes as DrawDayBackground,
// DrawDaySky, DrawDayForeground and ApplyCanvasEffect one after the other.
int TWallpaperGenerator::GenerateDay() {
  RestoreImages(false);
  TPixmap& frame = RequirePassFrame(*this, "GenerateDay");
  TPaintPlan plan;
  plan.day = DayBackgroundFor(ResW, RequireScaleWidth(*this, "DrawDayBackground"), SunX, SunY);
  plan.layers = DaySkyPlacements(*this);
  for (const TLayerPlacement& layer : DayForegroundPlacements(*this)) plan.layers.push_back(layer);
  plan.canvas = &RequireCanvas(*this);
  RequireRgbaLayers(plan);
  PaintFrame(plan, frame);
  return 0;
}

int TWallpaperGenerator::GenerateNight() {
  RestoreImages(true);
  TPixmap& frame = RequirePassFrame(*this, "GenerateNight");
  TPaintPlan plan;
  plan.night = true;
  plan.night_sky = NightBackgroundFor(ResW, ResH, RequireScaleWidth(*this, "DrawNightBackground"), MoonX, MoonY,
                                      RequireLayerImage(*this, TGeneratorImage::Moon, "DrawNightBackground", "Moon").width);
  plan.layers = NightSkyPlacements(*this);
  for (const TLayerPlacement& layer : NightForegroundPlacements(*this)) plan.layers.push_back(layer);
  plan.canvas = &RequireCanvas(*this);
  RequireRgbaLayers(plan);
  PaintFrame(plan, frame);
  return 0;
}

// The sky arc is the circle through (0, H/2), (W/2, H/4) and (W, H/2): chord
// W, sagitta H/4. Angles are measured at its centre from the top of the arc.
int TWallpaperGenerator::CalculateSunPosition() {
  const double W = ResW;
  const double H = ResH;
  const double D = DayRatio;

  const double R = H / 8 + 0.5 * W * W / H;
  const double CX = 0.5 * W;
  const double CY = R + 0.25 * H;
  // Mathematically never above 1 (1 at H = 2W); rounding must not make it a
  // not-a-number.
  const double alpha = std::asin(std::fmin(0.5 * W / R, 1.0)) * RAD_TO_DEG;

  const double t = 2 * D;
  const double sun_angle = -alpha * (1 - t) + alpha * t;
  const double u = 2 * D - 1;
  const double moon_angle = -alpha * (1 - u) + alpha * u;

  SunX = TruncToInt32(CX + R * std::cos((90 - sun_angle) * DEG_TO_RAD));
  SunY = TruncToInt32(CY - R * std::sin((90 - sun_angle) * DEG_TO_RAD));
  MoonX = TruncToInt32(CX + R * std::cos((90 - moon_angle) * DEG_TO_RAD));
  MoonY = TruncToInt32(CY - R * std::sin((90 - moon_angle) * DEG_TO_RAD));
  return 0;
}

}  // namespace dayarc
