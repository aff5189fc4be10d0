// What `wlr-randr` prints of a wlroots compositor's outputs, read, and the
// swaybg command line that draws a picture on one.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop.h"

namespace dayarc::platform::linux_desktop {

// The enabled outputs with a current mode, in the order printed, the one at
// the origin first and marked primary; sizes in physical pixels (turned for
// a rotated output). nullopt when there is none.
std::optional<std::vector<TMonitor>> ParseWlrRandr(std::string_view text);

// swaybg for one output (a name, or "*" for every output), zoomed to fill.
std::vector<std::string> SwaybgArguments(const std::string& output, const std::string& file);

}  // namespace dayarc::platform::linux_desktop
