// The theme of GNOME, Cinnamon, MATE and of what follows GTK's own keys:
//   gsettings set org.gnome.desktop.interface color-scheme 'prefer-dark'
//   gsettings set org.gnome.desktop.interface gtk-theme 'Adwaita-dark'
#include <string>
#include <vector>

#include "platform/linux/linux_desktop.h"
#include "platform/linux/theme_units.h"

namespace dayarc::platform::linux_desktop {

const TGsettingsThemeRow kGnomeThemeRow = {"gnome", "org.gnome.desktop.interface", "color-scheme",
                                           "org.gnome.desktop.interface", "gtk-theme"};
// Cinnamon's own apps read the XApp portal's scheme; GTK apps the theme.
const TGsettingsThemeRow kCinnamonThemeRow = {"cinnamon", "org.x.apps.portal", "color-scheme",
                                              "org.cinnamon.desktop.interface", "gtk-theme"};
// The null schema means there is no scheme key. CreateGsettingsTheme tests it before asking
// gsettings, and the channel then handles the GTK theme alone.
const TGsettingsThemeRow kMateThemeRow = {"mate", nullptr, nullptr, "org.mate.interface", "gtk-theme"};
const TGsettingsThemeRow kGtkThemeRow = {"gtk", "org.gnome.desktop.interface", "color-scheme",
                                         "org.gnome.desktop.interface", "gtk-theme"};

namespace {

// The inner single quotes belong to the value: Set passes GVariant text, the same form that Get
// reads and Restore writes back.
constexpr const char* kPreferDark = "'prefer-dark'";
// Light mode sets the scheme to 'default', whatever scheme the user had; the user's own comes back
// through Restore.
constexpr const char* kDefaultScheme = "'default'";

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return text;
}

// Fields of a value: the unit's name, the scheme's GVariant text ("" where
// the desktop has no scheme key), the GTK theme's.
std::vector<std::string> Fields(const std::string& value) {
  // Empty fields are kept, so positions stay fixed: "mate", tab, tab, "'Menta'" gives "mate", ""
  // and "'Menta'". An empty value gives one empty field, which the callers' test for three fields
  // turns down.
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = value.find('\t', start);
    fields.push_back(value.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  return fields;
}

// Switches one desktop's theme through gsettings. Current packs the settings into a single line,
// which Show takes as the user's own choice and Restore writes back, so the three must agree on
// the field order.
class TGsettingsTheme final : public TThemeChannel {
 public:
  TGsettingsTheme(const TGsettingsThemeRow& row, bool has_scheme, TReporter& reporter, TCommandRunner run,
                  TThemeInstalled installed)
      : row_(row), has_scheme_(has_scheme), reporter_(reporter), run_(std::move(run)), installed_(std::move(installed)) {}

  std::string Name() const override { return row_.Name; }

  std::string Current() override {
    std::string scheme;
    // Either read failing gives an empty string instead of a half-filled line, which Restore would
    // later take for a full one.
    if (has_scheme_ && !Get(row_.SchemeSchema, row_.SchemeKey, scheme)) return std::string();
    std::string gtk;
    if (!Get(row_.GtkSchema, row_.GtkKey, gtk)) return std::string();
    reporter_.Clear(Topic() + "-read");
    return std::string(row_.Name) + "\t" + scheme + "\t" + gtk;
  }

  bool Show(TThemeMode mode, const std::string& user, const TThemeNames& names) override {
    const std::vector<std::string> fields = Fields(user);
    // The saved theme is GVariant text and has to be parsed to a bare name before a suffix can be
    // added or removed. If that fails, the search starts from Adwaita.
    const std::optional<std::string> user_gtk =
        fields.size() == 3 ? ParseGVariantString(fields[2]) : std::optional<std::string>();
    const std::string own = user_gtk.value_or("Adwaita");
    std::string gtk;
    if (mode == TThemeMode::Dark) {
      // A name the user configured wins and is not checked for being installed. Otherwise, from a
      // saved 'Yaru', dark gives "Yaru-dark" if that is installed, else "Adwaita-dark".
      gtk = names.Dark.empty() ? DarkSiblingOf(own, installed_, "Adwaita-dark") : names.Dark;
    } else {
      gtk = names.Light.empty() ? LightSiblingOf(own, installed_, "Adwaita") : names.Light;
    }
    bool fine = true;
    if (has_scheme_) fine = Set(row_.SchemeSchema, row_.SchemeKey, mode == TThemeMode::Dark ? kPreferDark : kDefaultScheme);
    // Set stands before "&& fine" on purpose: the other way round, a failed scheme would
    // short-circuit and leave the GTK theme unset.
    return Settled(Set(row_.GtkSchema, row_.GtkKey, QuoteGVariantString(gtk)) && fine);
  }

  bool Restore(const std::string& value) override {
    const std::vector<std::string> fields = Fields(value);
    // The name in the first field keeps a value saved under another row from being written into
    // this one's keys.
    if (fields.size() != 3 || fields[0] != row_.Name) {
      reporter_.Report(Topic(), "The theme of before is not one of " + std::string(row_.Name) + "'s; left as it is");
      return false;
    }
    bool fine = true;
    // The scheme is empty when it was saved without a scheme key; there is then nothing to put
    // back, and that is no failure.
    if (has_scheme_ && !fields[1].empty()) fine = Set(row_.SchemeSchema, row_.SchemeKey, fields[1]);
    return Settled(Set(row_.GtkSchema, row_.GtkKey, fields[2]) && fine);
  }

 private:
  // Reading and setting are said apart: a frame reads before it sets, and
  // a setting that keeps failing must still be said only once.
  std::string Topic() const { return std::string("theme-") + row_.Name; }

  // Set has already reported a failure, so here the topic is only cleared, once both settings went
  // through. Clearing inside Set would let the second success wipe out the first one's report.
  bool Settled(bool fine) {
    if (fine) reporter_.Clear(Topic());
    return fine;
  }

  bool Get(const char* schema, const char* key, std::string& text) {
    std::string output;
    const int status = run_({"gsettings", "get", schema, key}, &output);
    // gsettings ends its output with a newline, which must go before the check below, as a newline
    // left inside counts as an error.
    text = Trimmed(output);
    // A value that would break the saved line is none gsettings prints.
    if (status != 0 || text.empty() || text.find_first_of("\t\n") != std::string::npos) {
      reporter_.Report(Topic() + "-read", std::string("gsettings cannot read ") + schema + " " + key + ": " +
                                    CommandFailureText(status));
      return false;
    }
    return true;
  }

  bool Set(const char* schema, const char* key, const std::string& text) {
    const int status = run_({"gsettings", "set", schema, key, text}, nullptr);
    if (status != 0) {
      reporter_.Report(Topic(), std::string("gsettings could not set ") + schema + " " + key + " to " + text + ": " +
                                    CommandFailureText(status));
      return false;
    }
    return true;
  }

  // A reference, not a copy: the row must outlive the channel, as the constant rows at the top of
  // the file do.
  const TGsettingsThemeRow& row_;
  const bool has_scheme_;
  TReporter& reporter_;
  TCommandRunner run_;
  TThemeInstalled installed_;
};

bool HasKey(const TCommandRunner& run, const char* schema, const char* key) {
  // gsettings list-keys SCHEMA
  std::string output;
  // An unknown schema makes gsettings fail, which counts as not having the key.
  if (run({"gsettings", "list-keys", schema}, &output) != 0) return false;
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    // Compares the whole line, so "gtk-theme" is not found in a longer key that merely starts with
    // it.
    if (output.compare(start, end - start, key) == 0) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

std::unique_ptr<TThemeChannel> CreateGsettingsTheme(const TGsettingsThemeRow& row, TReporter& reporter,
                                                    TCommandRunner run, TThemeInstalled installed) {
  // The GTK key is required and the scheme key optional: without the first there is no channel,
  // without the second the channel works on the theme alone. Both are looked up once, here, and
  // not again while the channel lives.
  if (!HasKey(run, row.GtkSchema, row.GtkKey)) {
    reporter.Report(std::string("theme-") + row.Name, std::string("The theme cannot follow the sun: gsettings has no ") +
                                                          row.GtkSchema + " " + row.GtkKey);
    return nullptr;
  }
  const bool has_scheme = row.SchemeSchema && HasKey(run, row.SchemeSchema, row.SchemeKey);
  return std::make_unique<TGsettingsTheme>(row, has_scheme, reporter, std::move(run), std::move(installed));
}

}  // namespace dayarc::platform::linux_desktop
