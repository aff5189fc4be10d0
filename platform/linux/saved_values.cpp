/*
 * Packs setting values into one string behind a prefix and takes it apart again, which gives back
 * a non-empty list whose values hold no line break; it also words a command's status for messages.
 */
#include "platform/linux/saved_values.h"

#include <string.h>

#include "platform/linux/command_runner.h"

namespace dayarc::platform::linux_desktop {

std::string FormatSavedValues(std::string_view prefix, const std::vector<std::string>& lines) {
  std::string token(prefix);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) token += '\n';
    token += lines[i];
  }
  return token;
}

std::optional<std::vector<std::string>> ParseSavedValues(std::string_view prefix, std::string_view token,
                                                         std::size_t count) {
  if (!token.starts_with(prefix)) return std::nullopt;
  token.remove_prefix(prefix.size());
  std::vector<std::string> lines;
  // A text without a break still gives one line: the bare prefix yields one empty string, and
  // "a\n" after it yields "a" and "".
  for (;;) {
    const std::size_t end = token.find('\n');
    lines.emplace_back(token.substr(0, end));
    if (end == std::string_view::npos) break;
    token.remove_prefix(end + 1);
  }
  if (count != 0 && lines.size() != count) return std::nullopt;
  return lines;
}

std::string CommandFailureText(int status) {
  // A death by signal n comes as -(kCommandSignalBase + n), a range no single case could match, so
  // it is tested before the switch.
  if (status <= -kCommandSignalBase) {
    const int signal_number = -status - kCommandSignalBase;
    return "crashed with signal " + std::to_string(signal_number) + " (" + strsignal(signal_number) + ")";
  }
  switch (status) {
    case kCommandNotRun:
      return "could not be run";
    case kCommandTimedOut:
      return "did not finish in time and was ended";
    case kCommandCutShort:
      return "did not finish within " + StopLimitText() + " of the stop and was ended";
    default:
      return "exit status " + std::to_string(status);
  }
}

}  // namespace dayarc::platform::linux_desktop
