// MATE and Cinnamon through gsettings: one picture for the whole screen,
// zoomed on one monitor and spanned over several.
#include "platform/linux/gsettings_desktop.h"


#include <optional>
#include <string>
#include <vector>

#include "platform/linux/frame_links.h"
#include "platform/linux/linux_desktop.h"
#include "platform/linux/no_desktop.h"
#include "platform/linux/saved_values.h"
#include "platform/linux/session_watch.h"
#include "platform/linux/wait.h"
#include "platform/stop_requests.h"

namespace dayarc::platform::linux_desktop {

// MATE stores a plain path and has no slideshow keys, so its saved value holds two entries. A null
// SlideshowKey is what the class tests before touching the slideshow.
const TGsettingsRow kMateRow = {.Name = "mate",
                                .Schema = "org.mate.background",
                                .PictureKey = "picture-filename",
                                .PictureIsUri = false,
                                .OptionsKey = "picture-options",
                                .SavedPrefix = "mate-background:",
                                .SlideshowSchema = nullptr,
                                .SlideshowKey = nullptr};
// Cinnamon stores a URI, and its slideshow switch makes a third saved entry.
const TGsettingsRow kCinnamonRow = {.Name = "cinnamon",
                                    .Schema = "org.cinnamon.desktop.background",
                                    .PictureKey = "picture-uri",
                                    .PictureIsUri = true,
                                    .OptionsKey = "picture-options",
                                    .SavedPrefix = "cinnamon-background:",
                                    .SlideshowSchema = "org.cinnamon.desktop.background.slideshow",
                                    .SlideshowKey = "slideshow-enabled"};

namespace {

// Drives one desktop by running gsettings commands; the row holds all that differs between
// desktops. Each change runs its commands, notes the first failure in failure_ and ends in
// Settled, which reports or clears it. Pictures are shown through links from links_, which also
// lets a later read tell a frame from the user's own wallpaper.
class TGsettingsDesktop final : public TDesktop {
 public:
  TGsettingsDesktop(const TGsettingsRow& row, TReporter& reporter, std::string reason, TCommandRunner run,
                    std::unique_ptr<TMonitorSource> monitors, std::unique_ptr<TSessionWatch> watch)
      : row_(row),
        reporter_(reporter),
        reason_(std::move(reason)),
        run_(std::move(run)),
        monitors_(std::move(monitors)),
        watch_(std::move(watch)) {}

  std::string Name() const override { return row_.Name; }
  std::string Reason() const override { return reason_; }

  TDesktopLayout Layout() override {
    // Without a monitor source the layout is one monitor of the fixed fallback size.
    if (!monitors_) return SingleMonitorLayout(kFallbackScreen);
    return SpannedScreenLayout(monitors_->Monitors(), monitors_->Screen());
  }

  void SetWallpapers(const TDesktopLayout& layout, const std::vector<std::string>& files) override {
    // The desktop takes one picture for the whole screen, so just the first file is used. The
    // inner quotes in the option belong to the GVariant text that gsettings parses.
    if (files.empty()) return;
    ShowFile(files.front(), layout.Monitors.size() > 1 ? "'spanned'" : "'zoom'");
  }

  // Takes four kinds of value: empty or neutral resets to the defaults, a saved value is put back
  // key by key, an existing file is shown zoomed, and anything else is reported and answered with
  // the defaults and false.
  bool SetDesktopWallpaper(const std::string& value) override {
    if (value.empty() || value == NeutralWallpaper()) return ShowDefault();
    // The entries are picture, options and, with a slideshow, its switch. Count and order must
    // match what GetDesktopWallpaper writes.
    if (const auto saved = ParseSavedValues(row_.SavedPrefix, value, row_.SlideshowKey ? 3 : 2)) {
      bool fine = (*saved)[1].empty() || Run({"gsettings", "set", row_.Schema, row_.OptionsKey, (*saved)[1]});
      // The command stands before && fine, so a failed options key does not keep the picture from
      // being restored.
      fine = ((*saved)[0].empty() || Run({"gsettings", "set", row_.Schema, row_.PictureKey, (*saved)[0]})) && fine;
      if (row_.SlideshowKey && !(*saved)[2].empty()) {
        fine = Run({"gsettings", "set", row_.SlideshowSchema, row_.SlideshowKey, (*saved)[2]}) && fine;
      }
      // A key that could not be read at the start was left as it is.
      if (fine && !(*saved)[0].empty()) fine = PictureReads([&](const std::string& now) { return now == (*saved)[0]; });
      Settled(fine);
      links_.RemoveAll();
      return fine;
    }
    if (!NamesExistingFile(value)) {
      // Reported under a name of its own, because ShowDefault ends in Settled, which on success
      // clears the report under the row's name.
      reporter_.Report(std::string(row_.Name) + "-value", RefusedValueText(row_.Name, value));
      ShowDefault();
      return false;
    }
    return ShowFile(value, "'zoom'");
  }

