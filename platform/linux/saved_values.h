// The user's settings, carried in the value GetDesktopWallpaper gives: a
// binding's prefix, then one line for each value. The values are GVariant
// texts or quoted (QuoteGVariantString), so that they hold no line break.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dayarc::platform::linux_desktop {

std::string FormatSavedValues(std::string_view prefix, const std::vector<std::string>& lines);
// The lines after prefix; nullopt when token does not start with it or
// holds another number of lines than count (0: any number).
std::optional<std::vector<std::string>> ParseSavedValues(std::string_view prefix, std::string_view token,
                                                         std::size_t count = 0);

}  // namespace dayarc::platform::linux_desktop
