// The sixteen images compiled into the program.
#pragma once

#include <array>
#include <string_view>

namespace dayarc {

inline constexpr std::array<std::string_view, 16> kBuiltinResourceNames{
    "Day/Zadovaza.png",         "Day/DayCloud1.png",      "Day/DayCloud2.png",      "Day/DayCloud3.png",
    "Day/Landscape.png",        "Day/Sun.png",            "Night/FallingStar.png",  "Night/LandscapeNight.png",
    "Night/Doze.png",           "Night/Moon.png",         "Night/NightCloud1.png",  "Night/NightCloud2.png",
    "Night/NightCloud3.png",    "Night/Stars.png",        "Night/Triangle.png",     "CanvasTexture.jpg",
};

// Registers every built-in image in the store, in the order above. A name
// already there keeps its first registration.
void RegisterBuiltinResources();

// Once the images are decoded, their encoded bytes need not stay in memory
// until they are decoded again; they stay in the program file.
void ForgetBuiltinResourcePages();

}  // namespace dayarc
