// The user's own choice wins: a picture the user set while dayarc runs is
// never painted over. Before every frame, and when the desktop announces a
// new wallpaper, what the desktop shows is compared with what dayarc set; a
// picture of the user's becomes the one handed back at the stop (saved at
// once, so that a kill cannot lose it) and painting pauses until the user
// asks the running copy to look again (a second start, SIGUSR1).
#pragma once

#include <optional>
#include <string>

#include "platform/desktop.h"
#include "platform/reporter.h"

namespace dayarc {

class TUserChoice {
 public:
  // wallpaper_file: the program's bitmap file (its frames lie beside it);
  // state_folder: where the wallpaper to hand back is kept, "" for nowhere.
  TUserChoice(std::string wallpaper_file, std::string state_folder, platform::TReporter& reporter)
      : wallpaper_file_(std::move(wallpaper_file)), state_folder_(std::move(state_folder)), reporter_(reporter) {}

  // The value the desktop showed when painting began (or resumed): it is
  // not a new choice, although it is not ours, until the desktop has been
  // seen showing one of our frames.
  void Accept(const std::string& value) { accepted_ = value; }

  // Looks at what desktop shows now and says whether a frame may be
  // painted. A picture of the user's is taken into previous_wallpaper,
  // saved, said once, and painting pauses; while paused the desktop is not
  // asked again.
  bool MayPaint(platform::TDesktop& desktop, std::string& previous_wallpaper);

  // Painting goes on; what the desktop shows now is accepted (the user
  // asked for frames over it) and, where it is a picture of the user's,
  // becomes previous_wallpaper: the newest choice is the one handed back.
  void Resume(platform::TDesktop& desktop, std::string& previous_wallpaper);

  bool Paused() const { return paused_; }

 private:
  bool IsUsersPicture(platform::TDesktop& desktop, const std::string& shown) const;
  void Keep(platform::TDesktop& desktop, const std::string& shown, std::string& previous_wallpaper);

  std::string wallpaper_file_;
  std::string state_folder_;
  platform::TReporter& reporter_;
  std::optional<std::string> accepted_;
  bool paused_ = false;
};

// The message said when painting pauses for the user's picture, described
// as text (put on one line).
std::string PauseMessage(const std::string& text);

}  // namespace dayarc
