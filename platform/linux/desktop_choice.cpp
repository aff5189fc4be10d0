// Which desktop binding serves this session.
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/linux/gnome_desktop.h"
#include "platform/linux/linux_desktop.h"
#include "platform/linux/no_desktop.h"
#include "platform/linux/x11_desktop.h"
#include "platform/platform.h"

namespace dayarc::platform {
namespace linux_desktop {

bool NamesGnome(std::string_view current_desktop) {
  while (true) {
    const std::size_t colon = current_desktop.find(':');
    if (EqualsIgnoringCase(current_desktop.substr(0, colon), "gnome")) return true;
    if (colon == std::string_view::npos) return false;
    current_desktop.remove_prefix(colon + 1);
  }
}

TDesktopKind ChooseDesktopKind(const char* display, const char* current_desktop) {
  if (current_desktop && NamesGnome(current_desktop)) return TDesktopKind::Gnome;
  if (display && *display) return TDesktopKind::X11;
  return TDesktopKind::Plain;
}

}  // namespace linux_desktop

std::unique_ptr<TDesktop> CreateDesktop(TReporter& reporter) {
  using namespace linux_desktop;
  switch (ChooseDesktopKind(std::getenv("DISPLAY"), std::getenv("XDG_CURRENT_DESKTOP"))) {
    case TDesktopKind::Gnome:
      return CreateGnomeDesktop(reporter, "XDG_CURRENT_DESKTOP names GNOME");
    case TDesktopKind::X11:
      if (std::unique_ptr<TDesktop> x11 = CreateX11Desktop(reporter, "DISPLAY is set")) return x11;
      reporter.Report("desktop", std::string("Cannot open the X display \"") + std::getenv("DISPLAY") +
                                     "\": the wallpaper is only written to its file");
      return std::make_unique<TNoDesktop>("the X display could not be opened");
    case TDesktopKind::Plain:
      break;
  }
  return std::make_unique<TNoDesktop>("neither DISPLAY nor a known desktop is set");
}

}  // namespace dayarc::platform
