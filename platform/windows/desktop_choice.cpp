// The Windows binding: IDesktopWallpaper where the system has it, else
// SystemParametersInfoW. DAYARC_DESKTOP=windows-spi asks for the second.
#include <objbase.h>
#include <shobjidl.h>

#include <string>
#include <string_view>

#include "platform/ascii_case.h"

#include "platform/windows/monitors.h"
#include "platform/windows/windows_desktop.h"
#include "platform/windows/windows_text.h"

namespace dayarc::platform {

using namespace windows_desktop;

namespace {

constexpr const char* kKnownBindings = "windows, windows-spi";

// DAYARC_DESKTOP as a list of names tried in order, case ignored. Both
// bindings always start (the first gives way to the second by itself), so
// the first name decides; every name must still be known. "" when unset.
std::string AskedBinding(const std::string& forced, std::string& error) {
  std::string first;
  std::string unknown;
  std::string_view list = forced;
  for (;;) {
    const std::size_t comma = list.find(',');
    const std::string name = LowerAscii(list.substr(0, comma));
    if (name == "windows" || name == "windows-spi") {
      if (first.empty()) first = name;
    } else if (!name.empty()) {
      unknown += (unknown.empty() ? "" : ", ") + name;
    }
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  if (!unknown.empty() || first.empty()) {
    const bool whole = forced.find(',') == std::string::npos;
    error = "DAYARC_DESKTOP=" + forced + (whole || unknown.empty() ? "" : ": " + unknown) +
            " names no desktop binding; known: " + kKnownBindings;
  }
  return first;
}

}  // namespace

std::unique_ptr<TDesktop> CreateDesktop(TReporter& reporter) {
  const std::string forced = EnvironmentVariable(L"DAYARC_DESKTOP");
  std::string error;
  const std::string asked = forced.empty() ? std::string() : AskedBinding(forced, error);
  if (!error.empty()) {
    reporter.Report("desktop", error);
    return nullptr;
  }
  MakeProcessDpiAware();
  if (asked == "windows-spi") {
    return NewSystemParametersDesktop(reporter, "SystemParametersInfoW, as DAYARC_DESKTOP=" + forced + " asks");
  }

  // One thread, which serves its messages: a single-threaded apartment.
  // S_FALSE: already initialised on this thread, which is as good.
  const HRESULT initialised = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  if (FAILED(initialised)) {
    return NewSystemParametersDesktop(
        reporter, "SystemParametersInfoW, one picture spanned over the monitors: COM is not available (" +
                      HresultText(initialised) + ")");
  }
  IDesktopWallpaper* wallpaper = nullptr;
  const HRESULT created = CoCreateInstance(CLSID_DesktopWallpaper, nullptr, CLSCTX_ALL, IID_IDesktopWallpaper,
                                           reinterpret_cast<void**>(&wallpaper));
  if (FAILED(created) || !wallpaper) {
    return NewSystemParametersDesktop(
        reporter, "SystemParametersInfoW, one picture spanned over the monitors: IDesktopWallpaper is not available (" +
                      HresultText(created) + ")");
  }
  return NewDesktopWallpaperDesktop(wallpaper, reporter, "IDesktopWallpaper, one picture for each monitor",
                                    [](std::string* problem) -> IDesktopWallpaper* {
                                      IDesktopWallpaper* fresh = nullptr;
                                      const HRESULT made = CoCreateInstance(
                                          CLSID_DesktopWallpaper, nullptr, CLSCTX_ALL, IID_IDesktopWallpaper,
                                          reinterpret_cast<void**>(&fresh));
                                      if (FAILED(made) || !fresh) {
                                        if (problem) *problem = HresultText(made);
                                        return nullptr;
                                      }
                                      return fresh;
                                    });
}

}  // namespace dayarc::platform
