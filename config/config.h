// Config.ini and the three settings it sets.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dayarc {

// Degrees, north positive.
extern double Latitude;
// Degrees, WEST positive (8 deg 33' east is -8.55).
extern double Longitude;
// Milliseconds between two updates.
extern int32_t UpdateDelay;

inline constexpr const char* CONFIG_FILE_NAME = "Config.ini";

class TConfig {
 public:
  // Writes the default file (three lines, CR LF, ISO 8859-1): Config.ini in
  // the working directory, or path.
  static void SaveDefault();
  static void SaveDefault(const std::string& path);

  // Sets the three settings from Config.ini in the working directory (or
  // path), writing the default file first when there is none.
  static void Load();
  static void Load(const std::string& path);

  // An angle such as 47°22'N (bytes in ISO 8859-1) as signed decimal degrees.
  static double ConvertToDegrees(std::string_view value);

  // The whole-number reader of the file: leading white space, optional sign,
  // decimal digits, "%" binary or "$" hexadecimal; saturates at the int32
  // range.
  static int32_t ReadWholeNumber(std::string_view text);
};

}  // namespace dayarc
