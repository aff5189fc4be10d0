// What --info prints about a place and a moment.
#pragma once

#include <ctime>
#include <string>

namespace dayarc::render_tool {

// The place (degrees, north and west positive), the local time of the
// moment, yesterday's, today's and tomorrow's sunrise and sunset as local
// clock times, the day ratio and the scene, one item a line.
std::string InfoReport(double latitude, double longitude, std::time_t moment);

// The two lines --info begins with: the Config.ini read ("none", with why)
// and where the place came from.
std::string SourceLines(const std::string& config, const std::string& place_source);

}  // namespace dayarc::render_tool
