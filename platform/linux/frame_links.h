// Fresh names for each frame: desktops keep a picture they have loaded under
// its name, so each frame is shown through a new hard link of its bitmap
// file (FrameLinkPath, two slots used in turn), and the link of the frame
// before goes once the new one is set. The name handed over always differs
// from the one the desktop's setting holds (Showing): a run killed, or a
// session whose runtime folder was emptied, leaves the setting naming a
// link that may be gone from the folder but not from the desktop's cache.
// The last links stay when the owner goes: the desktop may still be showing
// them; RemoveAll is for after the user's picture is back.
#pragma once

#include <map>
#include <set>
#include <string>

namespace dayarc::platform::linux_desktop {

class TFrameLinks {
 public:
  // The two slots used in turn are first_slot and the one after it. A
  // desktop that keeps pictures of ended runs under their names (GNOME
  // Shell, for as long as it runs) gets a pair of its own for each run.
  explicit TFrameLinks(int first_slot = 0) : first_slot_(first_slot) {}
  TFrameLinks(const TFrameLinks&) = delete;
  TFrameLinks& operator=(const TFrameLinks&) = delete;

  // The absolute name to show file under in this frame: a new link beside
  // it, or file itself where no link can be made (the first frame then shows;
  // later ones wait for the desktop to notice the change).
  std::string Next(const std::string& file);
  // The binding read its desktop's setting: it names path now. A frame link
  // of ours there is never the name Next gives for its file.
  void Showing(const std::string& path);
  // Removes every link but the ones Next gave since the last Settle; files
  // not shown in this frame lose all their links.
  void Settle();
  void RemoveAll();

 private:
  struct TFile {
    // 0 or 1: first_slot_ or the one after.
    int NextSlot = 0;
    // The slot shown now, -1 for none.
    int Shown = -1;
    bool UsedInFrame = false;
    // Links of other runs (other slots) that a setting named: ours to go.
    std::set<std::string> Leftovers;
  };
  std::string PathOf(const std::string& file, int slot) const;
  void Unlink(const std::string& path);

  int first_slot_ = 0;
  std::map<std::string, TFile> files_;
  // The frame links of ours the desktop's settings name.
  std::set<std::string> showing_;
};

}  // namespace dayarc::platform::linux_desktop
