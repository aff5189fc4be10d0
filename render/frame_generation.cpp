#include <cmath>
#include <stdexcept>

#include "render/scene_choice.h"
#include "render/scene_math.h"
#include "render/wallpaper_generator.h"

namespace dayarc {

int TWallpaperGenerator::GenerateFor(const TDayPhase& phase) {
  if (!Wallpaper) throw std::logic_error("The generator has no frame: Create comes first");
  Wallpaper->ClearPixels(0);
  DayRatio = EffectiveDayRatio(phase);
  CalculateSunPosition();
  if (IsNightScene(phase)) {
    GenerateNight();
  } else {
    GenerateDay();
  }
  return 0;
}

int TWallpaperGenerator::GenerateDay() {
  DrawDayBackground();
  DrawDaySky();
  DrawDayForeground();
  ApplyCanvasEffect();
  return 0;
}

int TWallpaperGenerator::GenerateNight() {
  DrawNightBackground();
  DrawNightSky();
  DrawNightForeground();
  ApplyCanvasEffect();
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
