// Config.ini's watch as the wait sees it: a descriptor that becomes
// readable with a change, and the moment the changes have settled.
#pragma once

#include <cstdint>
#include <optional>

namespace dayarc::platform::linux_desktop {

// When a run of changes has settled: kQuietMs after the last one, and at
// the latest kLongestMs after the first.
class TSettle {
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

// -1 while WatchConfigFile has set no watch.
int ConfigWatchFd();
// Reads the events waiting on ConfigWatchFd, noting a change of the file.
void NoteConfigEvents(int64_t now_ms);
// As TSettle, for the one watch of the process.
std::optional<int64_t> ConfigSettleLeftMs(int64_t now_ms);
bool TakeSettledConfigChange(int64_t now_ms);

}  // namespace dayarc::platform::linux_desktop
