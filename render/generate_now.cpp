// Generate lives apart from the rest of the frame code: it alone reads the
// clock and the settings, so whatever paints frames for given moments links
// without them.
#include "config/config.h"
#include "render/wallpaper_generator.h"
#include "solar/solar_clock.h"

namespace dayarc {

int TWallpaperGenerator::Generate() { return GenerateFor(ComputeDayPhase(Latitude, Longitude)); }

}  // namespace dayarc
