// The generated tables of time zones (config/zone_table.cpp), sorted by
// their first field.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dayarc {

struct TZonePlace {
  const char* Zone;
  // Seconds of arc, north and east positive, as tzdata gives them.
  int32_t Latitude;
  int32_t Longitude;
};

// An old or other name and the zone with a place it stands for.
struct TZoneLink {
  const char* Name;
  const char* Zone;
};

extern const TZonePlace ZONE_PLACES[];
extern const std::size_t ZONE_PLACE_COUNT;
// tzdata's old names (US/Eastern, Asia/Calcutta).
extern const TZoneLink ZONE_LINKS[];
extern const std::size_t ZONE_LINK_COUNT;
// Windows time-zone keys ("Tokyo Standard Time") and their zone, which may
// be one without a place (Etc/GMT+12).
extern const TZoneLink WINDOWS_ZONES[];
extern const std::size_t WINDOWS_ZONE_COUNT;

}  // namespace dayarc
