// IDesktopWallpaper (Windows 8 and later): each monitor gets its own
// picture, fitted with DWPOS_FILL. Its monitors are told apart by device
// paths and found again by their rectangles, which are the ones
// EnumDisplayMonitors gives.
#include <objbase.h>
#include <shobjidl.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/windows/monitors.h"
#include "platform/windows/windows_desktop.h"
#include "platform/windows/windows_text.h"

namespace dayarc::platform::windows_desktop {
namespace {

struct TDeviceMonitor {
  std::wstring Id;
  std::string IdText;
  TRect Area;
};

std::string TakeText(LPWSTR text) {
  std::string result = Utf8Of(text);
  CoTaskMemFree(text);
  return result;
}

std::string RectText(const TRect& r) {
  return std::to_string(r.Width) + "x" + std::to_string(r.Height) + (r.X < 0 ? "" : "+") + std::to_string(r.X) +
         (r.Y < 0 ? "" : "+") + std::to_string(r.Y);
}

// The folder part, the name without its extension and the extension.
struct TNameParts {
  std::string Folder, Stem, Extension;
};
TNameParts SplitName(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = path.find_last_of('.');
  const std::size_t stem_end = dot == std::string::npos || dot < start ? path.size() : dot;
  return TNameParts{path.substr(0, start), path.substr(start, stem_end - start), path.substr(stem_end)};
}

bool SameText(const std::string& a, const std::string& b) {
  return CompareStringOrdinal(ToWide(a).value_or(L"").c_str(), -1, ToWide(b).value_or(L"").c_str(), -1, TRUE) ==
         CSTR_EQUAL;
}

// "\\?\DISPLAY#...#{e6f07b5f-...}" for "\\.\DISPLAY1": the device interface of
// the first monitor on that display adapter output; "" when unknown.
std::string MonitorInterfaceName(const std::string& display_name) {
  const std::optional<std::wstring> adapter = ToWide(display_name);
  if (!adapter || adapter->empty()) return std::string();
  DISPLAY_DEVICEW device{};
  device.cb = sizeof(device);
  if (!EnumDisplayDevicesW(adapter->c_str(), 0, &device, EDD_GET_DEVICE_INTERFACE_NAME)) return std::string();
  return Utf8Of(device.DeviceID);
}

// What a call to an object that lived in an Explorer that has ended gives.
bool IsDisconnected(HRESULT result) {
  return result == RPC_E_DISCONNECTED || result == HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE) ||
         result == RPC_E_SERVER_DIED || result == RPC_E_SERVER_DIED_DNE;
}

class TDesktopWallpaperDesktop final : public TWindowsDesktopBase {
 public:
  TDesktopWallpaperDesktop(IDesktopWallpaper* wallpaper, TReporter& reporter, std::string reason,
                           TWallpaperObjectMaker make_again)
      : TWindowsDesktopBase(reporter),
        wallpaper_(wallpaper),
        reason_(std::move(reason)),
        make_again_(std::move(make_again)) {}
  ~TDesktopWallpaperDesktop() override {
    if (wallpaper_) wallpaper_->Release();
  }

  std::string Reason() const override { return reason_; }

  TDesktopLayout Layout() override {
    return ArrangeLayout(ListMonitors(), VirtualScreen(), PrimaryScreen(), TPictureMode::PerMonitor);
  }

  void SetWallpapers(const TDesktopLayout& layout, const std::vector<std::string>& files) override {
    // A new Explorer was announced: the old object may answer for a while
    // yet, from nowhere.
    if (TakeShellRestart()) MakeAgain();
    const std::vector<std::string> names = NamesForFrame(files);
    NoteHanded(names);
    bool shown = ShowFrames(layout, names);
    if (!shown && disconnected_ && MakeAgain()) shown = ShowFrames(layout, names);
    if (shown) SettleNames();
  }

  bool ShowFrames(const TDesktopLayout& layout, const std::vector<std::string>& files) {
    disconnected_ = false;
    const std::vector<TDeviceMonitor> devices = Devices();
    if (disconnected_) return false;
    bool all_found = true;
    bool all_set = true;
    for (std::size_t i = 0; i < layout.Monitors.size() && i < files.size(); ++i) {
      const TMonitor& monitor = layout.Monitors[i];
      // The monitor's device interface is the interface's own name for it;
      // where the system gives none, the rectangle tells.
      const std::string interface_name = MonitorInterfaceName(monitor.Name);
      auto device = std::find_if(devices.begin(), devices.end(), [&](const TDeviceMonitor& d) {
        return !interface_name.empty() && SameText(d.IdText, interface_name);
      });
      if (device == devices.end()) {
        device = std::find_if(devices.begin(), devices.end(),
                              [&](const TDeviceMonitor& d) { return d.Area == monitor.Area; });
      }
      if (device == devices.end()) {
        reporter_.Report(kMonitorTopic, "IDesktopWallpaper has no monitor at " + RectText(monitor.Area) + " (" +
                                            monitor.Name + "); it keeps its picture");
        all_found = false;
        continue;
      }
      all_set = SetPicture(device->Id, files[i]) && all_set;
    }
    if (disconnected_) return false;
    if (all_found) reporter_.Clear(kMonitorTopic);
    if (all_set) reporter_.Clear(kPictureTopic);
    DESKTOP_WALLPAPER_POSITION position = DWPOS_FILL;
    if (SUCCEEDED(wallpaper_->GetPosition(&position)) && position != DWPOS_FILL) {
      if (!users_position_) users_position_ = static_cast<int>(position);
      SetPosition(DWPOS_FILL);
    }
    return all_set;
  }

