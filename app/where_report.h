// `dayarc --where`: the files this copy would use, one a line.
#pragma once

#include <string>

namespace dayarc {

// Each path with, where it cannot be used, the reason ("" when it can).
struct TWhereFacts {
  std::string ConfigFile;
  std::string WallpaperFolder;
  std::string WallpaperFolderProblem;
  // "" when there is no state folder at all.
  std::string SavedWallpaper;
  std::string StateProblem;
  // "" where messages go to standard output and standard error.
  std::string LogFile;
};

std::string WhereText(const TWhereFacts& facts);

}  // namespace dayarc
