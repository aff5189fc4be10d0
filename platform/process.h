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

}  // namespace dayarc::platform
