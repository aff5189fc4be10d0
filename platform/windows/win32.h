// windows.h as platform/windows/ uses it: Windows 10's API set (which
// declares IDesktopWallpaper and the DPI-awareness contexts), without the
// macros that clash with the seam's names. Only platform/windows/ and its
// tests include this.
#pragma once

#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0A00
#endif
#ifndef NTDDI_VERSION
#define NTDDI_VERSION 0x0A000000
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

// windows.h maps these names to its own functions; here they are the seam's.
#undef CreateDesktop
#undef DeleteFile
#undef ReplaceFile
