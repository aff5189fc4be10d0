// LXDE and LXQt:
//   pcmanfm --profile=LXDE --set-wallpaper=FILE --wallpaper-mode=stretch
//   pcmanfm-qt --profile=lxqt --set-wallpaper=FILE --wallpaper-mode=stretch
// The user's picture is read back from the profile's settings, where the
// running instance saves it.
#include "platform/linux/pcmanfm_desktop.h"

#include <glib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/frame_links.h"
#include "platform/linux/linux_desktop.h"
#include "platform/linux/no_desktop.h"
#include "platform/linux/saved_values.h"
#include "platform/stop_requests.h"
#include "platform/files.h"

namespace dayarc::platform::linux_desktop {

const TPcmanfmRow kLxdeRow = {.Name = "lxde",
                              .Program = "pcmanfm",
                              .Profile = "LXDE",
                              .SettingsFile = "pcmanfm/LXDE/desktop-items-0.conf",
                              .Group = "*",
                              .WallpaperKey = "wallpaper",
                              .ModeKey = "wallpaper_mode",
                              .QtSettings = false,
                              .SpanMode = "screen",
                              .SavedPrefix = "lxde-wallpaper:"};
const TPcmanfmRow kLxqtRow = {.Name = "lxqt",
                              .Program = "pcmanfm-qt",
                              .Profile = "lxqt",
                              .SettingsFile = "pcmanfm-qt/lxqt/settings.conf",
                              .Group = "Desktop",
                              .WallpaperKey = "Wallpaper",
                              .ModeKey = "WallpaperMode",
                              .QtSettings = true,
                              .SpanMode = nullptr,
                              .SavedPrefix = "lxqt-wallpaper:"};

namespace {

constexpr std::size_t kSettingsLimit = 1 << 20;
// How long the profile may take to name a picture handed over.
constexpr int kProfileSaveWaitMs = 3000;
// How long the profile is given to be saved after a change of mode alone:
// pcmanfm saves it some 20-80 ms after the command, writing every line
// from what it holds, so a line taken out before that save comes back. A
// change it needs not save leaves the file as it was, and the wait ends
// here.
constexpr int kProfileChangeWaitMs = 1000;

// The modes the command lines take; pcmanfm-qt saves "none" for "color".
bool IsCommandLineMode(std::string_view mode) {
  for (const char* known : {"color", "stretch", "fit", "crop", "center", "tile", "screen", "zoom"}) {
    if (mode == known) return true;
  }
  return false;
}

class TPcmanfmDesktop final : public TDesktop {
 public:
  TPcmanfmDesktop(const TPcmanfmRow& row, TReporter& reporter, std::string reason, TPcmanfmTools tools)
      : row_(row), reporter_(reporter), reason_(std::move(reason)), tools_(std::move(tools)) {}

  std::string Name() const override { return row_.Name; }
  std::string Reason() const override { return reason_; }

  TDesktopLayout Layout() override {
    if (!tools_.Monitors) return SingleMonitorLayout(kFallbackScreen);
    std::vector<TScreenMonitor> monitors = tools_.Monitors->Monitors();
    if (!row_.SpanMode) monitors.resize(1);
    return SpannedScreenLayout(monitors, tools_.Monitors->Screen());
  }

  void SetWallpapers(const TDesktopLayout& layout, const std::vector<std::string>& files) override {
    if (files.empty()) return;
    // Without a mode that spans, the primary monitor's frame is zoomed onto
    // the others, which may be of other sizes.
    const bool several = tools_.Monitors && tools_.Monitors->Monitors().size() > 1;
    const char* mode = !several ? "stretch" : row_.SpanMode && layout.Monitors.size() > 1 ? row_.SpanMode : "zoom";
    const std::string shown = links_.Next(files.front());
    if (Tell(shown, mode)) links_.Settle();
  }

