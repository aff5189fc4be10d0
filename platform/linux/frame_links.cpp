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
  if (added && access(PathOf(file, 0).c_str(), F_OK) == 0) entry.NextSlot = 1;
  if (showing_.contains(PathOf(file, entry.NextSlot))) entry.NextSlot ^= 1;
  entry.UsedInFrame = true;
  const std::string link_path = PathOf(file, entry.NextSlot);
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
  TFile& entry = files_.try_emplace(*file).first->second;
  if (path != PathOf(*file, 0) && path != PathOf(*file, 1)) entry.Leftovers.insert(path);
}

std::string TFrameLinks::PathOf(const std::string& file, int slot) const {
  return FrameLinkPath(file, first_slot_ + slot);
}

void TFrameLinks::Unlink(const std::string& path) {
  unlink(path.c_str());
  showing_.erase(path);
}

void TFrameLinks::Settle() {
  for (auto it = files_.begin(); it != files_.end();) {
    TFile& entry = it->second;
    // The frame is set: the desktop names the new link, the old ones are
    // free.
    for (int slot = 0; slot < 2; ++slot) {
      const std::string path = PathOf(it->first, slot);
      if (!entry.UsedInFrame || slot != entry.Shown) {
        Unlink(path);
      } else {
        showing_.insert(path);
      }
    }
    for (const std::string& path : entry.Leftovers) Unlink(path);
    entry.Leftovers.clear();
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
    for (int slot = 0; slot < 2; ++slot) unlink(PathOf(file, slot).c_str());
    for (const std::string& path : entry.Leftovers) unlink(path.c_str());
  }
  files_.clear();
}

}  // namespace dayarc::platform::linux_desktop
