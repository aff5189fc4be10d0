/*
 * Runs ChooseSavedWallpaperPlace over a table of folder pairs and compares the chosen folder and
 * the message as whole strings. The state folder wins when it carries no problem and passes the
 * write check; otherwise the session folder is tried by the same two tests, and if both fail the
 * folder comes back empty. The write check is passed in as a function, so a row decides its
 * outcome by path text alone.
 */
#include "app/saved_wallpaper_place.h"

#include <gtest/gtest.h>

#include <string>

namespace dayarc {
namespace {

// Judges by the path's spelling: "/read-only/dayarc" is refused, "/run/user/1000/dayarc" is
// accepted.
bool WritableUnlessReadOnly(const std::string& folder) { return folder.find("read-only") == std::string::npos; }

TEST(SavedWallpaperPlace, TheStateFolderWhenItServesElseTheSessionsSaidOnceElseNone) {
  // The second member holds the problem met with the folder; empty means none, which still leaves
  // the write check to pass.
  const platform::TFolder state{"/home/ann/.local/state/dayarc", ""};
  const platform::TFolder session{"/run/user/1000/dayarc", ""};
  const struct {
    platform::TFolder State;
    platform::TFolder Session;
    std::string Folder;
    std::string Problem;
  } cases[] = {
      {state, session, state.Path, ""},
      {{"/home/ann/.local/state/dayarc", "cannot create the folder /home/ann/.local/state: Permission denied"},
       session, session.Path,
       "The wallpaper of before cannot be kept across restarts (cannot create the folder /home/ann/.local/state: "
       "Permission denied); it is kept in /run/user/1000/dayarc until the session ends"},
      {{"/read-only/dayarc", ""}, session, session.Path,
       "The wallpaper of before cannot be kept across restarts (the folder /read-only/dayarc cannot be written); it "
       "is kept in /run/user/1000/dayarc until the session ends"},
      {{"/read-only/dayarc", ""}, {"/tmp/dayarc-1000", "refusing the folder /tmp/dayarc-1000: it is a symbolic link"},
       "",
       "The wallpaper of before cannot be kept: the folder /read-only/dayarc cannot be written; nor in the session's "
       "folder: refusing the folder /tmp/dayarc-1000: it is a symbolic link"},
      {{"", "neither XDG_STATE_HOME nor HOME is set"}, {"/read-only/run", ""}, "",
       "The wallpaper of before cannot be kept: neither XDG_STATE_HOME nor HOME is set; nor in the session's folder: "
       "the folder /read-only/run cannot be written"},
  };
  for (const auto& c : cases) {
    const TSavedWallpaperPlace place = ChooseSavedWallpaperPlace(c.State, c.Session, WritableUnlessReadOnly);
    EXPECT_EQ(place.Folder, c.Folder) << c.State.Path;
    // Exact match, so rewording a message means editing the rows too.
    EXPECT_EQ(place.Problem, c.Problem) << c.State.Path;
  }
}

}  // namespace
}  // namespace dayarc
