// The wait of the update loop on Linux: until a wall-clock deadline, a
// polite stop, a change of the clock or the zone, a resume from sleep, a
// saved Config.ini or SIGUSR1 (Reload), or a descriptor of the desktop's
// (the X connection, the session bus) becoming readable.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "platform/desktop.h"

namespace dayarc::platform::linux_desktop {

// A descriptor to watch; on_ready runs when it is readable and says whether
// that calls for a wake (LayoutChanged and so on) or not (nullopt: keep
// waiting).
struct TWatchedDescriptor {
  int Fd = -1;
  std::function<std::optional<TWake>()> OnReady;
};

TWake WaitForWake(std::chrono::system_clock::time_point deadline, const std::vector<TWatchedDescriptor>& watched);

// Pauses; time spent suspended counts.
void SleepMilliseconds(int32_t delay_ms);

}  // namespace dayarc::platform::linux_desktop
