// The program: start-up, the update loop until a stop, and the exit path.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/update_schedule.h"
#include "platform/desktop.h"
#include "platform/theme.h"

namespace dayarc {

// Full path of the bitmap file of the primary monitor (and of the one
// picture of a spanned desktop); built once at start-up.
extern std::string WallpaperFile;
// What the exit path hands to the desktop; chosen at start-up.
extern std::string PreviousWallpaper;

// What the program takes from outside, so that tests can hand in their own.
struct TProgramHooks {
  // The desktop binding; null makes platform::CreateDesktop's. The desktop
  // returned must live until the process ends.
  std::function<platform::TDesktop*(platform::TReporter&)> MakeDesktop;
  // The desktop's theme unit for a binding's name; null makes
  // platform::CreateThemeChannel's.
  std::function<std::unique_ptr<platform::TThemeChannel>(const std::string& binding, platform::TReporter& reporter)>
      MakeThemeChannel;
  // The wall clock; null is the system's.
  std::function<TClockPoint()> Now;
  std::FILE* Out = stdout;
  std::FILE* Err = stderr;
};

// Whether path is one of the files this program writes in the folder of
// wallpaper_file ("Wallpaper.bmp", "Wallpaper-WxH.bmp"), as the system
// compares names (on Windows regardless of case), also when one of them is
// relative.
bool IsOwnWallpaper(const std::string& path, const std::string& wallpaper_file);

// The wallpaper to hand back at exit: the one the desktop shows now, unless
// that is one of our own files (left by a run that was killed, crashed or
// ended at log-off) or shows nothing of the user's (NamesNoPicture: a
// setting the desktop cleared because our frame's file had gone), in which
// case the one saved in state_folder by the run that found it, and only
// without that the desktop's neutral choice (or the empty value as it is). A
// wallpaper of the user's is saved there for the runs to come. state_folder
// may be "" (nothing saved or read).
std::string ChoosePreviousWallpaper(platform::TDesktop& desktop, const std::string& wallpaper_file,
                                    const std::string& state_folder, platform::TReporter& reporter);

// Runs dayarc with args (without the program's name): --help, --version,
// or start-up in the program's directory (that of program_file) and the
// update loop until a polite stop. Ends the process: status 0 after a stop
// or --help/--version, 2 for a wrong argument, 3 when another copy runs,
// -1 after an error (its text on the standard error stream), always
// through std::exit so that the exit path runs.
[[noreturn]] void RunProgram(const std::vector<std::string>& args, const std::string& program_file,
                             const TProgramHooks& hooks);

}  // namespace dayarc