  bool SetDesktopWallpaper(const std::string& value) override {
    if (value.empty() || value == NeutralWallpaper()) return ShowDefault();
    if (const auto saved = ParseSavedValues(row_.SavedPrefix, value, 2)) {
      const std::string file = ParseGVariantString((*saved)[0]).value_or(std::string());
      // A fresh profile names no picture: the desktop's own default is what
      // the user saw before.
      if (file.empty()) return ShowDefault();
      if (!NamesExistingFile(file)) {
        reporter_.Report(std::string(row_.Name) + "-value", "The picture of before, " + file +
                                                                ", is gone; the desktop's default is shown instead");
        ShowDefault();
        return false;
      }
      const std::string& mode = (*saved)[1];
      const bool fine = Tell(file, IsCommandLineMode(mode) ? mode.c_str() : "stretch") && ProfileReads(file);
      links_.RemoveAll();
      return fine;
    }
    if (!NamesExistingFile(value)) {
      reporter_.Report(std::string(row_.Name) + "-value", RefusedValueText(row_.Name, value));
      ShowDefault();
      return false;
    }
    const std::string shown = links_.Next(value);
    if (!Tell(shown, "stretch")) return false;
    links_.Settle();
    return ProfileReads(shown);
  }

  std::string GetDesktopWallpaper() override {
    const std::optional<std::string> file = ReadSetting(row_.WallpaperKey);
    // A frame of ours: this run's, or one a run that was killed left.
    if (file) {
      if (std::optional<std::string> ours = WallpaperFileOfFrameLink(*file)) {
        links_.Showing(*file);
        return *ours;
      }
    }
    return FormatSavedValues(row_.SavedPrefix, {QuoteGVariantString(file.value_or(std::string())),
                                                ReadSetting(row_.ModeKey).value_or(std::string())});
  }

  std::string NeutralWallpaper() override { return std::string(row_.Name) + "-default-wallpaper"; }
  // pcmanfm-qt takes the name as a QString, and shows nothing for one that
  // is not UTF-8 (exiting 0).
  std::string FolderProblem(const std::string& folder) override {
    return row_.QtSettings ? Utf8FolderProblem(row_.Name, folder) : std::string();
  }

  // No picture set, or one whose file is gone.
  bool NamesNoPicture(const std::string& value) override {
    return TDesktop::NamesNoPicture(value) || PathNamesNoPicture(PicturePath(value));
  }

  std::string DescribeWallpaper(const std::string& value) override {
    return DescribePicturePath(PicturePath(value), value);
  }
  void PollMessages() override {
    if (tools_.Monitors) tools_.Monitors->Serve();
  }
  // A desktop that was not there for the last frame (pcmanfm starting after
  // dayarc at log-in) gets one as soon as it comes, not a whole pace later.
  TWake WaitUntil(std::chrono::system_clock::time_point deadline) override {
    while (desktop_missing_) {
      const auto soon = std::chrono::system_clock::now() + std::chrono::seconds(1);
      if (deadline <= soon) break;
      const TWake wake = WaitForWakeOrLayout(tools_.Monitors.get(), soon);
      if (wake != TWake::Due) return wake;
      if (tools_.DesktopMissing().empty()) return TWake::LayoutChanged;
    }
    return WaitForWakeOrLayout(tools_.Monitors.get(), deadline);
  }
  bool StopRequested() override { return PoliteStopRequested(); }
  bool Lost() override { return tools_.Monitors && tools_.Monitors->Lost(); }

 private:
  std::optional<std::string> PicturePath(const std::string& value) const {
    const auto saved = ParseSavedValues(row_.SavedPrefix, value, 2);
    return saved ? ParseGVariantString((*saved)[0]) : std::nullopt;
  }

  // The picture and mode of the desktop's own default profile; without one,
  // no picture (pcmanfm's plain colour). No line of the user's profile is
  // left naming a file of ours.
  bool ShowDefault() {
    std::string file;
    std::string mode;
    for (const std::string& folder : tools_.DefaultFolders) {
      const std::string path = folder + "/" + row_.SettingsFile;
      if (!NamesExistingFile(path)) continue;
      file = ReadSettingFrom(path, row_.WallpaperKey).value_or(std::string());
      mode = ReadSettingFrom(path, row_.ModeKey).value_or(std::string());
      break;
    }
    // Handed over as the default names it, also where the file is missing
    // (the desktop then shows its colour, as it did before).
    if (!IsCommandLineMode(mode) || (file.empty() && mode != "color")) mode = file.empty() ? "color" : "stretch";
    const std::optional<std::string> before = ReadProfile();
    const bool told = Tell(file, mode.c_str());
    if (told) AwaitProfileChangedFrom(before);
    links_.RemoveAll();
    // pcmanfm-qt keeps a missing picture out of the profile: then only no
    // name of ours may stay there.
    return told && ProfileReads(NamesExistingFile(file) ? file : std::string());
  }

