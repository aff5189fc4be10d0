// When a run of changes to a file has settled, so that a save in several
// writes is read once: a pure clock of its own, fed with the moments.
#pragma once

#include <cstdint>
#include <optional>

namespace dayarc::platform {

// Settled kQuietMs after the last change, and at the latest kLongestMs
// after the first, however long the writing goes on.
class TChangeSettle {
 public:
  static constexpr int64_t kQuietMs = 300;
  static constexpr int64_t kLongestMs = 1000;

  void Note(int64_t now_ms);
  // Milliseconds until the changes noted have settled (0: they have);
  // nullopt without any.
  std::optional<int64_t> LeftMs(int64_t now_ms) const;
  // Whether they have settled; if so, the run is taken and forgotten.
  bool Take(int64_t now_ms);

 private:
  std::optional<int64_t> first_ms_;
  int64_t last_ms_ = 0;
};

}  // namespace dayarc::platform
