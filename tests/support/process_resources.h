#pragma once

#include <cstddef>

namespace wgc::test {

// Handles the process holds. GetProcessHandleCount answers 0 under Wine, so
// this counts the entries of the system handle table that belong to this process.
std::size_t CountProcessHandles();

// Threads of the process, found in a snapshot of the system's threads.
std::size_t CountProcessThreads();

// Bytes of the process's working set, the memory figure that moves under Wine.
std::size_t WorkingSetBytes();

// Bytes allocated and not freed on the C runtime's heap, where the library's own
// allocations live: unlike the working set it does not move with what the system
// caches, and it stays within a few hundred bytes under Wine's heap checking.
std::size_t CrtHeapBytesInUse();

}  // namespace wgc::test
