// The two Windows desktop bindings and what they share: the hidden window
// and its wait, the monitor listing, and SystemParametersInfoW's picture
// setting. Only platform/windows/ and its tests include this.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/stop_requests.h"
#include "platform/windows/message_window.h"
#include "platform/windows/wallpaper_token.h"

struct IDesktopWallpaper;

namespace dayarc::platform::windows_desktop {

// Report topics.
inline constexpr std::string_view kPictureTopic = "wallpaper";
inline constexpr std::string_view kLongPathTopic = "wallpaper-path";
inline constexpr std::string_view kStyleTopic = "wallpaper-style";
inline constexpr std::string_view kKeptStyleTopic = "wallpaper-style-kept";
inline constexpr std::string_view kMonitorTopic = "wallpaper-monitor";
inline constexpr std::string_view kTokenTopic = "wallpaper-previous";
inline constexpr std::string_view kWindowTopic = "hidden-window";
inline constexpr std::string_view kReconnectTopic = "wallpaper-reconnect";
inline constexpr std::string_view kBlockTopic = "wallpaper-blocked";

class TWindowsDesktopBase : public TDesktop {
 public:
  explicit TWindowsDesktopBase(TReporter& reporter);

  std::string Name() const override { return "windows"; }
  void PollMessages() override { window_.Poll(); }
  TWake WaitUntil(std::chrono::system_clock::time_point deadline) override { return window_.WaitUntil(deadline); }
  bool StopRequested() override { return PoliteStopRequested(); }

  HWND MessageWindow() const { return window_.Handle(); }

  // High contrast, a wallpaper set by policy, a slideshow or Spotlight.
  std::string PaintingBlocked() override;
  std::string DescribeWallpaper(const std::string& value) override;

 protected:
  // "slideshow" or "spotlight" where the desktop shows pictures of its own
  // choosing, else "".
  virtual std::string DesktopOwnPictures();
  // The value GetDesktopWallpaper gives while the desktop chooses its own
  // pictures: it names none of them (a slideshow's current picture is a
  // cache file that the next frame would overwrite).
  std::string OwnPicturesToken(const std::string& what) const;
  // The files handed over with the last frame, and whether path is one of
  // them: such a picture is ours, named by its path alone.
  void NoteHanded(const std::vector<std::string>& files) { handed_ = files; }
  bool IsHanded(const std::string& path) const;
  // The names to hand a frame's files over under: each file in turn under
  // its own name and under a hard link beside it (kFrameLinkPrefix), so that
  // the desktop, which may keep a picture by its name, is never handed the
  // name it holds; the file itself where no link can be made.
  std::vector<std::string> NamesForFrame(const std::vector<std::string>& files);
  // The frame is set: links not handed over with it go.
  void SettleNames();
  // The user's picture is back: every link goes.
  void RemoveNames();

  // Whether Explorer was restarted since the last call.
  bool TakeShellRestart() { return window_.TakeShellRestart(); }

  // The wallpaper a token names, for SetDesktopWallpaper; a damaged token
  // is said once (and nullopt given), a good one clears that.
  std::optional<TSavedWallpaper> ReadToken(const std::string& token);

  TReporter& reporter_;

 private:
  TMessageWindow window_;
  std::vector<std::string> handed_;
  // For each file: whether its link was handed over last.
  std::map<std::string, bool> linked_;
};

inline constexpr std::string_view kFrameLinkPrefix = ".dayarc-2-";
// The link's name beside file.
std::string FrameLinkOf(const std::string& file);
// The frame file a link of ours names, or path as it is.
std::string FrameFileOf(const std::string& path);

// The wallpaper a policy imposes (HKCU, then HKLM, ...\Policies\System
// Wallpaper), "" where none does.
std::string PolicyWallpaper();
// Whether high contrast is on (SPI_GETHIGHCONTRAST).
bool HighContrastOn();
// Explorer's own record of what the background is (...\Explorer\Wallpapers
// BackgroundType: 0 picture, 1 colour, 2 slideshow, 3 Spotlight); -1 when
// it keeps none.
int BackgroundType();
// Whether two names are the same as the system compares them (case, "/"
// or "\").
bool SameFileName(const std::string& a, const std::string& b);

// Whether a layout needs its picture spanned over several monitors, or is
// the one monitor of old, shown as it always was.
bool NeedsSpanning(const TDesktopLayout& layout);

// SystemParametersInfoW's wallpaper, as the system holds it.
std::string SystemWallpaperPath();
// Sets it (SPI_SETDESKWALLPAPER, stored and announced); a refusal or a path
// the call cannot take is reported, success clears both.
bool SetSystemWallpaper(const std::string& path, TReporter& reporter);

// The fallback where IDesktopWallpaper is missing (Wine, Windows 7): one
// picture of the whole virtual screen, spanned over the monitors.
std::unique_ptr<TDesktop> NewSystemParametersDesktop(TReporter& reporter, std::string reason);

// Makes a new wallpaper object (after Explorer was restarted): a reference
// the caller takes over, or null with the reason in *problem.
using TWallpaperObjectMaker = std::function<IDesktopWallpaper*(std::string* problem)>;

// Windows 8 and later: one picture for each monitor. Takes over the
// reference given; make_again (may be empty) replaces an object whose
// Explorer has ended.
std::unique_ptr<TDesktop> NewDesktopWallpaperDesktop(IDesktopWallpaper* wallpaper, TReporter& reporter,
                                                     std::string reason, TWallpaperObjectMaker make_again = {});

}  // namespace dayarc::platform::windows_desktop
