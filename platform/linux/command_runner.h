// How a binding starts its helper programs, so that tests can hand in a
// double that records the command lines instead.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/linux/linux_desktop.h"

namespace dayarc::platform::linux_desktop {

// Runs argv without a shell; its standard output goes into *output when that
// is not null. The exit status, or a negative kCommand value of
// linux_desktop.h when it could not run, crashed or took too long.
using TCommandRunner = std::function<int(const std::vector<std::string>& argv, std::string* output)>;

// RunCommand with its default time limit.
inline TCommandRunner SystemCommandRunner() {
  return [](const std::vector<std::string>& argv, std::string* output) { return RunCommand(argv, output); };
}

// "exit status 3", "crashed with signal 11 (Segmentation fault)", "could
// not be run"..., for messages.
std::string CommandFailureText(int status);

}  // namespace dayarc::platform::linux_desktop
