// The system's time zone as Windows names it: the key of its time-zone
// entry, the name that stays the same in every language.
#include "platform/process.h"
#include "platform/windows/win32.h"
#include "platform/windows/windows_text.h"

namespace dayarc::platform {

TTimeZoneFacts ReadTimeZoneFacts() {
  TTimeZoneFacts facts;
  DYNAMIC_TIME_ZONE_INFORMATION information{};
  if (GetDynamicTimeZoneInformation(&information) != TIME_ZONE_ID_INVALID) {
    facts.WindowsKey = windows_desktop::Utf8Of(information.TimeZoneKeyName);
  }
  return facts;
}

}  // namespace dayarc::platform
