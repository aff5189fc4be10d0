/*
 * Maps a day phase to a scene and to the ratio that places sun and moon. Both switch on Cycle
 * first, and only a normal cycle reads Ratio.
 */
#include "render/scene_choice.h"

#include <cmath>

namespace dayarc {
namespace {

// A fraction in [0, 1); anything else, not-a-number included, reads as 0.
double UnitFraction(double v) {
  if (!std::isfinite(v)) return 0.0;
  const double f = v - std::floor(v);
  // A tiny negative v such as -1e-20 rounds to exactly 1.0 after the subtraction, which would
  // leave the range.
  return f < 1.0 ? f : 0.0;
}

}  // namespace

double EffectiveDayRatio(const TDayPhase& phase) {
  switch (phase.Cycle) {
    case TSunCycle::PolarDay:
      return 0.5 * UnitFraction(phase.SolarDayFraction);
    case TSunCycle::PolarNight:
      // The half-day shift is wrapped again: a fraction of 0.75 becomes 1.25, then 0.25, giving
      // 0.625.
      return 0.5 + 0.5 * UnitFraction(UnitFraction(phase.SolarDayFraction) + 0.5);
    case TSunCycle::Normal:
      break;
  }
  return std::isfinite(phase.Ratio) ? phase.Ratio : 0.0;
}

TScene SceneOf(const TDayPhase& phase) {
  switch (phase.Cycle) {
    case TSunCycle::PolarDay:
      return TScene::PolarDay;
    case TSunCycle::PolarNight:
      return TScene::PolarNight;
    case TSunCycle::Normal:
      break;
  }
  // A not-a-number ratio compares false and gives Day, matching the 0 from EffectiveDayRatio.
  return phase.Ratio > 0.5 ? TScene::Night : TScene::Day;
}

bool IsNightScene(const TDayPhase& phase) {
  const TScene scene = SceneOf(phase);
  return scene == TScene::Night || scene == TScene::PolarNight;
}

const char* SceneName(TScene scene) {
  switch (scene) {
    case TScene::Day:
      return "day";
    case TScene::Night:
      return "night";
    case TScene::PolarDay:
      return "polar day";
    case TScene::PolarNight:
      return "polar night";
  }
  return "day";
}

}  // namespace dayarc
