// Other wlroots compositors (and any offering the layer-shell protocol):
// dayarc keeps one swaybg per output running, replaced after each frame.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/child_processes.h"
#include "platform/linux/linux_desktop.h"
#include "platform/linux/sway_desktop.h"
#include "platform/linux/wait.h"
#include "platform/linux/wlr_randr.h"
#include "platform/linux/x11_desktop.h"
#include "platform/stop_requests.h"

namespace dayarc::platform::linux_desktop {
namespace {

using std::chrono::system_clock;

// What GetDesktopWallpaper gives: the compositor's own background, which is
// what shows once no swaybg of ours runs.
constexpr const char* kNoPictureOfOurs = "wlroots-compositor-background";
constexpr int kRandrTimeoutMs = 5000;
// The picture before is taken away only this long after the new swaybg
// started, when the new one has drawn, so that the screen never shows the
// bare compositor in between.
constexpr std::chrono::milliseconds kReplaceDelay{1000};
constexpr std::chrono::seconds kPollInterval{3};

struct TDrawer {
  int Pid = -1;
  std::string Output;
};

class TWlrootsDesktop final : public TDesktop {
 public:
  TWlrootsDesktop(TChildProcesses& processes, TReporter& reporter, std::string reason, int wayland_socket)
      : processes_(processes), reporter_(reporter), reason_(std::move(reason)), socket_(wayland_socket) {
    std::string printed;
    have_randr_ = processes_.Run({"wlr-randr"}, &printed, kRandrTimeoutMs) == 0 && ParseWlrRandr(printed);
    layout_ = Query();
  }

  ~TWlrootsDesktop() override {
    EndAll(shown_);
    EndAll(retiring_);
    if (socket_ >= 0) close(socket_);
  }

  std::string Name() const override { return "wlroots"; }
  std::string Reason() const override {
    return reason_ + (have_randr_ ? "; outputs from wlr-randr" : "; no output list (wlr-randr), one picture for all");
  }

  TDesktopLayout Layout() override {
    layout_ = Query();
    return layout_;
  }

  void SetWallpapers(const TDesktopLayout& layout, const std::vector<std::string>& files) override {
    if (layout.Mode != TPictureMode::PerMonitor || files.size() != layout.Monitors.size()) {
      if (!files.empty()) SetWallpapers(Everywhere(), {files.front()});
      return;
    }
    std::vector<TDrawer> started;
    for (std::size_t i = 0; i < files.size(); ++i) {
      const std::string& output = layout.Monitors[i].Name.empty() ? std::string("*") : layout.Monitors[i].Name;
      const int pid = processes_.Start(SwaybgArguments(output, AbsolutePath(files[i])), nullptr);
      if (pid < 0) {
        reporter_.Report("swaybg", "swaybg could not be started for output " + output);
        continue;
      }
      started.push_back({pid, output});
    }
    Retire();
    shown_ = std::move(started);
    replace_at_ = system_clock::now() + kReplaceDelay;
    replacing_ = true;
  }

  // The compositor draws its own background once our drawers are gone;
  // for a picture, whether every drawer started.
  bool SetDesktopWallpaper(const std::string& value) override {
    const bool neutral = value.empty() || value == kNoPictureOfOurs;
    if (neutral || !NamesExistingFile(value)) {
      if (!neutral) reporter_.Report("wlroots-value", RefusedValueText("wlroots", value));
      EndAll(shown_);
      EndAll(retiring_);
      replacing_ = false;
      return neutral;
    }
    SetWallpapers(Everywhere(), {value});
    return !shown_.empty();
  }

  // One drawer for every output.
  TDesktopLayout Everywhere() const {
    TDesktopLayout everywhere = SingleMonitorLayout(
        layout_.Canvas.Width > 0 ? TScreenSize{layout_.Canvas.Width, layout_.Canvas.Height} : kFallback, "*");
    everywhere.Mode = TPictureMode::PerMonitor;
    return everywhere;
  }

  std::string GetDesktopWallpaper() override { return kNoPictureOfOurs; }
  std::string NeutralWallpaper() override { return kNoPictureOfOurs; }
  void PollMessages() override {}

  TWake WaitUntil(system_clock::time_point deadline) override {
    for (;;) {
      if (lost_) return TWake::Stop;
      system_clock::time_point until = deadline;
      if (replacing_) until = std::min(until, replace_at_);
      if (have_randr_) until = std::min(until, system_clock::now() + kPollInterval);
      std::vector<TWatchedDescriptor> watched;
      if (socket_ >= 0) watched.push_back({socket_, [this] { return OnSocket(); }});
      const TWake wake = WaitForWake(until, watched);
      if (wake != TWake::Due) return wake;
      const system_clock::time_point now = system_clock::now();
      // Due before the time asked for: the wait had no timer of its own.
      if (now >= deadline || now < until) return TWake::Due;
      if (replacing_ && now >= replace_at_) FinishReplacing();
      if (have_randr_) {
        const TDesktopLayout seen = Query();
        if (seen != layout_) {
          layout_ = seen;
          return TWake::LayoutChanged;
        }
      }
    }
  }

