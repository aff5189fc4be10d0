#include "app/program.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <system_error>

#include "app/bitmap_writer.h"
#include "app/program_paths.h"
#include "assets/builtin_resources.h"
#include "config/config.h"
#include "config/config_location.h"
#include "render/message_poll.h"

namespace dayarc {

std::string WallpaperFile;
std::string PreviousWallpaper;

namespace {

// The exit handler and the message poll are plain functions; they reach the
// desktop through this.
platform::TDesktop* program_desktop = nullptr;

void ForwardMessagePoll() {
  if (program_desktop) program_desktop->PollMessages();
}

void ExitHandler() {
  if (!program_desktop) return;
  // An exception escaping an exit handler would end the process in
  // std::terminate with the file still in place.
  try {
    RestoreDesktop(*program_desktop, WallpaperFile, PreviousWallpaper);
  } catch (...) {
  }
}

}  // namespace

namespace {

// A binding may report the file under its absolute name (GNOME needs a URI)
// while a relative temporary directory gave a relative one.
bool IsOwnWallpaper(const std::string& current, const std::string& wallpaper_file) {
  if (SameWallpaperPath(current, wallpaper_file, kNativePathSyntax)) return true;
  if (kNativePathSyntax != TPathSyntax::Posix || current.empty() || wallpaper_file.empty()) return false;
  std::error_code error;
  const std::filesystem::path a = std::filesystem::absolute(current, error).lexically_normal();
  if (error) return false;
  const std::filesystem::path b = std::filesystem::absolute(wallpaper_file, error).lexically_normal();
  return !error && a == b;
}

}  // namespace

std::string ChoosePreviousWallpaper(platform::TDesktop& desktop, const std::string& wallpaper_file) {
  std::string current = desktop.GetDesktopWallpaper();
  if (IsOwnWallpaper(current, wallpaper_file)) return desktop.NeutralWallpaper();
  return current;
}

void UpdateWallpaper(TWallpaperGenerator& generator, platform::TDesktop& desktop, const std::string& wallpaper_file,
                     int32_t delay_ms) {
  generator.Generate();
  SaveBitmap(*generator.Wallpaper, wallpaper_file);
  desktop.SetDesktopWallpaper(wallpaper_file);
  if (delay_ms >= 0) desktop.WaitUntil(std::chrono::system_clock::now() + std::chrono::milliseconds(delay_ms));
}

void RestoreDesktop(platform::TDesktop& desktop, const std::string& wallpaper_file, const std::string& previous) {
  platform::DeleteFile(wallpaper_file);
  desktop.SetDesktopWallpaper(previous);
}

void RunProgram(platform::TDesktop& desktop, const std::string& program_file) {
  try {
    platform::SetWorkingDirectory(ProgramDirectory(program_file, kNativePathSyntax));
    RegisterBuiltinResources();
    WallpaperFile = BuildWallpaperFile(platform::TemporaryDirectoryVariable(), kNativePathSyntax);
    const TConfigLocation config_location = FindConfigLocation(program_file);
    TConfig::Load(config_location.File, config_location.Form, config_location.MakeFolder);
    PreviousWallpaper = ChoosePreviousWallpaper(desktop, WallpaperFile);
    program_desktop = &desktop;
    std::atexit(ExitHandler);
    SetMessagePoll(ForwardMessagePoll);

    const platform::TRect screen = desktop.Layout().Monitors.front().Area;
    const PWallpaperGenerator owner = TWallpaperGenerator::New();
    TWallpaperGenerator& generator = *owner->Create(screen.Width, screen.Height);
    for (;;) UpdateWallpaper(generator, desktop, WallpaperFile, UpdateDelay);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
  } catch (...) {
    std::fputs("Unknown error\n", stderr);
  }
  std::exit(-1);
}

}  // namespace dayarc
