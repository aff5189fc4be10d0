/*
 * Joins four labelled lines, each ending in a newline, into one text, from the given facts alone.
 */
#include "app/where_report.h"

namespace dayarc {
namespace {

// A problem does not hide a path: "/a" with problem "p" gives "label: /a (p)", and no path gives
// "label: none (p)".
std::string Line(const std::string& label, const std::string& path, const std::string& problem) {
  if (path.empty()) return label + ": none (" + problem + ")\n";
  return label + ": " + path + (problem.empty() ? "" : " (" + problem + ")") + "\n";
}

}  // namespace

std::string WhereText(const TWhereFacts& facts) {
  return Line("Config.ini", facts.ConfigFile, std::string()) +
         Line("Wallpaper folder", facts.WallpaperFolder, facts.WallpaperFolderProblem) +
         Line("Saved wallpaper", facts.SavedWallpaper, facts.StateProblem) +
         (facts.LogFile.empty() ? Line("Log", std::string(), "messages go to standard output and standard error")
                                : Line("Log", facts.LogFile, std::string()));
}

}  // namespace dayarc
