// The Windows binding: IDesktopWallpaper where the system has it, else
// SystemParametersInfoW. DAYARC_DESKTOP=windows-spi asks for the second.
#include <objbase.h>
#include <shobjidl.h>

#include <string>

#include "platform/windows/monitors.h"
#include "platform/windows/windows_desktop.h"
#include "platform/windows/windows_text.h"

namespace dayarc::platform {

using namespace windows_desktop;

std::unique_ptr<TDesktop> CreateDesktop(TReporter& reporter) {
  const std::string asked = EnvironmentVariable(L"DAYARC_DESKTOP");
  if (!asked.empty() && asked != "windows" && asked != "windows-spi") {
    reporter.Report("desktop", "DAYARC_DESKTOP names no desktop binding known here (\"" + asked +
                                   "\"); known: windows, windows-spi");
    return nullptr;
  }
  MakeProcessDpiAware();
  if (asked == "windows-spi") {
    return NewSystemParametersDesktop(reporter, "SystemParametersInfoW, as DAYARC_DESKTOP asks");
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
  return NewDesktopWallpaperDesktop(wallpaper, reporter, "IDesktopWallpaper, one picture for each monitor");
}

}  // namespace dayarc::platform
