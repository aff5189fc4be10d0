/*
 * Turns JSON answers and configuration text into plain values, and builds background commands, by
 * working on strings alone. The JSON readers share one path: a parser local to the call owns the
 * tree, typed lookups give null or nullopt for a missing or mistyped member, and results are
 * copied out before the parser goes. Configuration text is cut into lines and then words, which
 * keep their quotes so that a setting found there can be repeated as a command. Commands built
 * from names and files go through the quoting functions first, and a word that cannot be quoted
 * yields no command.
 */
#include "platform/linux/sway_ipc.h"

#include <json-glib/json-glib.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dayarc::platform::linux_desktop {
namespace {

// The parser is a GObject, so it is released by dropping its reference, not by delete. Nodes,
// objects and arrays reached from its root are borrowed and must not be used after the parser is
// gone.
struct TParserDeleter {
  void operator()(JsonParser* parser) const { g_object_unref(parser); }
};
using TParser = std::unique_ptr<JsonParser, TParserDeleter>;

// The root of a JSON text, owned by parser; null when it does not parse.
JsonNode* ParseJson(const TParser& parser, std::string_view json, std::string* problem) {
  // GLib fills this in on failure and leaves the freeing to the caller; the message is copied into
  // *problem before g_clear_error releases it.
  GError* error = nullptr;
  if (!json_parser_load_from_data(parser.get(), json.data(), static_cast<gssize>(json.size()), &error)) {
    if (problem) *problem = std::string("not JSON: ") + (error ? error->message : "unknown error");
    g_clear_error(&error);
    return nullptr;
  }
  JsonNode* root = json_parser_get_root(parser.get());
  // Empty text can load without an error and still have no root, so success above does not prove
  // that there is a node.
  if (!root && problem) *problem = "an empty answer";
  return root;
}

JsonNode* Member(JsonObject* object, const char* name) {
  // Accepts a null object, so lookups can be chained: a missing "current_mode" gives a null mode,
  // and its "width" is then simply nullopt.
  return object && json_object_has_member(object, name) ? json_object_get_member(object, name) : nullptr;
}

JsonObject* ObjectMember(JsonObject* object, const char* name) {
  JsonNode* node = Member(object, name);
  // A JSON null is a node too, but holds no object, so it ends up the same as a missing member.
  return node && JSON_NODE_HOLDS_OBJECT(node) ? json_node_get_object(node) : nullptr;
}

std::optional<int64_t> IntegerMember(JsonObject* object, const char* name) {
  JsonNode* node = Member(object, name);
  // No conversion is tried: 1920 is accepted, while 1920.0 (a double) and "1920" (a string) give
  // nullopt.
  if (!node || !JSON_NODE_HOLDS_VALUE(node) || json_node_get_value_type(node) != G_TYPE_INT64) return std::nullopt;
  return json_node_get_int(node);
}

std::optional<std::string> StringMember(JsonObject* object, const char* name) {
  JsonNode* node = Member(object, name);
  if (!node || !JSON_NODE_HOLDS_VALUE(node) || json_node_get_value_type(node) != G_TYPE_STRING) return std::nullopt;
  return std::string(json_node_get_string(node));
}

std::optional<bool> BooleanMember(JsonObject* object, const char* name) {
  JsonNode* node = Member(object, name);
  if (!node || !JSON_NODE_HOLDS_VALUE(node) || json_node_get_value_type(node) != G_TYPE_BOOLEAN) return std::nullopt;
  return json_node_get_boolean(node) != FALSE;
}

// Checked before the casts in ParseOutput, where a larger number would silently become a different
// one.
bool FitsInt32(int64_t value) { return value >= INT32_MIN && value <= INT32_MAX; }

// One output of get_outputs; nullopt for an inactive one; *problem set for
// one that is malformed.
std::optional<TMonitor> ParseOutput(JsonNode* node, std::string* problem) {
  JsonObject* output = node && JSON_NODE_HOLDS_OBJECT(node) ? json_node_get_object(node) : nullptr;
  const std::optional<std::string> name = StringMember(output, "name");
  if (!name) {
    *problem = "an output without a name";
    return std::nullopt;
  }
  // An output whose "active" is missing or not a boolean compares unequal to true as well, so it
  // is passed over like an inactive one, with *problem left empty.
  if (BooleanMember(output, "active") != true) return std::nullopt;
  JsonObject* mode = ObjectMember(output, "current_mode");
  JsonObject* rect = ObjectMember(output, "rect");
  const std::optional<int64_t> width = IntegerMember(mode, "width");
  const std::optional<int64_t> height = IntegerMember(mode, "height");
  const std::optional<int64_t> x = IntegerMember(rect, "x");
  const std::optional<int64_t> y = IntegerMember(rect, "y");
  // Positions may be negative, for an output left of or above the origin, but a size must be at
  // least 1.
  if (!width || !height || !x || !y || *width <= 0 || *height <= 0 || !FitsInt32(*width) || !FitsInt32(*height) ||
      !FitsInt32(*x) || !FitsInt32(*y)) {
    *problem = "output " + *name + " has no usable current_mode and rect";
    return std::nullopt;
  }
  TMonitor monitor;
  monitor.Name = *name;
  monitor.Area = {static_cast<int32_t>(*x), static_cast<int32_t>(*y), static_cast<int32_t>(*width),
                  static_cast<int32_t>(*height)};
  // The mode is the panel's own; a quarter turn shows it the other way up.
  const std::string transform = StringMember(output, "transform").value_or("normal");
  // Matching the end covers the flipped forms as well: a 1920x1080 mode with "90" or "flipped-270"
  // becomes 1080x1920, while "normal" and "180" keep it. Only the size is swapped; the position
  // stays as read.
  if (transform.ends_with("90") || transform.ends_with("270")) std::swap(monitor.Area.Width, monitor.Area.Height);
  return monitor;
}

// A line split into words at blanks; a quoted part stays one word, quotes
// and all.
std::vector<std::string> Words(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  char quote = 0;
  bool in_word = false;
  for (const char c : line) {
    // Inside quotes blanks do not split, and the other kind of quote is an ordinary character. A
    // quote left open runs to the end of the line and still gives a word, because in_word was set
    // when it opened.
    if (quote) {
      word += c;
      if (c == quote) quote = 0;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r') {
      if (in_word) words.push_back(std::move(word));
      // A moved-from string has an unspecified value, so it is cleared before the next word is
      // gathered.
      word.clear();
      in_word = false;
      continue;
    }
    if (c == '"' || c == '\'') quote = c;
    word += c;
    in_word = true;
  }
  if (in_word) words.push_back(std::move(word));
  return words;
}

std::string Unquoted(const std::string& word) {
  // One pair is taken off, and only when both ends match: "'a'" in double quotes keeps its single
  // ones. The size check stops a lone quote from counting as both ends.
  if (word.size() >= 2 && (word.front() == '"' || word.front() == '\'') && word.back() == word.front()) {
    return word.substr(1, word.size() - 2);
  }
  return word;
}

// These words mark where a bg setting ends; BackgroundOf relies on them because a file name with
// unquoted blanks spans several words.
bool IsBackgroundMode(const std::string& word) {
  static const char* const kModes[] = {"stretch", "fill", "fit", "center", "tile", "solid_color"};
  return std::any_of(std::begin(kModes), std::end(kModes), [&](const char* mode) { return word == mode; });
}

// The bg command among the words of an output's settings (words[0] being
// the first setting), or "" when they set none.
std::string BackgroundOf(const std::string& output, const std::vector<std::string>& words) {
  // A later bg among the same words replaces an earlier one. For output DP-1 and the words "scale
  // 1 bg /a b.png fill #000000", the file runs up to "fill", the colour is taken along, and the
  // result is "output DP-1 bg /a b.png fill #000000".
  std::string found;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string setting = Unquoted(words[i]);
    if (setting != "bg" && setting != "background") continue;
    std::size_t end = i + 1;
    while (end < words.size() && !IsBackgroundMode(Unquoted(words[end]))) ++end;
    // Without a mode, or with nothing between bg and the mode, the setting is incomplete; what was
    // found before it still counts.
    if (end == words.size() || end == i + 1) return found;
    if (end + 1 < words.size() && Unquoted(words[end + 1]).starts_with('#')) ++end;
    found = "output " + output + " bg";
    // The words are copied with their quotes, although the comparisons above use them unquoted, so
    // a quoted file name stays one word in the command.
    for (std::size_t j = i + 1; j <= end; ++j) found += " " + words[j];
    i = end;
  }
  return found;
}

}  // namespace

