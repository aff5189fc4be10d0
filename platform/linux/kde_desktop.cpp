/*
 * Puts pictures on a KDE Plasma desktop by running small scripts inside plasmashell and reading
 * back what they print. The script builders make the text, a runner carries it to Plasma, and
 * ParseKdeList turns the printed lines into the TKdeScreen rows the desktop class works from.
 * Screens are asked for anew at each use; about pictures, the class itself keeps just the hard
 * links of its frames. The wallpaper to put back later travels as a text token, written by
 * FormatKdeToken and read by ParseKdeToken. Plugin and image values are percent-encoded both ways,
 * so no tab, line end or quote in them can break a script or a field.
 */
#include "platform/linux/kde_desktop.h"

#include <gio/gio.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <map>

#include "platform/linux/command_runner.h"
#include "platform/linux/frame_links.h"
#include "platform/linux/linux_desktop.h"
#include "platform/linux/screen_monitors.h"
#include "platform/linux/session_watch.h"
#include "platform/linux/wait.h"
#include "platform/linux/x11_desktop.h"
#include "platform/stop_requests.h"

namespace dayarc::platform::linux_desktop {
namespace {

// gdbus call --session --dest org.kde.plasmashell --object-path /PlasmaShell
//   --method org.kde.PlasmaShell.evaluateScript 'print(desktops().length)'
constexpr const char* kPlasmaBusName = "org.kde.plasmashell";
constexpr const char* kPlasmaPath = "/PlasmaShell";
constexpr const char* kPlasmaInterface = "org.kde.PlasmaShell";
// The longest one call may take, in milliseconds; it is passed through HelperLimitMs, which can
// shorten it once a stop was asked.
constexpr int kCallTimeoutMs = 20000;

// Plasma's FillMode for an image that covers the screen, cropped.
constexpr int kFillModeCrop = 2;

// A string for the script: only unreserved characters and escapes reach
// the script's text, so no value can change what the script does.
std::string ScriptString(std::string_view text) { return "decodeURIComponent(\"" + PercentEncode(text) + "\")"; }

// The result holds one field more than there are separators, so an empty line gives one empty
// field and "a\t\tb" gives "a", "" and "b". The callers' field counts rely on empty fields being
// kept. The views point into the caller's text and must not outlive it.
std::vector<std::string_view> SplitFields(std::string_view line, char separator) {
  std::vector<std::string_view> fields;
  for (;;) {
    const std::size_t at = line.find(separator);
    fields.push_back(line.substr(0, at));
    if (at == std::string_view::npos) return fields;
    line.remove_prefix(at + 1);
  }
}

// The whole text must be one decimal number: "" and "12px" give nullopt, as does a value too large
// for int. A leading minus is accepted, which screens left of or above the origin need, as in
// "-1920".
std::optional<int> ParseInt(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Expects the script's variable d to be the desktop at hand. readConfig and writeConfig act on the
// group selected last, so this has to stand before them in each script.
constexpr const char* kSelectImageGroup = "d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];\n";

// The reply of a call in flight.
struct TCallReply {
  // Owned by the caller once Done is set: one of Reply and Error is then filled, and whichever it
  // is has to be released.
  GVariant* Reply = nullptr;
  GError* Error = nullptr;
  bool Done = false;
};

// evaluateScript, waited for in slices so that a stop asked meanwhile cuts
// the wait to the stop's limit (a Plasma that hangs must not hold the exit).
std::optional<std::string> EvaluateOnSessionBus(const std::string& script, std::string* problem) {
  using std::chrono::milliseconds;
  using std::chrono::steady_clock;
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    if (problem) *problem = error ? error->message : "no session bus";
    if (error) g_error_free(error);
    return std::nullopt;
  }
  // Read before the limit is worked out. A stop that arrives between the two lines then still
  // counts as new, and the loop below sets a cut for it.
  const bool stopping_at_start = PoliteStopRequested();
  const int limit_ms = HelperLimitMs(kCallTimeoutMs);
  if (limit_ms <= 0) {
    g_object_unref(bus);
    if (problem) *problem = "Plasma was not asked: the time for the desktop after the stop is used up";
    return std::nullopt;
  }
  // The call's callback is delivered to the context that was the thread's default when the call
  // began, so the push has to come before the call. With a context of its own, the loop below runs
  // nothing but this call and its timer.
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  GCancellable* cancellable = g_cancellable_new();
  TCallReply call;
  // The flag keeps the bus from starting a plasmashell where none runs. The reply type is fixed to
  // one string, so a reply of another shape arrives as an error and the unpacking below can rely
  // on "(s)".
  g_dbus_connection_call(
      bus, kPlasmaBusName, kPlasmaPath, kPlasmaInterface, "evaluateScript", g_variant_new("(s)", script.c_str()),
      G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, limit_ms,
      cancellable,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* reply = static_cast<TCallReply*>(data);
        reply->Reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &reply->Error);
        reply->Done = true;
      },
      &call);
  std::optional<steady_clock::time_point> cut;
  bool cut_short = false;
  // Runs until the callback has fired, even after a cancel: the callback writes into call, which
  // lives on this stack frame, so leaving sooner would let it write to dead memory.
  while (!call.Done) {
    if (!stopping_at_start && !cut && PoliteStopRequested()) {
      // Set once, when the stop is first seen. If the stop was there at the start, limit_ms was
      // already worked out under it and the call's own timeout is enough.
      cut = steady_clock::now() + milliseconds(HelperLimitMs(kCallTimeoutMs));
    }
    if (cut && steady_clock::now() >= *cut && !cut_short) {
      cut_short = true;
      g_cancellable_cancel(cancellable);
    }
    // A timer wakes the loop to look at the stop again.
    GSource* tick = g_timeout_source_new(20);
    g_source_set_callback(tick, [](gpointer) { return G_SOURCE_REMOVE; }, nullptr, nullptr);
    g_source_attach(tick, context);
    g_main_context_iteration(context, TRUE);
    // The reply may have ended the iteration before the timer fired; destroying the source here
    // keeps unfired ticks from piling up in the context.
    g_source_destroy(tick);
    g_source_unref(tick);
  }
  g_object_unref(cancellable);
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
  g_object_unref(bus);
  // The reply is looked at before cut_short, so an answer that came in just ahead of the cancel is
  // still used.
  if (!call.Reply) {
    if (problem) {
      *problem = cut_short    ? "Plasma did not answer within " + StopLimitText() + " of the stop"
                 : call.Error ? call.Error->message
                              : "no answer";
    }
    if (call.Error) g_error_free(call.Error);
    return std::nullopt;
  }
  if (call.Error) g_error_free(call.Error);
  // "&s" lends a pointer into the reply instead of a copy, so the text has to be copied before the
  // reply is released.
  const gchar* printed = nullptr;
  g_variant_get(call.Reply, "(&s)", &printed);
  std::string text = printed ? printed : "";
  g_variant_unref(call.Reply);
  return text;
}

