// Config.ini and the three settings it sets.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/default_place.h"
#include "config/text_decoding.h"

namespace dayarc {

// Degrees, north positive.
extern double Latitude;
// Degrees, WEST positive (8 deg 33' east is -8.55).
extern double Longitude;
// Milliseconds between two updates.
extern int32_t UpdateDelay;

inline constexpr const char* CONFIG_FILE_NAME = "Config.ini";
inline constexpr const char* BUILTIN_DEFAULTS = "built-in defaults";

// What loading found, for the start-up report and the message log; the
// loader itself prints nothing.
struct TConfigReport {
  // The file the settings came from, or BUILTIN_DEFAULTS.
  std::string Source;
  // Why the built-in defaults are in force ("" when a file was read).
  std::string Why;
  // One line each, naming the file and the line: a line that was skipped,
  // or read otherwise than it may have been meant.
  std::vector<std::string> Messages;
  // The file that was looked for (a full path), whether it was there at all,
  // and, when it could not be used, the reason alone ("it is a folder",
  // the system's text).
  std::string File;
  bool FileMissing = false;
  std::string Reason;
  // The default file was written by this load.
  bool Created = false;
  // Where the place came from, for the start-up report: "Latitude and
  // Longitude", "Place on line 4, over Latitude and Longitude", "the time
  // zone America/New_York (New York)", "the built-in default (Zurich)".
  std::string PlaceSource;
  TTextEncoding Encoding = TTextEncoding::Latin1;
};

// One line for the start-up report: the file, or the built-in defaults and
// why: "/home/ann/.config/dayarc/Config.ini (written with the defaults)",
// "built-in defaults: /opt/dayarc/Config.ini cannot be used: it is a folder".
std::string ConfigSourceText(const TConfigReport& report);

// How a default file is written.
enum class TDefaultFileForm {
  Classic,  // CR LF and ISO 8859-1 (° is the byte 0xB0): 58 bytes, what
            // every Notepad reads
  Unix,     // LF and UTF-8, what `cat` and every Linux editor show right
};

class TConfig {
 public:
  // Writes the default file at path, emptying what was there. Returns false
  // when it could not be written whole (nothing is left then).
  static bool SaveDefault(const std::string& path, TDefaultFileForm form = TDefaultFileForm::Classic);

  // Sets the three settings from the file at path (a full path: nothing
  // depends on the working directory). When there is no file, the default
  // file is written there first, its folder made when make_folder (mode 0700
  // where the system has modes); an entry that exists but cannot be read is
  // never replaced. Without a usable file the built-in defaults apply.
  static TConfigReport Load(const std::string& path, TDefaultFileForm form = TDefaultFileForm::Classic,
                            bool make_folder = false);
  // The same, with the place of the system's time zone for the file it
  // writes and for want of a usable file. Every call starts from the
  // built-in settings, so a second load reads the file as the first did.
  static TConfigReport Load(const std::string& path, TDefaultFileForm form, bool make_folder,
                            const TDefaultPlace& place);

  // Load without ever writing: a missing file gives the built-in defaults.
  static TConfigReport Read(const std::string& path);

  // The older reading of an angle such as 47°22'N (bytes in ISO 8859-1):
  // whole degrees before "°", minutes before "'", seconds before '"', negative
  // when the last character is E or S. ReadAngle falls back on it for a
  // minus sign with a letter (-47°S), so that it keeps its meaning.
  static double ConvertToDegrees(std::string_view value);

  // The whole-number reader of the file: leading white space, optional sign,
  // decimal digits, "%" binary or "$" hexadecimal; saturates at the int32
  // range.
  static int32_t ReadWholeNumber(std::string_view text);
};

}  // namespace dayarc
