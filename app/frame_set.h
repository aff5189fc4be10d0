// The frames of one moment for every monitor: one generator for each
// distinct monitor size, the files they are written to, and, for a desktop
// that takes one picture of the whole layout, that picture.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/desktop.h"
#include "platform/files.h"
#include "render/wallpaper_generator.h"
#include "solar/solar_clock.h"

namespace dayarc {

// The layout with monitors of no area dropped; a layout left with none
// becomes one 1920x1080 monitor, so that there is always a frame to paint.
platform::TDesktopLayout UsableLayout(platform::TDesktopLayout layout);

// The file of a frame: wallpaper_file itself for the primary monitor's size
// (and for the one picture of a spanned layout), else "Wallpaper-WxH.bmp"
// beside it.
std::string FrameFileFor(const std::string& wallpaper_file, platform::TScreenSize size, bool primary_size);

// What one pass writes and hands to the desktop.
struct TFramePlan {
  // Distinct monitor sizes, the primary's first.
  std::vector<platform::TScreenSize> Sizes;
  // The files handed to SetWallpapers: one per monitor (PerMonitor) or the
  // one picture of the canvas (Spanned).
  std::vector<std::string> Handed;
  // Every file the pass writes.
  std::vector<std::string> Written;
};
TFramePlan PlanFrames(const platform::TDesktopLayout& layout, const std::string& wallpaper_file);

class TFrameSet {
 public:
  explicit TFrameSet(std::string wallpaper_file) : wallpaper_file_(std::move(wallpaper_file)) {}

  // Prepares the generators for layout, keeping those of sizes that stay
  // and creating only the new ones; returns the sizes created. Files of
  // sizes that are gone are deleted.
  std::vector<platform::TScreenSize> Fit(const platform::TDesktopLayout& layout);

  // Paints every size for phase and writes the files; the problems of the
  // files that could not be written, one line each.
  std::vector<std::string> PaintAndWrite(const TDayPhase& phase);
  // Writes the frames of the last pass again (before ReleaseFrames), as
  // PaintAndWrite writes them.
  std::vector<std::string> WriteFrames();

  // Lets every frame go once the files are written: between passes only
  // the images are held. FrameOf is valid again after the next pass.
  void ReleaseFrames();

  const platform::TDesktopLayout& Layout() const { return layout_; }
  const TFramePlan& Plan() const { return plan_; }
  const TPixmap& FrameOf(platform::TScreenSize size) const;

  // The files written so far with the stamp each had after its last write:
  // the exit path deletes only files still as this program left them.
  const std::map<std::string, platform::TFileStamp>& WrittenFiles() const { return written_; }
  // Deletes every file written that no one has replaced since; the files
  // that could not be deleted, each with the system's reason.
  std::vector<std::string> DeleteOwnFiles();

 private:
  using TSizeKey = std::pair<int32_t, int32_t>;

  // "" or the file and the system's reason.
  std::string DeleteIfOwn(const std::string& path);

  std::string wallpaper_file_;
  platform::TDesktopLayout layout_;
  TFramePlan plan_;
  std::map<TSizeKey, PWallpaperGenerator> generators_;
  std::map<std::string, platform::TFileStamp> written_;
};

}  // namespace dayarc