std::optional<std::vector<TMonitor>> ParseSwayOutputs(std::string_view json, std::string* problem) {
  std::string ignored;
  if (!problem) problem = &ignored;
  // Must start out empty: the loop below tells a malformed output from an inactive one by whether
  // ParseOutput wrote a reason here.
  problem->clear();
  TParser parser(json_parser_new());
  JsonNode* root = ParseJson(parser, json, problem);
  if (!root) return std::nullopt;
  if (!JSON_NODE_HOLDS_ARRAY(root)) {
    *problem = "not a list of outputs";
    return std::nullopt;
  }
  JsonArray* outputs = json_node_get_array(root);
  std::vector<TMonitor> monitors;
  for (guint i = 0; i < json_array_get_length(outputs); ++i) {
    std::optional<TMonitor> monitor = ParseOutput(json_array_get_element(outputs, i), problem);
    // One malformed output rejects the whole answer, so a caller does not get a partial list that
    // looks complete.
    if (!problem->empty()) return std::nullopt;
    if (monitor) monitors.push_back(std::move(*monitor));
  }
  if (monitors.empty()) {
    *problem = "no active output";
    return std::nullopt;
  }
  // sway has no primary output; the one at the origin is the nearest thing.
  const auto origin =
      std::find_if(monitors.begin(), monitors.end(), [](const TMonitor& m) { return m.Area.X == 0 && m.Area.Y == 0; });
  // Rotating moves one element to the front and keeps the order of the others: outputs at x =
  // 1920, 0 and 3840 come out as 0, 1920, 3840. With none at the origin, the first one listed
  // becomes primary.
  if (origin != monitors.end()) std::rotate(monitors.begin(), origin, origin + 1);
  monitors.front().Primary = true;
  return monitors;
}

