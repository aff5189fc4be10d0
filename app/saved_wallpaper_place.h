// Where the wallpaper of before is kept: the state folder, which lasts
// across restarts; where that cannot be written, the session's own folder,
// so that a killed run's next start still hands the user's picture back.
#pragma once

#include <string>

#include "platform/folders.h"

namespace dayarc {

struct TSavedWallpaperPlace {
  // "" when there is no place at all: nothing is kept.
  std::string Folder;
  // The one line to say at the start; "" when the state folder serves.
  std::string Problem;
};

// state is platform::StateFolder(), session platform::SessionStateFolder();
// writable tells whether the program may create files in a folder.
TSavedWallpaperPlace ChooseSavedWallpaperPlace(const platform::TFolder& state, const platform::TFolder& session,
                                               bool (*writable)(const std::string& folder));

}  // namespace dayarc
