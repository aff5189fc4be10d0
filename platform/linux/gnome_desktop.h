// The GNOME binding.
#pragma once

#include <memory>
#include <string>

#include "platform/desktop.h"

namespace dayarc::platform::linux_desktop {

std::unique_ptr<TDesktop> CreateGnomeDesktop(TReporter& reporter, std::string reason);

}  // namespace dayarc::platform::linux_desktop
