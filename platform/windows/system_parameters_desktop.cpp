// SystemParametersInfoW's wallpaper: one picture for the whole virtual
// screen. With one monitor it is set exactly as it always was; with several,
// WallpaperStyle and TileWallpaper are set to span it, and the user's own
// values are handed back when the picture is.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/windows/monitors.h"
#include "platform/windows/wallpaper_style.h"
#include "platform/windows/windows_desktop.h"
#include "platform/windows/windows_text.h"
#include "platform/process.h"

namespace dayarc::platform::windows_desktop {

std::string SystemWallpaperPath() {
  // The setting as stored, first: a change another program made reaches it
  // at once, where this process's own copy of the parameter may lag (Wine
  // keeps one until the process itself sets it).
  DWORD size = 0;
  if (RegGetValueW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"Wallpaper", RRF_RT_REG_SZ, nullptr, nullptr,
                   &size) == ERROR_SUCCESS) {
    std::wstring stored(size / sizeof(wchar_t) + 1, L'\0');
    size = static_cast<DWORD>(stored.size() * sizeof(wchar_t));
    if (RegGetValueW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"Wallpaper", RRF_RT_REG_SZ, nullptr,
                     stored.data(), &size) == ERROR_SUCCESS) {
      return Utf8Of(stored.c_str());
    }
  }
  // 10240 bytes of UTF-16, the size the setting is read with.
  std::vector<wchar_t> buffer(10240 / sizeof(wchar_t), L'\0');
  if (!SystemParametersInfoW(SPI_GETDESKWALLPAPER, static_cast<UINT>(buffer.size()), buffer.data(), 0)) {
    return std::string();
  }
  buffer.back() = L'\0';
  const auto end = std::find(buffer.begin(), buffer.end(), L'\0');
  return ToUtf8(buffer.data(), static_cast<std::size_t>(end - buffer.begin())).value_or(std::string());
}

bool SetSystemWallpaper(const std::string& path, TReporter& reporter) {
  std::optional<std::wstring> wide = ToWide(path);
  if (!wide) {
    reporter.Report(kPictureTopic, "The picture's name is not valid text: " + path);
    return false;
  }
  // The setting holds at most MAX_PATH units, terminating zero included;
  // a longer name would be cut, or refused.
  if (wide->size() >= MAX_PATH) {
    reporter.Report(kLongPathTopic, "The desktop takes picture names of at most " + std::to_string(MAX_PATH - 1) +
                                        " characters, and " + path + " has " + std::to_string(wide->size()) +
                                        ": set TEMP to a shorter folder");
    return false;
  }
  reporter.Clear(kLongPathTopic);
  std::vector<wchar_t> buffer(wide->begin(), wide->end());
  buffer.push_back(L'\0');
  SetLastError(ERROR_SUCCESS);
  if (!SystemParametersInfoW(SPI_SETDESKWALLPAPER, 0, buffer.data(), SPIF_UPDATEINIFILE | SPIF_SENDCHANGE)) {
    const std::string shown = path.empty() ? std::string("(no picture)") : path;
    reporter.Report(kPictureTopic, "The desktop refused the picture " + shown + ": " + LastErrorText());
    return false;
  }
  reporter.Clear(kPictureTopic);
  return true;
}

namespace {

// The setting gives back the name it was given, in the system's own way of
// comparing names.
bool SamePicture(const std::string& a, const std::string& b) { return SameFileName(a, b); }

class TSystemParametersDesktop final : public TWindowsDesktopBase {
 public:
  TSystemParametersDesktop(TReporter& reporter, std::string reason)
      : TWindowsDesktopBase(reporter), reason_(std::move(reason)) {}

  std::string Reason() const override { return reason_; }

  TDesktopLayout Layout() override {
    return ArrangeLayout(ListMonitors(), VirtualScreen(), PrimaryScreen(), TPictureMode::Spanned);
  }

