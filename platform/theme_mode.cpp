/*
 * Gives a theme mode its lowercase name; anything but Dark reads "light".
 */
#include "platform/theme.h"

namespace dayarc::platform {

const char* ThemeModeName(TThemeMode mode) { return mode == TThemeMode::Dark ? "dark" : "light"; }

}  // namespace dayarc::platform