  // Whether the profile names expected now; with expected "", whether it
  // names no file of ours, its line taken out where it did.
  bool ProfileReads(const std::string& expected) {
    std::optional<std::string> now = ReadSetting(row_.WallpaperKey);
    if (!expected.empty()) {
      // pcmanfm saves its profile a moment after it shows the picture.
      for (int waited_ms = 0; now != expected && waited_ms < HelperLimitMs(kProfileSaveWaitMs); waited_ms += 50) {
        const timespec pause{0, 50 * 1000 * 1000};
        nanosleep(&pause, nullptr);
        now = ReadSetting(row_.WallpaperKey);
      }
      if (now == expected) return true;
      reporter_.Report(row_.Name, std::string(row_.Program) + " names " + now.value_or("no picture") + " in " +
                                      ProfilePath() + " after it was given " + expected);
      return false;
    }
    if (!now || !WallpaperFileOfFrameLink(*now)) return true;
    std::string problem;
    if (RemoveProfileLine(row_.WallpaperKey, &problem)) return true;
    reporter_.Report(row_.Name, "The frame's name cannot be taken out of " + ProfilePath() + ": " + problem);
    return false;
  }

  std::string ProfilePath() const { return tools_.ConfigHome + "/" + row_.SettingsFile; }

  std::optional<std::string> ReadProfile() const {
    std::string problem;
    return ReadSmallFile(ProfilePath(), kSettingsLimit, &problem);
  }

  void AwaitProfileChangedFrom(const std::optional<std::string>& before) const {
    for (int waited_ms = 0; ReadProfile() == before && waited_ms < HelperLimitMs(kProfileChangeWaitMs);
         waited_ms += 20) {
      const timespec pause{0, 20 * 1000 * 1000};
      nanosleep(&pause, nullptr);
    }
  }

  // Takes key's lines of the group out of the profile, the rest kept as it
  // was, the file replaced in one step.
  bool RemoveProfileLine(const char* key, std::string* problem) {
    const std::string path = ProfilePath();
    const std::optional<std::string> text = ReadSmallFile(path, kSettingsLimit, problem);
    if (!text) return problem->empty();
    const std::string group = std::string("[") + row_.Group + "]";
    std::string kept;
    bool in_group = false;
    for (std::size_t at = 0; at < text->size();) {
      std::size_t end = text->find('\n', at);
      end = end == std::string::npos ? text->size() : end + 1;
      const std::string_view line = std::string_view(*text).substr(at, end - at);
      at = end;
      if (line.starts_with('[')) in_group = line.substr(0, line.find_last_not_of("\r\n") + 1) == group;
      if (in_group && line.starts_with(key)) {
        const std::string_view rest = line.substr(std::string_view(key).size());
        const std::size_t sign = rest.find_first_not_of(" \t");
        if (sign != std::string_view::npos && rest[sign] == '=') continue;
      }
      kept += line;
    }
    const std::string fresh = path + ".dayarc-new";
    DeleteFile(fresh);
    const int fd = CreateNewFile(fresh);
    if (fd < 0) {
      *problem = "cannot create " + fresh;
      return false;
    }
    const bool written = WriteToFile(fd, kept.data(), kept.size()) == kept.size();
    if (!CloseFile(fd) || !written || !ReplaceFile(fresh, path)) {
      DeleteFile(fresh);
      *problem = "cannot write " + path;
      return false;
    }
    return true;
  }

