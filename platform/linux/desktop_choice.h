// Which desktop binding serves this session: one table, best first, probed
// on the session's environment; the X11 root and then the file alone are
// the last rows.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop.h"

namespace dayarc::platform::linux_desktop {

// The environment variables the choice looks at; "" for unset.
struct TSessionEnvironment {
  std::string CurrentDesktop;  // XDG_CURRENT_DESKTOP, colon-separated
  std::string SessionDesktop;  // XDG_SESSION_DESKTOP
  std::string DesktopSession;  // DESKTOP_SESSION
  std::string Display;         // DISPLAY
  std::string WaylandDisplay;  // WAYLAND_DISPLAY
  std::string SwaySocket;      // SWAYSOCK
  std::string Forced;          // DAYARC_DESKTOP

  static TSessionEnvironment FromProcess();
};

// The desktop names of the session, lower-cased, in the order they count:
// each entry of XDG_CURRENT_DESKTOP, then XDG_SESSION_DESKTOP, then
// DESKTOP_SESSION.
std::vector<std::string> DesktopNames(const TSessionEnvironment& env);

struct TBinding {
  // The name DAYARC_DESKTOP takes ("gnome", "x11", "none", ...).
  const char* Name;
  // The lower-case desktop names (DesktopNames) it serves.
  std::vector<std::string> DesktopNames;
  // For a session that names no known desktop: why the binding serves env
  // anyway (a socket, a display), or nullopt. May be null.
  std::optional<std::string> (*Probe)(const TSessionEnvironment& env);
  // Null when it cannot start after all (then the next row is tried).
  std::unique_ptr<TDesktop> (*Create)(TReporter& reporter, std::string reason);
};

// Every binding, best first; the last row ("none") always applies.
const std::vector<TBinding>& Bindings();

// A binding to start when those before it could not, and why it applies.
struct TFallback {
  const TBinding* Binding = nullptr;
  std::string Reason;
};

struct TChoice {
  const TBinding* Binding = nullptr;
  std::string Reason;
  // Tried in order when Binding cannot start: the rest of DAYARC_DESKTOP's
  // list and then "none", or, without the variable, every later row whose
  // probe applies.
  std::vector<TFallback> Fallbacks;
  // DAYARC_DESKTOP named something unknown: what was asked and what is known.
  std::string Error;
};
// DAYARC_DESKTOP, when set, is a comma-separated list of binding names (case
// ignored), all of which must be known; otherwise the first of the session's
// desktop names that a row serves; otherwise the first row whose probe
// applies.
TChoice ChooseBinding(const TSessionEnvironment& env, const std::vector<TBinding>& table);

// Starts the chosen binding or, when it cannot start, the first fallback
// that does; a fall-back is reported once, and the binding started says why
// in its Reason. Null, with the error reported, when DAYARC_DESKTOP names an
// unknown binding.
std::unique_ptr<TDesktop> StartDesktop(const TChoice& choice, TReporter& reporter);

}  // namespace dayarc::platform::linux_desktop
