#include "app/painting_block.h"

namespace dayarc {
namespace {

constexpr const char* kTopic = "painting-blocked";

}  // namespace

bool TPaintingBlock::MayPaint(platform::TDesktop& desktop) {
  const std::string reason = desktop.PaintingBlocked();
  if (reason.empty()) {
    if (blocked_) reporter_.Clear(kTopic);
    blocked_ = false;
    return true;
  }
  // The sink says a reason once, and again only when it changes.
  reporter_.Report(kTopic, reason);
  blocked_ = true;
  return false;
}

}  // namespace dayarc
