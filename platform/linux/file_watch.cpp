/*
 * Turns inotify events for a list of paths into one answer: whether a listed file changed. Arm
 * chooses watches from what exists on disk at that moment and then stores a text snapshot from
 * Identity. TakeChange drains the descriptor, matches events to watches by number and name, and
 * calls Arm again when the set of existing files, folders or links may differ. Comparing the
 * snapshots from before and after Arm catches what no event told.
 */
#include "platform/linux/file_watch.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace dayarc::platform::linux_desktop {
namespace {

// "/a/b" gives "/a", "/a" gives "/", and a bare "b" gives ".". Repeated calls therefore end at "/"
// or ".", which the climb in Arm relies on to stop.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsFolder(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// lstat, so a link whose target is missing still counts as existing.
bool Exists(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

bool IsLink(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

std::string StatText(const struct stat& info) {
  return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino) + ":" + std::to_string(info.st_mode) + ":" +
         std::to_string(info.st_size) + ":" + std::to_string(info.st_mtim.tv_sec) + "." +
         std::to_string(info.st_mtim.tv_nsec);
}

// Any of these bits means the watch no longer stands for its path. The kernel also sends
// IN_IGNORED after inotify_rm_watch.
constexpr uint32_t kGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED;

}  // namespace

TFileWatch::TFileWatch(std::vector<TWatchedFile> files) : files_(std::move(files)) {
  fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ >= 0) Arm();
}

TFileWatch::~TFileWatch() {
  if (fd_ >= 0) close(fd_);
}

void TFileWatch::Arm() {
  for (const TWatch& watch : watches_) inotify_rm_watch(fd_, watch.Wd);
  watches_.clear();
  // IN_MASK_ADD: one folder may serve several files, each with its own
  // events.
  const auto add = [&](const std::string& path, uint32_t mask, std::size_t file, TWatch::TKind kind,
                       std::string name) {
    // inotify gives the same number for the same inode, so several entries of watches_ may share
    // one Wd. A path that cannot be watched is left out.
    const int wd = inotify_add_watch(fd_, path.c_str(), mask | IN_MASK_ADD);
    if (wd >= 0) watches_.push_back({wd, file, kind, std::move(name)});
  };
  constexpr uint32_t kLinkEvents = IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
  for (std::size_t i = 0; i < files_.size(); ++i) {
    const std::string& path = files_[i].Path;
    if (files_[i].Scope == TWatchScope::Folder) {
      std::string folder = FolderOf(path);
      std::string next = NameOf(path);
      bool own = true;
      // Climbs to the nearest folder that exists, with next naming the step below it. For
      // /a/b/c.ini with only /a there, it stops at folder "/a" with next "b".
      while (!IsFolder(folder) && folder != "/" && folder != ".") {
        next = NameOf(folder);
        folder = FolderOf(folder);
        own = false;
      }
      if (own) {
        add(folder,
            IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF |
                IN_ONLYDIR,
            i, TWatch::TKind::OwnFolder, next);
        // A link to a file kept elsewhere (a folder of dotfiles) is saved
        // there, not here.
        if (IsLink(path)) add(path, kLinkEvents, i, TWatch::TKind::Target, std::string());
      } else {
        add(folder, IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR, i, TWatch::TKind::Ancestor,
            next);
      }
      continue;
    }
    if (!Exists(path)) continue;
    // IN_DONT_FOLLOW puts this watch on the link itself; the one below follows it to the target.
    add(path, kLinkEvents | IN_DONT_FOLLOW, i, TWatch::TKind::Entry, std::string());
    if (IsLink(path)) add(path, kLinkEvents, i, TWatch::TKind::Target, std::string());
  }
  // A missing Entry file got no watch above. If all the Entry files of its folder are missing,
  // each adds its own name to a watch on that folder.
  for (std::size_t i = 0; i < files_.size(); ++i) {
    if (files_[i].Scope != TWatchScope::Entry) continue;
    const std::string folder = FolderOf(files_[i].Path);
    bool any_there = false;
    for (const TWatchedFile& other : files_) {
      if (other.Scope == TWatchScope::Entry && FolderOf(other.Path) == folder && Exists(other.Path)) any_there = true;
    }
    if (!any_there) {
      add(folder, IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR, i,
          TWatch::TKind::EntryFolder, NameOf(files_[i].Path));
    }
  }
  // Taken after the watches are set, so a later change to a watched file still arrives as an
  // event.
  identity_ = Identity();
}

