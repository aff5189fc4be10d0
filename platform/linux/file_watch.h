// Files watched by name with inotify, for the wait: the settings file and
// the time-zone files. A watch names the files it cares for, so that a
// write elsewhere never ends a wait.
#pragma once

#include <string>
#include <vector>

namespace dayarc::platform::linux_desktop {

enum class TWatchScope {
  // The file's folder: every save there counts, a new file renamed over it
  // as editors do included. For a folder few others write to (Config.ini's);
  // while the folder is missing, the nearest folder above that exists is
  // watched for the way down to appear.
  Folder,
  // The file's own entry (a link itself, not followed) and what a link
  // leads to: a new link, a changed target, a file written or replaced.
  // Writes beside it end no wait. While none of a folder's Entry files
  // exists, that folder is watched for new names, and only for those.
  Entry,
};

struct TWatchedFile {
  std::string Path;
  TWatchScope Scope = TWatchScope::Folder;
};

class TFileWatch {
 public:
  explicit TFileWatch(std::vector<TWatchedFile> files);
  ~TFileWatch();
  TFileWatch(const TFileWatch&) = delete;
  TFileWatch& operator=(const TFileWatch&) = delete;

  // Readable when events wait; -1 where inotify is unavailable (then
  // nothing is ever reported).
  int Fd() const { return fd_; }
  // Reads what is pending; whether one of the files was written, replaced,
  // made or removed. Where that changed what exists, the watches are set
  // again on what exists now.
  bool TakeChange();

 private:
  struct TWatch {
    int Wd = -1;
    // The file of files_ it serves.
    std::size_t File = 0;
    enum class TKind { OwnFolder, Ancestor, Entry, Target, EntryFolder } Kind = TKind::OwnFolder;
    // Ancestor: the name of the next folder down the path; OwnFolder,
    // EntryFolder: the file's name.
    std::string Name;
  };

  void Arm();
  // What the files are now: entries, link targets, sizes and times.
  std::string Identity() const;

  int fd_ = -1;
  std::vector<TWatchedFile> files_;
  std::vector<TWatch> watches_;
  std::string identity_;
};

}  // namespace dayarc::platform::linux_desktop
