// How the platform layer says what went wrong.
#pragma once

#include <string_view>

namespace dayarc::platform {

// Where the platform layer says what went wrong. A topic holds one message
// at a time: the sink shows a message only when it differs from the last one
// of its topic, and Clear marks the topic as fine again, so that a failure is
// said once and said again only when it changes or comes back.
class TReporter {
 public:
  virtual ~TReporter() = default;
  virtual void Report(std::string_view topic, std::string_view message) = 0;
  virtual void Clear(std::string_view topic) = 0;
};

// A reporter that drops everything (tools and tests that do not care).
TReporter& SilentReporter();

}  // namespace dayarc::platform
