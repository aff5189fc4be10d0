// The GNOME binding: org.gnome.desktop.background through gsettings.
#include "platform/linux/gnome_desktop.h"

#include <unistd.h>

#include <array>
#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/gnome_display_config.h"
#include "platform/linux/linux_desktop.h"
#include "platform/linux/no_desktop.h"
#include "platform/linux/wait.h"
#include "platform/linux/x11_desktop.h"
#include "platform/stop_requests.h"

namespace dayarc::platform::linux_desktop {
namespace {

constexpr const char* kBackgroundSchema = "org.gnome.desktop.background";
constexpr std::array<const char*, 3> kBackgroundKeys = {"picture-options", "picture-uri", "picture-uri-dark"};

// One line of gsettings output; "" when there is not exactly one.
std::string ReadGnomeKey(const char* key) {
  std::string output;
  if (RunCommand({"gsettings", "get", kBackgroundSchema, key}, &output) != 0) return std::string();
  while (!output.empty() && (output.back() == '\n' || output.back() == ' ')) output.pop_back();
  if (output.find('\n') != std::string::npos) return std::string();
  return output;
}

// Whether gsettings took the value; a key that could not be read at the
// start ("") is left as it is.
bool WriteGnomeKey(const char* key, const std::string& gvariant_text) {
  if (gvariant_text.empty()) return true;
  return RunCommand({"gsettings", "set", kBackgroundSchema, key, gvariant_text}, nullptr) == 0;
}

// org.gnome.desktop.background through gsettings. Each frame is set as a
// fresh hard link of the bitmap file (FrameLinkPath), because GNOME keeps a
// picture it has loaded under its URI; the link of the frame before is
// removed once the new one is set, and both go when the wallpaper is handed
// back. The monitors come from Mutter (TDisplayConfig); one monitor takes
// the frame zoomed as ever, several one picture spanned over them all.
class TGnomeDesktop final : public TDesktop {
 public:
  TGnomeDesktop(TReporter& reporter, std::string reason) : reporter_(reporter), reason_(std::move(reason)) {
    layout_ = AskLayout();
  }

  std::string Name() const override { return "gnome"; }
  std::string Reason() const override { return reason_; }
  TDesktopLayout Layout() override {
    layout_ = AskLayout();
    return layout_;
  }

  void SetWallpapers(const TDesktopLayout& layout, const std::vector<std::string>& files) override {
    if (files.empty()) return;
    ShowFile(AbsolutePath(files.front()), OptionsFor(layout));
  }

  bool SetDesktopWallpaper(const std::string& value) override {
    if (value.empty() || value == GNOME_DEFAULT_BACKGROUND) return ShowDefault();
    if (const std::optional<TGnomeBackground> saved = ParseGnomeToken(value)) {
      bool fine = WriteGnomeKey("picture-options", saved->PictureOptions);
      fine = WriteGnomeKey("picture-uri", saved->PictureUri) && fine;
      fine = WriteGnomeKey("picture-uri-dark", saved->PictureUriDark) && fine;
      fine = fine && (saved->PictureUri.empty() || ReadGnomeKey("picture-uri") == saved->PictureUri);
      Said(fine, "the wallpaper of before");
      RemoveFrameLinks(-1);
      return fine;
    }
    if (!NamesExistingFile(value)) {
      reporter_.Report("gnome-value", RefusedValueText("gnome", value));
      ShowDefault();
      return false;
    }
    return ShowFile(AbsolutePath(value), OptionsFor(layout_));
  }

  std::string GetDesktopWallpaper() override {
    const std::string uri_text = ReadGnomeKey("picture-uri");
    if (uri_text.empty()) return std::string();
    if (const std::optional<std::string> uri = ParseGVariantString(uri_text)) {
      if (const std::optional<std::string> path = FilePathFromUri(*uri)) {
        // A frame link of ours, left by a run that was killed.
        if (std::optional<std::string> file = WallpaperFileOfFrameLink(*path)) {
          links_of_ = *file;
          return *file;
        }
      }
    }
    return FormatGnomeToken({uri_text, ReadGnomeKey("picture-uri-dark"), ReadGnomeKey("picture-options")});
  }

  std::string NeutralWallpaper() override { return std::string(GNOME_DEFAULT_BACKGROUND); }
  void PollMessages() override {
    if (display_config_.TakeMonitorsChanged()) layout_event_ = true;
  }

