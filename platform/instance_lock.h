// One running copy per user and session.
#pragma once

#include <memory>
#include <string>

namespace dayarc::platform {

// One copy per user and session.
class TInstanceLock {
 public:
  virtual ~TInstanceLock() = default;
};
struct TLockResult {
  std::unique_ptr<TInstanceLock> Lock;
  // Another copy holds it: its process id where known ("" otherwise).
  bool HeldByOther = false;
  std::string OtherProcess;
  // The lock could not be made at all (the folder, the system's reason).
  std::string Problem;
  // With Problem: whether another copy runs cannot be told at all (the
  // lock's name is held by something else), so the program must not run.
  bool Blind = false;
};
TLockResult AcquireInstanceLock();

}  // namespace dayarc::platform
