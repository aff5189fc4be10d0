// What sway's IPC answers, read strictly, and the commands dayarc sends it,
// as texts: kept apart from the binding so that tests can check them
// without a compositor.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop.h"

namespace dayarc::platform::linux_desktop {

// The active outputs in the answer of `swaymsg -t get_outputs -r`, in
// sway's order, the one at the layout's origin first and marked primary.
// Sizes are the current mode's, in physical pixels (turned for a rotated
// output); positions are sway's logical ones, which agree at scale 1.
// nullopt, with the reason in *problem, for an answer that is not a list of
// outputs or holds no active one.
std::optional<std::vector<TMonitor>> ParseSwayOutputs(std::string_view json, std::string* problem);

// The text of the main configuration file in the answer of
// `swaymsg -t get_config -r`.
std::optional<std::string> ParseSwayConfig(std::string_view json);

// The background settings of a sway configuration, one command a line
// ("output <name> bg <file> <mode> [<colour>]", "output <name> bg <colour>
// solid_color"), in the order sway applies them, from lines that set an
// output's bg among other things and from "output <name> { ... }" blocks.
// Lines holding ';' or ',' (which would chain further commands) are left
// out; included files are not read (sway does not report them).
std::vector<std::string> SwayBackgroundCommands(std::string_view config);

// The error texts of a failed command's answer ("[{"success": false,
// "error": "..."}]"), joined; "" when there are none.
std::string SwayCommandError(std::string_view json);

// Words of a sway command. Its parser takes off double quotes (and puts
// the values of its own "$variables" in first), and the bg command then
// expands its file like a shell (wordexp), so a file goes in single quotes
// inside double quotes. nullopt for a word neither quoting can carry (a
// quote, '\', '$', a control character).
std::optional<std::string> SwayQuotedName(std::string_view name);
std::optional<std::string> SwayQuotedFile(std::string_view file);

// The bg command that shows file on output (a name from ParseSwayOutputs,
// or "*"); nullopt when the name or the file cannot be quoted.
std::optional<std::string> SwayBackgroundCommand(std::string_view output, std::string_view file);

// Values of GetDesktopWallpaper for sway. The first is followed by the
// SwayBackgroundCommands of the configuration, one a line; the second is
// sway's look with no bg set at all.
inline constexpr std::string_view SWAY_SAVED_PREFIX = "sway-background:\n";
inline constexpr std::string_view SWAY_DEFAULT_BACKGROUND = "sway-default-background";
// The colour sway clears an output to when no bg is configured (measured
// with sway 1.7: 0.25 grey).
inline constexpr std::string_view SWAY_DEFAULT_COMMAND = "output * bg #3f3f3f solid_color";

}  // namespace dayarc::platform::linux_desktop
