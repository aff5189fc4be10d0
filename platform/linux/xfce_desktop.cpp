// The XFCE binding. xfdesktop keeps one backdrop for each monitor (named
// after its RandR output) and workspace:
//   xfconf-query -c xfce4-desktop -p /backdrop/screen0/monitorHDMI-1/workspace0/last-image -n -t string -s FILE
// and image-style 5 (zoom) beside it, with backdrop-cycle-enable off so that
// xfdesktop's own slide show does not take the frame away. Every workspace
// gets the frame, so that switching shows the same sky.
#include "platform/linux/xfce_desktop.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/linux/frame_links.h"
#include "platform/linux/linux_desktop.h"
#include "platform/linux/saved_values.h"
#include "platform/linux/session_watch.h"
#include "platform/stop_requests.h"

namespace dayarc::platform::linux_desktop {
namespace {

constexpr const char* kChannel = "xfce4-desktop";
constexpr std::string_view kSavedPrefix = "xfce-backdrop:";
constexpr std::string_view kNeutral = "xfce-default-backdrop";
constexpr std::string_view kImageKey = "/last-image";

// The properties of a backdrop that a frame sets, the picture last; the
// user's are saved and handed back.
struct TBackdropKey {
  std::string_view Key;
  const char* Type;
  // Ours; null for the picture.
  const char* Value;
};
// GetDesktopWallpaper takes the first two entries by index, so a moved or added entry needs a
// matching change there.
constexpr TBackdropKey kBackdropKeys[] = {
    {"/image-style", "int", "5"},
    {"/backdrop-cycle-enable", "bool", "false"},
    {kImageKey, "string", nullptr},
};

// Matches by ending, since monitor and workspace make the front of the path vary. Null makes a
// restore pass over a saved property that no frame sets.
const TBackdropKey* KeyOf(std::string_view property) {
  for (const TBackdropKey& key : kBackdropKeys) {
    if (property.ends_with(key.Key)) return &key;
  }
  return nullptr;
}

std::string BackdropPath(const std::string& output, int workspace) {
  return "/backdrop/screen0/monitor" + output + "/workspace" + std::to_string(workspace);
}

// Takes off only the one newline that ends the command's output; further ones stay, as they may
// belong to the value.
std::string TrimmedLine(std::string text) {
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// Every change goes through Set or Reset, each of which runs one xfconf-query command. Check keeps
// the first failure of a batch in failure_, and Settled reports or clears it at the batch's end,
// so an operation that changes properties must finish with Settled. touched_ grows with each Set
// and is what a later restore uses to find properties the saved value does not list.
class TXfceDesktop final : public TDesktop {
 public:
  TXfceDesktop(TReporter& reporter, std::string reason, TCommandRunner run, std::unique_ptr<TMonitorSource> monitors,
               std::unique_ptr<TSessionWatch> watch)
      : reporter_(reporter),
        reason_(std::move(reason)),
        run_(std::move(run)),
        monitors_(std::move(monitors)),
        watch_(std::move(watch)) {}

  std::string Name() const override { return "xfce"; }
  std::string Reason() const override { return reason_; }

  // xfdesktop draws on the monitors that GTK lists: those an output drives.
  TDesktopLayout Layout() override {
    TDesktopLayout layout;
    layout.Mode = TPictureMode::PerMonitor;
    layout.Canvas = monitors_->Screen();
    for (const TScreenMonitor& monitor : monitors_->Monitors()) {
      // Monitors without an output are left out, as a backdrop's path is built from the output's
      // name. That name replaces the monitor's own below, and BackdropPath relies on it.
      if (monitor.Output.empty()) continue;
      layout.Monitors.push_back(monitor.Monitor);
      layout.Monitors.back().Name = monitor.Output;
    }
    if (layout.Monitors.empty()) layout.Monitors.push_back(TMonitor{"screen", layout.Canvas, true});
    return layout;
  }

  // Runs one command for each monitor, workspace and key: two monitors with four workspaces take 2
  // * 4 * 3 = 24. A failure does not end the loops, so the other backdrops still get the frame.
  void SetWallpapers(const TDesktopLayout& layout, const std::vector<std::string>& files) override {
    const int workspaces = WorkspaceCount();
    bool fine = true;
    for (std::size_t i = 0; i < layout.Monitors.size() && i < files.size(); ++i) {
      // The path stored is the one links_ gives, not the file's own. GetDesktopWallpaper turns
      // such a path back into the file with WallpaperFileOfFrameLink.
      const std::string shown = links_.Next(files[i]);
      for (int workspace = 0; workspace < workspaces; ++workspace) {
        const std::string backdrop = BackdropPath(layout.Monitors[i].Name, workspace);
        for (const TBackdropKey& key : kBackdropKeys) {
          // Set stands before && so that it still runs once fine is false. The other way round,
          // the first failure would skip the remaining properties.
          fine = Set(backdrop + std::string(key.Key), key.Type, key.Value ? key.Value : shown) && fine;
        }
      }
    }
    Settled(fine);
    if (fine) links_.Settle();
    last_frame_set_ = fine;
  }

  // Takes three kinds of value: empty or the neutral name resets to the default, a saved list is
  // put back line by line, and anything else must be an existing file, which is shown on every
  // monitor. True means that the value asked for was taken.
  bool SetDesktopWallpaper(const std::string& value) override {
    if (value.empty() || value == kNeutral) return ShowDefault();
    if (const auto saved = ParseSavedValues(kSavedPrefix, value)) {
      // Starts as a copy of what this run has set and loses each property the saved list names.
      // What remains had no saved value and is reset below. It has to be a copy, because Set adds
      // to touched_ meanwhile.
      std::set<std::string> left = touched_;
      // The pictures as they must read afterwards; nullopt: no such property.
      std::vector<std::pair<std::string, std::optional<std::string>>> pictures;
      bool fine = true;
      for (const std::string& line : *saved) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        const std::string property = line.substr(0, tab);
        const std::string text = line.substr(tab + 1);
        left.erase(property);
        const TBackdropKey* key = KeyOf(property);
        if (!key) continue;
        // GetDesktopWallpaper writes "-" for a property that had no value, so putting it back
        // means removing ours.
        if (text == "-") {
          fine = Reset(property) && fine;
          if (key->Key == kImageKey) pictures.emplace_back(property, std::nullopt);
        } else if (key->Key == kImageKey) {
          if (const std::optional<std::string> path = ParseGVariantString(text)) {
            fine = Set(property, "string", *path) && fine;
            pictures.emplace_back(property, *path);
          }
        } else {
          fine = Set(property, key->Type, text) && fine;
        }
      }
      for (const std::string& property : left) {
        fine = Reset(property) && fine;
        if (property.ends_with(kImageKey)) pictures.emplace_back(property, std::nullopt);
      }
      // The exit status alone is not relied on for the pictures: they are read again, though only
      // when every command succeeded, so that an earlier failure stays the one reported.
      fine = fine && ReadsBack(pictures);
      Settled(fine);
      // The links go last, since until the writes above a backdrop may still name one.
      links_.RemoveAll();
      return fine;
    }
    if (!NamesExistingFile(value)) {
      // The message has a topic of its own because ShowDefault ends in Settled, which clears
      // "xfce" on success and would take the message with it.
      reporter_.Report("xfce-value", RefusedValueText("xfce", value));
      ShowDefault();
      return false;
    }
    const TDesktopLayout layout = Layout();
    // The files are matched to monitors by index, so the one path is repeated for each.
    // SetWallpapers returns nothing; its outcome is read from last_frame_set_.
    SetWallpapers(layout, std::vector<std::string>(layout.Monitors.size(), value));
    return last_frame_set_;
  }

  // The backdrops of every monitor and workspace as they are now.
  std::string GetDesktopWallpaper() override {
    const TDesktopLayout layout = Layout();
    const int workspaces = WorkspaceCount();
    std::vector<std::string> lines;
    for (const TMonitor& monitor : layout.Monitors) {
      for (int workspace = 0; workspace < workspaces; ++workspace) {
        const std::string backdrop = BackdropPath(monitor.Name, workspace);
        // The picture first, so that a killed run's frame is found at once.
        for (const std::string_view key : {kImageKey, kBackdropKeys[0].Key, kBackdropKeys[1].Key}) {
          const std::string property = backdrop + std::string(key);
          const std::optional<std::string> value = Get(property);
          // lines is empty only for the very first property, the picture of the first monitor's
          // workspace 0. That one alone decides whether a frame of ours is showing; after it, the
          // values are simply collected.
          if (key == kImageKey && value && lines.empty()) {
            // A frame of ours: this run's, or one a run that was killed left.
            if (std::optional<std::string> file = WallpaperFileOfFrameLink(*value)) {
              links_.Showing(*value);
              return *file;
            }
          }
          // Each line is the property, a tab and the value, such as ".../workspace0/image-style",
          // tab, "5". Only pictures are quoted, and the readers undo that with
          // ParseGVariantString, so both sides must change together.
          std::string text = !value ? "-" : key == kImageKey ? QuoteGVariantString(*value) : *value;
          lines.push_back(property + '\t' + text);
        }
      }
    }
    return FormatSavedValues(kSavedPrefix, lines);
  }

  std::string NeutralWallpaper() override { return std::string(kNeutral); }

  // No backdrop names a picture that is there: xfdesktop shows its colour.
  bool NamesNoPicture(const std::string& value) override {
    // For a saved list, one picture that exists is enough for false. Unset, empty and unreadable
    // entries and paths to missing files count as no picture, so a list made up of these gives
    // true.
    if (TDesktop::NamesNoPicture(value)) return true;
    const auto saved = ParseSavedValues(kSavedPrefix, value);
    if (!saved) return false;
    for (const std::string& line : *saved) {
      const std::size_t tab = line.find('\t');
      if (tab == std::string::npos || !std::string_view(line).substr(0, tab).ends_with(kImageKey)) continue;
      const std::optional<std::string> path = ParseGVariantString(line.substr(tab + 1));
      if (path && !path->empty() && access(path->c_str(), F_OK) == 0) return false;
    }
    return true;
  }

  // Gives the first picture in a saved list that can be read as a path, and the value unchanged
  // when there is none or it is not a list.
  std::string DescribeWallpaper(const std::string& value) override {
    if (const auto saved = ParseSavedValues(kSavedPrefix, value)) {
      for (const std::string& line : *saved) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos || !std::string_view(line).substr(0, tab).ends_with(kImageKey)) continue;
        if (const std::optional<std::string> path = ParseGVariantString(line.substr(tab + 1))) return *path;
      }
    }
    return value;
  }

