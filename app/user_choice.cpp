#include "app/user_choice.h"

#include "app/program.h"
#include "app/saved_wallpaper.h"

namespace dayarc {
namespace {

constexpr const char* kTopic = "wallpaper-choice";

}  // namespace

std::string PauseMessage(const std::string& text) {
  // One line, whatever the binding's value holds.
  std::string line;
  for (const char c : text) {
    if (c == '\n' || c == '\r') {
      if (!line.empty() && !line.ends_with("; ")) line += "; ";
    } else {
      line += c;
    }
  }
  while (line.ends_with("; ")) line.resize(line.size() - 2);
  return "the wallpaper was changed (to " + line + "); dayarc pauses; start dayarc again to resume";
}

bool TUserChoice::IsUsersPicture(platform::TDesktop& desktop, const std::string& shown) const {
  // A setting that could not be read, was reset, or names a file that is
  // gone shows nothing the user could want back.
  return !IsOwnWallpaper(shown, wallpaper_file_) && !desktop.NamesNoPicture(shown);
}

void TUserChoice::Keep(platform::TDesktop& desktop, const std::string& shown, std::string& previous_wallpaper) {
  previous_wallpaper = shown;
  if (state_folder_.empty()) return;
  const std::string problem = WriteSavedWallpaper(state_folder_, {desktop.Name(), shown});
  if (problem.empty()) {
    reporter_.Clear("saved-wallpaper");
  } else {
    reporter_.Report("saved-wallpaper", "The wallpaper of before could not be kept: " + problem);
  }
}

bool TUserChoice::MayPaint(platform::TDesktop& desktop, std::string& previous_wallpaper) {
  if (paused_) return false;
  const std::string shown = desktop.GetDesktopWallpaper();
  if (IsOwnWallpaper(shown, wallpaper_file_)) {
    // From now on even the picture of before is a new choice when it comes
    // back: the user picked it again.
    accepted_.reset();
    return true;
  }
  if (!IsUsersPicture(desktop, shown) || (accepted_ && *accepted_ == shown)) return true;
  paused_ = true;
  Keep(desktop, shown, previous_wallpaper);
  reporter_.Report(kTopic, PauseMessage(desktop.DescribeWallpaper(shown)));
  return false;
}

void TUserChoice::Resume(platform::TDesktop& desktop, std::string& previous_wallpaper) {
  if (!paused_) {
    // Asked for a frame before the change was noticed: the picture shown
    // now is painted over, not taken for a new choice at the next look.
    const std::string shown = desktop.GetDesktopWallpaper();
    if (!IsOwnWallpaper(shown, wallpaper_file_)) accepted_ = shown;
    return;
  }
  paused_ = false;
  reporter_.Clear(kTopic);
  const std::string shown = desktop.GetDesktopWallpaper();
  accepted_ = shown;
  if (IsUsersPicture(desktop, shown) && shown != previous_wallpaper) Keep(desktop, shown, previous_wallpaper);
}

}  // namespace dayarc