class TKdeDesktop final : public TDesktop {
 public:
  TKdeDesktop(TPlasmaScriptRunner runner, TReporter& reporter, std::string reason,
              std::unique_ptr<TSessionWatch> watch, std::unique_ptr<TMonitorSource> x11)
      : runner_(std::move(runner)),
        reporter_(reporter),
        reason_(std::move(reason)),
        watch_(std::move(watch)),
        x11_(std::move(x11)) {}

  std::string Name() const override { return "kde"; }
  std::string Reason() const override { return reason_; }

  // Each monitor is named after its Plasma screen number, "screen1" for screen 1, and
  // SetWallpapers reads the number back out of the name. Screen 0 is taken as the primary one and
  // goes first.
  TDesktopLayout Layout() override {
    const std::vector<TKdeScreen> screens = ListScreens();
    TDesktopLayout layout;
    layout.Mode = TPictureMode::PerMonitor;
    for (const TKdeScreen& screen : screens) {
      layout.Monitors.push_back({"screen" + std::to_string(screen.Screen), screen.Area, screen.Screen == 0});
    }
    // Plasma gave no usable screen, or did not answer: one screen of the X11 or fallback size
    // stands in, so that the layout is never empty.
    if (layout.Monitors.empty()) {
      const TScreenSize size = X11ScreenSizeOrFallback();
      layout.Monitors.push_back({"screen0", {0, 0, size.Width, size.Height}, true});
    }
    std::stable_sort(layout.Monitors.begin(), layout.Monitors.end(),
                     [](const TMonitor& a, const TMonitor& b) { return a.Primary && !b.Primary; });
    return layout;
  }

