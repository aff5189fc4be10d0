// What dayarc asks of the desktop: its monitors, its wallpaper and its
// messages. One implementation per system, chosen at run time; nothing
// outside platform/ includes a system header for it. Paths and strings are
// UTF-8 with "/" separators; the Windows side converts to UTF-16 at the call.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "platform/reporter.h"

namespace dayarc::platform {

struct TScreenSize {
  int32_t Width = 0;
  int32_t Height = 0;

  bool operator==(const TScreenSize&) const = default;
};

// A rectangle in the desktop's physical pixels; X and Y may be negative (a
// monitor left of or above the primary one).
struct TRect {
  int32_t X = 0;
  int32_t Y = 0;
  int32_t Width = 0;
  int32_t Height = 0;

  bool operator==(const TRect&) const = default;
};

struct TMonitor {
  // The system's name for it ("HDMI-1", "\\.\DISPLAY2"); may be empty.
  std::string Name;
  TRect Area;
  bool Primary = false;

  bool operator==(const TMonitor&) const = default;
};

// How a binding takes its pictures.
enum class TPictureMode {
  // One file for each monitor, in the layout's order.
  PerMonitor,
  // One file of the canvas's size with each monitor's frame in its
  // rectangle (the root window of X11, GNOME's "spanned", the Windows
  // setting without IDesktopWallpaper).
  Spanned,
};

// The monitors as the desktop has them now: primary first, never empty.
struct TDesktopLayout {
  std::vector<TMonitor> Monitors;
  TPictureMode Mode = TPictureMode::Spanned;
  // For Spanned: the rectangle the one picture covers; every monitor lies
  // inside it, and what no monitor covers is a plain colour.
  TRect Canvas;
  // Not empty when no monitor could be asked (no desktop, no display): why
  // the picture has the size it has. The one monitor is then a stand-in.
  std::string Assumed;

  bool operator==(const TDesktopLayout&) const = default;
};

// A layout of one monitor at (0, 0) of the given size, spanned.
TDesktopLayout SingleMonitorLayout(TScreenSize size, std::string name = std::string());

// Why WaitUntil returned.
enum class TWake {
  Due,            // the deadline passed
  Resumed,        // the system woke from sleep
  ClockChanged,   // the clock was set or the time zone changed
  LayoutChanged,  // a monitor came, went, or changed size or place
  Stop,           // a polite stop was asked for (a signal, WM_CLOSE, log-off)
  // Config.ini was saved, or the user asked the running copy to look again
  // (a second start, SIGUSR1, the registered Windows message): re-read the
  // settings, resume painting if paused, and paint.
  Reload,
  // The desktop announced that its wallpaper changed (a GSettings or xfconf
  // change, a root-window property, WM_SETTINGCHANGE): compare what it
  // shows with what dayarc set.
  WallpaperChanged,
};

const char* WakeName(TWake wake);

// The desktop side: a seam that the program drives and tests replace with a
// double.
class TDesktop {
 public:
  virtual ~TDesktop() = default;

  // The binding's short name ("x11", "gnome", "windows", "none") and why it
  // was chosen, for the start-up report.
  virtual std::string Name() const = 0;
  virtual std::string Reason() const { return std::string(); }

  // The monitors now.
  virtual TDesktopLayout Layout() = 0;
  // Shows one frame: for a PerMonitor layout files[i] is the picture of
  // layout.Monitors[i]; for a Spanned one files holds one picture of
  // layout.Canvas's size.
  virtual void SetWallpapers(const TDesktopLayout& layout, const std::vector<std::string>& files) {
    if (!files.empty()) SetDesktopWallpaper(files.front());
    (void)layout;
  }
  // Makes the file at value (or a value GetDesktopWallpaper gave) the
  // wallpaper everywhere, and says whether the desktop now shows it, read
  // back where the desktop can tell. Failures are reported once, never
  // raised; a value the binding cannot take is refused with a message and
  // its neutral wallpaper shown instead (false: the value is not shown).
  virtual bool SetDesktopWallpaper(const std::string& value) = 0;
  // Why the desktop cannot be handed files in folder (a name it cannot take,
  // such as one that is not valid UTF-8); "" when it can.
  virtual std::string FolderProblem(const std::string& folder) {
    (void)folder;
    return std::string();
  }
  // The wallpaper in force now, as a value SetDesktopWallpaper accepts.
  // Where it is a picture the program set itself (a run that was killed),
  // the path of that file.
  //
  // On Linux these values are not paths; none of them can be one the program
  // sets, which ends in ".bmp" and holds no line break:
  //   X11: "x11-pixmap:0x<_XROOTPMAP_ID>,0x<ESETROOT_PMAP_ID or 0>", the root
  //   pixmap there was before the start, shown again as it was; and
  //   "x11-default-background", the server's own root background with both
  //   properties removed.
  //   GNOME: "gnome-background:" followed by the GVariant texts of
  //   picture-uri, picture-uri-dark and picture-options, one a line, set back
  //   as they were; and "gnome-default-background", the three keys reset.
  //   Other bindings: a prefix of their own naming the binding.
  //   None: "".
  // On Windows the value is the picture's path as the system holds it, or,
  // where the way it is fitted must be handed back too (several monitors),
  // "windows-wallpaper:" followed by lines of the path, the fitting and
  // each monitor's picture (platform/windows/wallpaper_token.h).
  virtual std::string GetDesktopWallpaper() = 0;
  // What to hand back when there is nothing of the user's to restore. On
  // Linux an empty string given to SetDesktopWallpaper does the same.
  virtual std::string NeutralWallpaper() = 0;
  // Whether value, as GetDesktopWallpaper gave it, shows nothing the user
  // would want back: "" (the setting could not be read), the neutral or
  // reset background, or a picture whose file is gone.
  virtual bool NamesNoPicture(const std::string& value) { return value.empty() || value == NeutralWallpaper(); }
  // Why no frame may be painted now, in one line for the log; "" when
  // painting may go on. Asked before every frame: the desktop shows
  // something of its own that a frame would replace or that no picture
  // would show through (Windows: a slideshow, Spotlight, a wallpaper set by
  // policy, high contrast).
  virtual std::string PaintingBlocked() { return std::string(); }
  // value, as GetDesktopWallpaper gave it, for a message: the picture's
  // path where the binding can tell it.
  virtual std::string DescribeWallpaper(const std::string& value) { return value; }
  // Serves pending system messages without waiting.
  virtual void PollMessages() = 0;
  // Serves the system's messages and waits until deadline by the wall clock
  // (time asleep counts), or until something calls for a new frame or a
  // stop. A deadline in the past returns Due at once, after the pending
  // messages were served.
  virtual TWake WaitUntil(std::chrono::system_clock::time_point deadline) = 0;
  // Whether a polite stop was asked for (also while a frame was painted).
  virtual bool StopRequested() = 0;
  // Whether the connection to the desktop is gone for good (the X server
  // ended): the program then takes its exit path.
  virtual bool Lost() { return false; }
};

// Picks the binding for this system (on Linux at run time from the
// environment, or DAYARC_DESKTOP); failures and fallbacks go to reporter,
// which must outlive the desktop. Null when DAYARC_DESKTOP names no binding
// (reported).
std::unique_ptr<TDesktop> CreateDesktop(TReporter& reporter);

}  // namespace dayarc::platform
