// Which scene a moment gets, and the day ratio that places sun and moon for
// it. Where the sun neither rises nor sets the clock gives no day ratio; the
// sky bodies then follow the solar day instead, so a polar frame still moves.
#pragma once

#include "solar/solar_clock.h"

namespace dayarc {

// The ratio stored in DayRatio: the day ratio itself when the sun rises and
// sets (0 if it is not a number); in polar day half the solar-day fraction
// (the sun highest at solar noon, 0.25); in polar night a night ratio with
// the moon highest at solar midnight (0.75). Always in [0, 1).
double EffectiveDayRatio(const TDayPhase& phase);

// Night above a ratio of 0.5 (sunset itself is still day), and all through
// polar night; day all through polar day.
bool IsNightScene(const TDayPhase& phase);

enum class TScene { Day, Night, PolarDay, PolarNight };

TScene SceneOf(const TDayPhase& phase);

// "day", "night", "polar day", "polar night".
const char* SceneName(TScene scene);

}  // namespace dayarc
