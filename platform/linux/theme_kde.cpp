// Plasma's colour scheme, beside its wallpaper binding:
//   kreadconfig5 --file kdeglobals --group General --key ColorScheme
//   plasma-apply-colorscheme BreezeDark
#include <optional>
#include <string>

#include "platform/linux/theme_units.h"

namespace dayarc::platform::linux_desktop {
namespace {

constexpr const char* kPrefix = "kde\t";
// What Plasma shows while kdeglobals names no scheme.
constexpr const char* kDefaultScheme = "BreezeLight";

class TKdeTheme final : public TThemeChannel {
 public:
  TKdeTheme(TReporter& reporter, TCommandRunner run, TThemeInstalled installed)
      : reporter_(reporter), run_(std::move(run)), installed_(std::move(installed)) {}

  std::string Name() const override { return "kde"; }

  std::string Current() override {
    std::string output;
    const int status = run_({"kreadconfig5", "--file", "kdeglobals", "--group", "General", "--key", "ColorScheme"}, &output);
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
    if (status != 0 || output.find_first_of("\t\n") != std::string::npos) {
      reporter_.Report("theme-kde-read", "kreadconfig5 cannot read the colour scheme: " + CommandFailureText(status));
      return std::string();
    }
    reporter_.Clear("theme-kde-read");
    return kPrefix + output;
  }

  bool Show(TThemeMode mode, const std::string& user, const TThemeNames& names) override {
    std::string own = NameAfterPrefix(user, kPrefix).value_or(std::string());
    if (own.empty()) own = kDefaultScheme;
    // Plasma's own light scheme is "BreezeLight"; plain "Breeze" is the
    // classic one, whose dark counterpart is the same BreezeDark.
    const std::string for_dark = own == "BreezeClassic" || own == "Breeze" ? std::string(kDefaultScheme) : own;
    const std::string scheme =
        mode == TThemeMode::Dark
            ? (names.Dark.empty() ? DarkSiblingOf(for_dark, installed_, "BreezeDark") : names.Dark)
            : (names.Light.empty() ? LightSiblingOf(own, installed_, kDefaultScheme) : names.Light);
    return Apply(scheme);
  }

  bool Restore(const std::string& value) override {
    const std::optional<std::string> scheme = NameAfterPrefix(value, kPrefix);
    if (!scheme) {
      reporter_.Report("theme-kde", "The theme of before is not one of kde's; left as it is");
      return false;
    }
    return Apply(scheme->empty() ? std::string(kDefaultScheme) : *scheme);
  }

 private:
  bool Apply(const std::string& scheme) {
    // The tool refuses (and says so) when the scheme is already in force.
    std::string current = Current();
    if (current == kPrefix + scheme) {
      reporter_.Clear("theme-kde");
      return true;
    }
    const int status = run_({"plasma-apply-colorscheme", scheme}, nullptr);
    if (status == 0) {
      reporter_.Clear("theme-kde");
      return true;
    }
    reporter_.Report("theme-kde", "plasma-apply-colorscheme " + scheme + " failed: " + CommandFailureText(status));
    return false;
  }

  TReporter& reporter_;
  TCommandRunner run_;
  TThemeInstalled installed_;
};

}  // namespace

std::unique_ptr<TThemeChannel> CreateKdeTheme(TReporter& reporter, TCommandRunner run, TThemeInstalled installed) {
  return std::make_unique<TKdeTheme>(reporter, std::move(run), std::move(installed));
}

}  // namespace dayarc::platform::linux_desktop