  void SetWallpapers(const TDesktopLayout& layout, const std::vector<std::string>& files) override {
    if (files.empty()) return;
    const std::vector<std::string> names = NamesForFrame(files);
    NoteHanded(names);
    UseStyle(NeedsSpanning(layout));
    if (SetSystemWallpaper(names.front(), reporter_)) SettleNames();
  }

  bool SetDesktopWallpaper(const std::string& token) override {
    std::optional<TSavedWallpaper> saved = ReadToken(token);
    if (!saved) return false;
    if (!saved->Managed.empty()) {
      // Still the desktop's own pictures: nothing of ours to take away.
      // Else the user left them for no picture, which is what comes back.
      if (DesktopOwnPictures() == saved->Managed) return true;
      saved = TSavedWallpaper{};
    }
    bool fitted = true;
    if (saved->Style) {
      fitted = HandBackStyle(*saved->Style);
    } else if (users_style_) {
      fitted = HandBackStyle(*users_style_);
    } else if (const std::optional<TWallpaperStyle> kept = KeptUsersStyle()) {
      // A run that was killed spanned the picture after its start; only
      // where its fitting is still in place is the user's put back.
      if (ReadWallpaperStyle() == kSpannedStyle) fitted = WriteStyle(*kept);
      ForgetUsersStyle();
    }
    // Read back: the setting as the system holds it now.
    const bool shown = SetSystemWallpaper(saved->Path, reporter_) && SamePicture(SystemWallpaperPath(), saved->Path);
    if (shown) RemoveNames();
    return shown && fitted;
  }

  std::string GetDesktopWallpaper() override {
    if (const std::string own = DesktopOwnPictures(); !own.empty()) return OwnPicturesToken(own);
    TSavedWallpaper saved;
    const std::string shown = SystemWallpaperPath();
    // One of our frames is named by its file's path alone (also under its
    // other name), however it is fitted.
    saved.Path = FrameFileOf(shown);
    if (IsHanded(shown)) return saved.Path;
    if (users_style_) {
      saved.Style = users_style_;
    } else if (NeedsSpanning(Layout())) {
      // The style is changed for this layout, so the token carries it; a
      // style that spans already (a run that was killed) is not changed.
      const TWallpaperStyle style = ReadWallpaperStyle();
      if (style != kSpannedStyle) saved.Style = style;
    }
    return FormatWallpaperToken(saved);
  }

  // An empty name is Windows' "no picture": the plain desktop colour.
  std::string NeutralWallpaper() override { return std::string(); }

 private:
  void UseStyle(bool spanned) {
    if (spanned) {
      const TWallpaperStyle current = ReadWallpaperStyle();
      if (current == kSpannedStyle) return;
      if (!users_style_) {
        users_style_ = current;
        std::string problem;
        KeepUsersStyle(current, &problem);
        if (problem.empty()) {
          reporter_.Clear(kKeptStyleTopic);
        } else {
          reporter_.Report(kKeptStyleTopic, problem);
        }
      }
      WriteStyle(kSpannedStyle);
    } else if (users_style_) {
      // Back to one monitor: the picture is shown as it always was.
      HandBackStyle(*users_style_);
    }
  }

  bool HandBackStyle(TWallpaperStyle style) {
    const bool written = WriteStyle(style);
    users_style_.reset();
    ForgetUsersStyle();
    return written && ReadWallpaperStyle() == style;
  }

  bool WriteStyle(const TWallpaperStyle& style) {
    std::string problem;
    if (WriteWallpaperStyle(style, &problem)) {
      reporter_.Clear(kStyleTopic);
      return true;
    }
    reporter_.Report(kStyleTopic, problem);
    return false;
  }

  std::string reason_;
  // The user's values, from the first change of this run on.
  std::optional<TWallpaperStyle> users_style_;
};

}  // namespace

std::unique_ptr<TDesktop> NewSystemParametersDesktop(TReporter& reporter, std::string reason) {
  return std::make_unique<TSystemParametersDesktop>(reporter, std::move(reason));
}

}  // namespace dayarc::platform::windows_desktop
