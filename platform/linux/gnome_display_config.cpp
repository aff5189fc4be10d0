/*
 * Turns Mutter's account of the monitors into a picture layout and hears when that account
 * changes. The constructor opens a private bus connection and a pipe, and subscribes to the signal
 * before the listener's thread starts. On that thread the callback sets a flag and writes a byte
 * to the pipe. A caller woken by the pipe takes the flag with TakeMonitorsChanged and asks again
 * with CurrentLayout, which blocks for the reply and hands it to LayoutFromDisplayState. No layout
 * data crosses between the threads, and the conversion itself needs no bus.
 */
#include "platform/linux/gnome_display_config.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace dayarc::platform::linux_desktop {
namespace {

// Mutter's MetaLogicalMonitorLayoutMode.
constexpr uint32_t kLogicalLayoutMode = 1;
// MetaMonitorTransform: 90 and 270 degrees, flipped or not, turn the mode.
bool TurnsSideways(uint32_t transform) { return transform % 2 == 1; }

constexpr int kCallTimeoutMs = 5000;

// The key that joins a logical monitor to its entry in the monitor list. All four strings must
// match, so two displays of one model still differ by connector.
struct TMonitorSpec {
  std::string Connector;
  std::string Vendor;
  std::string Product;
  std::string Serial;

  bool operator==(const TMonitorSpec&) const = default;
};

// The & formats borrow the strings from spec; the returned copies let the caller release spec at
// once.
TMonitorSpec ReadSpec(GVariant* spec) {
  const char* connector = "";
  const char* vendor = "";
  const char* product = "";
  const char* serial = "";
  g_variant_get(spec, "(&s&s&s&s)", &connector, &vendor, &product, &serial);
  return {connector, vendor, product, serial};
}

struct TCurrentMode {
  TMonitorSpec Spec;
  int32_t Width = 0;
  int32_t Height = 0;
};

// Every monitor that has a current mode, with that mode's size.
std::vector<TCurrentMode> CurrentModes(GVariant* monitors) {
  // A monitor without a current mode gets no entry here, which is how LayoutFromDisplayState comes
  // to skip it.
  std::vector<TCurrentMode> found;
  GVariantIter monitor_iter;
  g_variant_iter_init(&monitor_iter, monitors);
  while (GVariant* monitor = g_variant_iter_next_value(&monitor_iter)) {
    g_autoptr(GVariant) owned_monitor = monitor;
    g_autoptr(GVariant) spec = g_variant_get_child_value(monitor, 0);
    g_autoptr(GVariant) modes = g_variant_get_child_value(monitor, 1);
    GVariantIter mode_iter;
    g_variant_iter_init(&mode_iter, modes);
    while (GVariant* mode = g_variant_iter_next_value(&mode_iter)) {
      g_autoptr(GVariant) owned_mode = mode;
      const char* id = "";
      int32_t width = 0;
      int32_t height = 0;
      double refresh = 0;
      double preferred_scale = 0;
      g_autoptr(GVariant) scales = nullptr;
      g_autoptr(GVariant) properties = nullptr;
      // The @ formats hand out new references, so scales and properties are released on every
      // pass; id only points into mode.
      g_variant_get(mode, "(&siidd@ad@a{sv})", &id, &width, &height, &refresh, &preferred_scale, &scales,
                    &properties);
      gboolean current = FALSE;
      if (g_variant_lookup(properties, "is-current", "b", &current) && current && width > 0 && height > 0) {
        found.push_back({ReadSpec(spec), width, height});
        break;
      }
    }
  }
  return found;
}

// Rounds to the nearest pixel instead of cutting off: 1707 at 1.5 is 2560.5 and gives 2561.
int32_t Scaled(double value, double factor) { return static_cast<int32_t>(std::lround(value * factor)); }

}  // namespace

