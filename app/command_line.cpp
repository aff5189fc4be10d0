#include "app/command_line.h"

#ifndef DAYARC_VERSION
#define DAYARC_VERSION "0.0.0"
#endif

namespace dayarc {

TCommandLine ParseCommandLine(const std::vector<std::string>& args) {
  TCommandLine line;
  if (args.empty()) return line;
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    line.Command = TCommand::Help;
  } else if (args.size() == 1 && (args[0] == "--version" || args[0] == "-V")) {
    line.Command = TCommand::Version;
  } else {
    line.Command = TCommand::Refused;
    line.Problem = "dayarc: unknown argument \"" + args[0] + "\" (dayarc takes --help or --version, or nothing)";
  }
  return line;
}

std::string HelpText() {
  return "Usage: dayarc [--help | --version]\n"
         "\n"
         "Keeps the desktop wallpaper in step with the sun: paints a landscape for the\n"
         "moment between local sunrise and sunset, sets it as the wallpaper of every\n"
         "monitor, and does it again every UpdateDelay minutes until it is stopped.\n"
         "The place and the pace are read from Config.ini (the start-up lines say\n"
         "which file). A polite stop (SIGTERM, Ctrl-C, closing the session) hands\n"
         "back the wallpaper of before; SIGUSR1 asks for a new frame now.\n"
         "\n"
         "Exit status: 0 after a polite stop, 2 for a wrong argument or setting,\n"
         "3 when dayarc is already running for this user, 255 after an error.\n"
         "DAYARC_DESKTOP=NAME[,NAME...] forces a desktop binding;\n"
         "DAYARC_SIMD=scalar|sse2|avx2 caps the instruction set and DAYARC_THREADS=N\n"
         "the threads that paint (the pictures are the same either way).\n";
}

std::string VersionText() { return std::string("dayarc ") + DAYARC_VERSION + "\n"; }

}  // namespace dayarc
