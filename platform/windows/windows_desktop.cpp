// What the two Windows bindings share.
#include "platform/windows/windows_desktop.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>

#include "platform/files.h"
#include "platform/windows/long_path.h"
#include "platform/windows/windows_text.h"

namespace dayarc::platform::windows_desktop {

// A hidden window that could not be made is reported, not thrown: the binding is still built.
TWindowsDesktopBase::TWindowsDesktopBase(TReporter& reporter) : reporter_(reporter) {
  if (!window_.Problem().empty()) {
    reporter_.Report(kWindowTopic, "Without a hidden window, display changes, sleep and log-off go unnoticed: " +
                                       window_.Problem());
  }
}

std::optional<TSavedWallpaper> TWindowsDesktopBase::ReadToken(const std::string& token) {
  std::optional<TSavedWallpaper> saved = ParseWallpaperToken(token);
  if (!saved) {
    // Only the first line is quoted, because a token spans several. Without a line break find
    // gives npos, and substr keeps the whole text.
    reporter_.Report(kTokenTopic, "The wallpaper to hand back is damaged and was left as it is: " +
                                      token.substr(0, token.find('\n')) + "...");
    return std::nullopt;
  }
  reporter_.Clear(kTokenTopic);
  return saved;
}

namespace {

constexpr wchar_t kPoliciesKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";
constexpr wchar_t kWallpapersKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Wallpapers";

std::string RegistryText(HKEY root, const wchar_t* key, const wchar_t* name) {
  DWORD size = 0;
  // This call passes no buffer and only asks for the size in bytes. A value that is missing or not
  // REG_SZ ends here as "".
  if (RegGetValueW(root, key, name, RRF_RT_REG_SZ, nullptr, nullptr, &size) != ERROR_SUCCESS) {
    return std::string();
  }
  // One character more than asked for, all zeros, so the text is terminated whatever was stored.
  // If the value outgrows this before the second call, that call fails and the result is "".
  std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
  size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
  if (RegGetValueW(root, key, name, RRF_RT_REG_SZ, nullptr, text.data(), &size) !=
      ERROR_SUCCESS) {
    return std::string();
  }
  // Goes through c_str() so that the conversion stops at the first zero and the spare characters
  // stay out of the result.
  return Utf8Of(text.c_str());
}

}  // namespace

std::string PolicyWallpaper() {
  // The user's policy is asked before the machine's, and the first that is not empty wins.
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    const std::string path = RegistryText(root, kPoliciesKey, L"Wallpaper");
    if (!path.empty()) return path;
  }
  return std::string();
}

bool HighContrastOn() {
  HIGHCONTRASTW contrast{};
  // SystemParametersInfoW needs the structure's size filled in before the call.
  contrast.cbSize = sizeof(contrast);
  return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(contrast), &contrast, 0) &&
         (contrast.dwFlags & HCF_HIGHCONTRASTON);
}

int BackgroundType() {
  DWORD type = 0;
  DWORD size = sizeof(type);
  // The flag admits a REG_DWORD only, so a value of another type counts as missing and gives -1.
  if (RegGetValueW(HKEY_CURRENT_USER, kWallpapersKey, L"BackgroundType", RRF_RT_REG_DWORD, nullptr, &type, &size) !=
      ERROR_SUCCESS) {
    return -1;
  }
  return static_cast<int>(type);
}

bool SameFileName(const std::string& a, const std::string& b) {
  std::wstring x = ToWide(a).value_or(L"?");
  std::wstring y = ToWide(b).value_or(L"!");
  std::replace(x.begin(), x.end(), L'/', L'\\');
  std::replace(y.begin(), y.end(), L'/', L'\\');
  // An ordinal comparison that ignores case (TRUE) does not depend on the user's language, as a
  // linguistic one would.
  return CompareStringOrdinal(x.c_str(), -1, y.c_str(), -1, TRUE) == CSTR_EQUAL;
}

std::string TWindowsDesktopBase::DesktopOwnPictures() {
  switch (BackgroundType()) {
    case 2:
      return "slideshow";
    case 3:
      return "spotlight";
    default:
      return std::string();
  }
}

std::string TWindowsDesktopBase::OwnPicturesToken(const std::string& what) const {
  TSavedWallpaper saved;
  saved.Managed = what;
  return FormatWallpaperToken(saved);
}

// Compares with SameFileName, so a path the system gives back in other case or with other slashes
// is still recognised.
bool TWindowsDesktopBase::IsHanded(const std::string& path) const {
  return !path.empty() &&
         std::any_of(handed_.begin(), handed_.end(), [&](const std::string& file) { return SameFileName(file, path); });
}

