// What dayarc asks of the operating system. One implementation per system;
// nothing outside platform/ includes a system header for these.
// Paths and strings are UTF-8 with "/" separators; the Windows side converts
// to UTF-16 at the call.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
};

const char* WakeName(TWake wake);

// Where the platform layer says what went wrong. A topic holds one message
// at a time: the sink shows a message only when it differs from the last one
// of its topic, and Clear marks the topic as fine again, so that a failure is
// said once and said again only when it changes or comes back.
class TReporter {
 public:
  virtual ~TReporter() = default;
  virtual void Report(std::string_view topic, std::string_view message) = 0;
  virtual void Clear(std::string_view topic) = 0;
};

// A reporter that drops everything (tools and tests that do not care).
TReporter& SilentReporter();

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
  // Makes the file at path (or a value GetDesktopWallpaper gave) the
  // wallpaper everywhere. Failures are reported, never raised.
  virtual void SetDesktopWallpaper(const std::string& path) = 0;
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

// From now on SIGTERM, SIGINT and SIGHUP (Linux), console control events and
// WM_CLOSE / WM_ENDSESSION (Windows) only mark a polite stop, which the
// desktop's WaitUntil and StopRequested report.
void InstallStopRequests();
bool PoliteStopRequested();

// Makes the C library read the time zone again (after the system's changed).
void ReloadTimeZone();

// One copy per user and session.
class TInstanceLock {
 public:
  virtual ~TInstanceLock() = default;
};
struct TLockResult {
  std::unique_ptr<TInstanceLock> Lock;
  // Another copy holds it: its process id where known ("" otherwise).
  bool HeldByOther = false;
  std::string OtherProcess;
  // The lock could not be made at all (the folder, the system's reason).
  std::string Problem;
};
TLockResult AcquireInstanceLock();

// A folder of the user's and its problem, if any ("" when usable).
struct TFolder {
  std::string Path;
  std::string Problem;
  // The folder is not the user's own (made by someone else, open to others,
  // a link): it is never to be written to.
  bool Refused = false;
};
// Where the wallpaper files go. Linux: $TMPDIR when set; else
// $XDG_RUNTIME_DIR/dayarc; else a folder of the user's own under /tmp, made
// with mode 0700 and refused when someone else made it. Windows: %TEMP% as
// the system holds it (unset reads as "").
TFolder WallpaperFolder();
// The per-user folder for what is kept between runs, made when missing:
// $XDG_STATE_HOME/dayarc, else ~/.local/state/dayarc; %LOCALAPPDATA%\dayarc.
TFolder StateFolder();
// Whether path is a folder that belongs to the user and that the user may
// write to (Windows: a folder the user may write to).
bool IsOwnWritableFolder(const std::string& path);
// Whether messages go to a log file beside the wallpaper file (a Windows
// GUI program has no console).
bool MessagesGoToLogFile();

// Process services.
// The temporary-directory variable as the system holds it; unset reads as "".
std::string TemporaryDirectoryVariable();
// Full path of the running program file.
std::string ProgramFilePath();
bool SetWorkingDirectory(const std::string& path);
// The system's text for the last failed call (errno, GetLastError).
std::string LastErrorText();

// File services.
// Opens an existing or new file in the C library's way (mode as for fopen);
// nullptr on failure.
std::FILE* OpenFile(const std::string& path, const char* mode);
// Creates a file that did not exist before, for writing only, never following
// a link; returns a descriptor or -1.
int CreateNewFile(const std::string& path);
// Stores up to size bytes; returns how many were stored (0 on failure).
std::size_t WriteToFile(int fd, const void* data, std::size_t size);
bool CloseFile(int fd);
// Puts from in the place of to in one step, replacing whatever to named
// (a link there is replaced, not followed).
bool ReplaceFile(const std::string& from, const std::string& to);
// Makes the file writable and removes it; a missing file is no error.
bool DeleteFile(const std::string& path);
// The contents of a regular file of at most limit bytes, never read through
// a link at path; nullopt (with the reason in *problem, "" when the file is
// simply missing) otherwise.
std::optional<std::string> ReadSmallFile(const std::string& path, std::size_t limit, std::string* problem);
// The resident copy of read-only bytes mapped from the program file, such
// as the built-in images once decoded, leaves the process's memory; they
// are read from the file again when next touched. Only the whole pages
// inside the range are let go. Nothing happens on Windows.
void ForgetProgramPages(const void* data, std::size_t size);
// Hands memory the program has freed back to the system, where the C
// library would keep it for later allocations.
void GiveBackFreedMemory();

// Tells one version of a file from another: the same name written again, or
// another file put in its place, gives another stamp.
struct TFileStamp {
  uint64_t Device = 0;
  uint64_t Inode = 0;
  int64_t ModifiedNs = 0;
  uint64_t Size = 0;

  bool operator==(const TFileStamp&) const = default;
};
// nullopt when there is no file at path (a link is stamped, not followed).
std::optional<TFileStamp> StampFile(const std::string& path);

}  // namespace dayarc::platform