// One part per file in the order of files_, "-" for a missing one, so two results differ when a
// file came, went or changed its stat values. A link adds its text and its target's values; a
// dangling link adds the text alone.
std::string TFileWatch::Identity() const {
  std::string identity;
  for (const TWatchedFile& file : files_) {
    struct stat info {};
    if (lstat(file.Path.c_str(), &info) != 0) {
      identity += "-|";
      continue;
    }
    identity += StatText(info);
    if (S_ISLNK(info.st_mode)) {
      char target[4096];
      const ssize_t got = readlink(file.Path.c_str(), target, sizeof(target));
      if (got > 0) identity.append(">").append(target, static_cast<std::size_t>(got));
      struct stat end {};
      if (stat(file.Path.c_str(), &end) == 0) identity += ">" + StatText(end);
    }
    identity += "|";
  }
  return identity;
}

bool TFileWatch::TakeChange() {
  if (fd_ < 0) return false;
  bool changed = false;
  // Taking the old watches away queues an event for each; they are read
  // here too, so that setting the watches again never wakes a wait.
  for (int round = 0; round < 8; ++round) {
    // Collected over the whole drain, so that Arm does not replace watches_ while the loop below
    // walks it.
    bool rearm = false;
    bool any = false;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      const ssize_t got = read(fd_, buffer, sizeof(buffer));
      if (got <= 0) break;
      any = true;
      for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        // Events vary in length: the header plus len bytes of padded name. The step is taken
        // before the continue below can skip the rest.
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        // Events were lost and nobody knows which, so a change is assumed and the watches are set
        // afresh.
        if (event->mask & IN_Q_OVERFLOW) {
          changed = rearm = true;
          continue;
        }
        const char* name = event->len > 0 ? event->name : "";
        // Events of watches taken away by the last Arm have a number no
        // watch of now has.
        for (const TWatch& watch : watches_) {
          // No break after a match: one event may serve several files through a shared number.
          if (watch.Wd != event->wd) continue;
          const bool gone = (event->mask & kGone) != 0;
          switch (watch.Kind) {
            case TWatch::TKind::OwnFolder:
              if (gone) {
                changed = rearm = true;
              } else if (watch.Name == name) {
                changed = true;
                // A finished write keeps the same entry, but these events may turn a file into a
                // link or back, which changes whether a Target watch is needed.
                if (event->mask & (IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE)) rearm = true;
              }
              break;
            case TWatch::TKind::Ancestor:
              // A folder appearing on the way down is no change of the file yet; the snapshot
              // comparison after Arm decides that.
              if (gone || watch.Name == name) rearm = true;
              break;
            case TWatch::TKind::Entry:
            case TWatch::TKind::Target:
              // IN_IGNORED alone says that the watch ended, not that the file changed. IN_ATTRIB
              // sets the watches again because it also reports a changed link count, as when a
              // name is removed while the inode lives on.
              if (event->mask & ~IN_IGNORED) changed = true;
              if (gone || (event->mask & IN_ATTRIB)) rearm = true;
              break;
            case TWatch::TKind::EntryFolder:
              if (gone) rearm = true;
              if (watch.Name == name) changed = rearm = true;
              break;
          }
        }
      }
    }
    // A round that read nothing ends the loop; one that read events without needing new watches
    // looks once more.
    if (!rearm) {
      if (!any) break;
      continue;
    }
    // Copied first, because Arm overwrites identity_.
    const std::string before = identity_;
    Arm();
    // What happened between taking the old watches away and setting the
    // new ones shows only here.
    if (identity_ != before) changed = true;
  }
  return changed;
}

}  // namespace dayarc::platform::linux_desktop
