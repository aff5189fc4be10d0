/*
 * Picks the folder for the saved wallpaper by trying the state folder first and the session's
 * folder second, and words the message for the case where the first one fails.
 */
#include "app/saved_wallpaper_place.h"

namespace dayarc {

TSavedWallpaperPlace ChooseSavedWallpaperPlace(const platform::TFolder& state, const platform::TFolder& session,
                                               bool (*writable)(const std::string& folder)) {
  // An empty reason means the state folder serves. Its own problem comes first, and writable is
  // not asked about a folder that has one.
  std::string why = state.Problem;
  if (why.empty() && !writable(state.Path)) why = "the folder " + state.Path + " cannot be written";
  if (why.empty()) return {state.Path, std::string()};
  if (session.Problem.empty() && !session.Path.empty() && writable(session.Path)) {
    return {session.Path, "The wallpaper of before cannot be kept across restarts (" + why + "); it is kept in " +
                              session.Path + " until the session ends"};
  }
  // Reached only when both folders failed, so the message gives both reasons.
  const std::string second = session.Problem.empty() ? "the folder " + session.Path + " cannot be written"
                                                     : session.Problem;
  return {std::string(), "The wallpaper of before cannot be kept: " + why + "; nor in the session's folder: " + second};
}

}  // namespace dayarc
