/*
 * Turns the argument list into a TCommandLine and builds the help and version texts.
 * ParseCommandLine sets --login aside wherever it stands, then judges what is left as a whole:
 * nothing means Run, a single known option picks its command, and the rest is refused with a
 * one-line reason. Nothing is printed here.
 */
#include "app/command_line.h"

#ifndef DAYARC_VERSION
// Used when the build defines no version; it has to be a string literal, because VersionText
// appends it to a std::string.
#define DAYARC_VERSION "0.0.0"
#endif

namespace dayarc {

TCommandLine ParseCommandLine(const std::vector<std::string>& args) {
  TCommandLine line;
  std::vector<std::string> rest;
  for (const std::string& arg : args) {
    // A flag beside the command, not a command: {"--login", "--where"} gives Where with Login set.
    if (arg == "--login") {
      line.Login = true;
    } else {
      rest.push_back(arg);
    }
  }
  if (rest.empty()) return line;
  if (rest.size() == 1 && (rest[0] == "--help" || rest[0] == "-h")) {
    line.Command = TCommand::Help;
  } else if (rest.size() == 1 && (rest[0] == "--version" || rest[0] == "-V")) {
    line.Command = TCommand::Version;
  } else if (rest.size() == 1 && rest[0] == "--where") {
    line.Command = TCommand::Where;
  } else {
    // Two options together end here even when both are known, since the tests above ask for
    // exactly one.
    line.Command = TCommand::Refused;
    line.Problem = "dayarc: unknown argument \"" + rest[0] +
                   "\" (dayarc takes --help, --version or --where, or nothing; --login as started at log-in)";
  }
  return line;
}

// Statuses 2 and 3 repeat EXIT_USAGE and EXIT_ALREADY_RUNNING, so a change to those needs one
// here; 255 is how a POSIX shell shows -1.
std::string HelpText() {
  return "Usage: dayarc [--help | --version | --where | --login]\n"
         "\n"
         "Keeps the desktop wallpaper in step with the sun: paints a landscape for the\n"
         "moment between local sunrise and sunset, sets it as the wallpaper of every\n"
         "monitor, and does it again every UpdateDelay minutes until it is stopped.\n"
         "The place and the pace are read from Config.ini (the start-up lines say\n"
         "which file), and read again at once whenever the file is saved. A polite\n"
         "stop (SIGTERM, Ctrl-C, closing the session) hands back the wallpaper of\n"
         "before; SIGUSR1, or starting dayarc again, makes the running copy read\n"
         "Config.ini again and paint a new frame.\n"
         "\n"
         "  --where    print the Config.ini, wallpaper folder, saved-wallpaper and log\n"
         "             paths this copy uses, and exit\n"
         "  --login    started at log-in: a second start then tells nothing on screen\n"
         "             (Windows shows a message box otherwise)\n"
         "\n"
         "Exit status: 0 after a polite stop, 2 for a wrong argument or setting,\n"
         "3 when dayarc is already running for this user, 255 after an error.\n"
         "DAYARC_DESKTOP=NAME[,NAME...] forces a desktop binding;\n"
         "DAYARC_SIMD=scalar|sse2|avx2 caps the instruction set and DAYARC_THREADS=N\n"
         "the threads that paint (the pictures are the same either way).\n";
}

std::string VersionText() { return std::string("dayarc ") + DAYARC_VERSION + "\n"; }

}  // namespace dayarc
