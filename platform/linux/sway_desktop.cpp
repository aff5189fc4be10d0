// The sway binding: outputs from `swaymsg -t get_outputs`, a picture per
// output with `swaymsg output <name> bg <file> fill`.
#include "platform/linux/sway_desktop.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/linux/child_processes.h"
#include "platform/linux/command_runner.h"
#include "platform/linux/linux_desktop.h"
#include "platform/linux/sway_ipc.h"
#include "platform/linux/wait.h"
#include "platform/stop_requests.h"

namespace dayarc::platform::linux_desktop {
namespace {

constexpr int kSwaymsgTimeoutMs = 5000;
// Without output events (sway before 1.8) the layout is looked at this
// often.
constexpr std::chrono::seconds kPollInterval{2};

// The event streams tried in turn: output events where sway sends them,
// else only its shutdown (the layout is then polled), else none.
const char* const kSubscriptions[] = {R"(["output","shutdown"])", R"(["shutdown"])"};

class TSwayDesktop final : public TDesktop {
 public:
  TSwayDesktop(TChildProcesses& processes, TReporter& reporter, std::string reason, std::vector<TMonitor> monitors)
      : processes_(processes),
        reporter_(reporter),
        reason_(std::move(reason)),
        layout_(PerMonitorLayout(std::move(monitors))) {}

  ~TSwayDesktop() override { EndSubscription(); }

  std::string Name() const override { return "sway"; }
  std::string Reason() const override { return reason_; }

  TDesktopLayout Layout() override {
    if (std::optional<std::vector<TMonitor>> monitors = QueryOutputs()) layout_ = PerMonitorLayout(*monitors);
    return layout_;
  }

  void SetWallpapers(const TDesktopLayout& layout, const std::vector<std::string>& files) override {
    if (layout.Mode != TPictureMode::PerMonitor || files.size() != layout.Monitors.size()) {
      if (!files.empty()) ShowFile("*", files.front());
      return;
    }
    for (std::size_t i = 0; i < files.size(); ++i) ShowFile(layout.Monitors[i].Name, files[i]);
  }

  // sway cannot say which bg it shows; its answer to each command is the
  // read-back there is.
  bool SetDesktopWallpaper(const std::string& value) override {
    if (value.empty() || value == SWAY_DEFAULT_BACKGROUND) return Send(std::string(SWAY_DEFAULT_COMMAND));
    if (value.starts_with(SWAY_SAVED_PREFIX)) {
      // Every output first (the configuration may name only some of those
      // that got a frame of ours), then the configuration's settings in
      // their order. Parsed again, so that a state file can only ever carry
      // bg commands.
      bool fine = Send(std::string(SWAY_DEFAULT_COMMAND));
      for (const std::string& command : SwayBackgroundCommands(value.substr(SWAY_SAVED_PREFIX.size()))) {
        fine = Send(command) && fine;
      }
      return fine;
    }
    if (!NamesExistingFile(value)) {
      reporter_.Report("sway-value", RefusedValueText("sway", value));
      Send(std::string(SWAY_DEFAULT_COMMAND));
      return false;
    }
    return ShowFile("*", value);
  }

  // sway does not report the bg in force; what its configuration sets is
  // what the user sees after a start or a reload, so that is handed back.
  std::string GetDesktopWallpaper() override {
    std::string answer;
    std::optional<std::string> config;
    if (processes_.Run({"swaymsg", "-t", "get_config", "-r"}, &answer, kSwaymsgTimeoutMs) == 0) {
      config = ParseSwayConfig(answer);
    }
    if (!config) {
      reporter_.Report("sway-config",
                       "swaymsg -t get_config gave no configuration; the default background is handed back at exit");
      return std::string(SWAY_DEFAULT_BACKGROUND);
    }
    const std::vector<std::string> commands = SwayBackgroundCommands(*config);
    if (commands.empty()) return std::string(SWAY_DEFAULT_BACKGROUND);
    std::string token(SWAY_SAVED_PREFIX);
    for (const std::string& command : commands) token += command + "\n";
    return token;
  }

  std::string NeutralWallpaper() override { return std::string(SWAY_DEFAULT_BACKGROUND); }
  // The configuration's bg commands, for a message.
  std::string DescribeWallpaper(const std::string& value) override {
    if (!value.starts_with(SWAY_SAVED_PREFIX)) return value;
    return "the configuration's " + value.substr(SWAY_SAVED_PREFIX.size());
  }
  void PollMessages() override {}

  TWake WaitUntil(std::chrono::system_clock::time_point deadline) override {
    using std::chrono::system_clock;
    for (;;) {
      // The program says that the desktop is gone.
      if (lost_) return TWake::Stop;
      StartSubscription();
      system_clock::time_point until = deadline;
      if (subscription_ != 0) until = std::min(deadline, system_clock::now() + kPollInterval);
      std::vector<TWatchedDescriptor> watched;
      if (events_fd_ >= 0) watched.push_back({events_fd_, [this] { return OnEvents(); }});
      const TWake wake = WaitForWake(until, watched);
      if (std::exchange(resubscribe_, false)) continue;
      if (wake != TWake::Due) return wake;
      // Due before the poll time: the wait had no timer of its own.
      const system_clock::time_point now = system_clock::now();
      if (now >= deadline || now < until) return TWake::Due;
      if (const std::optional<TWake> changed = LookAgain()) return *changed;
    }
  }