std::optional<TDesktopLayout> LayoutFromDisplayState(GVariant* state, std::string* problem) {
  const auto refuse = [problem](std::string why) -> std::optional<TDesktopLayout> {
    if (problem) *problem = std::move(why);
    return std::nullopt;
  };
  // The child indexes and format strings below rely on this exact type, so a null or differently
  // shaped reply must stop here.
  if (!state || !g_variant_is_of_type(state, G_VARIANT_TYPE(kCurrentStateType))) {
    return refuse(std::string("GetCurrentState answered with a value of type ") +
                  (state ? g_variant_get_type_string(state) : "(none)"));
  }
  g_autoptr(GVariant) monitors = g_variant_get_child_value(state, 1);
  g_autoptr(GVariant) logical_monitors = g_variant_get_child_value(state, 2);
  g_autoptr(GVariant) properties = g_variant_get_child_value(state, 3);
  uint32_t layout_mode = 0;
  // A missing property, or one of another type, counts as the physical mode, and places and sizes
  // are then used as they came.
  const bool logical =
      g_variant_lookup(properties, "layout-mode", "u", &layout_mode) && layout_mode == kLogicalLayoutMode;
  const std::vector<TCurrentMode> modes = CurrentModes(monitors);

  struct TPlaced {
    TMonitor Monitor;
    double Scale;
    int32_t ModeWidth;
    int32_t ModeHeight;
  };
  std::vector<TPlaced> placed;
  double largest_scale = 1.0;
  GVariantIter iter;
  g_variant_iter_init(&iter, logical_monitors);
  while (GVariant* entry = g_variant_iter_next_value(&iter)) {
    g_autoptr(GVariant) owned = entry;
    int32_t x = 0;
    int32_t y = 0;
    double scale = 1.0;
    uint32_t transform = 0;
    gboolean primary = FALSE;
    g_autoptr(GVariant) specs = nullptr;
    g_autoptr(GVariant) entry_properties = nullptr;
    g_variant_get(entry, "(iidub@a(ssss)@a{sv})", &x, &y, &scale, &transform, &primary, &specs, &entry_properties);
    // Mirrored monitors share the place; the first with a mode stands for
    // them.
    std::optional<TCurrentMode> mode;
    GVariantIter spec_iter;
    g_variant_iter_init(&spec_iter, specs);
    // Ends at the first spec with a current mode or when the specs run out. ReadSpec has copied
    // the strings, so each spec can be released before the search.
    while (!mode) {
      GVariant* spec = g_variant_iter_next_value(&spec_iter);
      if (!spec) break;
      const TMonitorSpec wanted = ReadSpec(spec);
      g_variant_unref(spec);
      const auto hit =
          std::find_if(modes.begin(), modes.end(), [&](const TCurrentMode& m) { return m.Spec == wanted; });
      if (hit != modes.end()) mode = *hit;
    }
    if (!mode) continue;
    // Written as !(scale > 0) so that NaN is caught too. The sizes are divided by the scale
    // further down, so zero must not get through.
    if (!(scale > 0) || !std::isfinite(scale)) scale = 1.0;
    int32_t width = mode->Width;
    int32_t height = mode->Height;
    // With transform 1, a 3840x2160 mode covers 2160x3840. ModeWidth and ModeHeight below hold the
    // turned size.
    if (TurnsSideways(transform)) std::swap(width, height);
    TPlaced one{TMonitor{mode->Spec.Connector, TRect{x, y, width, height}, primary != FALSE}, scale, width, height};
    placed.push_back(std::move(one));
    largest_scale = std::max(largest_scale, scale);
  }
  if (placed.empty()) return refuse("GetCurrentState names no monitor with a current mode");

  TDesktopLayout layout;
  layout.Mode = TPictureMode::Spanned;
  for (TPlaced& one : placed) {
    TRect& area = one.Monitor.Area;
    // Example: a 3840x2160 monitor at scale 2 stands at x 0, and a 1920x1080 one at scale 1 at x
    // 1920. The largest scale is 2, so the first keeps its size, while the second moves to x 3840
    // and is measured as 3840x2160. The canvas becomes 7680x2160 without gap or overlap.
    if (logical) {
      // Places in logical pixels; the size in logical pixels is the mode's
      // over the monitor's scale.
      area.X = Scaled(area.X, largest_scale);
      area.Y = Scaled(area.Y, largest_scale);
      // A monitor at the largest scale keeps its exact mode size, with no rounding from dividing
      // and multiplying back.
      if (one.Scale != largest_scale) {
        area.Width = Scaled(one.ModeWidth / one.Scale, largest_scale);
        area.Height = Scaled(one.ModeHeight / one.Scale, largest_scale);
      }
    }
    layout.Monitors.push_back(std::move(one.Monitor));
  }
  // Stable, so the monitors behind the primary keep Mutter's order.
  std::stable_partition(layout.Monitors.begin(), layout.Monitors.end(),
                        [](const TMonitor& monitor) { return monitor.Primary; });
  // A lone monitor gets a fresh layout from its size and name; its place and the spanned mode set
  // above are dropped.
  if (layout.Monitors.size() == 1) {
    const TMonitor& only = layout.Monitors.front();
    return SingleMonitorLayout({only.Area.Width, only.Area.Height}, only.Name);
  }
  // The limits start inverted so that the first monitor replaces them. The sums are made in 64
  // bits, as a place plus a size may exceed int32_t.
  int64_t left = INT32_MAX;
  int64_t top = INT32_MAX;
  int64_t right = INT32_MIN;
  int64_t bottom = INT32_MIN;
  for (const TMonitor& monitor : layout.Monitors) {
    left = std::min<int64_t>(left, monitor.Area.X);
    top = std::min<int64_t>(top, monitor.Area.Y);
    right = std::max<int64_t>(right, int64_t{monitor.Area.X} + monitor.Area.Width);
    bottom = std::max<int64_t>(bottom, int64_t{monitor.Area.Y} + monitor.Area.Height);
  }
  layout.Canvas = TRect{static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right - left),
                        static_cast<int32_t>(bottom - top)};
  return layout;
}

