#pragma once

#include <windows.h>

#include <cstddef>
#include <vector>

namespace wgc::test {

// Handles the process holds. GetProcessHandleCount answers 0 under Wine, so
// this counts the entries of the system handle table that belong to this process.
std::size_t CountProcessHandles();

// Ids of the threads of the process, found in a snapshot of the system's threads.
std::vector<DWORD> ProcessThreadIds();

// The threads of the process that are not among `earlier` and still run once each
// has had a generous while to end: what was started since and left running. A
// thread that Wine or Direct3D ends on its own after its owner has let go is waited
// for, by its handle, rather than counted.
std::vector<DWORD> ThreadsLeftRunningSince(const std::vector<DWORD>& earlier);

// Bytes of the process's working set, the memory figure that moves under Wine.
std::size_t WorkingSetBytes();

// Bytes allocated and not freed on the C runtime's heap, where the library's own
// allocations live: unlike the working set it does not move with what the system
// caches, and it stays within a few hundred bytes under Wine's heap checking.
std::size_t CrtHeapBytesInUse();

}  // namespace wgc::test
