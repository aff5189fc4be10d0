// Degrees to radians and back: every formula of the sun and of the sky arc
// converts with these two constants, computed once, so they all round alike.
#pragma once

#include <numbers>

namespace dayarc {

inline constexpr double DEG_TO_RAD = std::numbers::pi / 180;
inline constexpr double RAD_TO_DEG = 180 / std::numbers::pi;

}  // namespace dayarc
