// dayarc: keeps the desktop wallpaper in step with the sun. No window, no
// options; it runs until it is ended.
#include <memory>

#include "app/program.h"
#include "platform/platform.h"

int main() {
  // Static, so that it outlives the exit handler that RunProgram registers
  // after it is made.
  static const std::unique_ptr<dayarc::platform::TDesktop> desktop = dayarc::platform::CreateDesktop(dayarc::platform::SilentReporter());
  dayarc::RunProgram(*desktop, dayarc::platform::ProgramFilePath());
}
