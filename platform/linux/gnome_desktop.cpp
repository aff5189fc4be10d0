// The GNOME binding: org.gnome.desktop.background through gsettings.
#include "platform/linux/gnome_desktop.h"

#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/linux/frame_links.h"
#include "platform/linux/gnome_display_config.h"
#include "platform/linux/linux_desktop.h"
#include "platform/linux/session_watch.h"
#include "platform/linux/wait.h"
#include "platform/linux/x11_desktop.h"
#include "platform/stop_requests.h"

namespace dayarc::platform::linux_desktop {
namespace {

constexpr const char* kBackgroundSchema = "org.gnome.desktop.background";
// gnome-shell owns it for the whole session, on X11 and on Wayland:
//   gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus
//     --method org.freedesktop.DBus.GetNameOwner org.gnome.Shell
constexpr const char* kShellBusName = "org.gnome.Shell";
constexpr const char* kTopic = "gnome";

// Each frame is set as a fresh hard link of the bitmap file (TFrameLinks),
// because GNOME keeps a picture it has loaded under its URI (see
// CreateGnomeDesktop for the names). The monitors
// come from Mutter (TDisplayConfig); one monitor takes the frame zoomed as
// ever, several one picture spanned over them all.
class TGnomeDesktop final : public TDesktop {
 public:
  TGnomeDesktop(TReporter& reporter, std::string reason, TCommandRunner run, bool with_session, int first_slot)
      : reporter_(reporter), reason_(std::move(reason)), run_(std::move(run)), links_(first_slot) {
    if (with_session) {
      display_config_ = std::make_unique<TDisplayConfig>();
      watch_ = std::make_unique<TSessionWatch>(std::vector<std::string>{kBackgroundSchema}, kShellBusName);
    }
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
    ShowFile(files.front(), OptionsFor(layout));
  }

  bool SetDesktopWallpaper(const std::string& value) override {
    if (value.empty() || value == GNOME_DEFAULT_BACKGROUND) return ShowDefault();
    if (const std::optional<TGnomeBackground> saved = ParseGnomeToken(value)) {
      // A key that could not be read when it was kept is left as it is.
      bool fine = saved->PictureOptions.empty() || Run({"gsettings", "set", kBackgroundSchema, "picture-options",
                                                        saved->PictureOptions});
      fine = (saved->PictureUri.empty() ||
              Run({"gsettings", "set", kBackgroundSchema, "picture-uri", saved->PictureUri})) &&
             fine;
      fine = (saved->PictureUriDark.empty() ||
              Run({"gsettings", "set", kBackgroundSchema, "picture-uri-dark", saved->PictureUriDark})) &&
             fine;
      if (fine && !saved->PictureUri.empty()) {
        fine = PictureReads([&](const std::string& now) { return now == saved->PictureUri; });
      }
      Settled(fine);
      links_.RemoveAll();
      return fine;
    }
    if (!NamesExistingFile(value)) {
      reporter_.Report("gnome-value", RefusedValueText("gnome", value));
      ShowDefault();
      return false;
    }
    return ShowFile(value, OptionsFor(layout_));
  }

  std::string GetDesktopWallpaper() override {
    const std::string uri_text = ReadKey("picture-uri");
    if (uri_text.empty()) return std::string();
    if (const std::optional<std::string> path = PathOf(uri_text)) {
      // A frame of ours: this run's, or one a run that was killed left.
      if (std::optional<std::string> file = WallpaperFileOfFrameLink(*path)) {
        links_.Showing(*path);
        if (const std::optional<std::string> dark = PathOf(ReadKey("picture-uri-dark"))) links_.Showing(*dark);
        return *file;
      }
    }
    return FormatGnomeToken({uri_text, ReadKey("picture-uri-dark"), ReadKey("picture-options")});
  }

  std::string NeutralWallpaper() override { return std::string(GNOME_DEFAULT_BACKGROUND); }
  std::string FolderProblem(const std::string& folder) override { return Utf8FolderProblem("gnome", folder); }

  bool NamesNoPicture(const std::string& value) override {
    if (TDesktop::NamesNoPicture(value)) return true;
    const std::optional<TGnomeBackground> background = ParseGnomeToken(value);
    if (!background) return false;
    // A picture whose file is gone (a frame of an ended session that GNOME
    // still names) shows GNOME's plain colour.
    const std::optional<std::string> path = PathOf(background->PictureUri);
    return path && access(path->c_str(), F_OK) != 0;
  }

  std::string DescribeWallpaper(const std::string& value) override {
    if (const std::optional<TGnomeBackground> background = ParseGnomeToken(value)) {
      if (const std::optional<std::string> path = PathOf(background->PictureUri)) return *path;
      return background->PictureUri;
    }
    return value;
  }

  void PollMessages() override {
    if (display_config_ && display_config_->TakeMonitorsChanged()) layout_event_ = true;
  }

  TWake WaitUntil(std::chrono::system_clock::time_point deadline) override {
    PollMessages();
    if (const std::optional<TWake> wake = Woken()) return *wake;
    std::vector<TWatchedDescriptor> watched;
    if (display_config_ && display_config_->Descriptor() >= 0) {
      watched.push_back({display_config_->Descriptor(), [this]() -> std::optional<TWake> {
                           PollMessages();
                           return Woken();
                         }});
    }
    if (watch_ && watch_->Descriptor() >= 0) {
      watched.push_back({watch_->Descriptor(), [this]() -> std::optional<TWake> { return Woken(); }});
    }
    return WaitForWake(deadline, watched);
  }
  bool StopRequested() override { return PoliteStopRequested(); }
  // gnome-shell is gone: nothing is left to hand a picture to.
  bool Lost() override { return watch_ && watch_->Lost(); }

