#include "app/program.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "app/command_line.h"
#include "app/config_reload.h"
#include "app/frame_set.h"
#include "app/message_log.h"
#include "app/program_paths.h"
#include "app/saved_wallpaper.h"
#include "app/saved_wallpaper_place.h"
#include "app/settings_text.h"
#include "app/painting_block.h"
#include "app/theme_switcher.h"
#include "app/user_choice.h"
#include "app/where_report.h"
#include "assets/builtin_resources.h"
#include "config/config.h"
#include "config/config_location.h"
#include "image/simd_level.h"
#include "render/message_poll.h"
#include "render/paint_threads.h"
#include "solar/solar_clock.h"
#include "platform/config_watch.h"
#include "platform/running_copy.h"
#include "platform/stop_requests.h"
#include "platform/instance_lock.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "platform/memory.h"
#include "platform/ascii_case.h"
#include "platform/theme.h"

namespace dayarc {

std::string WallpaperFile;
std::string PreviousWallpaper;

namespace {

// The exit handler and the message poll are plain functions; they reach
// what the run holds through these.
platform::TDesktop* program_desktop = nullptr;
TFrameSet* program_frames = nullptr;
std::string program_state_folder;
TThemeSwitcher* program_theme = nullptr;
std::unique_ptr<platform::TInstanceLock> program_lock;
TMessageLog* program_log = nullptr;

void ForwardMessagePoll() {
  if (program_desktop) program_desktop->PollMessages();
}

void ExitHandler() {
  // An exception escaping an exit handler would end the process in
  // std::terminate with the files still in place.
  try {
    if (program_theme) program_theme->HandBack();
    if (program_frames) {
      for (const std::string& problem : program_frames->DeleteOwnFiles()) {
        if (program_log) program_log->Report("wallpaper-file", "A frame file stays behind: " + problem);
      }
    }
    if (program_desktop && !program_desktop->Lost()) {
      // Kept where the desktop did not take it back: the next start finds
      // our frame still shown and hands the saved one back then.
      if (program_desktop->SetDesktopWallpaper(PreviousWallpaper)) {
        if (!program_state_folder.empty()) RemoveSavedWallpaper(program_state_folder);
      } else if (!program_state_folder.empty() && program_log) {
        program_log->Report("saved-wallpaper", "The wallpaper of before could not be handed back; it is kept in " +
                                          program_state_folder + "/" + SAVED_WALLPAPER_FILE_NAME +
                                          " for the next start");
      }
    }
  } catch (...) {
  }
  program_desktop = nullptr;
  program_frames = nullptr;
  program_theme = nullptr;
  program_log = nullptr;
  // Only now may the next copy start: it must not find our files half gone.
  program_lock.reset();
}

bool IsFrameFileName(std::string_view name, bool ignore_case) {
  auto lower = [&](std::string_view text) { return ignore_case ? LowerAscii(text) : std::string(text); };
  const std::string n = lower(name);
  const std::string base = lower(WALLPAPER_FILE_NAME);
  if (n == base) return true;
  // "Wallpaper-<W>x<H>.bmp"
  const std::string prefix = lower("Wallpaper-");
  if (!n.starts_with(prefix) || !n.ends_with(".bmp")) return false;
  const std::string size = n.substr(prefix.size(), n.size() - prefix.size() - 4);
  const std::size_t x = size.find('x');
  return x != std::string::npos && x > 0 && x + 1 < size.size() &&
         size.find_first_not_of("0123456789x") == std::string::npos && size.find('x', x + 1) == std::string::npos;
}

std::string Absolute(const std::string& path) {
  if (path.empty()) return path;
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error).lexically_normal();
  return error ? path : absolute.generic_string();
}

std::string RectText(const platform::TRect& r) {
  return std::to_string(r.Width) + "x" + std::to_string(r.Height) + (r.X < 0 ? "" : "+") + std::to_string(r.X) +
         (r.Y < 0 ? "" : "+") + std::to_string(r.Y);
}

std::string MonitorsText(const platform::TDesktopLayout& layout) {
  if (!layout.Assumed.empty()) {
    return "none known; the picture is " + std::to_string(layout.Canvas.Width) + "x" +
           std::to_string(layout.Canvas.Height) + ", " + layout.Assumed;
  }
  std::string text;
  for (const platform::TMonitor& monitor : layout.Monitors) {
    if (!text.empty()) text += ", ";
    if (!monitor.Name.empty()) text += monitor.Name + " ";
    text += RectText(monitor.Area);
    if (monitor.Primary) text += " (primary)";
  }
  if (layout.Mode == platform::TPictureMode::Spanned && layout.Monitors.size() > 1) {
    text += "; one picture of " + RectText(layout.Canvas);
  }
  return text;
}

std::string FilesText(const TFramePlan& plan) {
  std::string text;
  for (const std::string& file : plan.Written) text += (text.empty() ? "" : ", ") + file;
  return text;
}

// A testing aid: DAYARC_FRAME_TIME=<seconds since 1970>[,<step>] paints the
// first frame for that moment and each later one step seconds after the one
// before, so that a test can compare the screen with the preview tool's
// frame of the same moment, and step from day to night at will.
struct TFrameClock {
  std::time_t First = 0;
  std::time_t Step = 0;
};

std::optional<TFrameClock> FixedFrameClock() {
  const char* text = std::getenv("DAYARC_FRAME_TIME");
  if (!text || !*text) return std::nullopt;
  char* end = nullptr;
  TFrameClock clock;
  clock.First = static_cast<std::time_t>(std::strtoll(text, &end, 10));
  if (*end == ',') clock.Step = static_cast<std::time_t>(std::strtoll(end + 1, &end, 10));
  if (*end != '\0') return std::nullopt;
  return clock;
}

void SayStartUp(TMessageLog& log, const TConfigReport& config, platform::TDesktop& desktop,
                const TFrameSet& frames, const std::string& state_folder) {
  log.Info("Config.ini: " + ConfigSourceText(config));
  log.Info("Place: " + PlaceText(Latitude, Longitude) + " (from " + config.PlaceSource + ")");
  log.Info("Pace: " + PaceText(UpdateDelay));
  log.Info("Wallpaper file: " + FilesText(frames.Plan()));
  const std::string reason = desktop.Reason();
  log.Info("Desktop: " + desktop.Name() + (reason.empty() ? "" : " (" + reason + ")"));
  log.Info("Monitors: " + MonitorsText(frames.Layout()));
  const int threads = PaintThreads();
  log.Info(std::string("Painting: ") + SimdLevelName() + ", " + std::to_string(threads) +
           (threads == 1 ? " thread" : " threads"));
  if (!state_folder.empty()) log.Info("Saved wallpaper: " + state_folder + "/" + SAVED_WALLPAPER_FILE_NAME);
}

bool FolderWentAway(const std::string& file) {
  const std::size_t slash = file.rfind('/');
  return slash != std::string::npos && slash > 0 && !platform::StampFile(file.substr(0, slash));
}

// One pass: every monitor's frame of the moment, written and handed over.
void PaintPass(TFrameSet& frames, platform::TDesktop& desktop, TMessageLog& log, TUserChoice& choice,
               std::time_t moment) {
  const TDayPhase phase = ComputeDayPhaseAt(Latitude, Longitude, moment);
  std::vector<std::string> problems = frames.PaintAndWrite(phase);
  if (!problems.empty() && FolderWentAway(WallpaperFile)) {
    // Emptied under the running program (a clean-up of TEMP): the folder is
    // made again, with the same checks as at the start, and the frame
    // written there.
    const platform::TFolder again = platform::WallpaperFolder();
    if (!again.Refused && BuildWallpaperFile(again.Path, kNativePathSyntax) == WallpaperFile) {
      problems = frames.WriteFrames();
    }
  }
  if (problems.empty()) {
    log.Clear("wallpaper-file");
  } else {
    std::string text;
    for (const std::string& problem : problems) text += (text.empty() ? "" : "; ") + problem;
    log.Report("wallpaper-file", text);
  }
  // The desktop takes the files; the frames are let go first, so that its
  // own copy of the picture never adds to them.
  frames.ReleaseFrames();
  ForgetBuiltinResourcePages();
  // Handed over also when a file could not be written: the desktop keeps
  // the frame before, which is still in place. Looked at again first: the
  // user may have picked a picture while the frame was painted.
  if (choice.MayPaint(desktop, PreviousWallpaper)) desktop.SetWallpapers(frames.Layout(), frames.Plan().Handed);
  // The desktop's reading of the files came and went.
  platform::GiveBackFreedMemory();
}

[[noreturn]] void RunUpdates(platform::TDesktop& desktop, TFrameSet& frames, TMessageLog& log,
                             TConfigReload& config, TUserChoice& choice, const std::function<TClockPoint()>& now) {
  std::optional<TFrameClock> fixed = FixedFrameClock();
  TPaintingBlock block(log);
  TClockPoint due = now();
  for (;;) {
    const std::time_t moment = fixed ? fixed->First : std::chrono::system_clock::to_time_t(now());
    const std::optional<std::time_t> next_switch = program_theme->Update(ThemeSettingsInForce(), moment);
    // The desktop's own pictures (a slideshow...) are looked at first: the
    // user's choice must never take one of its cache files.
    if (block.MayPaint(desktop) && choice.MayPaint(desktop, PreviousWallpaper)) PaintPass(frames, desktop, log, choice, moment);
    if (fixed) fixed->First += fixed->Step;
    if (desktop.StopRequested() || desktop.Lost()) break;
    // A fixed frame clock has no switch of the wall clock's to wait for.
    const TClockPoint deadline =
        EarlierDeadline(NextDeadline(due, now(), UpdateDelay), fixed ? std::nullopt : next_switch);
    platform::TWake wake = desktop.WaitUntil(deadline);
    // Our own frames are announced too: a change is looked at, and the frame
    // stays due when it was due.
    while (wake == platform::TWake::WallpaperChanged && !desktop.Lost()) {
      choice.MayPaint(desktop, PreviousWallpaper);
      wake = desktop.WaitUntil(deadline);
    }
    if (wake == platform::TWake::Stop || desktop.Lost()) break;
    if (wake == platform::TWake::Reload) {
      config.Run(log);
      choice.Resume(desktop, PreviousWallpaper);
      program_theme->Resume();
    }
    const TClockPoint woke = now();
    due = wake == platform::TWake::Due ? std::min(deadline, woke) : woke;
    if (wake == platform::TWake::ClockChanged) platform::ReloadTimeZone();
    // Looked at before every frame, not only when told: a change the
    // desktop did not announce is still followed at the next frame.
    const platform::TDesktopLayout layout = UsableLayout(desktop.Layout());
    if (layout != frames.Layout()) {
      frames.Fit(layout);
      log.Info("Monitors: " + MonitorsText(frames.Layout()));
    }
  }
  if (desktop.Lost()) {
    log.Report("desktop", "The connection to the desktop (" + desktop.Name() + ") is gone; stopping");
    std::exit(-1);
  }
  std::exit(0);
}

void PrintWhere(const std::string& program_file, std::FILE* out) {
  TWhereFacts facts;
  facts.ConfigFile = FindConfigLocation(program_file).File;
  const platform::TFolder folder = platform::WallpaperFolder();
  // As the program will write there: "/" separators, the folder normalised.
  const std::string file = BuildWallpaperFile(folder.Path, kNativePathSyntax);
  const std::size_t slash = file.rfind('/');
  facts.WallpaperFolder = slash == 0 ? std::string("/") : file.substr(0, slash);
  facts.WallpaperFolderProblem = folder.Problem;
  const platform::TFolder state = platform::StateFolder();
  if (!state.Path.empty()) facts.SavedWallpaper = state.Path + "/" + SAVED_WALLPAPER_FILE_NAME;
  facts.StateProblem = state.Problem;
  if (platform::MessagesGoToLogFile()) facts.LogFile = file.substr(0, slash + 1) + std::string(LOG_FILE_NAME);
  std::fputs(WhereText(facts).c_str(), out);
  std::fflush(out);
}

// Where a program has no console and its log cannot be where it belongs
// (beside the frames), the log goes to the folder of what is kept between
// runs, so that what stopped it is still said somewhere.
void OpenLogBesideState(TMessageLog& log) {
  if (!platform::MessagesGoToLogFile() || log.HasLogFile()) return;
  const platform::TFolder state = platform::StateFolder();
  if (!state.Problem.empty()) return;
  log.OpenLogFile(state.Path + "/" + std::string(LOG_FILE_NAME));
}

// A second start: the copy that runs reads Config.ini again, and the user,
// who likely just saved it, is told so where they look.
[[noreturn]] void SayAlreadyRunning(const platform::TLockResult& lock, bool login, std::FILE* out, std::FILE* err) {
  const std::string running =
      "dayarc is already running" + (lock.OtherProcess.empty() ? std::string() : " (process " + lock.OtherProcess + ")");
  const std::string problem = platform::AskRunningCopyToReload(lock);
  const std::string text = problem.empty() ? running + "; it reads Config.ini again now"
                                           : running + "; it could not be asked to read Config.ini again: " + problem;
  std::fprintf(problem.empty() ? out : err, "%s\n", text.c_str());
  std::fflush(problem.empty() ? out : err);
  // Without a console nobody reads the streams; at log-in nobody waits
  // for a box either.
  if (platform::MessagesGoToLogFile() && !login) platform::ShowNotice(text);
  std::exit(EXIT_ALREADY_RUNNING);
}

}  // namespace

