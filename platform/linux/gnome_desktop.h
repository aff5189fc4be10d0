// The GNOME binding.
#pragma once

#include <memory>
#include <string>

#include "platform/linux/command_runner.h"
#include "platform/desktop.h"

namespace dayarc::platform::linux_desktop {

// org.gnome.desktop.background through gsettings, with run for the
// commands. Null, with the reason reported, when gsettings or the schema is
// missing, so that the next binding can take over. with_session: the
// monitors from Mutter, the wallpaper's changes and the shell's end heard on
// the session bus; without (tests), the X screen's size or 1920x1080 and
// nothing heard. The frames' links take slots first_slot and the one after
// (FrameLinkPath).
std::unique_ptr<TDesktop> CreateGnomeDesktop(TReporter& reporter, std::string reason, TCommandRunner run,
                                             bool with_session, int first_slot = 0);

// The system's: gsettings, the session bus, and slots of this process's own.
std::unique_ptr<TDesktop> CreateGnomeDesktop(TReporter& reporter, std::string reason);

}  // namespace dayarc::platform::linux_desktop
