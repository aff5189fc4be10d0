// What the desktop shows that no frame may be painted over: the desktop's
// own answer, asked before every frame, said once when painting stops and
// forgotten when it may go on again.
#pragma once

#include <string>

#include "platform/desktop.h"
#include "platform/reporter.h"

namespace dayarc {

class TPaintingBlock {
 public:
  explicit TPaintingBlock(platform::TReporter& reporter) : reporter_(reporter) {}

  // Whether a frame may be painted now.
  bool MayPaint(platform::TDesktop& desktop);

 private:
  platform::TReporter& reporter_;
  bool blocked_ = false;
};

}  // namespace dayarc
