/*
 * Turns the printed text into monitors in two passes. The first goes line by line: an unindented
 * line opens an output, and the indented ones after it fill in the latest. The second drops
 * outputs that are off or have no mode, turns the rotated ones and puts the primary first. A
 * malformed position or current mode gives up the whole text rather than one output.
 */
#include "platform/linux/wlr_randr.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dayarc::platform::linux_desktop {
namespace {

// The whole text must be a number: "1080" and "-1920" pass, while "1080p", an empty string or an
// overflow fails.
bool ParseInt(std::string_view text, int32_t* value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return error == std::errc() && end == text.data() + text.size();
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

struct TOutput {
  TMonitor Monitor;
  bool Enabled = false;
  bool HasMode = false;
  std::string Transform = "normal";
};

}  // namespace

std::optional<std::vector<TMonitor>> ParseWlrRandr(std::string_view text) {
  std::vector<TOutput> outputs;
  while (!text.empty()) {
    const std::size_t newline = text.find('\n');
    const std::string_view raw = text.substr(0, newline);
    text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
    const std::string_view line = Trimmed(raw);
    if (line.empty()) continue;
    // A trimmed line that is not empty means raw has a first character to look at.
    if (raw.front() != ' ' && raw.front() != '\t') {
      // `NAME "description"`
      outputs.emplace_back();
      outputs.back().Monitor.Name = std::string(line.substr(0, line.find(' ')));
      continue;
    }
    if (outputs.empty()) return std::nullopt;
    TOutput& output = outputs.back();
    if (line.starts_with("Enabled:")) {
      output.Enabled = Trimmed(line.substr(8)) == "yes";
    } else if (line.starts_with("Position:")) {
      const std::string_view position = Trimmed(line.substr(9));
      const std::size_t comma = position.find(',');
      if (comma == std::string_view::npos || !ParseInt(position.substr(0, comma), &output.Monitor.Area.X) ||
          !ParseInt(position.substr(comma + 1), &output.Monitor.Area.Y)) {
        return std::nullopt;
      }
    } else if (line.starts_with("Transform:")) {
      // Only kept here; the sides are swapped after all lines are read, so the order of mode and
      // transform does not matter.
      output.Transform = std::string(Trimmed(line.substr(10)));
    } else if (line.find(" px") != std::string_view::npos && line.find("current") != std::string_view::npos) {
      // `1920x1080 px, 60.000000 Hz (preferred, current)`
      const std::string_view size = line.substr(0, line.find(" px"));
      const std::size_t x = size.find('x');
      TRect& area = output.Monitor.Area;
      if (x == std::string_view::npos || !ParseInt(size.substr(0, x), &area.Width) ||
          !ParseInt(size.substr(x + 1), &area.Height)) {
        return std::nullopt;
      }
      // A mode with a zero side does not count, which drops the output below.
      output.HasMode = area.Width > 0 && area.Height > 0;
    }
  }
  std::vector<TMonitor> monitors;
  for (TOutput& output : outputs) {
    if (!output.Enabled || !output.HasMode) continue;
    // Matching the end covers "flipped-90" as well as "90": 1920x1080 becomes 1080x1920, while
    // "180" keeps its sides.
    if (output.Transform.ends_with("90") || output.Transform.ends_with("270")) {
      std::swap(output.Monitor.Area.Width, output.Monitor.Area.Height);
    }
    monitors.push_back(std::move(output.Monitor));
  }
  if (monitors.empty()) return std::nullopt;
  const auto origin =
      std::find_if(monitors.begin(), monitors.end(), [](const TMonitor& m) { return m.Area.X == 0 && m.Area.Y == 0; });
  // Moves the one at 0,0 to the front and keeps the others in order: A, B, C with C at the origin
  // becomes C, A, B. With none there, the first printed is primary.
  if (origin != monitors.end()) std::rotate(monitors.begin(), origin, origin + 1);
  monitors.front().Primary = true;
  return monitors;
}

std::vector<std::string> SwaybgArguments(const std::string& output, const std::string& file) {
  return {"swaybg", "-o", output, "-i", file, "-m", "fill"};
}

}  // namespace dayarc::platform::linux_desktop
