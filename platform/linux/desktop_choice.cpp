/*
 * Picks a desktop binding from environment variables and starts it, falling back when it cannot
 * start. CreateDesktop reads the environment into a TSessionEnvironment, ChooseBinding turns that
 * and the table into a TChoice, and StartDesktop works through the choice. A set DAYARC_DESKTOP
 * bypasses both the session's names and the probes. A TChoice points into the table it was made
 * from, so that table must outlive it and stay unchanged.
 */
#include "platform/linux/desktop_choice.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "platform/linux/gnome_desktop.h"
#include "platform/linux/gsettings_desktop.h"
#include "platform/linux/kde_desktop.h"
#include "platform/linux/linux_desktop.h"
#include "platform/linux/no_desktop.h"
#include "platform/linux/pcmanfm_desktop.h"
#include "platform/linux/sway_desktop.h"
#include "platform/linux/x11_desktop.h"
#include "platform/linux/xfce_desktop.h"
#include "platform/ascii_case.h"

namespace dayarc::platform::linux_desktop {
namespace {

// An unset variable and an empty one both give "", so the probes and the DAYARC_DESKTOP check
// treat them alike.
std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

std::optional<std::string> ProbeSway(const TSessionEnvironment& env) {
  if (!env.SwaySocket.empty()) return "SWAYSOCK is set";
  return std::nullopt;
}

// A Wayland session of a compositor without a binding of its own: swaybg
// draws on any that offers the layer-shell protocol (the wlroots ones and
// most others but GNOME's).
std::optional<std::string> ProbeWayland(const TSessionEnvironment& env) {
  if (!env.WaylandDisplay.empty()) return "WAYLAND_DISPLAY is set";
  return std::nullopt;
}

std::optional<std::string> ProbeX11(const TSessionEnvironment& env) {
  if (!env.Display.empty()) return "DISPLAY is set";
  return std::nullopt;
}

// Applies to any session, so a choice made by probing the whole table cannot end without a
// binding.
std::optional<std::string> ProbeNone(const TSessionEnvironment&) {
  return std::string("no desktop and no X display found");
}

std::unique_ptr<TDesktop> CreateNone(TReporter&, std::string reason) {
  return std::make_unique<TNoDesktop>(std::move(reason));
}

std::unique_ptr<TDesktop> CreateXfce(TReporter& reporter, std::string reason) {
  return CreateXfceDesktop(reporter, std::move(reason));
}

}  // namespace

TSessionEnvironment TSessionEnvironment::FromProcess() {
  TSessionEnvironment env;
  env.CurrentDesktop = Variable("XDG_CURRENT_DESKTOP");
  env.SessionDesktop = Variable("XDG_SESSION_DESKTOP");
  env.DesktopSession = Variable("DESKTOP_SESSION");
  env.Display = Variable("DISPLAY");
  env.WaylandDisplay = Variable("WAYLAND_DISPLAY");
  env.SwaySocket = Variable("SWAYSOCK");
  env.Forced = Variable("DAYARC_DESKTOP");
  return env;
}

// Repeats are kept, as the first name that matches decides: "ubuntu:GNOME" with DESKTOP_SESSION
// "/usr/share/xsessions/ubuntu" gives ubuntu, gnome, ubuntu.
std::vector<std::string> DesktopNames(const TSessionEnvironment& env) {
  std::vector<std::string> names;
  std::string_view list = env.CurrentDesktop;
  while (!list.empty()) {
    const std::size_t colon = list.find(':');
    const std::string entry = LowerAscii(list.substr(0, colon));
    if (!entry.empty()) names.push_back(entry);
    if (colon == std::string_view::npos) break;
    list.remove_prefix(colon + 1);
  }
  for (const std::string* other : {&env.SessionDesktop, &env.DesktopSession}) {
    if (other->empty()) continue;
    // DESKTOP_SESSION may be a path to the session file.
    std::string name = *other;
    // A path that ends in a slash leaves an empty name here, which the next check drops.
    if (const std::size_t slash = name.rfind('/'); slash != std::string::npos) name = name.substr(slash + 1);
    if (!name.empty()) names.push_back(LowerAscii(name));
  }
  return names;
}

const std::vector<TBinding>& Bindings() {
  // Static, because TChoice and TFallback keep pointers to these rows. The order counts twice: it
  // ranks the probes, and only rows after the chosen one become fallbacks. A null probe means that
  // the row serves by name alone.
  static const std::vector<TBinding> table = {
      {"gnome", {"gnome", "gnome-classic", "ubuntu", "budgie", "budgie-desktop"}, nullptr, CreateGnomeDesktop},
      {"xfce", {"xfce", "xfce4", "xubuntu"}, nullptr, CreateXfce},
      {"mate", {"mate"}, nullptr, CreateMateDesktop},
      {"cinnamon", {"x-cinnamon", "cinnamon", "cinnamon2d"}, nullptr, CreateCinnamonDesktop},
      {"lxde", {"lxde"}, nullptr, CreateLxdeDesktop},
      {"lxqt", {"lxqt"}, nullptr, CreateLxqtDesktop},
      {"kde", {"kde", "plasma", "plasmawayland"}, nullptr, CreateKdeDesktop},
      {"sway", {"sway"}, ProbeSway, CreateSwayDesktop},
      // Before X11: under Xwayland the X root window is never seen.
      {"wlroots", {"wlroots", "river", "wayfire", "labwc", "hyprland", "niri", "dwl"}, ProbeWayland,
       CreateWlrootsDesktop},
      {"x11", {}, ProbeX11, CreateX11Desktop},
      {"none", {}, ProbeNone, CreateNone},
  };
  return table;
}

namespace {

// Compares exactly, so the caller must lower-case the name first.
const TBinding* FindBinding(const std::vector<TBinding>& table, std::string_view name) {
  for (const TBinding& binding : table) {
    if (name == binding.Name) return &binding;
  }
  return nullptr;
}

// Reads the list in its own order, not the table's: "x11,Sway" chooses x11, with sway and then
// none as fallbacks. Empty entries are skipped.
TChoice ForcedChoice(const TSessionEnvironment& env, const std::vector<TBinding>& table) {
  TChoice choice;
  std::vector<const TBinding*> listed;
  std::vector<std::string> unknown;
  std::string_view list = env.Forced;
  for (;;) {
    const std::size_t comma = list.find(',');
    const std::string wanted = LowerAscii(list.substr(0, comma));
    if (const TBinding* binding = FindBinding(table, wanted)) {
      listed.push_back(binding);
    } else if (!wanted.empty()) {
      unknown.push_back(wanted);
    }
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  // One unknown name refuses the whole list, even beside known ones; a list of nothing but commas
  // is refused too.
  if (!unknown.empty() || listed.empty()) {
    std::string known;
    for (const TBinding& binding : table) known += (known.empty() ? "" : ", ") + std::string(binding.Name);
    std::string asked;
    for (const std::string& name : unknown) asked += (asked.empty() ? "" : ", ") + name;
    // When the value is just one unknown name, it is not repeated: "foo" gives "DAYARC_DESKTOP=foo
    // names no...", while "sway,foo" gives "DAYARC_DESKTOP=sway,foo: foo names no...".
    const bool whole = unknown.size() == 1 && listed.empty() && env.Forced.find(',') == std::string::npos;
    choice.Error = "DAYARC_DESKTOP=" + env.Forced + (whole || asked.empty() ? "" : ": " + asked) +
                   " names no desktop binding; known: " + known;
    // Binding is still null here, which is how StartDesktop knows that there is an error to
    // report.
    return choice;
  }
  const std::string why = "DAYARC_DESKTOP=" + env.Forced;
  choice.Binding = listed.front();
  choice.Reason = why;
  for (std::size_t i = 1; i < listed.size(); ++i) choice.Fallbacks.push_back({listed[i], why});
  // The file alone is the last resort of a list too.
  const TBinding* none = FindBinding(table, "none");
  // If the list already has "none", it keeps the place it was given.
  if (none && std::find(listed.begin(), listed.end(), none) == listed.end()) {
    choice.Fallbacks.push_back({none, why});
  }
  return choice;
}

}  // namespace

TChoice ChooseBinding(const TSessionEnvironment& env, const std::vector<TBinding>& table) {
  if (!env.Forced.empty()) return ForcedChoice(env, table);
  TChoice choice;
  // Names are the outer loop, so the session's order beats the table's: "X-Cinnamon:GNOME" gets
  // cinnamon, though the gnome row comes first.
  for (const std::string& name : DesktopNames(env)) {
    for (const TBinding& binding : table) {
      if (std::find(binding.DesktopNames.begin(), binding.DesktopNames.end(), name) != binding.DesktopNames.end()) {
        choice.Binding = &binding;
        choice.Reason = "the session names " + name;
        break;
      }
    }
    if (choice.Binding) break;
  }
  for (const TBinding& binding : table) {
    // The rows lie in one vector, so comparing addresses compares table positions. This skips the
    // chosen row and those before it; with nothing chosen yet, every row is considered. A KDE
    // session with WAYLAND_DISPLAY and DISPLAY set, but not SWAYSOCK, gets kde with wlroots, x11
    // and none as fallbacks.
    if (choice.Binding && &binding <= choice.Binding) continue;
    if (!binding.Probe) continue;
    if (std::optional<std::string> why = binding.Probe(env)) {
      if (!choice.Binding) {
        choice.Binding = &binding;
        // The reason ProbeNone gives already says that no desktop was found, so nothing is added
        // to it.
        choice.Reason = *why + (binding.Name == std::string_view("none") ? "" : " and no known desktop is named");
      } else {
        choice.Fallbacks.push_back({&binding, std::move(*why)});
      }
    }
  }
  return choice;
}

std::unique_ptr<TDesktop> StartDesktop(const TChoice& choice, TReporter& reporter) {
  if (!choice.Binding) {
    reporter.Report("desktop", choice.Error);
    return nullptr;
  }
  if (std::unique_ptr<TDesktop> desktop = choice.Binding->Create(reporter, choice.Reason)) return desktop;
  // A binding that cannot start gives way to the next one that applies; the
  // one that starts says why it is there.
  std::vector<std::string> failed{choice.Binding->Name};
  for (const TFallback& next : choice.Fallbacks) {
    std::string gone;
    // Joins the names as a sentence would: "sway", "sway and wlroots", "sway, wlroots and x11".
    // Rebuilt for each fallback, since the list grows with each failure.
    for (std::size_t i = 0; i < failed.size(); ++i) {
      gone += (i == 0 ? "" : i + 1 == failed.size() ? " and " : ", ") + failed[i];
    }
    if (std::unique_ptr<TDesktop> desktop = next.Binding->Create(reporter, next.Reason + "; " + gone + " could not start")) {
      // Reported only after a fallback has started, so a chain of failures makes one message that
      // names them all.
      reporter.Report("desktop-fallback", "The " + gone + (failed.size() == 1 ? " desktop binding" : " desktop bindings") +
                                              " could not start; using " + next.Binding->Name + " instead");
      return desktop;
    }
    failed.push_back(next.Binding->Name);
  }
  // Reached only if the choice holds no "none" row; CreateNone returns an object each time, so a
  // chain with that row ends there.
  return std::make_unique<TNoDesktop>("every binding that applies failed to start");
}

}  // namespace dayarc::platform::linux_desktop

namespace dayarc::platform {

std::unique_ptr<TDesktop> CreateDesktop(TReporter& reporter) {
  using namespace linux_desktop;
  return StartDesktop(ChooseBinding(TSessionEnvironment::FromProcess(), Bindings()), reporter);
}

}  // namespace dayarc::platform