  // file "" leaves the picture and sets only the mode.
  bool Tell(const std::string& file, const char* mode) {
    if (tools_.DesktopMissing) {
      const std::string missing = tools_.DesktopMissing();
      desktop_missing_ = !missing.empty();
      if (desktop_missing_) {
        reporter_.Report(row_.Name, missing);
        return false;
      }
    }
    std::vector<std::string> argv = {row_.Program, std::string("--profile=") + row_.Profile};
    if (!file.empty()) argv.push_back("--set-wallpaper=" + file);
    argv.push_back(std::string("--wallpaper-mode=") + mode);
    const int status = tools_.Run(argv, nullptr);
    if (status != 0) {
      reporter_.Report(row_.Name,
                       std::string(row_.Program) + " could not set the wallpaper: " + CommandFailureText(status));
      return false;
    }
    reporter_.Clear(row_.Name);
    return true;
  }

  std::optional<std::string> ReadSetting(const char* key) { return ReadSettingFrom(ProfilePath(), key); }

  std::optional<std::string> ReadSettingFrom(const std::string& path, const char* key) {
    std::string problem;
    const std::optional<std::string> text = ReadSmallFile(path, kSettingsLimit, &problem);
    if (!text) return std::nullopt;
    GKeyFile* settings = g_key_file_new();
    std::optional<std::string> value;
    if (g_key_file_load_from_data(settings, text->data(), text->size(), G_KEY_FILE_NONE, nullptr)) {
      if (gchar* raw = row_.QtSettings ? g_key_file_get_value(settings, row_.Group, key, nullptr)
                                       : g_key_file_get_string(settings, row_.Group, key, nullptr)) {
        value = row_.QtSettings ? ParseQtSettingsValue(raw) : std::optional<std::string>(raw);
        g_free(raw);
      }
    }
    g_key_file_free(settings);
    return value;
  }

  const TPcmanfmRow& row_;
  TReporter& reporter_;
  std::string reason_;
  TPcmanfmTools tools_;
  TFrameLinks links_;
  bool desktop_missing_ = false;
};

// Up to four hex digits after text[at] (the x of \x); at ends on the last.
std::optional<uint32_t> HexUnit(std::string_view text, std::size_t& at) {
  uint32_t unit = 0;
  std::size_t digits = 0;
  while (digits < 4 && at + 1 < text.size() && HexValue(text[at + 1]) >= 0) {
    unit = unit << 4 | static_cast<uint32_t>(HexValue(text[++at]));
    ++digits;
  }
  if (digits == 0) return std::nullopt;
  return unit;
}

std::string ConfigHome() {
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/') return config;
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "") + "/.config";
}

// pcmanfm answers on $XDG_RUNTIME_DIR/pcmanfm-socket-<host>-<display>;
// with no one there, a new pcmanfm would become the desktop itself and not
// return. (Only looked at: pcmanfm opens a window for a connection that
// says nothing.)
std::string LxdeDesktopMissing() {
  const char* display = std::getenv("DISPLAY");
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!display || !runtime) return "pcmanfm's desktop cannot be found without DISPLAY and XDG_RUNTIME_DIR";
  const std::string_view name = display;
  const std::size_t colon = name.rfind(':');
  if (colon == std::string_view::npos) return "DISPLAY=" + std::string(name) + " names no display pcmanfm knows";
  const std::string host(name.substr(0, colon));
  const int number = std::atoi(std::string(name.substr(colon + 1)).c_str());
  const std::string socket_path = std::string(runtime) + "/pcmanfm-socket-" + host + "-" + std::to_string(number);
  struct stat status {};
  if (lstat(socket_path.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode)) {
    return "pcmanfm is not drawing the desktop (no " + socket_path + ")";
  }
  return std::string();
}

