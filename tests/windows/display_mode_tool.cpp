// dayarc-display-mode WxH: changes the display mode of the primary monitor,
// as a user does in the display settings; the end-to-end tests use it
// inside a Wine virtual desktop.
#include "platform/windows/win32.h"

#include <cstdio>

int main(int argc, char** argv) {
  int width = 0, height = 0;
  if (argc != 2 || std::sscanf(argv[1], "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0) {
    std::fputs("usage: dayarc-display-mode WxH\n", stderr);
    return 2;
  }
  DEVMODEW mode{};
  mode.dmSize = sizeof(mode);
  mode.dmPelsWidth = static_cast<DWORD>(width);
  mode.dmPelsHeight = static_cast<DWORD>(height);
  mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
  const LONG result = ChangeDisplaySettingsExW(nullptr, &mode, nullptr, 0, nullptr);
  if (result != DISP_CHANGE_SUCCESSFUL) {
    std::fprintf(stderr, "ChangeDisplaySettingsExW %dx%d failed: %ld\n", width, height, result);
    return 1;
  }
  std::printf("%dx%d\n", GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  return 0;
}
