// One copy per user and session: a named mutex, Local\dayarc, in the
// session's own namespace. It exists while a copy holds a handle to it, and
// the system closes that handle however the process ends (TerminateProcess
// too), so a second copy knows the first by the name alone. The running copy
// owns the mutex from its start until its exit path is over, so that an
// installer waiting on it wakes only then (WAIT_OBJECT_0, or WAIT_ABANDONED
// after a kill). Beside it, a small named memory block tells a second copy
// and the installer the first one's process id.
#include <cstring>
#include <memory>
#include <string>

#include "platform/instance_lock.h"
#include "platform/process.h"
#include "platform/windows/win32.h"

namespace dayarc::platform {
namespace {

constexpr wchar_t kMutexName[] = L"Local\\dayarc";
constexpr wchar_t kOwnerName[] = L"Local\\dayarc-owner";
constexpr DWORD kOwnerSize = 16;

class TMutexLock final : public TInstanceLock {
 public:
  TMutexLock(HANDLE mutex, HANDLE owner) : mutex_(mutex), owner_(owner) {}
  // On the thread that made the lock, the program's main thread.
  ~TMutexLock() override {
    if (owner_) CloseHandle(owner_);
    ReleaseMutex(mutex_);
    CloseHandle(mutex_);
  }

 private:
  HANDLE mutex_;
  HANDLE owner_;
};

// The memory block lives as long as a handle to it is open: the first copy
// keeps one for its whole run.
HANDLE PublishOwner() {
  HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kOwnerSize, kOwnerName);
  if (!mapping) return nullptr;
  if (void* view = MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, kOwnerSize)) {
    const DWORD pid = GetCurrentProcessId();
    std::memcpy(view, &pid, sizeof(pid));
    UnmapViewOfFile(view);
  }
  return mapping;
}

std::string ReadOwner() {
  HANDLE mapping = OpenFileMappingW(FILE_MAP_READ, FALSE, kOwnerName);
  if (!mapping) return std::string();
  DWORD pid = 0;
  if (const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, kOwnerSize)) {
    std::memcpy(&pid, view, sizeof(pid));
    UnmapViewOfFile(view);
  }
  CloseHandle(mapping);
  // Zero: the first copy has not written its id yet.
  return pid != 0 ? std::to_string(pid) : std::string();
}

}  // namespace

TLockResult AcquireInstanceLock() {
  TLockResult result;
  // Owned at once when it is new; a mutex that exists is not taken.
  HANDLE mutex = CreateMutexW(nullptr, TRUE, kMutexName);
  if (!mutex) {
    // Another kind of object under the name (an event, a section) means
    // nothing about a running copy: one may run or not.
    result.Blind = GetLastError() == ERROR_INVALID_HANDLE;
    result.Problem = result.Blind ? "the name Local\\dayarc is taken by an object that is not dayarc's lock, so "
                                    "another copy cannot be told from none"
                                  : "cannot create the mutex Local\\dayarc: " + LastErrorText();
    return result;
  }
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    result.HeldByOther = true;
    result.OtherProcess = ReadOwner();
    return result;
  }
  result.Lock = std::make_unique<TMutexLock>(mutex, PublishOwner());
  return result;
}

}  // namespace dayarc::platform