bool IsOwnWallpaper(const std::string& path, const std::string& wallpaper_file) {
  if (path.empty() || wallpaper_file.empty()) return false;
  const bool windows = kNativePathSyntax == TPathSyntax::Windows;
  std::string a = Absolute(path);
  std::string b = Absolute(wallpaper_file);
  if (windows) {
    std::replace(a.begin(), a.end(), '\\', '/');
    std::replace(b.begin(), b.end(), '\\', '/');
  }
  const std::size_t slash_a = a.rfind('/');
  const std::size_t slash_b = b.rfind('/');
  if (slash_a == std::string::npos || slash_b == std::string::npos) return false;
  if (!SameWallpaperPath(a.substr(0, slash_a + 1) + std::string(WALLPAPER_FILE_NAME),
                         b.substr(0, slash_b + 1) + std::string(WALLPAPER_FILE_NAME), kNativePathSyntax)) {
    return false;
  }
  return IsFrameFileName(std::string_view(a).substr(slash_a + 1), windows);
}

std::string ChoosePreviousWallpaper(platform::TDesktop& desktop, const std::string& wallpaper_file,
                                    const std::string& state_folder, platform::TReporter& reporter) {
  const std::string current = desktop.GetDesktopWallpaper();
  const bool own = IsOwnWallpaper(current, wallpaper_file);
  // A desktop that starts without the picture it showed (the frame's file
  // went with the session, and the desktop cleared or reset its setting)
  // must not cost the user the picture a run before us kept.
  if (own || desktop.NamesNoPicture(current)) {
    if (!state_folder.empty()) {
      if (const std::optional<TSavedWallpaper> saved = ReadSavedWallpaper(state_folder, reporter)) {
        if (saved->Binding == desktop.Name()) return saved->Value;
      }
    }
  }
  if (!own) {
    if (!state_folder.empty()) {
      const std::string problem = WriteSavedWallpaper(state_folder, {desktop.Name(), current});
      if (problem.empty()) {
        reporter.Clear("saved-wallpaper");
      } else {
        reporter.Report("saved-wallpaper", "The wallpaper of before could not be kept: " + problem);
      }
    }
    return current;
  }
  return desktop.NeutralWallpaper();
}

