/*
 * Pins down how the next frame's time follows from the last due time, the present and the delay,
 * in a table of cases around one fixed moment.
 */
#include "app/update_schedule.h"

#include <gtest/gtest.h>

namespace dayarc {
namespace {

using std::chrono::milliseconds;
using std::chrono::minutes;
using std::chrono::seconds;

TEST(NextDeadline, KeepsThePaceByTheClockAndStartsAfreshWhenItCannot) {
  const TClockPoint t0 = TClockPoint{} + std::chrono::hours(24 * 20000);
  const int32_t hour_ms = 3600000;
  // Up to 59 minutes late the next frame stays at due plus delay, minute 60. At 61 minutes that
  // moment has passed, so the delay is counted from now, 61 + 60 = 121; a clock set back a day
  // counts from now too.
  const struct {
    const char* what;
    TClockPoint due;
    TClockPoint now;
    int32_t delay_ms;
    TClockPoint expected;
  } cases[] = {
      {"painting time does not add up", t0, t0 + seconds(3), hour_ms, t0 + minutes(60)},
      {"a frame painted late keeps the pace", t0, t0 + minutes(59), hour_ms, t0 + minutes(60)},
      {"fallen a whole delay behind (asleep): one delay from now", t0, t0 + minutes(61), hour_ms,
       t0 + minutes(121)},
      {"the clock went back a day: one delay from now", t0, t0 - std::chrono::hours(24), hour_ms,
       t0 - std::chrono::hours(23)},
      {"no pause for 0", t0, t0 + seconds(1), 0, t0 + seconds(1)},
      {"no pause for a negative delay", t0, t0 + seconds(1), -5, t0 + seconds(1)},
      {"the largest delay", t0, t0, INT32_MAX, t0 + milliseconds(INT32_MAX)},
  };
  for (const auto& c : cases) EXPECT_EQ(NextDeadline(c.due, c.now, c.delay_ms), c.expected) << c.what;
}

}  // namespace
}  // namespace dayarc
