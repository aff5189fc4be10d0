/*
 * Steps from the old deadline, keeping the result within (now, now + delay]: due 1000, now 1030,
 * delay 100 give 1100.
 */
#include "app/update_schedule.h"

namespace dayarc {

TClockPoint NextDeadline(TClockPoint due, TClockPoint now, int32_t delay_ms) {
  if (delay_ms <= 0) return now;
  const auto delay = std::chrono::milliseconds(delay_ms);
  const TClockPoint next = due + delay;
  if (next <= now || next > now + delay) return now + delay;
  return next;
}

}  // namespace dayarc
