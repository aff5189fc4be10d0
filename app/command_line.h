// The program's few arguments.
#pragma once

#include <string>
#include <vector>

namespace dayarc {

// The program's statuses besides 0 and -1 (an error that ends it).
inline constexpr int EXIT_USAGE = 2;
inline constexpr int EXIT_ALREADY_RUNNING = 3;

enum class TCommand {
  Run,
  Help,
  Version,
  // Print the paths this copy uses, and exit.
  Where,
  Refused,
};

struct TCommandLine {
  TCommand Command = TCommand::Run;
  // --login: started by the session at log-in, where nobody waits for a
  // message box (Windows' Run value, a Startup-folder shortcut).
  bool Login = false;
  // For Refused: the one-line reason.
  std::string Problem;
};

// args without the program name.
TCommandLine ParseCommandLine(const std::vector<std::string>& args);

std::string HelpText();
std::string VersionText();

}  // namespace dayarc
