/*
 * Keeps a wallpaper generator for each distinct monitor size and saves the painted frames as
 * bitmap files. Fit has to come first: it cleans the layout, has PlanFrames choose sizes and
 * files, and matches the generators to that plan. PaintAndWrite then paints every frame before
 * WriteFrames saves them, composing one picture where a single file spans several monitors. A
 * stamp stored after each successful save lets the deleting methods leave alone a file that has
 * changed since.
 */
#include "app/frame_set.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "app/bitmap_writer.h"
#include "app/spanned_picture.h"
#include "platform/files.h"
#include "platform/process.h"

namespace dayarc {
namespace {

constexpr platform::TScreenSize kFallbackSize{1920, 1080};

platform::TScreenSize SizeOf(const platform::TMonitor& monitor) {
  return {monitor.Area.Width, monitor.Area.Height};
}

// True when a single monitor fills the canvas exactly; its frame is then the whole picture and
// needs no composing.
bool Covers(const platform::TDesktopLayout& layout) {
  return layout.Monitors.size() == 1 && layout.Monitors.front().Area == layout.Canvas;
}

}  // namespace

platform::TDesktopLayout UsableLayout(platform::TDesktopLayout layout) {
  std::erase_if(layout.Monitors, [](const platform::TMonitor& m) { return m.Area.Width <= 0 || m.Area.Height <= 0; });
  if (layout.Monitors.empty()) {
    // The fallback replaces the whole layout, so the mode is saved first and put back: it decides
    // how many files are handed over.
    const platform::TPictureMode mode = layout.Mode;
    layout = platform::SingleMonitorLayout(kFallbackSize);
    layout.Mode = mode;
    layout.Assumed = "a common screen size: the desktop names no monitor of any size";
  }
  // A canvas that already has an area is kept as given, even if it differs from the monitors'
  // bounds.
  if (layout.Mode == platform::TPictureMode::Spanned && (layout.Canvas.Width <= 0 || layout.Canvas.Height <= 0)) {
    // The bounding box of the monitors.
    int32_t left = layout.Monitors.front().Area.X;
    int32_t top = layout.Monitors.front().Area.Y;
    // 64 bits wide, because a monitor's position plus its size can pass the int32_t range.
    int64_t right = left;
    int64_t bottom = top;
    for (const platform::TMonitor& m : layout.Monitors) {
      left = std::min(left, m.Area.X);
      top = std::min(top, m.Area.Y);
      right = std::max<int64_t>(right, int64_t{m.Area.X} + m.Area.Width);
      bottom = std::max<int64_t>(bottom, int64_t{m.Area.Y} + m.Area.Height);
    }
    // Monitors at X -1920, 1920 wide, and at X 0, 2560 wide, give left -1920 and right 2560: a
    // canvas 4480 wide that starts at -1920.
    layout.Canvas = {left, top, static_cast<int32_t>(right - left), static_cast<int32_t>(bottom - top)};
  }
  return layout;
}

std::string FrameFileFor(const std::string& wallpaper_file, platform::TScreenSize size, bool primary_size) {
  if (primary_size) return wallpaper_file;
  const std::size_t slash = wallpaper_file.rfind('/');
  // The slash stays with the folder: "/a/b.bmp" at 2560x1440 becomes "/a/Wallpaper-2560x1440.bmp".
  // A path without a slash gives the bare file name.
  const std::string folder = slash == std::string::npos ? std::string() : wallpaper_file.substr(0, slash + 1);
  return folder + "Wallpaper-" + std::to_string(size.Width) + "x" + std::to_string(size.Height) + ".bmp";
}

TFramePlan PlanFrames(const platform::TDesktopLayout& layout, const std::string& wallpaper_file) {
  TFramePlan plan;
  for (const platform::TMonitor& monitor : layout.Monitors) {
    const platform::TScreenSize size = SizeOf(monitor);
    // Sizes keep the order in which they first appear, so front() is the size of the first
    // monitor, the one that gets wallpaper_file itself.
    if (std::find(plan.Sizes.begin(), plan.Sizes.end(), size) == plan.Sizes.end()) plan.Sizes.push_back(size);
  }
  if (layout.Mode == platform::TPictureMode::Spanned) {
    plan.Handed = {wallpaper_file};
    plan.Written = {wallpaper_file};
    return plan;
  }
  // Monitors of 1920x1080, 2560x1440 and 1920x1080 give three entries in Handed, the first and
  // last alike, but only two in Sizes and Written.
  for (const platform::TMonitor& monitor : layout.Monitors) {
    const platform::TScreenSize size = SizeOf(monitor);
    plan.Handed.push_back(FrameFileFor(wallpaper_file, size, size == plan.Sizes.front()));
  }
  // Written runs parallel to Sizes here; WriteFrames pairs the two by index.
  for (const platform::TScreenSize size : plan.Sizes) {
    plan.Written.push_back(FrameFileFor(wallpaper_file, size, size == plan.Sizes.front()));
  }
  return plan;
}

std::vector<platform::TScreenSize> TFrameSet::Fit(const platform::TDesktopLayout& layout) {
  layout_ = UsableLayout(layout);
  // Copied before plan_ is replaced, because the files to delete are those in the old plan and not
  // in the new one.
  const std::vector<std::string> before = plan_.Written;
  plan_ = PlanFrames(layout_, wallpaper_file_);
  std::vector<platform::TScreenSize> created;
  std::map<TSizeKey, PWallpaperGenerator> kept;
  for (const platform::TScreenSize size : plan_.Sizes) {
    const TSizeKey key{size.Width, size.Height};
    if (const auto found = generators_.find(key); found != generators_.end()) {
      // A size that stays keeps its generator and skips Prepare; it is not listed among the sizes
      // created.
      kept.emplace(key, found->second);
      continue;
    }
    PWallpaperGenerator generator = TWallpaperGenerator::New();
    // Painted straight into the rows of the file, which are written from
    // there: no RGBA frame, and no pass to convert it.
    generator->FrameFormat = FORMAT_BGR;
    // The first frame loads only the images of its own scene.
    generator->Prepare(size.Width, size.Height);
    kept.emplace(key, std::move(generator));
    created.push_back(size);
  }
  // Generators of sizes no monitor has any more are released here.
  generators_ = std::move(kept);
  // Files are compared, not sizes: when the first monitor goes from 1920x1080 to 2560x1440,
  // wallpaper_file is in both plans and stays.
  for (const std::string& file : before) {
    if (std::find(plan_.Written.begin(), plan_.Written.end(), file) == plan_.Written.end()) DeleteIfOwn(file);
  }
  return created;
}

const TPixmap& TFrameSet::FrameOf(platform::TScreenSize size) const {
  // A size outside the current plan has no generator, and at() throws std::out_of_range; a planned
  // size without a frame gets the logic_error below.
  const PPixmap& frame = generators_.at({size.Width, size.Height})->Wallpaper;
  if (!frame) {
    std::string text = "No frame of ";
    text += std::to_string(size.Width);
    text += 'x';
    text += std::to_string(size.Height);
    text += " is painted now";
    throw std::logic_error(text);
  }
  return *frame;
}

std::vector<std::string> TFrameSet::PaintAndWrite(const TDayPhase& phase) {
  // Every size is painted before any file is written, because a spanned picture draws on the
  // frames of several sizes at once.
  for (auto& [key, generator] : generators_) generator->GenerateFor(phase);
  return WriteFrames();
}

std::vector<std::string> TFrameSet::WriteFrames() {
  std::vector<std::string> problems;
  // Generic so that it serves both a TPixmap and a TSpannedPicture, each with its own SaveBitmap
  // overload. One file's problem does not stop the others, but a TStreamWriteError passes through
  // to the caller.
  auto save = [&](const auto& picture, const std::string& path) {
    std::string problem;
    SaveBitmap(picture, path, &problem);
    if (!problem.empty()) {
      problems.push_back(std::move(problem));
      return;
    }
    // Reached only after a successful save; a failed one leaves the stamp of the earlier write as
    // it was.
    if (const std::optional<platform::TFileStamp> stamp = platform::StampFile(path)) written_[path] = *stamp;
  };
  if (layout_.Mode == platform::TPictureMode::Spanned) {
    if (Covers(layout_)) {
      save(FrameOf(plan_.Sizes.front()), plan_.Written.front());
    } else {
      // The lambda captures nothing and gets this set back through self, so the picture must not
      // outlive it.
      const TSpannedPicture picture(
          layout_,
          [](const void* self, platform::TScreenSize size) -> const TPixmap& {
            return static_cast<const TFrameSet*>(self)->FrameOf(size);
          },
          this);
      save(picture, plan_.Written.front());
    }
    return problems;
  }
  for (std::size_t i = 0; i < plan_.Sizes.size(); ++i) save(FrameOf(plan_.Sizes[i]), plan_.Written[i]);
  return problems;
}

void TFrameSet::ReleaseFrames() {
  for (auto& [key, generator] : generators_) generator->ReleaseFrame();
}

std::string TFrameSet::DeleteIfOwn(const std::string& path) {
  const auto found = written_.find(path);
  if (found == written_.end()) return std::string();
  // An empty result from StampFile equals no stored stamp, so a file that cannot be stamped is
  // neither deleted nor reported.
  std::string problem;
  // A file that another copy has written since is theirs now.
  if (platform::StampFile(path) == found->second && !platform::DeleteFile(path)) {
    problem = path + ": " + platform::LastErrorText();
  }
  written_.erase(found);
  return problem;
}

std::vector<std::string> TFrameSet::DeleteOwnFiles() {
  // The paths are copied first because DeleteIfOwn erases from written_, which would invalidate
  // the iterator of a loop over the map.
  std::vector<std::string> paths;
  for (const auto& [path, stamp] : written_) paths.push_back(path);
  std::vector<std::string> problems;
  for (const std::string& path : paths) {
    if (std::string problem = DeleteIfOwn(path); !problem.empty()) problems.push_back(std::move(problem));
  }
  return problems;
}

}  // namespace dayarc