  // files[i] belongs to layout.Monitors[i]; whatever is left over in the longer list is ignored.
  void SetWallpapers(const TDesktopLayout& layout, const std::vector<std::string>& files) override {
    // Plasma keeps a picture it has loaded under its name, so each frame is
    // shown through a fresh hard link (TFrameLinks).
    std::map<std::string, std::string> shown;
    std::vector<std::pair<int, std::string>> screen_images;
    for (std::size_t i = 0; i < layout.Monitors.size() && i < files.size(); ++i) {
      const std::optional<int> screen = ParseInt(std::string_view(layout.Monitors[i].Name).substr(6));
      if (!layout.Monitors[i].Name.starts_with("screen") || !screen) continue;
      // Screens that show the same file share one link: with two monitors and one file, Next is
      // called once and both screens get the same URI.
      auto found = shown.find(files[i]);
      if (found == shown.end()) found = shown.emplace(files[i], links_.Next(files[i])).first;
      screen_images.emplace_back(*screen, FileUri(found->second));
    }
    if (screen_images.empty()) return;
    // The links of the frame before stay while the new one could not be set.
    if (Run(KdeShowScript(screen_images))) links_.Settle();
  }

  // Takes a token of GetDesktopWallpaper, the default ("" or KDE_DEFAULT_WALLPAPER), or the path
  // of an existing file for all screens. Anything else is reported and the default is put up in
  // its place, but the result is then false. A true result also needs Plasma to read back what was
  // written.
  bool SetDesktopWallpaper(const std::string& value) override {
    std::vector<TKdeScreen> wanted;
    bool fine = false;
    if (const std::optional<std::vector<TKdeScreen>> saved = ParseKdeToken(value)) {
      wanted = *saved;
      fine = Run(KdeRestoreScript(wanted)).has_value();
    } else if (value.empty() || value == KDE_DEFAULT_WALLPAPER || !NamesExistingFile(value)) {
      if (!value.empty() && value != KDE_DEFAULT_WALLPAPER) reporter_.Report("kde-value", RefusedValueText("kde", value));
      wanted = ListScreens();
      // An empty Image under org.kde.image is how Plasma's default is asked for; the plugin is set
      // too, since another one would not draw from this value.
      for (TKdeScreen& screen : wanted) {
        screen.Plugin = "org.kde.image";
        screen.Image.clear();
      }
      fine = Run(KdeRestoreScript(wanted)).has_value() && (value.empty() || value == KDE_DEFAULT_WALLPAPER);
    } else {
      std::vector<std::pair<int, std::string>> all;
      for (TKdeScreen& screen : ListScreens()) {
        all.emplace_back(screen.Screen, FileUri(value));
        screen.Plugin = "org.kde.image";
        screen.Image = FileUri(value);
        // Keeps the exact URI text handed to Plasma, because ReadsBack compares the strings as
        // they are.
        wanted.push_back(screen);
      }
      fine = Run(KdeShowScript(all)).has_value();
    }
    links_.RemoveAll();
    return fine && ReadsBack(wanted);
  }

  std::string GetDesktopWallpaper() override {
    // Read afresh before every frame: Plasma announces nothing we could hear.
    const std::vector<TKdeScreen> screens = ListScreens();
    // A frame of ours: this run's, or one a run that was killed left.
    std::optional<std::string> ours;
    // Goes on after the first frame found, so that links_ hears of each link still on a screen;
    // the file returned is that of the lowest-numbered screen showing a frame.
    for (const TKdeScreen& screen : screens) {
      const std::optional<std::string> path = FilePathFromUri(screen.Image);
      if (!path) continue;
      if (std::optional<std::string> file = WallpaperFileOfFrameLink(*path)) {
        links_.Showing(*path);
        if (!ours) ours = *file;
      }
    }
    if (ours) return *ours;
    // No screens means that Plasma did not answer or listed none. An empty value is returned, not
    // a token without screens, which would restore nothing.
    if (screens.empty()) return std::string();
    return FormatKdeToken(screens);
  }