std::optional<std::string> SessionBusAddress(std::string* problem) {
  // An empty variable counts as unset. A set one is returned unchecked, so a stale address shows
  // only when connecting.
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return std::string(address);
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/') {
    const std::string socket = std::string(runtime) + "/bus";
    struct stat info;
    if (stat(socket.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) {
      // A D-Bus address reserves some characters, such as the comma, so the path must be escaped.
      g_autofree char* escaped = g_dbus_address_escape_value(socket.c_str());
      return "unix:path=" + std::string(escaped);
    }
  }
  *problem = "there is no session bus (DBUS_SESSION_BUS_ADDRESS is not set and $XDG_RUNTIME_DIR/bus is missing)";
  return std::nullopt;
}

TDisplayConfig::TDisplayConfig() {
  const std::optional<std::string> address = SessionBusAddress(&problem_);
  if (!address) return;
  GError* error = nullptr;
  // A connection of its own, not GLib's shared one, so the destructor may close it without cutting
  // off other users in the process.
  connection_ = g_dbus_connection_new_for_address_sync(
      address->c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  if (!connection_) {
    problem_ = "cannot connect to the session bus " + *address + ": " + (error ? error->message : "unknown error");
    g_clear_error(&error);
    return;
  }
  // The session bus may end before the process does; GLib must not then kill the process.
  g_dbus_connection_set_exit_on_close(connection_, FALSE);
  // Non-blocking lets the drain in TakeMonitorsChanged end and keeps the callback from hanging on
  // a full pipe. Close-on-exec keeps the pipe out of started commands.
  if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
    wake_[0] = wake_[1] = -1;
    return;
  }
  // The signal's callback runs in the main context that is the thread's
  // default when subscribing: the listener's.
  listener_.Enter();
  subscription_ = g_dbus_connection_signal_subscribe(connection_, kDisplayConfigBusName, kDisplayConfigInterface,
                                                     kMonitorsChangedSignal, kDisplayConfigObjectPath, nullptr,
                                                     G_DBUS_SIGNAL_FLAGS_NONE, OnMonitorsChanged, this, nullptr);
  listener_.Leave();
  listener_.Start();
}

// The order matters: the callback uses this object and writes to the pipe, so the subscription and
// the thread end first and the descriptors are closed last.
TDisplayConfig::~TDisplayConfig() {
  if (subscription_) g_dbus_connection_signal_unsubscribe(connection_, subscription_);
  listener_.Stop();
  // What the unsubscription left queued goes before this object does.
  listener_.Drain();
  if (connection_) {
    g_dbus_connection_close_sync(connection_, nullptr, nullptr);
    g_object_unref(connection_);
  }
  for (const int fd : wake_) {
    if (fd >= 0) close(fd);
  }
}

std::optional<TDesktopLayout> TDisplayConfig::CurrentLayout(std::string* problem) {
  if (!connection_) {
    *problem = problem_;
    return std::nullopt;
  }
  GError* error = nullptr;
  // Naming the reply type makes GLib return an error for any other shape. Without auto-start,
  // asking never launches the service where Mutter is not running.
  g_autoptr(GVariant) reply = g_dbus_connection_call_sync(
      connection_, kDisplayConfigBusName, kDisplayConfigObjectPath, kDisplayConfigInterface, kGetCurrentStateMethod,
      nullptr, G_VARIANT_TYPE(kCurrentStateType), G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, nullptr, &error);
  if (!reply) {
    *problem = std::string(kDisplayConfigBusName) + " " + kGetCurrentStateMethod + ": " +
               (error ? error->message : "no answer");
    g_clear_error(&error);
    return std::nullopt;
  }
  return LayoutFromDisplayState(reply, problem);
}

bool TDisplayConfig::TakeMonitorsChanged() {
  // The pipe is emptied before the flag is taken. A signal arriving in between is reported now and
  // leaves a byte for one spare wake; in the other order its byte could be swallowed and the
  // change go unnoticed.
  if (wake_[0] >= 0) {
    char buffer[64];
    while (read(wake_[0], buffer, sizeof(buffer)) > 0) {
    }
  }
  return monitors_changed_.exchange(false);
}

// Runs on the listener's thread. The flag is set before the byte is written, so whoever the byte
// wakes finds it set. A write that fails on a full pipe loses nothing, since the pipe is readable
// already.
void TDisplayConfig::OnMonitorsChanged(GDBusConnection*, const char*, const char*, const char*, const char*,
                                       GVariant*, gpointer self) {
  auto* config = static_cast<TDisplayConfig*>(self);
  config->monitors_changed_.store(true);
  const char byte = 1;
  [[maybe_unused]] const ssize_t ignored = write(config->wake_[1], &byte, 1);
}

}  // namespace dayarc::platform::linux_desktop
