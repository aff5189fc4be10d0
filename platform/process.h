// Process services: the program file, the working directory, the
// environment, the time zone and the system's error text.
#pragma once

#include <string>

namespace dayarc::platform {

// Process services.
// The temporary-directory variable as the system holds it; unset reads as "".
std::string TemporaryDirectoryVariable();
// Full path of the running program file.
std::string ProgramFilePath();
bool SetWorkingDirectory(const std::string& path);
// The system's text for the last failed call (errno, GetLastError).
std::string LastErrorText();

// Makes the C library read the time zone again (after the system's changed).
void ReloadTimeZone();

// What the system says of its time zone, as it says it; what it does not
// say stays empty. The zone is worked out of these in config/.
struct TTimeZoneFacts {
  // Linux: the TZ variable, where /etc/localtime links to, and the first line
  // of /etc/timezone.
  bool TzSet = false;
  std::string Tz;
  std::string LocaltimeLink;
  std::string TimezoneFile;
  // Windows: the time-zone key of GetDynamicTimeZoneInformation ("Tokyo
  // Standard Time").
  std::string WindowsKey;
};
TTimeZoneFacts ReadTimeZoneFacts();

}  // namespace dayarc::platform
