// The sway binding (its IPC through swaymsg) and the one for other wlroots
// compositors (swaybg processes of dayarc's own).
#pragma once

#include <memory>
#include <string>

#include "platform/linux/child_processes.h"
#include "platform/desktop.h"

namespace dayarc::platform::linux_desktop {

// Null when sway does not answer (then the next binding is tried).
std::unique_ptr<TDesktop> CreateSwayDesktop(TReporter& reporter, std::string reason);
std::unique_ptr<TDesktop> MakeSwayDesktop(TChildProcesses& processes, TReporter& reporter, std::string reason);

// Null when there is no Wayland display or no swaybg.
std::unique_ptr<TDesktop> CreateWlrootsDesktop(TReporter& reporter, std::string reason);
// wayland_socket: the compositor's socket, watched so that its end is seen
// (-1: none).
std::unique_ptr<TDesktop> MakeWlrootsDesktop(TChildProcesses& processes, TReporter& reporter, std::string reason,
                                             int wayland_socket);

}  // namespace dayarc::platform::linux_desktop
