/*
 * Runs ArrangeX11Monitors over a table of monitor lists and root sizes and compares the whole
 * returned list, so names, rectangles, primary flags and order all count. Monitors are cut to the
 * root, those with no area left on it are dropped, and a primary that remains goes to the front
 * while the others keep their order. When nothing remains, the result is a single unnamed primary
 * monitor of the root's size, so a caller still has an area to paint.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/linux/x11_monitors.h"

namespace dayarc::platform::linux_desktop {
namespace {

// With a 2000 x 1000 root, the monitor at x 1920 keeps 2000 - 1920 = 80 columns and min(1024,
// 1000) = 1000 rows. A dropped primary passes its flag to no other: once "off" is gone, "on" stays
// unmarked.
TEST(ArrangeX11Monitors, PrimaryFirstCutToTheRootNeverEmpty) {
  const struct {
    const char* what;
    TScreenSize root;
    std::vector<TMonitor> given;
    std::vector<TMonitor> expected;
  } cases[] = {
      {"two side by side, no primary: the server's order",
       {3200, 1080},
       {{"left", {0, 0, 1920, 1080}, false}, {"right", {1920, 0, 1280, 1024}, false}},
       {{"left", {0, 0, 1920, 1080}, false}, {"right", {1920, 0, 1280, 1024}, false}}},
      {"the primary moves to the front, the others keep their order",
       {4480, 1080},
       {{"a", {0, 0, 1280, 1024}, false}, {"b", {1280, 0, 1280, 1024}, false}, {"c", {2560, 0, 1920, 1080}, true}},
       {{"c", {2560, 0, 1920, 1080}, true}, {"a", {0, 0, 1280, 1024}, false}, {"b", {1280, 0, 1280, 1024}, false}}},
      {"a monitor reaching past the root is cut to it",
       {2000, 1000},
       {{"left", {0, 0, 1920, 1080}, true}, {"right", {1920, 0, 1280, 1024}, false}},
       {{"left", {0, 0, 1920, 1000}, true}, {"right", {1920, 0, 80, 1000}, false}}},
      {"one beside the root and an empty one go",
       {1920, 1080},
       {{"off", {1920, 0, 1280, 1024}, true}, {"none", {10, 10, 0, 0}, false}, {"on", {0, 0, 1920, 1080}, false}},
       {{"on", {0, 0, 1920, 1080}, false}}},
      {"no monitor at all: the whole root",
       {1366, 768},
       {},
       {{"", {0, 0, 1366, 768}, true}}},
      {"none left on the root: the whole root",
       {800, 600},
       {{"far", {5000, 0, 100, 100}, false}},
       {{"", {0, 0, 800, 600}, true}}},
      {"a portrait monitor above, mirrored monitors both kept",
       {1920, 3000},
       {{"top", {0, 0, 1080, 1920}, false}, {"m1", {0, 1920, 1920, 1080}, true}, {"m2", {0, 1920, 1920, 1080}, false}},
       {{"m1", {0, 1920, 1920, 1080}, true}, {"top", {0, 0, 1080, 1920}, false}, {"m2", {0, 1920, 1920, 1080}, false}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ArrangeX11Monitors(c.given, c.root), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace dayarc::platform::linux_desktop
