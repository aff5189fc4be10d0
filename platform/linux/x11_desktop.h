// The X11 root window binding.
#pragma once

#include <X11/Xlib.h>

#include <memory>
#include <string>

#include "platform/desktop.h"

namespace dayarc::platform::linux_desktop {

// Null when the display cannot be opened.
std::unique_ptr<TDesktop> CreateX11Desktop(TReporter& reporter, std::string reason);

// The root window's size on the display DISPLAY names; 1920x1080 where
// there is none.
TScreenSize X11ScreenSizeOrFallback();

}  // namespace dayarc::platform::linux_desktop