std::optional<std::string> ParseSwayConfig(std::string_view json) {
  TParser parser(json_parser_new());
  JsonNode* root = ParseJson(parser, json, nullptr);
  if (!root || !JSON_NODE_HOLDS_OBJECT(root)) return std::nullopt;
  return StringMember(json_node_get_object(root), "config");
}

std::vector<std::string> SwayBackgroundCommands(std::string_view config) {
  std::vector<std::string> commands;
  // Holds the output's name as written, quotes included, and is empty outside a block.
  // BackgroundOf puts it back into the full command, so "bg /a.png fill" inside "output DP-1 {"
  // becomes "output DP-1 bg /a.png fill".
  std::string block_output;  // inside "output <name> {"
  while (!config.empty()) {
    const std::size_t newline = config.find('\n');
    const std::string_view line = config.substr(0, newline);
    // The last line may lack a newline; npos then consumes the rest, which ends the loop.
    config.remove_prefix(newline == std::string_view::npos ? config.size() : newline + 1);
    std::vector<std::string> words = Words(line);
    if (words.empty() || words.front().starts_with('#')) continue;
    // Looks at the raw line, so a comma or semicolon within quotes drops the line too. Comment
    // lines are gone by now.
    if (line.find_first_of(";,") != std::string_view::npos) continue;
    std::string found;
    if (!block_output.empty()) {
      if (words.front() == "}") {
        block_output.clear();
        continue;
      }
      found = BackgroundOf(block_output, words);
    } else if (words.front() == "output" && words.size() >= 3) {
      const std::string output = words[1];
      // A block is recognised when "{" is the third and last word; its settings are then expected
      // on the following lines.
      if (words.size() == 3 && words[2] == "{") {
        block_output = output;
        continue;
      }
      found = BackgroundOf(output, {words.begin() + 2, words.end()});
    }
    if (!found.empty()) commands.push_back(std::move(found));
  }
  return commands;
}

std::string SwayCommandError(std::string_view json) {
  TParser parser(json_parser_new());
  JsonNode* root = ParseJson(parser, json, nullptr);
  if (!root || !JSON_NODE_HOLDS_ARRAY(root)) return std::string();
  std::string errors;
  JsonArray* results = json_node_get_array(root);
  for (guint i = 0; i < json_array_get_length(results); ++i) {
    JsonNode* node = json_array_get_element(results, i);
    JsonObject* result = JSON_NODE_HOLDS_OBJECT(node) ? json_node_get_object(node) : nullptr;
    // A result with no boolean "success" is skipped, since nullopt also differs from false.
    // Failures reading "a" and "b" give "a; b", and one without a text counts as "failed".
    if (BooleanMember(result, "success") != false) continue;
    const std::string error = StringMember(result, "error").value_or("failed");
    errors += (errors.empty() ? "" : "; ") + error;
  }
  return errors;
}

std::optional<std::string> SwayQuotedName(std::string_view name) {
  if (name.empty()) return std::nullopt;
  for (const char c : name) {
    // The cast matters where char is signed: bytes of UTF-8 letters would be negative there, fall
    // below 0x20 and get every non-ASCII name refused.
    if (c == '\'' || c == '"' || c == '\\' || c == '$' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      return std::nullopt;
    }
  }
  std::string quoted(1, '"');
  quoted += name;
  quoted += '"';
  return quoted;
}

std::optional<std::string> SwayQuotedFile(std::string_view file) {
  // Called for its check alone; the quoted text is then rebuilt with both layers. As the check
  // refuses both kinds of quote, the file cannot close either layer early.
  std::optional<std::string> quoted = SwayQuotedName(file);
  if (quoted) *quoted = "\"'" + std::string(file) + "'\"";
  return quoted;
}

std::optional<std::string> SwayBackgroundCommand(std::string_view output, std::string_view file) {
  // The wildcard goes in bare, while a real name is quoted: DP-1 and "/a b.png" give output "DP-1"
  // bg "'/a b.png'" fill.
  const std::optional<std::string> name = output == "*" ? std::optional<std::string>("*") : SwayQuotedName(output);
  const std::optional<std::string> path = SwayQuotedFile(file);
  if (!name || !path) return std::nullopt;
  return "output " + *name + " bg " + *path + " fill";
}

}  // namespace dayarc::platform::linux_desktop