  std::string NeutralWallpaper() override { return std::string(KDE_DEFAULT_WALLPAPER); }
  // decodeURIComponent refuses what is not UTF-8.
  std::string FolderProblem(const std::string& folder) override { return Utf8FolderProblem("kde", folder); }

  // Plasma's own default on every screen (an empty Image), or pictures whose
  // files are gone.
  bool NamesNoPicture(const std::string& value) override {
    if (TDesktop::NamesNoPicture(value)) return true;
    const std::optional<std::vector<TKdeScreen>> screens = ParseKdeToken(value);
    if (!screens) return false;
    for (const TKdeScreen& screen : *screens) {
      if (screen.Plugin != "org.kde.image") return false;
      const std::optional<std::string> path = ImagePath(screen.Image);
      if (!screen.Image.empty() && (!path || access(path->c_str(), F_OK) == 0)) return false;
    }
    return true;
  }

  // For a token, gives the picture of the first screen that has one, as a path where it can be
  // made into one. A token whose images are all empty comes back unchanged.
  std::string DescribeWallpaper(const std::string& value) override {
    if (const std::optional<std::vector<TKdeScreen>> screens = ParseKdeToken(value)) {
      for (const TKdeScreen& screen : *screens) {
        if (screen.Image.empty()) continue;
        return ImagePath(screen.Image).value_or(screen.Image);
      }
    }
    return value;
  }

  void PollMessages() override {
    if (x11_) x11_->Serve();
  }
  TWake WaitUntil(std::chrono::system_clock::time_point deadline) override {
    std::vector<TWatchedDescriptor> also;
    if (watch_ && watch_->Descriptor() >= 0) {
      // Checked before waiting as well as in the handler, so a loss noticed earlier ends the wait
      // at once. Other traffic on the descriptor gives no wake of its own.
      if (watch_->Lost()) return TWake::Stop;
      also.push_back({watch_->Descriptor(), [this]() -> std::optional<TWake> {
                        watch_->TakeWallpaperChanged();
                        if (watch_->Lost()) return TWake::Stop;
                        return std::nullopt;
                      }});
    }
    return WaitForWakeOrLayout(x11_.get(), deadline, std::move(also));
  }
  bool StopRequested() override { return PoliteStopRequested(); }
  // plasmashell left the bus, or the X server of the session ended.
  bool Lost() override { return (watch_ && watch_->Lost()) || (x11_ && x11_->Lost()); }

 private:
  // Whether every screen of wanted shows its picture now (a plugin of ""
  // was left as it was).
  bool ReadsBack(const std::vector<TKdeScreen>& wanted) {
    // Listed before anything is reported: a script that succeeds clears the "kde" message, so a
    // mismatch reported first would be wiped out by this very call.
    const std::vector<TKdeScreen> now = ListScreens();
    for (const TKdeScreen& screen : wanted) {
      const auto found =
          std::find_if(now.begin(), now.end(), [&](const TKdeScreen& s) { return s.Screen == screen.Screen; });
      // A screen unplugged since the value was saved cannot show its picture and is not held
      // against the result.
      if (found == now.end()) continue;
      if (found->Image != screen.Image || (!screen.Plugin.empty() && found->Plugin != screen.Plugin)) {
        reporter_.Report("kde", "Plasma shows " + (found->Image.empty() ? std::string("its default") : found->Image) +
                                    " on screen " + std::to_string(screen.Screen) + " after it was handed " +
                                    (screen.Image.empty() ? std::string("its default") : screen.Image));
        return false;
      }
    }
    return true;
  }

  std::vector<TKdeScreen> ListScreens() {
    const std::optional<std::string> printed = Run(KdeListScript());
    return printed ? ParseKdeList(*printed) : std::vector<TKdeScreen>();
  }

