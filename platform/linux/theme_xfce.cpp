// XFCE's GTK theme, beside its backdrops in xfconf:
//   xfconf-query -c xsettings -p /Net/ThemeName -n -t string -s Adwaita-dark
#include <optional>
#include <string>

#include "platform/linux/theme_units.h"

namespace dayarc::platform::linux_desktop {
namespace {

// The property both holds the theme and is read, set and reset, so every command in the class
// names this same channel and property.
constexpr const char* kChannel = "xsettings";
constexpr const char* kProperty = "/Net/ThemeName";
// The tab ends the prefix, and Current refuses a name with a tab in it, so what follows the prefix
// is one whole name.
constexpr const char* kPrefix = "xfce\t";

class TXfceTheme final : public TThemeChannel {
 public:
  TXfceTheme(TReporter& reporter, TCommandRunner run, TThemeInstalled installed)
      : reporter_(reporter), run_(std::move(run)), installed_(std::move(installed)) {}

  std::string Name() const override { return "xfce"; }

  // Gives the prefix and the theme's name, as "xfce\tYaru". An unset property gives the prefix
  // alone, which Restore answers with a reset; a wholly empty string means that the read failed.
  std::string Current() override {
    // xfconf-query -c xsettings -p /Net/ThemeName
    std::string output;
    const int status = run_({"xfconf-query", "-c", kChannel, "-p", kProperty}, &output);
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
    // Exit status 1 is a property that is not set: XFCE's default theme.
    if ((status != 0 && status != 1) || output.find_first_of("\t\n") != std::string::npos) {
      // Reads report under a key of their own, so a later successful set does not clear a failed
      // read.
      reporter_.Report("theme-xfce-read", std::string("xfconf-query cannot read ") + kChannel + " " + kProperty + ": " +
                                         CommandFailureText(status));
      return std::string();
    }
    reporter_.Clear("theme-xfce-read");
    return kPrefix + (status == 0 ? output : std::string());
  }

  // A name given in names wins, installed or not. Otherwise the sibling of the user's theme is
  // sought: "xfce\tYaru" in dark mode gives "Yaru-dark" where that is installed, else
  // "Adwaita-dark".
  bool Show(TThemeMode mode, const std::string& user, const TThemeNames& names) override {
    std::string own = NameAfterPrefix(user, kPrefix).value_or(std::string());
    // Reached both for another unit's value and for an unset property.
    if (own.empty()) own = "Adwaita";
    const std::string theme = mode == TThemeMode::Dark
                                  ? (names.Dark.empty() ? DarkSiblingOf(own, installed_, "Adwaita-dark") : names.Dark)
                                  : (names.Light.empty() ? LightSiblingOf(own, installed_, "Adwaita") : names.Light);
    return Set(theme);
  }

  bool Restore(const std::string& value) override {
    const std::optional<std::string> theme = NameAfterPrefix(value, kPrefix);
    if (!theme) {
      reporter_.Report("theme-xfce", "The theme of before is not one of xfce's; left as it is");
      return false;
    }
    // An empty name stands for a property that was unset, so it is removed again rather than set
    // to an empty string.
    if (!theme->empty()) return Set(*theme);
    const int status = run_({"xfconf-query", "-c", kChannel, "-p", kProperty, "-r"}, nullptr);
    return Check(status, "reset");
  }

 private:
  // -n with a type creates the property where it does not exist yet.
  bool Set(const std::string& theme) {
    return Check(run_({"xfconf-query", "-c", kChannel, "-p", kProperty, "-n", "-t", "string", "-s", theme}, nullptr),
                 "set to " + theme);
  }

  // Set and reset share one key, so the success of either clears the other's complaint.
  bool Check(int status, const std::string& what) {
    if (status == 0) {
      reporter_.Clear("theme-xfce");
      return true;
    }
    reporter_.Report("theme-xfce", std::string("xfconf-query could not ") + "have " + kProperty + " " + what + ": " +
                                       CommandFailureText(status));
    return false;
  }

  TReporter& reporter_;
  TCommandRunner run_;
  TThemeInstalled installed_;
};

}  // namespace

std::unique_ptr<TThemeChannel> CreateXfceTheme(TReporter& reporter, TCommandRunner run, TThemeInstalled installed) {
  return std::make_unique<TXfceTheme>(reporter, std::move(run), std::move(installed));
}

}  // namespace dayarc::platform::linux_desktop