  TWake WaitUntil(std::chrono::system_clock::time_point deadline) override {
    PollMessages();
    if (const std::optional<TWake> wake = Woken()) return *wake;
    std::vector<TWatchedDescriptor> watched;
    if (display_config_.Descriptor() >= 0) {
      watched.push_back({display_config_.Descriptor(), [this]() -> std::optional<TWake> {
                           PollMessages();
                           return Woken();
                         }});
    }
    return WaitForWake(deadline, watched);
  }
  bool StopRequested() override { return PoliteStopRequested(); }

 private:
  // MonitorsChanged also comes for changes the picture does not care about
  // (a refresh rate, a monitor's settings); only a new layout wakes.
  std::optional<TWake> Woken() {
    if (!layout_event_) return std::nullopt;
    layout_event_ = false;
    if (AskLayout() == layout_) return std::nullopt;
    return TWake::LayoutChanged;
  }

  // Mutter's layout; without it the X screen's size, or 1920x1080.
  TDesktopLayout AskLayout() {
    std::string problem;
    if (std::optional<TDesktopLayout> layout = display_config_.CurrentLayout(&problem)) {
      reporter_.Clear("gnome-monitors");
      return *layout;
    }
    const TScreenSize fallback = X11ScreenSizeOrFallback();
    reporter_.Report("gnome-monitors", "Cannot read GNOME's monitors (" + problem + "); painting for " +
                                           std::to_string(fallback.Width) + "x" + std::to_string(fallback.Height));
    return SingleMonitorLayout(fallback);
  }

  static const char* OptionsFor(const TDesktopLayout& layout) {
    return layout.Monitors.size() > 1 ? "'spanned'" : "'zoom'";
  }

  // GNOME's own default picture: the three keys reset.
  bool ShowDefault() {
    bool fine = true;
    for (const char* key : kBackgroundKeys) {
      fine = RunCommand({"gsettings", "reset", kBackgroundSchema, key}, nullptr) == 0 && fine;
    }
    if (fine) {
      const std::optional<std::string> uri = ParseGVariantString(ReadGnomeKey("picture-uri"));
      const std::optional<std::string> path = uri ? FilePathFromUri(*uri) : std::nullopt;
      fine = uri && !(path && WallpaperFileOfFrameLink(*path));
    }
    Said(fine, "GNOME's default background");
    RemoveFrameLinks(-1);
    return fine;
  }

  void Said(bool fine, const std::string& what) {
    if (fine) {
      reporter_.Clear("gnome");
    } else {
      reporter_.Report("gnome", "gsettings did not take " + what + " (" + kBackgroundSchema + ")");
    }
  }

  bool ShowFile(const std::string& file, const char* options) {
    if (file != links_of_) {
      RemoveFrameLinks(-1);
      links_of_ = file;
    }
    const std::string link_path = FrameLinkPath(file, next_slot_);
    unlink(link_path.c_str());
    std::string shown = file;
    int used_slot = -1;
    // Where no link can be made the file is set by its own name: the first
    // frame shows, later ones may wait for GNOME to notice the change.
    if (link(file.c_str(), link_path.c_str()) == 0) {
      shown = link_path;
      used_slot = next_slot_;
      next_slot_ ^= 1;
    }
    const std::string uri = QuoteGVariantString(FileUri(shown));
    const bool fine = WriteGnomeKey("picture-options", options) && WriteGnomeKey("picture-uri", uri) &&
                      WriteGnomeKey("picture-uri-dark", uri);
    Said(fine, shown);
    RemoveFrameLinks(used_slot);
    return fine;
  }

  void RemoveFrameLinks(int keep_slot) {
    if (links_of_.empty()) return;
    for (int slot = 0; slot < 2; ++slot) {
      if (slot != keep_slot) unlink(FrameLinkPath(links_of_, slot).c_str());
    }
  }

  TReporter& reporter_;
  std::string reason_;
  TDisplayConfig display_config_;
  TDesktopLayout layout_;
  bool layout_event_ = false;
  // The bitmap file whose frame links may exist.
  std::string links_of_;
  int next_slot_ = 0;
};

}  // namespace

std::unique_ptr<TDesktop> CreateGnomeDesktop(TReporter& reporter, std::string reason) {
  return std::make_unique<TGnomeDesktop>(reporter, std::move(reason));
}

}  // namespace dayarc::platform::linux_desktop
