// The settings in the words of the start-up report, so that a re-read of
// Config.ini says what changed in the same form.
#pragma once

#include <cstdint>
#include <string>

namespace dayarc {

// "47.3667N 8.5500E": north and west positive, as the settings hold them.
std::string PlaceText(double latitude_deg, double longitude_deg);
// "a new frame every 10 minutes", "no pause between frames".
std::string PaceText(int32_t delay_ms);

}  // namespace dayarc