// $XDG_CONFIG_DIRS, then $XDG_DATA_DIRS (pcmanfm-qt keeps its defaults
// there), each with its documented default.
std::vector<std::string> DefaultSettingFolders() {
  std::vector<std::string> folders;
  for (const auto& [variable, fallback] : {std::pair{"XDG_CONFIG_DIRS", "/etc/xdg"},
                                           std::pair{"XDG_DATA_DIRS", "/usr/local/share:/usr/share"}}) {
    const char* set = std::getenv(variable);
    std::string_view list = set && *set ? set : fallback;
    while (!list.empty()) {
      const std::size_t colon = list.find(':');
      const std::string_view folder = list.substr(0, colon);
      if (folder.starts_with('/')) folders.emplace_back(folder);
      if (colon == std::string_view::npos) break;
      list.remove_prefix(colon + 1);
    }
  }
  return folders;
}

bool ProgramOnPath(const char* program) {
  const char* path = std::getenv("PATH");
  std::string_view list = path ? path : "";
  while (!list.empty()) {
    const std::size_t colon = list.find(':');
    const std::string folder(list.substr(0, colon));
    if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0) return true;
    if (colon == std::string_view::npos) break;
    list.remove_prefix(colon + 1);
  }
  return false;
}

std::unique_ptr<TDesktop> CreateOnThisSystem(const TPcmanfmRow& row, TReporter& reporter, std::string reason) {
  if (!ProgramOnPath(row.Program)) {
    reporter.Report(row.Name, std::string(row.Program) + " is not on PATH");
    return nullptr;
  }
  TPcmanfmTools tools{SystemCommandRunner(), CreateX11MonitorSource(), ConfigHome(), nullptr, DefaultSettingFolders()};
  if (&row == &kLxdeRow) {
    tools.DesktopMissing = LxdeDesktopMissing;
    // A socket left by a pcmanfm that died: the new one would stay.
    tools.Run = [](const std::vector<std::string>& argv, std::string* output) {
      return RunCommand(argv, output, 5000);
    };
  }
  return CreatePcmanfmDesktop(row, reporter, std::move(reason), std::move(tools));
}

}  // namespace

std::optional<std::string> ParseQtSettingsValue(std::string_view text) {
  std::string value;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    if (c != '\\') {
      // An unquoted comma makes a list, which no file name is.
      if (c == ',' && !quoted) return std::nullopt;
      value += c;
      continue;
    }
    if (++i == text.size()) return std::nullopt;
    const char e = text[i];
    if (e == 'x') {
      std::optional<uint32_t> unit = HexUnit(text, i);
      if (unit && *unit >= 0xD800 && *unit < 0xDC00) {
        // The low half of a surrogate pair follows as its own escape.
        std::optional<uint32_t> low;
        if (text.substr(i + 1, 2) == "\\x") {
          i += 2;
          low = HexUnit(text, i);
        }
        if (!low || *low < 0xDC00 || *low >= 0xE000) return std::nullopt;
        unit = 0x10000 + ((*unit - 0xD800) << 10) + (*low - 0xDC00);
      }
      if (!unit || *unit == 0 || (*unit >= 0xD800 && *unit < 0xE000)) return std::nullopt;
      AppendUtf8(value, *unit);
      continue;
    }
    switch (e) {
      case 'n':
        value += '\n';
        break;
      case 't':
        value += '\t';
        break;
      case 'r':
        value += '\r';
        break;
      case 'a':
        value += '\a';
        break;
      case 'b':
        value += '\b';
        break;
      case 'f':
        value += '\f';
        break;
      case 'v':
        value += '\v';
        break;
      default:
        value += e;
    }
  }
  if (quoted) return std::nullopt;
  return value;
}

std::unique_ptr<TDesktop> CreatePcmanfmDesktop(const TPcmanfmRow& row, TReporter& reporter, std::string reason,
                                               TPcmanfmTools tools) {
  return std::make_unique<TPcmanfmDesktop>(row, reporter, std::move(reason), std::move(tools));
}

std::unique_ptr<TDesktop> CreateLxdeDesktop(TReporter& reporter, std::string reason) {
  return CreateOnThisSystem(kLxdeRow, reporter, std::move(reason));
}

std::unique_ptr<TDesktop> CreateLxqtDesktop(TReporter& reporter, std::string reason) {
  return CreateOnThisSystem(kLxqtRow, reporter, std::move(reason));
}

}  // namespace dayarc::platform::linux_desktop
