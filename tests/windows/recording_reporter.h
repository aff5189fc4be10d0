// A reporter for tests that keeps every message of every topic, in order,
// and counts the topics cleared.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/reporter.h"

namespace dayarc::platform {

class TRecordingReporter final : public TReporter {
 public:
  void Report(std::string_view topic, std::string_view message) override {
    messages[std::string(topic)].push_back(std::string(message));
  }
  void Clear(std::string_view topic) override { cleared[std::string(topic)]++; }

  std::map<std::string, std::vector<std::string>> messages;
  std::map<std::string, int> cleared;
};

}  // namespace dayarc::platform
