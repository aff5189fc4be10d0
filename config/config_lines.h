// The lines of Config.ini, once decoded: each sets a setting, or is skipped,
// and whatever may not be meant is reported with its line.
#pragma once

#include <string>
#include <string_view>

#include "config/config.h"

namespace dayarc {

// Applies every line of text, the contents of the file at path, to the
// settings; messages go to report.
void ApplyConfigText(const std::string& path, std::u32string_view text, TConfigReport& report);

}  // namespace dayarc
