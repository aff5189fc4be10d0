// The XFCE binding: xfdesktop's backdrop settings in xfconf.
#pragma once

#include <memory>
#include <string>

#include "platform/linux/command_runner.h"
#include "platform/linux/screen_monitors.h"
#include "platform/linux/session_watch.h"
#include "platform/desktop.h"

namespace dayarc::platform::linux_desktop {

// Null, with the reason reported, when xfconf cannot be reached or there is
// no X screen to list monitors of. watch, where given, announces xfconf's
// changes.
std::unique_ptr<TDesktop> CreateXfceDesktop(TReporter& reporter, std::string reason, TCommandRunner run,
                                            std::unique_ptr<TMonitorSource> monitors,
                                            std::unique_ptr<TSessionWatch> watch = nullptr);
std::unique_ptr<TDesktop> CreateXfceDesktop(TReporter& reporter, std::string reason);

}  // namespace dayarc::platform::linux_desktop
