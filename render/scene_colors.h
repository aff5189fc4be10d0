// The colour words (0xAARRGGBB) the backgrounds are painted with, named once
// for the reference rows and the fast ones alike. Constants only: the
// instruction-set files include this, and a function here could be linked
// in a copy built for the wrong processor.
#pragma once

#include "image/color.h"

namespace dayarc::scene_colors {

// Day: the glow about the sun, and the rays' light.
inline constexpr TColor SKY_AT_SUN = 0xFFFFFBCD;
inline constexpr TColor SKY_AT_INNER_RADIUS = 0xFFFFDDCD;
inline constexpr TColor SKY_BEYOND = 0xFFFFC8B2;
inline constexpr TColor RAY_LIGHT = 0xFFFFFFD2;

// Night: the gradient from the top row to the bottom one, the haze towards
// the right edge (its alpha byte 0 where it begins), the moon's halo.
inline constexpr TColor NIGHT_SKY_TOP = 0xFF504D9D;
inline constexpr TColor NIGHT_SKY_BOTTOM = 0xFF4D919D;
inline constexpr TColor HAZE_START = 0x00343265;
inline constexpr TColor HAZE_END = 0xAA7231BB;
inline constexpr TColor HALO_START = 0x00000000;
inline constexpr TColor HALO_END = 0x40FFFFFF;

}  // namespace dayarc::scene_colors
