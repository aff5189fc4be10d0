#include "platform/linux/desktop_choice.h"

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/linux/gnome_desktop.h"
#include "platform/linux/gsettings_desktop.h"
#include "platform/linux/kde_desktop.h"
#include "platform/linux/linux_desktop.h"
#include "platform/linux/no_desktop.h"
#include "platform/linux/pcmanfm_desktop.h"
#include "platform/linux/sway_desktop.h"
#include "platform/linux/x11_desktop.h"
#include "platform/linux/xfce_desktop.h"

namespace dayarc::platform::linux_desktop {
namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::optional<std::string> ProbeSway(const TSessionEnvironment& env) {
  if (!env.SwaySocket.empty()) return "SWAYSOCK is set";
  return std::nullopt;
}

// A Wayland session of a compositor without a binding of its own: swaybg
// draws on any that offers the layer-shell protocol (the wlroots ones and
// most others but GNOME's).
std::optional<std::string> ProbeWayland(const TSessionEnvironment& env) {
  if (!env.WaylandDisplay.empty()) return "WAYLAND_DISPLAY is set and no known desktop is named";
  return std::nullopt;
}

std::optional<std::string> ProbeX11(const TSessionEnvironment& env) {
  if (!env.Display.empty()) return "DISPLAY is set and no known desktop is named";
  return std::nullopt;
}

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

std::vector<std::string> DesktopNames(const TSessionEnvironment& env) {
  std::vector<std::string> names;
  std::string_view list = env.CurrentDesktop;
  while (!list.empty()) {
    const std::size_t colon = list.find(':');
    const std::string entry = Lower(std::string(list.substr(0, colon)));
    if (!entry.empty()) names.push_back(entry);
    if (colon == std::string_view::npos) break;
    list.remove_prefix(colon + 1);
  }
  for (const std::string* other : {&env.SessionDesktop, &env.DesktopSession}) {
    if (other->empty()) continue;
    // DESKTOP_SESSION may be a path to the session file.
    std::string name = *other;
    if (const std::size_t slash = name.rfind('/'); slash != std::string::npos) name = name.substr(slash + 1);
    if (!name.empty()) names.push_back(Lower(name));
  }
  return names;
}

const std::vector<TBinding>& Bindings() {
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

TChoice ChooseBinding(const TSessionEnvironment& env, const std::vector<TBinding>& table) {
  TChoice choice;
  if (!env.Forced.empty()) {
    std::string_view list = env.Forced;
    while (!list.empty()) {
      const std::size_t comma = list.find(',');
      const std::string wanted = Lower(std::string(list.substr(0, comma)));
      for (const TBinding& binding : table) {
        if (wanted == binding.Name) {
          choice.Binding = &binding;
          choice.Reason = "DAYARC_DESKTOP=" + env.Forced;
          return choice;
        }
      }
      if (comma == std::string_view::npos) break;
      list.remove_prefix(comma + 1);
    }
    std::string known;
    for (const TBinding& binding : table) known += (known.empty() ? "" : ", ") + std::string(binding.Name);
    choice.Error = "DAYARC_DESKTOP=" + env.Forced + " names no desktop binding; known: " + known;
    return choice;
  }
  for (const std::string& name : DesktopNames(env)) {
    for (const TBinding& binding : table) {
      for (const std::string& served : binding.DesktopNames) {
        if (name == served) {
          choice.Binding = &binding;
          choice.Reason = "the session names " + name;
          return choice;
        }
      }
    }
  }
  for (const TBinding& binding : table) {
    if (!binding.Probe) continue;
    if (std::optional<std::string> why = binding.Probe(env)) {
      choice.Binding = &binding;
      choice.Reason = std::move(*why);
      return choice;
    }
  }
  return choice;
}

}  // namespace dayarc::platform::linux_desktop

namespace dayarc::platform {

std::unique_ptr<TDesktop> CreateDesktop(TReporter& reporter) {
  using namespace linux_desktop;
  const TSessionEnvironment env = TSessionEnvironment::FromProcess();
  const std::vector<TBinding>& table = Bindings();
  const TChoice choice = ChooseBinding(env, table);
  if (!choice.Binding) {
    reporter.Report("desktop", choice.Error);
    return nullptr;
  }
  // A binding that cannot start gives way to the next one that applies.
  std::string reason = choice.Reason;
  for (auto row = table.begin() + (choice.Binding - table.data()); row != table.end(); ++row) {
    if (row != table.begin() + (choice.Binding - table.data())) {
      const std::optional<std::string> why = row->Probe ? row->Probe(env) : std::nullopt;
      if (!why) continue;
      reason = *why;
    }
    if (std::unique_ptr<TDesktop> desktop = row->Create(reporter, reason)) {
      if (row != table.begin() + (choice.Binding - table.data())) {
        reporter.Report("desktop-fallback", std::string("The ") + choice.Binding->Name +
                                                " desktop binding could not start; using " + row->Name + " instead");
      }
      return desktop;
    }
  }
  return std::make_unique<TNoDesktop>("every other binding failed to start");
}

}  // namespace dayarc::platform
