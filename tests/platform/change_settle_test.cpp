/*
 * Drives the settling of changes with made-up millisecond times, so nothing here waits on a real
 * clock.
 */
#include "platform/change_settle.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace dayarc::platform {
namespace {

TEST(TChangeSettle, ARunOfChangesSettlesOnceQuietAndAtTheLatestASecondAfterItsFirst) {
  // A run settles 300 ms after its last change, or 1000 ms after its first if that is sooner: 1050
  // + 300 = 1350, but 1950 + 300 = 2250 gives way to 1000 + 1000 = 2000.
  const struct {
    const char* what;
    std::vector<int64_t> changes_ms;
    int64_t settled_ms;
  } cases[] = {
      {"one save", {1000}, 1300},
      {"a save in two writes", {1000, 1050}, 1350},
      {"writes that never stop", {1000, 1200, 1400, 1600, 1800, 1950}, 2000},
  };
  for (const auto& c : cases) {
    TChangeSettle settle;
    EXPECT_EQ(settle.LeftMs(0), std::nullopt) << c.what;
    for (const int64_t at : c.changes_ms) {
      EXPECT_FALSE(settle.Take(at)) << c.what << ": settled while written at " << at;
      settle.Note(at);
    }
    EXPECT_EQ(settle.LeftMs(c.changes_ms.back()), c.settled_ms - c.changes_ms.back()) << c.what;
    EXPECT_FALSE(settle.Take(c.settled_ms - 1)) << c.what;
    // Asked late, the time left is 0 and not negative; asking does not take the change.
    EXPECT_EQ(settle.LeftMs(c.settled_ms + 500), 0) << c.what;
    EXPECT_TRUE(settle.Take(c.settled_ms)) << c.what;
    EXPECT_FALSE(settle.Take(c.settled_ms + 1)) << c.what << ": taken twice";
    EXPECT_EQ(settle.LeftMs(c.settled_ms + 1), std::nullopt) << c.what;
  }
}

}  // namespace
}  // namespace dayarc::platform
