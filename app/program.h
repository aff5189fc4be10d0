// The program: start-up, the update loop for ever, and the exit handler.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "render/wallpaper_generator.h"

namespace dayarc {

// Full path of the bitmap file; built once at start-up.
extern std::string WallpaperFile;
// What the exit handler hands to the desktop; read at start-up.
extern std::string PreviousWallpaper;

// The wallpaper to give back at exit: the one the desktop shows now, unless
// that is wallpaper_file itself (left by a run that was killed, and about to
// be deleted), in which case the desktop's neutral choice.
std::string ChoosePreviousWallpaper(platform::TDesktop& desktop, const std::string& wallpaper_file);

// One pass of the update loop: paint, write the file, set it (also when it
// could not be written), then pause unless delay_ms is negative.
void UpdateWallpaper(TWallpaperGenerator& generator, platform::TDesktop& desktop, const std::string& wallpaper_file,
                     int32_t delay_ms);

// What the exit handler does: delete the file, then hand back previous.
void RestoreDesktop(platform::TDesktop& desktop, const std::string& wallpaper_file, const std::string& previous);

// Start-up in the program's directory (that of program_file), then the
// update loop. An error that nothing handles puts its text on the standard
// error stream and ends the process with status -1 through std::exit, so that
// the exit handler runs. desktop must stay alive until the process ends.
[[noreturn]] void RunProgram(platform::TDesktop& desktop, const std::string& program_file);

}  // namespace dayarc
