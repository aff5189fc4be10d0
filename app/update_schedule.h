// When the next frame is due. Frames keep to a fixed pace by the wall
// clock, so painting time does not add up to drift; a frame painted early
// (after a resume, a clock change or a new monitor layout) starts the pace
// afresh.
#pragma once

#include <chrono>
#include <cstdint>

namespace dayarc {

using TClockPoint = std::chrono::system_clock::time_point;

// The deadline after a frame that was due at due, painted by now. A delay
// of 0 or less gives no pause (now). When the pace has fallen behind by a
// whole delay or more, or the clock went back so that the deadline lies
// more than a delay ahead, the next frame is one delay from now.
TClockPoint NextDeadline(TClockPoint due, TClockPoint now, int32_t delay_ms);

}  // namespace dayarc