  // Every script of the class goes through here, so the "kde" message follows the latest one:
  // cleared on success, replaced on failure. A script that prints nothing still succeeds, with an
  // empty string.
  std::optional<std::string> Run(const std::string& script) {
    std::string problem;
    std::optional<std::string> printed = runner_(script, &problem);
    if (printed) {
      reporter_.Clear("kde");
    } else {
      reporter_.Report("kde", "Plasma refused the wallpaper script: " + problem);
    }
    return printed;
  }

  // The file an Image value names: a file: URI or a plain path.
  static std::optional<std::string> ImagePath(const std::string& image) {
    if (image.starts_with('/')) return image;
    return FilePathFromUri(image);
  }

  TPlasmaScriptRunner runner_;
  TReporter& reporter_;
  std::string reason_;
  // Null when made without a session; x11_ is null then too, and also where DISPLAY is unset or
  // empty. Each use checks for it.
  std::unique_ptr<TSessionWatch> watch_;
  std::unique_ptr<TMonitorSource> x11_;
  TFrameLinks links_;
};

}  // namespace

// Desktops with a negative screen number are on no screen and are skipped. Image is read from the
// org.kde.image group even when another plugin draws, so the value a later restore writes back is
// the one stored there.
std::string KdeListScript() {
  return std::string(
             "var ds = desktops();\n"
             "for (var i = 0; i < ds.length; i++) {\n"
             "  var d = ds[i];\n"
             "  if (d.screen < 0) continue;\n"
             "  var g = screenGeometry(d.screen);\n"
             "  ") +
         kSelectImageGroup +
         "  print([d.screen, g.x, g.y, g.width, g.height, encodeURIComponent(d.wallpaperPlugin),\n"
         "         encodeURIComponent(d.readConfig(\"Image\", \"\"))].join(\"\\t\"));\n"
         "}\n";
}

std::vector<TKdeScreen> ParseKdeList(std::string_view printed) {
  std::vector<TKdeScreen> screens;
  for (const std::string_view line : SplitFields(printed, '\n')) {
    const std::vector<std::string_view> fields = SplitFields(line, '\t');
    if (fields.size() != 7) continue;
    const std::optional<int> screen = ParseInt(fields[0]);
    const std::optional<int> x = ParseInt(fields[1]);
    const std::optional<int> y = ParseInt(fields[2]);
    const std::optional<int> width = ParseInt(fields[3]);
    const std::optional<int> height = ParseInt(fields[4]);
    const std::optional<std::string> plugin = PercentDecode(fields[5]);
    const std::optional<std::string> image = PercentDecode(fields[6]);
    if (!screen || !x || !y || !width || !height || !plugin || !image || *screen < 0) continue;
    // The first line for a screen wins, so screen numbers are unique in the result and can be used
    // as keys by the scripts and by ReadsBack.
    if (std::any_of(screens.begin(), screens.end(), [&](const TKdeScreen& s) { return s.Screen == *screen; })) continue;
    screens.push_back({*screen, {*x, *y, *width, *height}, *plugin, *image});
  }
  std::sort(screens.begin(), screens.end(), [](const TKdeScreen& a, const TKdeScreen& b) { return a.Screen < b.Screen; });
  return screens;
}

// The pictures go into a table keyed by screen number, and desktops whose screen is not in it are
// left alone. The URI passes through ScriptString, so quotes in a file name cannot end the string
// early.
std::string KdeShowScript(const std::vector<std::pair<int, std::string>>& screen_images) {
  std::string script = "var images = {};\n";
  for (const auto& [screen, uri] : screen_images) {
    script += "images[" + std::to_string(screen) + "] = " + ScriptString(uri) + ";\n";
  }
  script += std::string(
                "var ds = desktops();\n"
                "for (var i = 0; i < ds.length; i++) {\n"
                "  var d = ds[i];\n"
                "  if (!(d.screen in images)) continue;\n"
                "  d.wallpaperPlugin = \"org.kde.image\";\n"
                "  ") +
            kSelectImageGroup + "  d.writeConfig(\"FillMode\", " + std::to_string(kFillModeCrop) +
            ");\n"
            "  d.writeConfig(\"Image\", images[d.screen]);\n"
            "}\n";
  return script;
}