 private:
  // MonitorsChanged also comes for changes the picture does not care about
  // (a refresh rate, a monitor's settings); only a new layout wakes.
  std::optional<TWake> Woken() {
    if (Lost()) return TWake::Stop;
    if (watch_ && watch_->TakeWallpaperChanged()) return TWake::WallpaperChanged;
    if (!layout_event_) return std::nullopt;
    layout_event_ = false;
    if (AskLayout() == layout_) return std::nullopt;
    return TWake::LayoutChanged;
  }

  // Mutter's layout; without it the X screen's size, or 1920x1080.
  TDesktopLayout AskLayout() {
    std::string problem = "no session bus";
    if (display_config_) {
      if (std::optional<TDesktopLayout> layout = display_config_->CurrentLayout(&problem)) {
        reporter_.Clear("gnome-monitors");
        return *layout;
      }
    }
    const TScreenSize fallback = X11ScreenSizeOrFallback();
    if (display_config_) {
      reporter_.Report("gnome-monitors", "Cannot read GNOME's monitors (" + problem + "); painting for " +
                                             std::to_string(fallback.Width) + "x" + std::to_string(fallback.Height));
    }
    return SingleMonitorLayout(fallback);
  }

  static const char* OptionsFor(const TDesktopLayout& layout) {
    return layout.Monitors.size() > 1 ? "'spanned'" : "'zoom'";
  }

  static std::optional<std::string> PathOf(const std::string& uri_text) {
    const std::optional<std::string> uri = ParseGVariantString(uri_text);
    return uri ? FilePathFromUri(*uri) : std::nullopt;
  }

  // GNOME's own default picture: the three keys reset, and no name of ours
  // left in picture-uri.
  bool ShowDefault() {
    bool fine = true;
    for (const char* key : {"picture-options", "picture-uri", "picture-uri-dark"}) {
      fine = Run({"gsettings", "reset", kBackgroundSchema, key}) && fine;
    }
    if (fine) {
      fine = PictureReads([](const std::string& now) {
        const std::optional<std::string> path = PathOf(now);
        return ParseGVariantString(now) && !(path && WallpaperFileOfFrameLink(*path));
      });
    }
    Settled(fine);
    links_.RemoveAll();
    return fine;
  }

  // Whether picture-uri, read back, passes check; a failure is noted.
  template <typename TCheck>
  bool PictureReads(const TCheck& check) {
    const std::string now = ReadKey("picture-uri");
    if (check(now)) return true;
    if (failure_.empty()) {
      failure_ = std::string("gsettings reads ") + kBackgroundSchema + " picture-uri as " +
                 (now.empty() ? std::string("nothing") : now) + " after it was handed back";
    }
    return false;
  }

  bool ShowFile(const std::string& file, const char* options) {
    const std::string uri = QuoteGVariantString(FileUri(links_.Next(AbsolutePath(file))));
    const bool fine = Run({"gsettings", "set", kBackgroundSchema, "picture-options", options}) &&
                      Run({"gsettings", "set", kBackgroundSchema, "picture-uri", uri}) &&
                      Run({"gsettings", "set", kBackgroundSchema, "picture-uri-dark", uri});
    Settled(fine);
    // The link of the frame before stays while the new one could not be set.
    if (fine) links_.Settle();
    return fine;
  }

  // One line of gsettings output; "" when there is not exactly one.
  std::string ReadKey(const char* key) {
    std::string output;
    if (run_({"gsettings", "get", kBackgroundSchema, key}, &output) != 0) return std::string();
    while (!output.empty() && (output.back() == '\n' || output.back() == ' ')) output.pop_back();
    if (output.find('\n') != std::string::npos) return std::string();
    return output;
  }

  bool Run(const std::vector<std::string>& argv) {
    const int status = run_(argv, nullptr);
    if (status == 0) return true;
    if (failure_.empty()) {
      failure_ = "gsettings " + argv[1] + " " + argv[2] + " " + argv[3] + ": " + CommandFailureText(status);
    }
    return false;
  }

  void Settled(bool fine) {
    if (fine) {
      reporter_.Clear(kTopic);
    } else {
      reporter_.Report(kTopic, failure_);
    }
    failure_.clear();
  }

  TReporter& reporter_;
  std::string reason_;
  TCommandRunner run_;
  std::unique_ptr<TDisplayConfig> display_config_;
  std::unique_ptr<TSessionWatch> watch_;
  TDesktopLayout layout_;
  bool layout_event_ = false;
  TFrameLinks links_;
  std::string failure_;
};

}  // namespace

std::unique_ptr<TDesktop> CreateGnomeDesktop(TReporter& reporter, std::string reason, TCommandRunner run,
                                             bool with_session, int first_slot) {
  // gsettings list-keys org.gnome.desktop.background
  const int status = run({"gsettings", "list-keys", kBackgroundSchema}, nullptr);
  if (status != 0) {
    reporter.Report(kTopic, std::string("The settings schema ") + kBackgroundSchema + " cannot be read (gsettings " +
                                CommandFailureText(status) + ")");
    return nullptr;
  }
  return std::make_unique<TGnomeDesktop>(reporter, std::move(reason), std::move(run), with_session, first_slot);
}

std::unique_ptr<TDesktop> CreateGnomeDesktop(TReporter& reporter, std::string reason) {
  // GNOME Shell keeps a picture it has loaded under its URI for as long as
  // it runs, also after the file went: a run after another in the same
  // session must not use the names that one used. Two slots of this
  // process's own.
  return CreateGnomeDesktop(reporter, std::move(reason), SystemCommandRunner(), true, 2 * static_cast<int>(getpid()));
}

}  // namespace dayarc::platform::linux_desktop
