/*
 * Checks that painting is held back while the desktop gives a reason, and that the reason is
 * reported once per block. The test sets the reason on a desktop double, asks
 * TPaintingBlock::MayPaint, and compares all that a reporter double has recorded so far.
 */
#include "app/painting_block.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace dayarc {
namespace {

// Blocked for the reason the test puts in Blocked.
class TBlockingDesktop final : public platform::TDesktop {
 public:
  // An empty string means that nothing blocks the painting.
  std::string Blocked;

  std::string Name() const override { return "double"; }
  platform::TDesktopLayout Layout() override { return platform::SingleMonitorLayout({4, 3}); }
  bool SetDesktopWallpaper(const std::string&) override { return true; }
  std::string GetDesktopWallpaper() override { return std::string(); }
  std::string NeutralWallpaper() override { return std::string(); }
  std::string PaintingBlocked() override { return Blocked; }
  void PollMessages() override {}
  platform::TWake WaitUntil(std::chrono::system_clock::time_point) override { return platform::TWake::Due; }
  bool StopRequested() override { return false; }
};

// Shows a message as the log does: once, until its topic is cleared.
class TOnceReporter final : public platform::TReporter {
 public:
  std::vector<std::string> Said;
  // try_emplace leaves an existing entry alone, so it->second is still the old message when the
  // topic is already open. An equal message is dropped; a new topic or a changed message is stored
  // and recorded.
  void Report(std::string_view topic, std::string_view message) override {
    auto [it, added] = open_.try_emplace(std::string(topic), message);
    if (!added && it->second == message) return;
    it->second = message;
    Said.emplace_back(message);
  }
  void Clear(std::string_view topic) override { open_.erase(std::string(topic)); }

 private:
  // The last message of each open topic.
  std::map<std::string, std::string> open_;
};

TEST(PaintingBlockTest, EachBlockStopsThePaintingIsSaidOnceAndLiftsWithIt) {
  struct TStep {
    const char* blocked;
    bool may_paint;
    std::vector<std::string> said;  // all that was said so far
  };
  // The steps build on each other and their order matters. "A slideshow" follows another reason
  // with no free step between, so a change of reason alone has to be reported.
  const TStep steps[] = {
      {"", true, {}},
      {"High contrast is on", false, {"High contrast is on"}},
      {"High contrast is on", false, {"High contrast is on"}},
      {"", true, {"High contrast is on"}},
      // Back again after it lifted: said again.
      {"High contrast is on", false, {"High contrast is on", "High contrast is on"}},
      {"A slideshow", false, {"High contrast is on", "High contrast is on", "A slideshow"}},
      {"", true, {"High contrast is on", "High contrast is on", "A slideshow"}},
  };
  TBlockingDesktop desktop;
  TOnceReporter reporter;
  // One block object serves all steps, so what it remembers carries over from step to step.
  TPaintingBlock block(reporter);
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.blocked);
    desktop.Blocked = step.blocked;
    EXPECT_EQ(block.MayPaint(desktop), step.may_paint);
    EXPECT_EQ(reporter.Said, step.said);
  }
}

}  // namespace
}  // namespace dayarc
