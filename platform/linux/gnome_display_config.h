// GNOME's monitors, as Mutter tells them over the session bus; works with
// or without an X server.
#pragma once

#include <gio/gio.h>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/linux/glib_listener.h"

namespace dayarc::platform::linux_desktop {

// The state of the monitors, the same as (one line)
//   gdbus call --session --dest org.gnome.Mutter.DisplayConfig
//     --object-path /org/gnome/Mutter/DisplayConfig
//     --method org.gnome.Mutter.DisplayConfig.GetCurrentState
// and its signal of a change, seen with
//   gdbus monitor --session --dest org.gnome.Mutter.DisplayConfig
inline constexpr const char* kDisplayConfigBusName = "org.gnome.Mutter.DisplayConfig";
inline constexpr const char* kDisplayConfigObjectPath = "/org/gnome/Mutter/DisplayConfig";
inline constexpr const char* kDisplayConfigInterface = "org.gnome.Mutter.DisplayConfig";
inline constexpr const char* kGetCurrentStateMethod = "GetCurrentState";
inline constexpr const char* kMonitorsChangedSignal = "MonitorsChanged";
// (serial, monitors, logical monitors, properties)
inline constexpr const char* kCurrentStateType = "(ua((ssss)a(siiddada{sv})a{sv})a(iiduba(ssss)a{sv})a{sv})";

// The session bus's address, without starting one (GLib's own lookup would
// launch a bus through dbus-launch where there is none); nullopt with why in
// *problem.
std::optional<std::string> SessionBusAddress(std::string* problem);

// The layout a GetCurrentState reply describes, in physical pixels, primary
// first; each logical monitor is one monitor, named after the connector of
// its first (mirrored ones share it). One monitor: at (0, 0), the canvas its
// own size. Several: spanned over their bounding box. In the logical layout
// mode, where places are given in logical pixels, every monitor is measured
// at the largest scale, so the most detailed monitor gets one picture pixel
// a pixel and the picture's proportions match the layout GNOME spans it
// over. nullopt, with why in *problem, for a reply of another shape or one
// without a monitor that has a current mode.
std::optional<TDesktopLayout> LayoutFromDisplayState(GVariant* state, std::string* problem);

// A connection of our own to the session bus that asks for the layout and
// hears MonitorsChanged. The signal is served on a small thread of its own
// (a GLib main loop of its own), which writes to a pipe that the wait
// watches; the layout is asked from the caller's thread.
class TDisplayConfig {
 public:
  // Connects to $DBUS_SESSION_BUS_ADDRESS, else $XDG_RUNTIME_DIR/bus; never
  // starts a bus. Problem() says why there is none.
  TDisplayConfig();
  ~TDisplayConfig();
  TDisplayConfig(const TDisplayConfig&) = delete;
  TDisplayConfig& operator=(const TDisplayConfig&) = delete;

  bool Connected() const { return connection_ != nullptr; }
  const std::string& Problem() const { return problem_; }

  // Asks GetCurrentState (5 s at most); nullopt with why in *problem.
  std::optional<TDesktopLayout> CurrentLayout(std::string* problem);

  // The descriptor that becomes readable when MonitorsChanged came; -1
  // without a connection.
  int Descriptor() const { return wake_[0]; }
  // Whether MonitorsChanged came since the last call.
  bool TakeMonitorsChanged();

 private:
  static void OnMonitorsChanged(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant*,
                                gpointer self);

  TGlibListener listener_;
  GDBusConnection* connection_ = nullptr;
  unsigned subscription_ = 0;
  std::atomic<bool> monitors_changed_{false};
  int wake_[2] = {-1, -1};
  std::string problem_;
};

}  // namespace dayarc::platform::linux_desktop
