// The Windows theme unit's store: the two Personalize values and the
// broadcast that makes open windows follow, handed in so that tests record
// them instead.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/theme.h"

namespace dayarc::platform::windows_desktop {

struct TPersonalizeStore {
  // The DWORD value name under HKCU\...\Themes\Personalize; nullopt when it
  // is not set. *problem gets the system's text when it could not be read.
  std::function<std::optional<uint32_t>(const std::wstring& name, std::string* problem)> Read;
  // Sets it, or removes it for nullopt; "" or the system's text.
  std::function<std::string(const std::wstring& name, std::optional<uint32_t> value)> Write;
  // WM_SETTINGCHANGE with "ImmersiveColorSet" to every top-level window.
  std::function<void()> Broadcast;
};

TPersonalizeStore SystemPersonalizeStore();

std::unique_ptr<TThemeChannel> CreatePersonalizeTheme(TReporter& reporter, TPersonalizeStore store);

}  // namespace dayarc::platform::windows_desktop
