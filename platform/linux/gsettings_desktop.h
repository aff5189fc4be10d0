// The desktops that take their picture from one GSettings key: MATE and
// Cinnamon, one row each.
#pragma once

#include <memory>
#include <string>

#include "platform/linux/command_runner.h"
#include "platform/linux/screen_monitors.h"
#include "platform/linux/session_watch.h"
#include "platform/desktop.h"

namespace dayarc::platform::linux_desktop {

struct TGsettingsRow {
  // The binding's name, also the topic of its messages.
  const char* Name;
  const char* Schema;
  // The key naming the picture: a file: URI or a plain path.
  const char* PictureKey;
  bool PictureIsUri;
  const char* OptionsKey;
  // Begins the value GetDesktopWallpaper gives: the GVariant texts of the
  // picture and options keys follow, one a line, then the slide show's.
  const char* SavedPrefix;
  // A slide show of the desktop's own that would replace the frame, turned
  // off while the program runs; null where there is none.
  const char* SlideshowSchema;
  const char* SlideshowKey;
};

// caja draws org.mate.background; picture-filename is a path.
extern const TGsettingsRow kMateRow;
// csd-background draws org.cinnamon.desktop.background on the root window,
// which Cinnamon shows.
extern const TGsettingsRow kCinnamonRow;

// Null, with the reason reported, when gsettings or the schema is missing.
// Without monitors (no X server) one 1920x1080 monitor is assumed. watch,
// where given, announces the schema's changes.
std::unique_ptr<TDesktop> CreateGsettingsDesktop(const TGsettingsRow& row, TReporter& reporter, std::string reason,
                                                 TCommandRunner run, std::unique_ptr<TMonitorSource> monitors,
                                                 std::unique_ptr<TSessionWatch> watch = nullptr);

std::unique_ptr<TDesktop> CreateMateDesktop(TReporter& reporter, std::string reason);
std::unique_ptr<TDesktop> CreateCinnamonDesktop(TReporter& reporter, std::string reason);

}  // namespace dayarc::platform::linux_desktop
