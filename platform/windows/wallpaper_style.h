// How SystemParametersInfoW's picture is fitted: WallpaperStyle and
// TileWallpaper under HKCU\Control Panel\Desktop, read when the picture is
// set.
#pragma once

#include <optional>
#include <string>

#include "platform/windows/wallpaper_token.h"

namespace dayarc::platform::windows_desktop {

// One picture stretched over the whole virtual screen, from its top-left
// corner: with a picture of exactly that size, each pixel where it is drawn.
inline const TWallpaperStyle kSpannedStyle{TRegistryText{true, "22"}, TRegistryText{true, "0"}};

TWallpaperStyle ReadWallpaperStyle();
// Writes both values (a missing one is deleted); false with the value and
// the system's reason in *problem.
bool WriteWallpaperStyle(const TWallpaperStyle& style, std::string* problem);

// The user's fitting, kept in a file of the state folder from the moment a
// run first spans the picture until it is handed back, for a run that was
// killed after a second monitor came (its saved wallpaper, taken at the
// start with one monitor, carries no fitting). Failures are said through
// problem; nullopt when nothing is kept.
void KeepUsersStyle(const TWallpaperStyle& style, std::string* problem);
std::optional<TWallpaperStyle> KeptUsersStyle();
void ForgetUsersStyle();

}  // namespace dayarc::platform::windows_desktop