  bool SetDesktopWallpaper(const std::string& token) override {
    if (TakeShellRestart()) MakeAgain();
    std::optional<TSavedWallpaper> saved = ReadToken(token);
    if (!saved) return false;
    if (!saved->Managed.empty()) {
      // Still the desktop's own pictures: nothing of ours to take away.
      // Else the user left them for no picture, which is what comes back.
      if (DesktopOwnPictures() == saved->Managed) return true;
      saved = TSavedWallpaper{};
    }
    bool shown = HandBack(*saved);
    if (!shown && disconnected_ && MakeAgain()) shown = HandBack(*saved);
    users_position_.reset();
    if (shown) RemoveNames();
    return shown;
  }

  // Whether every monitor shows what saved names now, as the interface
  // reads it back.
  bool HandBack(const TSavedWallpaper& saved) {
    disconnected_ = false;
    if (saved.Monitors.empty() && saved.Path.empty()) {
      // No picture at all: only the system setting has that.
      return SetSystemWallpaper(std::string(), reporter_) && SystemWallpaperPath().empty();
    }
    bool all_set = true;
    const std::vector<TDeviceMonitor> devices = Devices();
    if (disconnected_) return false;
    if (saved.Monitors.empty()) {
      all_set = SetPicture(std::wstring(), saved.Path);
    } else {
      for (const TDeviceMonitor& device : devices) {
        const auto picture = std::find_if(saved.Monitors.begin(), saved.Monitors.end(),
                                          [&](const TMonitorPicture& m) { return m.DevicePath == device.IdText; });
        // A monitor that came since gets the primary's picture.
        all_set = SetPicture(device.Id, picture != saved.Monitors.end() ? picture->Path : saved.Path) && all_set;
      }
    }
    if (disconnected_) return false;
    if (all_set) reporter_.Clear(kPictureTopic);
    bool fitted = true;
    if (saved.Position) {
      fitted = SetPosition(static_cast<DESKTOP_WALLPAPER_POSITION>(*saved.Position));
    } else if (users_position_) {
      fitted = SetPosition(static_cast<DESKTOP_WALLPAPER_POSITION>(*users_position_));
    }
    if (!all_set || !fitted) return false;
    // Read back: the interface answers for Explorer, which may have taken
    // the call and still show something else.
    for (const TDeviceMonitor& device : devices) {
      const auto picture = std::find_if(saved.Monitors.begin(), saved.Monitors.end(),
                                        [&](const TMonitorPicture& m) { return m.DevicePath == device.IdText; });
      LPWSTR path = nullptr;
      if (FAILED(wallpaper_->GetWallpaper(device.Id.c_str(), &path))) return false;
      if (!SameText(TakeText(path), picture != saved.Monitors.end() ? picture->Path : saved.Path)) return false;
    }
    return true;
  }

  std::string GetDesktopWallpaper() override {
    if (const std::string own = DesktopOwnPictures(); !own.empty()) return OwnPicturesToken(own);
    std::vector<TMonitorPicture> pictures;
    bool all_handed = true;
    std::string primary;
    for (const TDeviceMonitor& device : Devices()) {
      LPWSTR path = nullptr;
      if (FAILED(wallpaper_->GetWallpaper(device.Id.c_str(), &path))) continue;
      pictures.push_back(TMonitorPicture{device.IdText, TakeText(path)});
      all_handed = all_handed && IsHanded(pictures.back().Path);
      pictures.back().Path = FrameFileOf(pictures.back().Path);
      // The primary monitor is the one at the origin.
      if (device.Area.X == 0 && device.Area.Y == 0) primary = pictures.back().Path;
    }
    if (pictures.empty()) return SystemWallpaperPath();
    if (primary.empty()) primary = pictures.front().Path;
    // Our frames are named by the primary's path alone, however fitted.
    if (all_handed) return primary;

    TSavedWallpaper saved;
    saved.Path = primary;
    DESKTOP_WALLPAPER_POSITION position = DWPOS_FILL;
    if (users_position_) {
      saved.Position = users_position_;
    } else if (SUCCEEDED(wallpaper_->GetPosition(&position)) && position != DWPOS_FILL) {
      saved.Position = static_cast<int>(position);
    }
    if (!OneSet(primary, pictures)) saved.Monitors = std::move(pictures);
    return FormatWallpaperToken(saved);
  }