  bool StopRequested() override { return PoliteStopRequested(); }
  bool Lost() override { return lost_; }

 private:
  std::optional<std::vector<TMonitor>> QueryOutputs() {
    std::string answer;
    const int status = processes_.Run({"swaymsg", "-t", "get_outputs", "-r"}, &answer, kSwaymsgTimeoutMs);
    std::string problem = status == 0 ? std::string() : "swaymsg -t get_outputs failed";
    std::optional<std::vector<TMonitor>> monitors;
    if (status == 0) monitors = ParseSwayOutputs(answer, &problem);
    if (!monitors) {
      reporter_.Report("sway-outputs", "sway's outputs could not be read (" + problem + "); the last known are used");
      return std::nullopt;
    }
    reporter_.Clear("sway-outputs");
    return monitors;
  }

  bool ShowFile(const std::string& output, const std::string& file) {
    const std::string path = AbsolutePath(file);
    const std::optional<std::string> command = SwayBackgroundCommand(output, path);
    const std::string topic = "sway:" + output;
    if (!command) {
      reporter_.Report(topic, "sway cannot be given " + path + " for output " + output +
                                  ": the name holds a quote, '\\', '$' or a control character");
      return false;
    }
    return Send(*command, topic);
  }

  // Each output's failure is its own topic, so that another output's
  // success does not clear it.
  bool Send(const std::string& command, const std::string& topic = "sway:*") {
    std::string answer;
    const int status = processes_.Run({"swaymsg", command}, &answer, kSwaymsgTimeoutMs);
    if (status == 0) {
      reporter_.Clear(topic);
      return true;
    }
    std::string why = SwayCommandError(answer);
    if (why.empty()) why = CommandFailureText(status);
    reporter_.Report(topic, "swaymsg " + command + " failed: " + why);
    return false;
  }

  void StartSubscription() {
    if (events_pid_ > 0 || subscription_ >= std::size(kSubscriptions)) return;
    events_pid_ = processes_.Start({"swaymsg", "-t", "subscribe", "-m", kSubscriptions[subscription_]}, &events_fd_);
    if (events_pid_ < 0) {
      events_fd_ = -1;
      subscription_ = std::size(kSubscriptions);
    }
  }

  void EndSubscription() {
    if (events_fd_ >= 0) close(events_fd_);
    events_fd_ = -1;
    if (events_pid_ > 0) processes_.End(events_pid_);
    events_pid_ = -1;
  }

  // An output event need not change what dayarc cares for (our own bg
  // commands may cause one), so the layout is compared; the stream's end
  // is sway's, or an event type this sway does not know.
  std::optional<TWake> OnEvents() {
    char buffer[4096];
    bool ended = false;
    for (;;) {
      const ssize_t got = read(events_fd_, buffer, sizeof(buffer));
      if (got > 0) continue;
      if (got < 0 && errno == EINTR) continue;
      ended = got == 0 || errno != EAGAIN;
      break;
    }
    if (ended) {
      EndSubscription();
      std::string version;
      if (processes_.Run({"swaymsg", "-t", "get_version"}, &version, kSwaymsgTimeoutMs) != 0) {
        lost_ = true;
        return TWake::Stop;
      }
      ++subscription_;
      // Out of this wait, to watch the next stream.
      resubscribe_ = true;
      return TWake::Due;
    }
    return LookAgain();
  }

  std::optional<TWake> LookAgain() {
    const std::optional<std::vector<TMonitor>> monitors = QueryOutputs();
    if (!monitors) {
      std::string version;
      if (processes_.Run({"swaymsg", "-t", "get_version"}, &version, kSwaymsgTimeoutMs) != 0) {
        lost_ = true;
        return TWake::Stop;
      }
      return std::nullopt;
    }
    TDesktopLayout now = PerMonitorLayout(*monitors);
    if (now == layout_) return std::nullopt;
    layout_ = std::move(now);
    return TWake::LayoutChanged;
  }

  TChildProcesses& processes_;
  TReporter& reporter_;
  std::string reason_;
  TDesktopLayout layout_;
  std::size_t subscription_ = 0;
  int events_pid_ = -1;
  int events_fd_ = -1;
  bool resubscribe_ = false;
  bool lost_ = false;
};

}  // namespace

std::unique_ptr<TDesktop> MakeSwayDesktop(TChildProcesses& processes, TReporter& reporter, std::string reason) {
  std::string answer;
  std::string problem = "swaymsg -t get_outputs failed";
  std::optional<std::vector<TMonitor>> monitors;
  if (processes.Run({"swaymsg", "-t", "get_outputs", "-r"}, &answer, kSwaymsgTimeoutMs) == 0) {
    monitors = ParseSwayOutputs(answer, &problem);
  }
  if (!monitors) {
    reporter.Report("sway-outputs", "sway does not answer (" + problem + ")");
    return nullptr;
  }
  return std::make_unique<TSwayDesktop>(processes, reporter, std::move(reason), std::move(*monitors));
}

std::unique_ptr<TDesktop> CreateSwayDesktop(TReporter& reporter, std::string reason) {
  return MakeSwayDesktop(SystemChildProcesses(), reporter, std::move(reason));
}

}  // namespace dayarc::platform::linux_desktop