// Unlike KdeShowScript this can hand the desktop back to another plugin. Image is written to the
// org.kde.image group whichever plugin was saved, and an empty plugin name leaves the current
// plugin in place.
std::string KdeRestoreScript(const std::vector<TKdeScreen>& screens) {
  std::string script = "var saved = {};\n";
  for (const TKdeScreen& screen : screens) {
    script += "saved[" + std::to_string(screen.Screen) + "] = [" + ScriptString(screen.Plugin) + ", " +
              ScriptString(screen.Image) + "];\n";
  }
  script += std::string(
                "var ds = desktops();\n"
                "for (var i = 0; i < ds.length; i++) {\n"
                "  var d = ds[i];\n"
                "  if (!(d.screen in saved)) continue;\n"
                "  ") +
            kSelectImageGroup +
            "  d.writeConfig(\"Image\", saved[d.screen][1]);\n"
            "  if (saved[d.screen][0] != \"\") d.wallpaperPlugin = saved[d.screen][0];\n"
            "}\n";
  return script;
}

// Each screen adds a line end and then its number, plugin and image parted by tabs; screen 0 on
// Plasma's default adds "\n0\torg.kde.image\t". The area is left out, as restoring does not need
// it.
std::string FormatKdeToken(const std::vector<TKdeScreen>& screens) {
  std::string token(KDE_SAVED_PREFIX);
  for (const TKdeScreen& screen : screens) {
    token += '\n';
    token += std::to_string(screen.Screen);
    token += '\t';
    token += PercentEncode(screen.Plugin);
    token += '\t';
    token += PercentEncode(screen.Image);
  }
  return token;
}

// Nullopt means that the value is no token, and callers then treat it as a path or a default. One
// bad line refuses the whole token, where ParseKdeList would skip it, so a damaged token is never
// half restored.
std::optional<std::vector<TKdeScreen>> ParseKdeToken(std::string_view token) {
  if (!token.starts_with(KDE_SAVED_PREFIX)) return std::nullopt;
  token.remove_prefix(KDE_SAVED_PREFIX.size());
  std::vector<TKdeScreen> screens;
  for (const std::string_view line : SplitFields(token, '\n')) {
    // The text after the prefix begins with a line end, so the first piece is empty. The prefix
    // alone gives an empty list, not nullopt.
    if (line.empty()) continue;
    const std::vector<std::string_view> fields = SplitFields(line, '\t');
    if (fields.size() != 3) return std::nullopt;
    const std::optional<int> screen = ParseInt(fields[0]);
    const std::optional<std::string> plugin = PercentDecode(fields[1]);
    const std::optional<std::string> image = PercentDecode(fields[2]);
    if (!screen || !plugin || !image) return std::nullopt;
    TKdeScreen entry;
    entry.Screen = *screen;
    entry.Plugin = *plugin;
    entry.Image = *image;
    screens.push_back(entry);
  }
  return screens;
}

std::unique_ptr<TDesktop> CreateKdeDesktopWith(TPlasmaScriptRunner runner, TReporter& reporter, std::string reason,
                                               bool with_session) {
  std::string problem;
  // Any answer will do, even a count of 0: this only finds out whether Plasma runs scripts for us.
  // It comes before the runner is moved into the desktop.
  if (!runner("print(desktops().length)", &problem)) {
    reporter.Report("kde", "Plasma does not answer on the session bus: " + problem);
    return nullptr;
  }
  std::unique_ptr<TSessionWatch> watch;
  std::unique_ptr<TMonitorSource> x11;
  if (with_session) {
    // No schemas are given, just Plasma's bus name: the watch is there to notice plasmashell
    // leaving the bus.
    watch = std::make_unique<TSessionWatch>(std::vector<std::string>{}, kPlasmaBusName);
    const char* display = std::getenv("DISPLAY");
    if (display && *display) x11 = CreateX11MonitorSource();
  }
  return std::make_unique<TKdeDesktop>(std::move(runner), reporter, std::move(reason), std::move(watch),
                                       std::move(x11));
}

std::unique_ptr<TDesktop> CreateKdeDesktop(TReporter& reporter, std::string reason) {
  return CreateKdeDesktopWith(EvaluateOnSessionBus, reporter, std::move(reason), true);
}

}  // namespace dayarc::platform::linux_desktop
