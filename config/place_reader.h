// The Place key of Config.ini: a place in one value, as people have it at
// hand: decimal degrees as maps copy them (-33.4489, -70.6693; ISO 6709,
// north and east positive), two angles with their letters (33°27'S
// 70°40'W), or a city of the time-zone table by name (Santiago, São Paulo).
#pragma once

#include <string>
#include <string_view>

namespace dayarc {

struct TPlaceReading {
  bool Usable = false;
  // Degrees, north and WEST positive, as the settings count them.
  double Latitude = 0.0;
  double Longitude = 0.0;
  // How it was read: "coordinates" or "the city Santiago (America/Santiago)".
  std::string How;
  // Why it was refused, with what to write instead.
  std::string Problem;
};

TPlaceReading ReadPlace(std::u32string_view value);

}  // namespace dayarc