  // An empty name is Windows' "no picture": the plain desktop colour.
  std::string NeutralWallpaper() override { return std::string(); }

 protected:
  std::string DesktopOwnPictures() override {
    DESKTOP_SLIDESHOW_STATE state{};
    if (wallpaper_ && SUCCEEDED(wallpaper_->GetStatus(&state)) && (state & DSS_SLIDESHOW)) return "slideshow";
    return TWindowsDesktopBase::DesktopOwnPictures();
  }

 private:
  // The monitors the interface can set now; a detached one has no
  // rectangle.
  std::vector<TDeviceMonitor> Devices() {
    std::vector<TDeviceMonitor> devices;
    UINT count = 0;
    if (!wallpaper_) {
      disconnected_ = true;
      return devices;
    }
    const HRESULT counted = wallpaper_->GetMonitorDevicePathCount(&count);
    if (IsDisconnected(counted)) disconnected_ = true;
    if (FAILED(counted)) return devices;
    for (UINT i = 0; i < count; ++i) {
      LPWSTR id = nullptr;
      if (FAILED(wallpaper_->GetMonitorDevicePathAt(i, &id)) || !id) continue;
      TDeviceMonitor device;
      device.Id = id;
      device.IdText = TakeText(id);
      RECT r{};
      if (wallpaper_->GetMonitorRECT(device.Id.c_str(), &r) != S_OK) continue;
      device.Area = TRect{r.left, r.top, r.right - r.left, r.bottom - r.top};
      devices.push_back(std::move(device));
    }
    return devices;
  }

  // Sets the picture of one monitor (every monitor for an empty id).
  bool SetPicture(const std::wstring& id, const std::string& path) {
    const std::optional<std::wstring> wide = ToWide(path);
    const HRESULT result =
        wide ? wallpaper_->SetWallpaper(id.empty() ? nullptr : id.c_str(), wide->c_str()) : E_INVALIDARG;
    if (IsDisconnected(result)) {
      // Said only if making the object again does not help.
      disconnected_ = true;
      return false;
    }
    if (FAILED(result)) {
      reporter_.Report(kPictureTopic, "The desktop refused the picture " + path + ": " + HresultText(result));
      return false;
    }
    return true;
  }

  bool SetPosition(DESKTOP_WALLPAPER_POSITION position) {
    const HRESULT result = wallpaper_->SetPosition(position);
    if (IsDisconnected(result)) disconnected_ = true;
    if (FAILED(result)) {
      reporter_.Report(kStyleTopic, "The desktop refused to fit its pictures (IDesktopWallpaper::SetPosition " +
                                        std::to_string(static_cast<int>(position)) + "): " + HresultText(result));
      return false;
    }
    reporter_.Clear(kStyleTopic);
    return true;
  }

  // A new object from the new Explorer; false (said once) when there is
  // none.
  bool MakeAgain() {
    if (!make_again_) return false;
    std::string problem;
    IDesktopWallpaper* fresh = make_again_(&problem);
    if (!fresh) {
      reporter_.Report(kReconnectTopic, "Explorer was restarted and its wallpaper interface cannot be reached again: " +
                                            problem);
      return false;
    }
    reporter_.Clear(kReconnectTopic);
    if (wallpaper_) wallpaper_->Release();
    wallpaper_ = fresh;
    return true;
  }

  // One picture everywhere, or the primary's picture and pictures named
  // after it beside it ("Wallpaper.bmp", "Wallpaper-1280x1024.bmp"), as the
  // program writes one file per monitor size: both hand back as the one
  // name.
  static bool OneSet(const std::string& primary, const std::vector<TMonitorPicture>& pictures) {
    const TNameParts main = SplitName(primary);
    return std::all_of(pictures.begin(), pictures.end(), [&](const TMonitorPicture& picture) {
      if (SameText(picture.Path, primary)) return true;
      const TNameParts other = SplitName(picture.Path);
      return !primary.empty() && SameText(other.Folder, main.Folder) && SameText(other.Extension, main.Extension) &&
             other.Stem.size() > main.Stem.size() + 1 &&
             SameText(other.Stem.substr(0, main.Stem.size() + 1), main.Stem + "-");
    });
  }

  IDesktopWallpaper* wallpaper_;
  std::string reason_;
  TWallpaperObjectMaker make_again_;
  // The last call found the object cut off from its Explorer.
  bool disconnected_ = false;
  // The user's DESKTOP_WALLPAPER_POSITION, from the first change of this
  // run on.
  std::optional<int> users_position_;
};

}  // namespace

std::unique_ptr<TDesktop> NewDesktopWallpaperDesktop(IDesktopWallpaper* wallpaper, TReporter& reporter,
                                                     std::string reason, TWallpaperObjectMaker make_again) {
  return std::make_unique<TDesktopWallpaperDesktop>(wallpaper, reporter, std::move(reason), std::move(make_again));
}

}  // namespace dayarc::platform::windows_desktop
