// dayarc-session: what other programs and the system do to a running
// dayarc, for the end-to-end tests under Wine:
//   query            WM_QUERYENDSESSION to its hidden window, as a log-off
//                    asks; prints the answer
//   cancel           WM_ENDSESSION(FALSE): the log-off was cancelled
//   display          WM_DISPLAYCHANGE: asks for a new frame
//   set-wallpaper P  sets the wallpaper as another program does
//   squat SECONDS    holds an event under the name of dayarc's lock
//   refuse-desktop-key
//                    makes the wallpaper setting refuse every write, also
//                    through a handle opened before, until a line is read
//                    from its input; then puts it back as it was
#include "platform/windows/win32.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int Send(UINT message, WPARAM wparam, LPARAM lparam) {
  HWND window = FindWindowW(L"dayarc hidden window", nullptr);
  if (!window) {
    std::fputs("no dayarc hidden window\n", stderr);
    return 2;
  }
  DWORD_PTR answer = 0;
  if (!SendMessageTimeoutW(window, message, wparam, lparam, SMTO_ABORTIFHUNG, 10000, &answer)) {
    std::fprintf(stderr, "no answer: %lu\n", GetLastError());
    return 1;
  }
  std::printf("%llu\n", static_cast<unsigned long long>(answer));
  return 0;
}

std::wstring Wide(const char* text) {
  const int size = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 1), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), size);
  return wide;
}

// A desktop that refuses the wallpaper setting. Denying writes on the key
// is not enough: Wine keeps the handle a program first opened the setting's
// key with, and access is checked only when a key is opened. So the key is
// taken away (kept aside under HKCU\Software\dayarc-session): a write
// through a handle opened before fails. Once a line or the end of the input
// comes, it is put back as it was.
int HideDesktopKey() {
  HKEY panel = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Control Panel", 0, KEY_ALL_ACCESS, &panel) != ERROR_SUCCESS) {
    std::fputs("cannot open HKCU\\Control Panel\n", stderr);
    return 1;
  }
  HKEY desktop = nullptr;
  HKEY aside = nullptr;
  if (RegOpenKeyExW(panel, L"Desktop", 0, KEY_READ, &desktop) != ERROR_SUCCESS ||
      RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\dayarc-session\\Desktop", 0, nullptr, 0, KEY_ALL_ACCESS,
                      nullptr, &aside, nullptr) != ERROR_SUCCESS ||
      RegCopyTreeW(desktop, nullptr, aside) != ERROR_SUCCESS) {
    std::fputs("cannot keep HKCU\\Control Panel\\Desktop aside\n", stderr);
    return 1;
  }
  RegCloseKey(desktop);
  if (RegDeleteTreeW(panel, L"Desktop") != ERROR_SUCCESS) {
    std::fputs("cannot take HKCU\\Control Panel\\Desktop away\n", stderr);
    return 1;
  }
  std::puts("refusing");
  std::fflush(stdout);
  char line[16];
  (void)std::fgets(line, sizeof line, stdin);
  HKEY back = nullptr;
  if (RegCreateKeyExW(panel, L"Desktop", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &back, nullptr) != ERROR_SUCCESS ||
      RegCopyTreeW(aside, nullptr, back) != ERROR_SUCCESS) {
    std::fputs("cannot put HKCU\\Control Panel\\Desktop back\n", stderr);
    return 1;
  }
  RegCloseKey(back);
  RegCloseKey(aside);
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\dayarc-session");
  RegCloseKey(panel);
  std::puts("allowing");
  std::fflush(stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc >= 2 ? argv[1] : "";
  if (what == "query" && argc == 2) return Send(WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
  if (what == "cancel" && argc == 2) return Send(WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF);
  if (what == "display" && argc == 2) return Send(WM_DISPLAYCHANGE, 32, MAKELPARAM(1366, 768));
  if (what == "set-wallpaper" && argc == 3) {
    std::wstring path = Wide(argv[2]);
    if (!SystemParametersInfoW(SPI_SETDESKWALLPAPER, 0, path.data(), SPIF_UPDATEINIFILE | SPIF_SENDCHANGE)) {
      std::fprintf(stderr, "SPI_SETDESKWALLPAPER failed: %lu\n", GetLastError());
      return 1;
    }
    return 0;
  }
  if (what == "squat" && argc == 3) {
    HANDLE squatter = CreateEventW(nullptr, TRUE, FALSE, L"Local\\dayarc");
    if (!squatter) return 1;
    std::puts("squatting");
    std::fflush(stdout);
    Sleep(static_cast<DWORD>(std::atoi(argv[2])) * 1000);
    CloseHandle(squatter);
    return 0;
  }
  if (what == "refuse-desktop-key" && argc == 2) return HideDesktopKey();
  std::fputs("usage: dayarc-session query|cancel|display|set-wallpaper PATH|squat SECONDS|refuse-desktop-key\n",
             stderr);
  return 2;
}