  void PollMessages() override { monitors_->Serve(); }
  TWake WaitUntil(std::chrono::system_clock::time_point deadline) override {
    // Without a usable watch only the monitors and the deadline can end the wait.
    if (!watch_ || watch_->Descriptor() < 0) return WaitForWakeOrLayout(monitors_.get(), deadline);
    // Asked before waiting, because a change that was already read from the connection need not
    // make the descriptor ready again.
    if (watch_->TakeWallpaperChanged()) return TWake::WallpaperChanged;
    return WaitForWakeOrLayout(monitors_.get(), deadline,
                               {{watch_->Descriptor(), [this]() -> std::optional<TWake> {
                                   // The descriptor can become ready for traffic that holds no
                                   // wallpaper change, and then no wake is given.
                                   if (watch_->TakeWallpaperChanged()) return TWake::WallpaperChanged;
                                   return std::nullopt;
                                 }}});
  }
  bool StopRequested() override { return PoliteStopRequested(); }
  bool Lost() override { return monitors_ && monitors_->Lost(); }

 private:
  // xfdesktop's own default: the backdrops of every monitor there is, and
  // whatever else this run has set, without a value of ours.
  bool ShowDefault() {
    // Starting from touched_ covers monitors that were unplugged since a frame was set on them,
    // which Layout no longer lists. The set drops duplicates, so a property in both sources is
    // reset once.
    std::set<std::string> properties = touched_;
    const int workspaces = WorkspaceCount();
    for (const TMonitor& monitor : Layout().Monitors) {
      for (int workspace = 0; workspace < workspaces; ++workspace) {
        for (const TBackdropKey& key : kBackdropKeys) {
          properties.insert(BackdropPath(monitor.Name, workspace) + std::string(key.Key));
        }
      }
    }
    bool fine = true;
    std::vector<std::pair<std::string, std::optional<std::string>>> pictures;
    for (const std::string& property : properties) {
      fine = Reset(property) && fine;
      if (property.ends_with(kImageKey)) pictures.emplace_back(property, std::nullopt);
    }
    fine = fine && ReadsBack(pictures);
    Settled(fine);
    links_.RemoveAll();
    return fine;
  }

