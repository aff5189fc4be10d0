// The user's folders that dayarc writes to.
#pragma once

#include <string>

namespace dayarc::platform {

// A folder of the user's and its problem, if any ("" when usable).
struct TFolder {
  std::string Path;
  std::string Problem;
  // The folder is not the user's own (made by someone else, open to others,
  // a link): it is never to be written to.
  bool Refused = false;
};
// Where the wallpaper files go. Linux: $TMPDIR when set; else
// $XDG_RUNTIME_DIR/dayarc; else a folder of the user's own under /tmp, made
// with mode 0700 and refused when someone else made it. Windows: %TEMP% as
// the system holds it (unset reads as "").
TFolder WallpaperFolder();
// The per-user folder for what is kept between runs, made when missing:
// $XDG_STATE_HOME/dayarc, else ~/.local/state/dayarc; %LOCALAPPDATA%\dayarc.
TFolder StateFolder();
// The per-user folder for what is kept while the session lasts, where the
// state folder cannot be written: $XDG_RUNTIME_DIR/dayarc (or its stand-in
// under /tmp) on Linux; on Windows none (Problem says so).
TFolder SessionStateFolder();
// Whether path is a folder that belongs to the user and that the user may
// write to (Windows: a folder the user may write to).
bool IsOwnWritableFolder(const std::string& path);
// Whether messages go to a log file beside the wallpaper file (a Windows
// GUI program has no console).
bool MessagesGoToLogFile();

}  // namespace dayarc::platform
