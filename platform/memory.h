// Memory handed back to the system.
#pragma once

#include <cstddef>

namespace dayarc::platform {

// The resident copy of read-only bytes mapped from the program file, such
// as the built-in images once decoded, leaves the process's memory; they
// are read from the file again when next touched. Only the whole pages
// inside the range are let go. Nothing happens on Windows.
void ForgetProgramPages(const void* data, std::size_t size);
// Hands memory the program has freed back to the system, where the C
// library would keep it for later allocations.
void GiveBackFreedMemory();
// From now on every large block (an image, a decoder's rows) is memory of
// its own from the system and goes back to it when freed. Called once at
// start-up, before the paint threads exist.
void KeepLargeBlocksApart();

}  // namespace dayarc::platform
