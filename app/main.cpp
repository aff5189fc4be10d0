// dayarc: keeps the desktop wallpaper in step with the sun. No window; it
// runs until it is stopped.
#include <string>
#include <vector>

#include "app/program.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  dayarc::RunProgram(args, dayarc::platform::ProgramFilePath(), {});
}