  // Whether each picture property reads as expected; the first that does
  // not is the failure said.
  bool ReadsBack(const std::vector<std::pair<std::string, std::optional<std::string>>>& pictures) {
    // nullopt on both sides is a match: the property was to be unset and reads so. The check stops
    // at the first difference.
    for (const auto& [property, expected] : pictures) {
      const std::optional<std::string> now = Get(property);
      if (now == expected) continue;
      if (failure_.empty()) {
        failure_ = "xfconf-query reads " + property + " as " + (now ? "\"" + *now + "\"" : std::string("unset")) +
                   " after setting it to " + (expected ? "\"" + *expected + "\"" : std::string("unset"));
      }
      return false;
    }
    return true;
  }

  // xfwm4's count, or as many as xfdesktop has backdrops for.
  int WorkspaceCount() {
    // Takes the larger of two counts, so that backdrops of workspaces beyond xfwm4's number are
    // covered too. It is at least 1, even if both commands fail, and at most 64, which bounds the
    // commands run for each monitor.
    int count = 1;
    if (const std::optional<std::string> text = Get("/general/workspace_count", "xfwm4")) {
      int value = 0;
      const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
      // The whole text must be a positive number; "4 rows" or "0" leaves the count at 1.
      if (error == std::errc() && end == text->data() + text->size() && value > 0) count = std::min(value, 64);
    }
    std::string listing;
    if (run_({"xfconf-query", "-c", kChannel, "-l"}, &listing) == 0) {
      for (std::size_t at = listing.find("/workspace"); at != std::string::npos;
           at = listing.find("/workspace", at + 1)) {
        int index = 0;
        // 10 is the length of "/workspace". A listed ".../workspace3/last-image" gives index 3 and
        // so a count of at least 4, as workspaces are numbered from 0. A match without a number
        // after it is passed over.
        const char* digits = listing.data() + at + 10;
        const auto [end, error] = std::from_chars(digits, listing.data() + listing.size(), index);
        if (error == std::errc() && end != digits && index < 64) count = std::max(count, index + 1);
      }
    }
    return count;
  }