  bool StopRequested() override { return PoliteStopRequested(); }
  bool Lost() override { return lost_; }

 private:
  static constexpr TScreenSize kFallback{1920, 1080};

  TDesktopLayout Query() {
    std::optional<std::vector<TMonitor>> monitors;
    if (have_randr_) {
      std::string printed;
      if (processes_.Run({"wlr-randr"}, &printed, kRandrTimeoutMs) == 0) monitors = ParseWlrRandr(printed);
      if (!monitors) {
        reporter_.Report("wlr-randr", "wlr-randr listed no enabled output; the last known are used");
        if (!layout_.Monitors.empty()) return layout_;
      } else {
        reporter_.Clear("wlr-randr");
      }
    }
    if (!monitors) {
      // One picture drawn on every output, of the size the X server (the
      // compositor's Xwayland) has where there is one.
      monitors = std::vector<TMonitor>{SingleMonitorLayout(X11ScreenSizeOrFallback(), "*").Monitors.front()};
    }
    return PerMonitorLayout(std::move(*monitors));
  }

  // The drawers shown so far wait for their successors to draw.
  void Retire() {
    FinishReplacing();
    retiring_ = std::move(shown_);
    shown_.clear();
  }

  void FinishReplacing() {
    replacing_ = false;
    EndAll(retiring_);
    for (const TDrawer& drawer : shown_) {
      if (!processes_.Running(drawer.Pid)) {
        reporter_.Report("swaybg", "swaybg ended at once on output " + drawer.Output +
                                       " (does the compositor offer the layer-shell protocol?)");
        return;
      }
    }
    if (!shown_.empty()) reporter_.Clear("swaybg");
  }

  void EndAll(std::vector<TDrawer>& drawers) {
    for (const TDrawer& drawer : drawers) processes_.End(drawer.Pid);
    drawers.clear();
  }

  // The compositor never writes to a client that asked nothing, so a
  // readable socket is its end.
  std::optional<TWake> OnSocket() {
    char byte;
    const ssize_t got = recv(socket_, &byte, 1, MSG_DONTWAIT);
    if (got > 0 || (got < 0 && (errno == EAGAIN || errno == EINTR))) {
      char drain[256];
      while (recv(socket_, drain, sizeof(drain), MSG_DONTWAIT) > 0) {
      }
      return std::nullopt;
    }
    close(socket_);
    socket_ = -1;
    // The program says that the desktop is gone.
    lost_ = true;
    return TWake::Stop;
  }

  TChildProcesses& processes_;
  TReporter& reporter_;
  std::string reason_;
  int socket_;
  bool have_randr_ = false;
  bool lost_ = false;
  // New drawers started, the ones before not yet ended.
  bool replacing_ = false;
  TDesktopLayout layout_;
  std::vector<TDrawer> shown_;
  std::vector<TDrawer> retiring_;
  system_clock::time_point replace_at_;
};

// A connection to the compositor's socket, only to see it close; -1 when
// there is none.
int ConnectWayland() {
  const char* display = std::getenv("WAYLAND_DISPLAY");
  if (!display || !*display) return -1;
  std::string path = display;
  if (!path.starts_with('/')) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return -1;
    path = std::string(runtime) + "/" + path;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof(address.sun_path)) return -1;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

std::unique_ptr<TDesktop> MakeWlrootsDesktop(TChildProcesses& processes, TReporter& reporter, std::string reason,
                                             int wayland_socket) {
  return std::make_unique<TWlrootsDesktop>(processes, reporter, std::move(reason), wayland_socket);
}

std::unique_ptr<TDesktop> CreateWlrootsDesktop(TReporter& reporter, std::string reason) {
  const int socket = ConnectWayland();
  if (socket < 0) {
    reporter.Report("wayland", "no Wayland compositor answers at WAYLAND_DISPLAY");
    return nullptr;
  }
  std::string version;
  if (RunCommand({"swaybg", "--version"}, &version, 5000) != 0) {
    close(socket);
    reporter.Report("swaybg", "swaybg is not installed; it draws the picture on wlroots compositors");
    return nullptr;
  }
  return MakeWlrootsDesktop(SystemChildProcesses(), reporter, std::move(reason), socket);
}

}  // namespace dayarc::platform::linux_desktop
