// What dayarc asks of the operating system. One implementation file per
// system; nothing outside platform/ includes a system header for these.
// Paths and strings are UTF-8 with "/" separators; the Windows side converts
// to UTF-16 at the call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace dayarc::platform {

struct TScreenSize {
  int32_t Width = 0;
  int32_t Height = 0;
};

// The desktop side: a seam that the program drives and tests replace with a
// double.
class TDesktop {
 public:
  virtual ~TDesktop() = default;

  virtual TScreenSize PrimaryScreenSize() = 0;
  // Makes the file at path the wallpaper. Failures are ignored by callers.
  virtual void SetDesktopWallpaper(const std::string& path) = 0;
  // The wallpaper in force now, as a value SetDesktopWallpaper accepts.
  // Where it is a picture the program set itself (a run that was killed),
  // the path of that file.
  //
  // On Linux these values are not paths; none of them can be one the program
  // sets, which ends in "/Wallpaper.bmp" and holds no line break:
  //   X11: "x11-pixmap:0x<_XROOTPMAP_ID>,0x<ESETROOT_PMAP_ID or 0>", the root
  //   pixmap there was before the start, shown again as it was; and
  //   "x11-default-background", the server's own root background with both
  //   properties removed.
  //   GNOME: "gnome-background:" followed by the GVariant texts of
  //   picture-uri, picture-uri-dark and picture-options, one a line, set back
  //   as they were; and "gnome-default-background", the three keys reset.
  //   Neither: "".
  virtual std::string GetDesktopWallpaper() = 0;
  // What to hand back when there is nothing of the user's to restore. On
  // Linux an empty string given to SetDesktopWallpaper does the same.
  virtual std::string NeutralWallpaper() = 0;
  // Serves pending system messages without waiting.
  virtual void PollMessages() = 0;
  virtual void Sleep(int32_t delay_ms) = 0;
};

// Picks the binding for this system (on Linux at run time: X11, GNOME or
// none).
std::unique_ptr<TDesktop> CreateDesktop();

// Process services.
// The temporary-directory variable as the system holds it; unset reads as "".
std::string TemporaryDirectoryVariable();
// Full path of the running program file.
std::string ProgramFilePath();
bool SetWorkingDirectory(const std::string& path);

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

}  // namespace dayarc::platform