  // Any nonzero exit status reads as nullopt, which callers take as a property without a value.
  std::optional<std::string> Get(const std::string& property, const char* channel = kChannel) {
    std::string output;
    if (run_({"xfconf-query", "-c", channel, "-p", property}, &output) != 0) return std::nullopt;
    return TrimmedLine(std::move(output));
  }

  bool Set(const std::string& property, const char* type, const std::string& value) {
    // Noted before the command runs, so that a write reported as failed is still undone later.
    touched_.insert(property);
    // -n creates the property where it does not exist yet, and needs the type given with -t to do
    // so.
    return Check(run_({"xfconf-query", "-c", kChannel, "-p", property, "-n", "-t", type, "-s", value}, nullptr),
                 property);
  }

  bool Reset(const std::string& property) {
    return Check(run_({"xfconf-query", "-c", kChannel, "-p", property, "-r"}, nullptr), property);
  }

  // Keeps only the first failure of a batch, since one lost connection would make every later
  // command fail as well.
  bool Check(int status, const std::string& property) {
    if (status == 0) return true;
    if (failure_.empty()) failure_ = "xfconf-query could not set " + property + ": " + CommandFailureText(status);
    return false;
  }

  // Ends a batch: success clears the topic, failure reports the message kept. Emptying failure_
  // lets the next batch record its own first failure.
  void Settled(bool fine) {
    if (fine) {
      reporter_.Clear("xfce");
    } else {
      reporter_.Report("xfce", failure_);
    }
    failure_.clear();
  }

  TReporter& reporter_;
  std::string reason_;
  TCommandRunner run_;
  std::unique_ptr<TMonitorSource> monitors_;
  std::unique_ptr<TSessionWatch> watch_;
  TFrameLinks links_;
  // Every property this run has set, reset at exit unless the user's value
  // was saved.
  std::set<std::string> touched_;
  // The first failure since the last Settled; empty while all has gone well.
  std::string failure_;
  // Whether every property of the last frame was taken.
  bool last_frame_set_ = false;
};

}  // namespace

std::unique_ptr<TDesktop> CreateXfceDesktop(TReporter& reporter, std::string reason, TCommandRunner run,
                                            std::unique_ptr<TMonitorSource> monitors,
                                            std::unique_ptr<TSessionWatch> watch) {
  // Checked here because the class uses monitors_ without a test in Layout and PollMessages.
  if (!monitors) {
    reporter.Report("xfce", "XFCE needs an X display to list its monitors, and DISPLAY names none that opens");
    return nullptr;
  }
  // xfconf-query -c xfce4-desktop -l
  const int status = run({"xfconf-query", "-l"}, nullptr);
  // A trial run at creation, so that a missing or failing xfconf-query gives null here and not a
  // failure at every frame.
  if (status != 0) {
    reporter.Report(
        "xfce", std::string("xfconf-query cannot read the ") + kChannel + " settings: " + CommandFailureText(status));
    return nullptr;
  }
  // The desktop keeps a reference to reporter, which must outlive it. run is moved only now, after
  // its use above.
  return std::make_unique<TXfceDesktop>(reporter, std::move(reason), std::move(run), std::move(monitors),
                                        std::move(watch));
}

// The watch is limited to kChannel, so changes in other xfconf channels are not asked for. Writes
// made by this binding are announced like anyone else's.
std::unique_ptr<TDesktop> CreateXfceDesktop(TReporter& reporter, std::string reason) {
  // xfconfd announces every change:
  //   dbus-monitor "type='signal',interface='org.xfce.Xfconf',member='PropertyChanged',arg0='xfce4-desktop'"
  return CreateXfceDesktop(reporter, std::move(reason), SystemCommandRunner(), CreateX11MonitorSource(),
                           std::make_unique<TSessionWatch>(
                               std::vector<std::string>{}, "",
                               std::vector<TWatchedSignal>{{"org.xfce.Xfconf", "PropertyChanged", kChannel}}));
}

}  // namespace dayarc::platform::linux_desktop