void RunProgram(const std::vector<std::string>& args, const std::string& program_file, const TProgramHooks& hooks) {
  std::FILE* out = hooks.Out ? hooks.Out : stdout;
  std::FILE* err = hooks.Err ? hooks.Err : stderr;
  const TCommandLine command = ParseCommandLine(args);
  switch (command.Command) {
    case TCommand::Help:
      std::fputs(HelpText().c_str(), out);
      std::fflush(out);
      std::exit(0);
    case TCommand::Version:
      std::fputs(VersionText().c_str(), out);
      std::fflush(out);
      std::exit(0);
    case TCommand::Refused:
      std::fprintf(err, "%s\n", command.Problem.c_str());
      std::exit(EXIT_USAGE);
    case TCommand::Where:
      PrintWhere(program_file, out);
      std::exit(0);
    case TCommand::Run:
      break;
  }

  // Static: the exit handler and the desktop use it until the very end.
  static TMessageLog log(out, err);
  platform::KeepLargeBlocksApart();
  try {
    platform::InstallStopRequests();
    // A folder someone else made for us is never written to: nothing of
    // ours could be kept from them there.
    const platform::TFolder folder = platform::WallpaperFolder();
    WallpaperFile = BuildWallpaperFile(folder.Path, kNativePathSyntax);
    if (folder.Refused) {
      log.Report("wallpaper-folder", folder.Problem);
      OpenLogBesideState(log);
      std::exit(-1);
    }
    platform::TLockResult lock = platform::AcquireInstanceLock();
    if (lock.HeldByOther) SayAlreadyRunning(lock, command.Login, out, err);
    // A run that starts says what it is first, and what went wrong while
    // starting below that; one that cannot start says only why.
    log.Info(VersionText().substr(0, VersionText().size() - 1));
    if (lock.Blind) {
      // Another copy may run, and two would paint over each other and lose
      // the user's picture between them: none starts.
      log.Report("lock", "dayarc does not start: " + lock.Problem);
      OpenLogBesideState(log);
      std::exit(-1);
    }
    // The log opens before anything else can fail; only the copy that runs
    // starts it afresh.
    if (platform::MessagesGoToLogFile()) {
      const std::size_t slash = WallpaperFile.rfind('/');
      const std::string problem =
          log.OpenLogFile(WallpaperFile.substr(0, slash + 1) + std::string(LOG_FILE_NAME));
      if (!problem.empty()) {
        log.Report("log", problem);
        OpenLogBesideState(log);
      }
    }
    if (!folder.Problem.empty()) log.Report("wallpaper-folder", folder.Problem);
    if (!lock.Problem.empty()) log.Report("lock", "Running without the one-copy lock: " + lock.Problem);
    program_lock = std::move(lock.Lock);

    const std::string program_directory = ProgramDirectory(program_file, kNativePathSyntax);
    platform::SetWorkingDirectory(program_directory);
    RegisterBuiltinResources();
    const TConfigLocation config_location = FindConfigLocation(program_file);
    const TDefaultPlace default_place = DefaultPlaceOf(SystemZoneOf(platform::ReadTimeZoneFacts()));
    const TConfigReport config_report =
        TConfig::Load(config_location.File, config_location.Form, config_location.MakeFolder, default_place);
    if (!config_report.Why.empty()) log.Report("config", "Config.ini: " + ConfigSourceText(config_report));
    for (const std::string& message : config_report.Messages) log.Report("config", message);

    platform::TDesktop* desktop = hooks.MakeDesktop ? hooks.MakeDesktop(log) : nullptr;
    if (!hooks.MakeDesktop) {
      static std::unique_ptr<platform::TDesktop> own = platform::CreateDesktop(log);
      desktop = own.get();
    }
    if (!desktop) std::exit(EXIT_USAGE);

    // Refused before anything is touched: no frame could ever show.
    const std::string slash_folder = WallpaperFile.substr(0, WallpaperFile.rfind('/'));
    if (const std::string problem = desktop->FolderProblem(slash_folder.empty() ? "/" : slash_folder);
        !problem.empty()) {
      log.Report("wallpaper-folder", problem);
      std::exit(-1);
    }
    const TSavedWallpaperPlace place =
        ChooseSavedWallpaperPlace(platform::StateFolder(), platform::SessionStateFolder(), platform::IsOwnWritableFolder);
    if (!place.Problem.empty()) log.Report("state-folder", place.Problem);
    program_state_folder = place.Folder;
    PreviousWallpaper = ChoosePreviousWallpaper(*desktop, WallpaperFile, program_state_folder, log);

    static TFrameSet frames(WallpaperFile);
    static TThemeSwitcher theme(
        [desktop, make = hooks.MakeThemeChannel] {
          return make ? make(desktop->Name(), log) : platform::CreateThemeChannel(desktop->Name(), log);
        },
        program_state_folder, log,
        [](platform::TThemeMode mode) { platform::RunThemeHooks(mode, log); },
        [](const std::string& line) { log.Info(line); });
    theme.Start();
    program_desktop = desktop;
    program_frames = &frames;
    program_theme = &theme;
    program_log = &log;
    std::atexit(ExitHandler);
    SetMessagePoll(ForwardMessagePoll);

    frames.Fit(desktop->Layout());
    SayStartUp(log, config_report, *desktop, frames, program_state_folder);
    const std::function<TClockPoint()> now = hooks.Now ? hooks.Now : [] { return std::chrono::system_clock::now(); };
    const std::optional<TFrameClock> fixed = FixedFrameClock();
    log.Info("Theme: " + ThemeReportText(ThemeSettingsInForce(),
                                         fixed ? fixed->First : std::chrono::system_clock::to_time_t(now())));
    static TConfigReload config(
        config_report.File, config_report.Messages,
        config_report.Source == BUILTIN_DEFAULTS && !config_report.FileMissing ? config_report.Reason : std::string());
    const std::string watch_problem = platform::WatchConfigFile(config_report.File);
    if (!watch_problem.empty()) {
      log.Report("config-watch", "Config.ini: " + config_report.File + " is read again only when dayarc is started again: " +
                                     watch_problem);
    }
    static TUserChoice choice(WallpaperFile, program_state_folder, log);
    choice.Accept(PreviousWallpaper);
    RunUpdates(*desktop, frames, log, config, choice, now);
  } catch (const std::exception& error) {
    log.Fatal(error.what());
  } catch (...) {
    log.Fatal("Unknown error");
  }
  std::exit(-1);
}

}  // namespace dayarc
