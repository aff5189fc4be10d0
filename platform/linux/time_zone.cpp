// The system's time zone as Linux keeps it.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "platform/process.h"

namespace dayarc::platform {

TTimeZoneFacts ReadTimeZoneFacts() {
  TTimeZoneFacts facts;
  if (const char* tz = std::getenv("TZ")) {
    // Kept apart from the text, so that a TZ set to nothing differs from one not set.
    facts.TzSet = true;
    facts.Tz = tz;
  }
  std::error_code error;
  // With the error code, a missing file or a plain one leaves the field untouched instead of
  // throwing.
  const std::filesystem::path link = std::filesystem::read_symlink("/etc/localtime", error);
  if (!error) facts.LocaltimeLink = link.string();
  std::ifstream file("/etc/timezone");
  if (file) std::getline(file, facts.TimezoneFile);
  return facts;
}

}  // namespace dayarc::platform