// Puts the prefix before the last path component: "C:\x\Wallpaper1.bmp" becomes
// "C:\x\.dayarc-2-Wallpaper1.bmp". The link thus stays in the file's folder, and so on its volume,
// as a hard link must.
std::string FrameLinkOf(const std::string& file) {
  const std::size_t slash = file.find_last_of("/\\");
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  return file.substr(0, start) + std::string(kFrameLinkPrefix) + file.substr(start);
}

// Undoes FrameLinkOf. A name without the prefix, or whose rest is not Wallpaper*.bmp, comes back
// unchanged.
std::string FrameFileOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  const std::string_view name = std::string_view(path).substr(start);
  if (!name.starts_with(kFrameLinkPrefix)) return path;
  const std::string_view file = name.substr(kFrameLinkPrefix.size());
  // Only the names of our frames.
  if (!file.starts_with("Wallpaper") || !file.ends_with(".bmp")) return path;
  return path.substr(0, start) + std::string(file);
}

std::vector<std::string> TWindowsDesktopBase::NamesForFrame(const std::vector<std::string>& files) {
  std::vector<std::string> names;
  for (const std::string& file : files) {
    // A file seen for the first time starts as if its link had been handed over last, so its own
    // name goes first, then the link, then its own name again.
    const auto [entry, added] = linked_.try_emplace(file, true);
    const bool link_now = !entry->second;
    std::string name = file;
    if (link_now) {
      const std::string link = FrameLinkOf(file);
      const std::optional<std::wstring> wide_link = FileCallPath(link);
      const std::optional<std::wstring> wide_file = FileCallPath(file);
      // CreateHardLinkW fails when the new name exists, so a link left from an earlier turn has to
      // go first.
      DeleteFile(link);
      // A folder whose file system has no hard links (FAT) hands the file
      // itself every time.
      if (wide_link && wide_file && CreateHardLinkW(wide_link->c_str(), wide_file->c_str(), nullptr)) name = link;
    }
    // Records what was really handed over. After a failed link this is false, so the next frame
    // tries the link again.
    entry->second = name != file;
    names.push_back(name);
  }
  return names;
}

// Relies on NoteHanded having recorded the new frame's names, since it judges by handed_. A file
// that was not handed over also loses its entry, so it starts again under its own name.
void TWindowsDesktopBase::SettleNames() {
  for (auto it = linked_.begin(); it != linked_.end();) {
    const bool handed = std::any_of(handed_.begin(), handed_.end(), [&](const std::string& n) {
      return FrameFileOf(n) == it->first;
    });
    // A link survives only while it is the name the desktop was given.
    if (!handed || !it->second) DeleteFile(FrameLinkOf(it->first));
    it = handed ? std::next(it) : linked_.erase(it);
  }
}

void TWindowsDesktopBase::RemoveNames() {
  for (const auto& [file, linked] : linked_) DeleteFile(FrameLinkOf(file));
  linked_.clear();
}

// An empty result means painting may go ahead. The checks run in order and the first that applies
// gives the reason. DesktopOwnPictures is virtual, so a binding can answer it in its own way.
std::string TWindowsDesktopBase::PaintingBlocked() {
  if (HighContrastOn()) return "High contrast is on; dayarc paints again when it is off";
  if (const std::string policy = PolicyWallpaper(); !policy.empty()) {
    return "A policy sets the wallpaper (" + policy + "); dayarc does not paint over it";
  }
  const std::string own = DesktopOwnPictures();
  if (own == "slideshow") return "The desktop shows a slideshow; dayarc does not paint over it";
  if (own == "spotlight") return "The desktop shows Windows Spotlight; dayarc does not paint over it";
  return std::string();
}

std::string TWindowsDesktopBase::DescribeWallpaper(const std::string& value) {
  const std::optional<TSavedWallpaper> saved = ParseWallpaperToken(value);
  // A damaged token is shown by its first line only, and unlike in ReadToken nothing is reported.
  if (!saved) return value.substr(0, value.find('\n'));
  if (saved->Managed == "slideshow") return "a slideshow";
  if (saved->Managed == "spotlight") return "Windows Spotlight";
  if (!saved->Managed.empty()) return saved->Managed;
  return saved->Path.empty() ? std::string("no picture") : saved->Path;
}

// False only for a single monitor that fills the canvas exactly. An empty monitor list gives true.
bool NeedsSpanning(const TDesktopLayout& layout) {
  return !(layout.Monitors.size() == 1 && layout.Monitors.front().Area == layout.Canvas);
}

}  // namespace dayarc::platform::windows_desktop