  // Gives a value that SetDesktopWallpaper can take back: the wallpaper file when the key names
  // one of our frame links, else the raw key texts under the row's prefix. Saving the link itself
  // would keep a path that is removed later.
  std::string GetDesktopWallpaper() override {
    const std::string picture = ReadKey(row_.Schema, row_.PictureKey);
    if (const std::optional<std::string> text = ParseGVariantString(picture)) {
      const std::optional<std::string> path = row_.PictureIsUri ? FilePathFromUri(*text) : std::optional(*text);
      // A frame of ours: this run's, or one a run that was killed left.
      if (path) {
        if (std::optional<std::string> file = WallpaperFileOfFrameLink(*path)) {
          links_.Showing(*path);
          return *file;
        }
      }
    }
    // A key that cannot be read is stored as an empty entry, which the restore skips.
    std::vector<std::string> lines = {picture, ReadKey(row_.Schema, row_.OptionsKey)};
    if (row_.SlideshowKey) lines.push_back(ReadKey(row_.SlideshowSchema, row_.SlideshowKey));
    return FormatSavedValues(row_.SavedPrefix, lines);
  }

  // A marker, not a path: for MATE it is mate-default-background, and SetDesktopWallpaper answers
  // it with ShowDefault.
  std::string NeutralWallpaper() override { return std::string(row_.Name) + "-default-background"; }
  // A GSettings string is UTF-8 (MATE's gsettings crashes on other bytes).
  std::string FolderProblem(const std::string& folder) override { return Utf8FolderProblem(row_.Name, folder); }

  // A picture key that is empty (caja clears it when the file it named is
  // gone) or names a file that is gone shows no picture of the user's.
  bool NamesNoPicture(const std::string& value) override {
    return TDesktop::NamesNoPicture(value) || PathNamesNoPicture(PicturePath(value));
  }

  std::string DescribeWallpaper(const std::string& value) override {
    return DescribePicturePath(PicturePath(value), value);
  }

  void PollMessages() override {
    if (monitors_) monitors_->Serve();
  }
  TWake WaitUntil(std::chrono::system_clock::time_point deadline) override {
    // With no watch, or one without a descriptor, just the monitors and the deadline are waited
    // for.
    if (!watch_ || watch_->Descriptor() < 0) return WaitForWakeOrLayout(monitors_.get(), deadline);
    // A change noted before this call is answered at once instead of after a sleep.
    if (watch_->TakeWallpaperChanged()) return TWake::WallpaperChanged;
    return WaitForWakeOrLayout(monitors_.get(), deadline,
                               {{watch_->Descriptor(), [this]() -> std::optional<TWake> {
                                   // Asks the watch again, since a readable descriptor alone does
                                   // not prove that the wallpaper changed.
                                   if (watch_->TakeWallpaperChanged()) return TWake::WallpaperChanged;
                                   return std::nullopt;
                                 }}});
  }
  bool StopRequested() override { return PoliteStopRequested(); }
  // Without a monitor source there is no display connection to lose.
  bool Lost() override { return monitors_ && monitors_->Lost(); }

 private:
  // The schema's own defaults: no key of ours is left.
  bool ShowDefault() {
    bool fine = Run({"gsettings", "reset", row_.Schema, row_.OptionsKey});
    // Each reset runs even if one before it failed, so as many keys as possible return to their
    // defaults.
    fine = Run({"gsettings", "reset", row_.Schema, row_.PictureKey}) && fine;
    if (row_.SlideshowKey) fine = Run({"gsettings", "reset", row_.SlideshowSchema, row_.SlideshowKey}) && fine;
    // The default's text is not known here, so whatever can be read passes unless it names one of
    // our links. For MATE's plain path the URI parse may give nothing, and the text itself is then
    // tested. After a failed reset the read is skipped.
    fine = fine && PictureReads([](const std::string& now) {
             const std::optional<std::string> text = ParseGVariantString(now);
             const std::optional<std::string> path = text ? FilePathFromUri(*text) : std::nullopt;
             return !now.empty() && !WallpaperFileOfFrameLink(path.value_or(text.value_or(std::string())));
           });
    Settled(fine);
    links_.RemoveAll();
    return fine;
  }

  // Stops at the first failure and sets the picture last, so the new picture appears only once the
  // slideshow is off and the options are in place.
  bool ShowFile(const std::string& file, const char* options) {
    const std::string shown = links_.Next(file);
    // The URI is built first and quoted after, as the quotes belong to the GVariant text and not
    // to the address.
    const std::string picture = QuoteGVariantString(row_.PictureIsUri ? FileUri(shown) : shown);
    const bool fine =
        (!row_.SlideshowKey || Run({"gsettings", "set", row_.SlideshowSchema, row_.SlideshowKey, "false"})) &&
        Run({"gsettings", "set", row_.Schema, row_.OptionsKey, options}) &&
        Run({"gsettings", "set", row_.Schema, row_.PictureKey, picture});
    Settled(fine);
    // The link of the frame before stays while the new one could not be set.
    if (fine) links_.Settle();
    return fine;
  }

