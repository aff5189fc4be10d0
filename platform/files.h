// File services. Paths are UTF-8 with "/" separators.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace dayarc::platform {

// File services.
// Opens an existing or new file in the C library's way (mode as for fopen);
// nullptr on failure.
std::FILE* OpenFile(const std::string& path, const char* mode);
// Creates a file that did not exist before, for writing only, never following
// a link; returns a descriptor or -1.
int CreateNewFile(const std::string& path);
// Stores up to size bytes; returns how many were stored (0 on failure).
std::size_t WriteToFile(int fd, const void* data, std::size_t size);
// One piece of a gathered write.
struct TWriteSpan {
  const void* Data = nullptr;
  std::size_t Size = 0;
};
// Stores the bytes of count spans one after the other, in one call where
// the system has one; returns how many bytes were stored (0 on failure),
// which may end within any span.
std::size_t WriteSpansToFile(int fd, const TWriteSpan* spans, std::size_t count);
bool CloseFile(int fd);
// Puts from in the place of to in one step, replacing whatever to named
// (a link there is replaced, not followed).
bool ReplaceFile(const std::string& from, const std::string& to);
// Makes the file writable and removes it; a missing file is no error.
bool DeleteFile(const std::string& path);
// The contents of a regular file of at most limit bytes, never read through
// a link at path; nullopt (with the reason in *problem, "" when the file is
// simply missing) otherwise.
std::optional<std::string> ReadSmallFile(const std::string& path, std::size_t limit, std::string* problem);
// Tells one version of a file from another: the same name written again, or
// another file put in its place, gives another stamp.
struct TFileStamp {
  uint64_t Device = 0;
  uint64_t Inode = 0;
  int64_t ModifiedNs = 0;
  uint64_t Size = 0;

  bool operator==(const TFileStamp&) const = default;
};
// nullopt when there is no file at path (a link is stamped, not followed).
std::optional<TFileStamp> StampFile(const std::string& path);

}  // namespace dayarc::platform
