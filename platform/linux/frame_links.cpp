#include "platform/linux/frame_links.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "platform/linux/linux_desktop.h"

namespace dayarc::platform::linux_desktop {

std::string TFrameLinks::Next(const std::string& given) {
  // The desktop runs elsewhere: a relative TMPDIR must not reach it.
  std::error_code error;
  const std::string file = given.starts_with('/') ? given : std::filesystem::absolute(given, error).string();
  const auto [found, added] = files_.try_emplace(file);
  TFile& entry = found->second;
  // A killed run may have left its frame under the first name, which the
  // desktop would take for the picture it already has.
  if (added && access(FrameLinkPath(file, 0).c_str(), F_OK) == 0) entry.NextSlot = 1;
  if (showing_.contains(FrameLinkPath(file, entry.NextSlot))) entry.NextSlot ^= 1;
  entry.UsedInFrame = true;
  const std::string link_path = FrameLinkPath(file, entry.NextSlot);
  unlink(link_path.c_str());
  if (link(file.c_str(), link_path.c_str()) != 0) {
    entry.Shown = -1;
    return file;
  }
  entry.Shown = entry.NextSlot;
  entry.NextSlot ^= 1;
  return link_path;
}

void TFrameLinks::Showing(const std::string& path) {
  const std::optional<std::string> file = WallpaperFileOfFrameLink(path);
  if (!file) return;
  showing_.insert(path);
  // Its links, also those a killed run left, are ours to remove.
  files_.try_emplace(*file);
}

void TFrameLinks::Settle() {
  for (auto it = files_.begin(); it != files_.end();) {
    TFile& entry = it->second;
    // The frame is set: the desktop names the new link, the old one is free.
    for (int slot = 0; slot < 2; ++slot) {
      const std::string path = FrameLinkPath(it->first, slot);
      if (!entry.UsedInFrame || slot != entry.Shown) {
        unlink(path.c_str());
        showing_.erase(path);
      } else {
        showing_.insert(path);
      }
    }
    if (!entry.UsedInFrame) {
      it = files_.erase(it);
      continue;
    }
    entry.UsedInFrame = false;
    ++it;
  }
}

void TFrameLinks::RemoveAll() {
  showing_.clear();
  for (const auto& [file, entry] : files_) {
    for (int slot = 0; slot < 2; ++slot) unlink(FrameLinkPath(file, slot).c_str());
  }
  files_.clear();
}

}  // namespace dayarc::platform::linux_desktop
