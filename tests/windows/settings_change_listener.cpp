// A hidden top-level window that writes the text of every WM_SETTINGCHANGE
// it receives (one a line, UTF-8) into the file named by its argument (ASCII), so
// that a test sees what a program broadcast. Runs until it is ended.
#include "platform/windows/win32.h"

#include <cstdio>
#include <string>

namespace {

std::FILE* out = nullptr;

LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_SETTINGCHANGE && out) {
    const wchar_t* text = reinterpret_cast<const wchar_t*>(lparam);
    std::string line = "(none)";
    if (text) {
      const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
      line.assign(size > 0 ? size - 1 : 0, '\0');
      if (size > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, line.data(), size, nullptr, nullptr);
    }
    std::fprintf(out, "%s\n", line.c_str());
    std::fflush(out);
    return 0;
  }
  if (message == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  out = std::fopen(argv[1], "ab");
  if (!out) return 1;
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = WindowProcedure;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = L"dayarc-settings-change-listener";
  if (!RegisterClassW(&window_class)) return 1;
  // A top-level window, never shown: HWND_BROADCAST reaches only those.
  if (!CreateWindowExW(0, window_class.lpszClassName, L"listener", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                       window_class.hInstance, nullptr)) {
    return 1;
  }
  std::fprintf(out, "listening\n");
  std::fflush(out);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  return 0;
}
