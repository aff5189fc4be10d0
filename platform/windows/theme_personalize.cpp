// The Windows light and dark modes: AppsUseLightTheme and
// SystemUsesLightTheme under
// HKCU\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize, then
// WM_SETTINGCHANGE "ImmersiveColorSet" so that Explorer and open apps follow.
#include "platform/windows/theme_personalize.h"

#include <string>

#include "platform/windows/windows_text.h"

namespace dayarc::platform::windows_desktop {
namespace {

constexpr const wchar_t* kPersonalizeKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
// The order is part of the saved form: Current writes its fields in this order, Restore reads them
// back in it, and WriteBoth pairs them by index.
constexpr const wchar_t* kValueNames[] = {L"AppsUseLightTheme", L"SystemUsesLightTheme"};
// A window that does not answer within this is passed over.
constexpr UINT kBroadcastTimeoutMs = 2000;
// Both the channel's name and the first field of a saved theme, by which Restore knows its own.
constexpr const char* kPrefix = "windows";

// An unset value becomes "-", so that Restore removes it again instead of writing 0, which would
// mean dark.
std::string FieldOf(const std::optional<uint32_t>& value) {
  return value ? std::to_string(*value) : std::string("-");
}

// "-" or a whole number; nullopt inside nullopt for anything else.
std::optional<std::optional<uint32_t>> ParseField(const std::string& text) {
  if (text == "-") return std::optional<uint32_t>();
  // Ten digits are the length of 4294967295, so stoull below can neither overflow nor throw; what
  // ten digits can still exceed, such as 4294967296, is refused after it.
  if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  const unsigned long long number = std::stoull(text);
  if (number > 0xFFFFFFFFull) return std::nullopt;
  return std::optional<uint32_t>(static_cast<uint32_t>(number));
}

// Keeps no theme of its own: what was there before travels as the text Current returns and comes
// back through Restore.
class TPersonalizeTheme final : public TThemeChannel {
 public:
  TPersonalizeTheme(TReporter& reporter, TPersonalizeStore store) : reporter_(reporter), store_(std::move(store)) {}

  std::string Name() const override { return kPrefix; }

  // Prefix and both values, separated by tabs: "windows\t1\t-" when apps are light and the system
  // value is unset. Read gives nullopt for unset and for failed alike, so only the problem text
  // tells them apart; one failure gives up the whole answer rather than record a value as unset.
  std::string Current() override {
    std::string value = kPrefix;
    for (const wchar_t* name : kValueNames) {
      std::string problem;
      const std::optional<uint32_t> read = store_.Read(name, &problem);
      if (!problem.empty()) {
        reporter_.Report("theme-windows-read", "Cannot read " + Utf8Of(name) + " of the Personalize key: " + problem);
        return std::string();
      }
      value += "\t" + FieldOf(read);
    }
    reporter_.Clear("theme-windows-read");
    return value;
  }

  bool Show(TThemeMode mode, const std::string&, const TThemeNames&) override {
    const uint32_t light = mode == TThemeMode::Light ? 1 : 0;
    return WriteBoth(light, light);
  }

  // Both fields are parsed before anything is written, so a damaged text changes neither value.
  // For "windows\t1\t-" the tabs are at 7 and 9, which gives "1" and "-". A third tab would stay
  // in the last field, and ParseField refuses it.
  bool Restore(const std::string& value) override {
    const std::size_t first = value.find('\t');
    // Without a first tab the search must not go on: npos + 1 wraps to 0.
    const std::size_t second = first == std::string::npos ? first : value.find('\t', first + 1);
    if (value.substr(0, first) != kPrefix || second == std::string::npos) {
      reporter_.Report("theme-windows", "The theme of before is not one of Windows'; left as it is");
      return false;
    }
    const auto apps = ParseField(value.substr(first + 1, second - first - 1));
    const auto system = ParseField(value.substr(second + 1));
    if (!apps || !system) {
      reporter_.Report("theme-windows", "The theme of before is damaged; left as it is");
      return false;
    }
    return WriteBoth(*apps, *system);
  }

 private:
  // The second value is tried even when the first fails. The topic is cleared only when both went
  // through, which also withdraws an earlier complaint from Restore.
  bool WriteBoth(std::optional<uint32_t> apps, std::optional<uint32_t> system) {
    const std::optional<uint32_t> values[] = {apps, system};
    bool fine = true;
    for (int i = 0; i < 2; ++i) {
      const std::string problem = store_.Write(kValueNames[i], values[i]);
      if (!problem.empty()) {
        reporter_.Report("theme-windows", "Cannot set " + Utf8Of(kValueNames[i]) + " of the Personalize key: " + problem);
        fine = false;
      }
    }
    // Also after a half success: what changed should show.
    store_.Broadcast();
    if (fine) reporter_.Clear("theme-windows");
    return fine;
  }

  // Held by reference: the reporter must outlive the channel.
  TReporter& reporter_;
  TPersonalizeStore store_;
};

}  // namespace

TPersonalizeStore SystemPersonalizeStore() {
  TPersonalizeStore store;
  store.Read = [](const std::wstring& name, std::string* problem) -> std::optional<uint32_t> {
    DWORD data = 0;
    DWORD size = sizeof(data);
    const LSTATUS status =
        RegGetValueW(HKEY_CURRENT_USER, kPersonalizeKey, name.c_str(), RRF_RT_REG_DWORD, nullptr, &data, &size);
    // Unset is an ordinary answer, so problem stays untouched; a value of another type than DWORD
    // does count as a failure.
    if (status == ERROR_FILE_NOT_FOUND) return std::nullopt;
    if (status != ERROR_SUCCESS) {
      if (problem) *problem = ErrorText(static_cast<DWORD>(status));
      return std::nullopt;
    }
    return static_cast<uint32_t>(data);
  };
  store.Write = [](const std::wstring& name, std::optional<uint32_t> value) -> std::string {
    LSTATUS status = ERROR_SUCCESS;
    if (value) {
      const DWORD data = *value;
      status = RegSetKeyValueW(HKEY_CURRENT_USER, kPersonalizeKey, name.c_str(), REG_DWORD, &data, sizeof(data));
    } else {
      status = RegDeleteKeyValueW(HKEY_CURRENT_USER, kPersonalizeKey, name.c_str());
      // Removing what is already gone is a success, so restoring "-" can be repeated.
      if (status == ERROR_FILE_NOT_FOUND) status = ERROR_SUCCESS;
    }
    return status == ERROR_SUCCESS ? std::string() : ErrorText(static_cast<DWORD>(status));
  };
  store.Broadcast = [] {
    DWORD_PTR result = 0;
    // The time limit holds for each window in turn, so several slow ones can keep the caller
    // longer than 2 seconds.
    SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"ImmersiveColorSet"),
                        SMTO_ABORTIFHUNG, kBroadcastTimeoutMs, &result);
  };
  return store;
}

std::unique_ptr<TThemeChannel> CreatePersonalizeTheme(TReporter& reporter, TPersonalizeStore store) {
  return std::make_unique<TPersonalizeTheme>(reporter, std::move(store));
}

}  // namespace dayarc::platform::windows_desktop

namespace dayarc::platform {

// Any binding that begins with "windows" is taken; for others the result is null, which the caller
// must expect.
std::unique_ptr<TThemeChannel> CreateThemeChannel(const std::string& binding, TReporter& reporter) {
  if (binding.rfind("windows", 0) != 0) return nullptr;
  return windows_desktop::CreatePersonalizeTheme(reporter, windows_desktop::SystemPersonalizeStore());
}

}  // namespace dayarc::platform