  // Whether the picture key, read back, passes check; a failure is noted.
  template <typename TCheck>
  bool PictureReads(const TCheck& check) {
    const std::string now = ReadKey(row_.Schema, row_.PictureKey);
    if (check(now)) return true;
    // An earlier failure is kept, as it is nearer to the cause.
    if (failure_.empty()) {
      failure_ = std::string("gsettings reads ") + row_.Schema + " " + row_.PictureKey + " as " +
                 (now.empty() ? std::string("nothing") : now) + " after it was handed back";
    }
    return false;
  }

  // The file the picture key of value names ("" for an empty key); nullopt
  // for a value that is not one of this row's.
  std::optional<std::string> PicturePath(const std::string& value) const {
    // The same entry count as in SetDesktopWallpaper, so both accept the same values.
    const auto saved = ParseSavedValues(row_.SavedPrefix, value, row_.SlideshowKey ? 3 : 2);
    if (!saved) return std::nullopt;
    const std::optional<std::string> text = ParseGVariantString((*saved)[0]);
    if (!text) return std::nullopt;
    // Empty text skips the URI parse, so a cleared key comes back as "" and not as the nullopt of
    // a foreign value.
    if (!row_.PictureIsUri || text->empty()) return *text;
    return FilePathFromUri(*text);
  }

  // One line of gsettings output; "" when there is not exactly one.
  std::string ReadKey(const char* schema, const char* key) {
    std::string output;
    // Failure gives "", the same as no output; callers take it as a key that could not be read.
    if (run_({"gsettings", "get", schema, key}, &output) != 0) return std::string();
    while (!output.empty() && (output.back() == '\n' || output.back() == ' ')) output.pop_back();
    // Trailing newlines are gone by now, so 'zoom' with its line end passes, while a newline still
    // inside means several lines.
    if (output.find('\n') != std::string::npos) return std::string();
    return output;
  }

  // argv needs at least four elements, as the failure text names the verb, schema and key. Only
  // the first failure is kept, until Settled clears it.
  bool Run(const std::vector<std::string>& argv) {
    const int status = run_(argv, nullptr);
    if (status == 0) return true;
    if (failure_.empty())
      failure_ = "gsettings " + argv[1] + " " + argv[2] + " " + argv[3] + ": " + CommandFailureText(status);
    return false;
  }

  // Must end each sequence of Run and PictureReads calls. A failure text left behind would be
  // reported in place of the next failure's own.
  void Settled(bool fine) {
    if (fine) {
      reporter_.Clear(row_.Name);
    } else {
      reporter_.Report(row_.Name, failure_);
    }
    failure_.clear();
  }

  // Held by reference, so the row must outlive the desktop; the two rows above are constants that
  // last as long as the program.
  const TGsettingsRow& row_;
  TReporter& reporter_;
  std::string reason_;
  TCommandRunner run_;
  // This and the watch may be null, and each use tests for that first.
  std::unique_ptr<TMonitorSource> monitors_;
  std::unique_ptr<TSessionWatch> watch_;
  TFrameLinks links_;
  // The first failure of the change under way; empty between changes.
  std::string failure_;
};

}  // namespace

// Listing the keys tests gsettings and the schema at once without changing a setting. On failure
// the reason is reported and null returned, so no desktop exists that cannot reach its keys.
std::unique_ptr<TDesktop> CreateGsettingsDesktop(const TGsettingsRow& row, TReporter& reporter, std::string reason,
                                                 TCommandRunner run, std::unique_ptr<TMonitorSource> monitors,
                                                 std::unique_ptr<TSessionWatch> watch) {
  // gsettings list-keys SCHEMA
  const int status = run({"gsettings", "list-keys", row.Schema}, nullptr);
  if (status != 0) {
    reporter.Report(row.Name, std::string("The settings schema ") + row.Schema + " cannot be read (gsettings " +
                                  CommandFailureText(status) + ")");
    return nullptr;
  }
  // run is moved only here, after the probe above has used it.
  return std::make_unique<TGsettingsDesktop>(row, reporter, std::move(reason), std::move(run), std::move(monitors),
                                             std::move(watch));
}

std::unique_ptr<TDesktop> CreateMateDesktop(TReporter& reporter, std::string reason) {
  // The watch listens on the same schema that the row writes to, which lets WaitUntil notice a
  // wallpaper changed by someone else.
  return CreateGsettingsDesktop(kMateRow, reporter, std::move(reason), SystemCommandRunner(), CreateX11MonitorSource(),
                                std::make_unique<TSessionWatch>(std::vector<std::string>{kMateRow.Schema}, ""));
}

std::unique_ptr<TDesktop> CreateCinnamonDesktop(TReporter& reporter, std::string reason) {
  // Differs from MATE only in the row; the saved entries, slideshow switch and URI handling all
  // follow from it.
  return CreateGsettingsDesktop(
      kCinnamonRow, reporter, std::move(reason), SystemCommandRunner(), CreateX11MonitorSource(),
      std::make_unique<TSessionWatch>(std::vector<std::string>{kCinnamonRow.Schema}, ""));
}

}  // namespace dayarc::platform::linux_desktop
