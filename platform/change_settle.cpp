/*
 * Times a run of changes from moments the caller passes in; first_ms_ is set exactly while a run
 * is pending.
 */
#include "platform/change_settle.h"

#include <algorithm>

namespace dayarc::platform {

void TChangeSettle::Note(int64_t now_ms) {
  if (!first_ms_) first_ms_ = now_ms;
  last_ms_ = now_ms;
}

std::optional<int64_t> TChangeSettle::LeftMs(int64_t now_ms) const {
  if (!first_ms_) return std::nullopt;
  // Changes at 0 and 900 settle at 1000, not 1200.
  const int64_t settled = std::min(last_ms_ + kQuietMs, *first_ms_ + kLongestMs);
  return std::max<int64_t>(settled - now_ms, 0);
}

bool TChangeSettle::Take(int64_t now_ms) {
  const std::optional<int64_t> left = LeftMs(now_ms);
  if (!left || *left > 0) return false;
  first_ms_.reset();
  return true;
}

}  // namespace dayarc::platform
