/*
 * Measures what the current process holds: handles, threads, working set and C runtime heap. Each
 * function takes a fresh reading and shares no state with the others, so a test can compare
 * readings taken before and after some work. A failed system call yields 0, which a caller cannot
 * tell from a real count of zero.
 */
#include "process_resources.h"

#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>
#include <winternl.h>

#include <malloc.h>

#include <vector>

namespace wgc::test {
namespace {

struct SystemHandleEntry {
    ULONG ownerProcessId;
    BYTE objectType;
    BYTE flags;
    USHORT handleValue;
    PVOID object;
    ACCESS_MASK grantedAccess;
};

// A header for a table of variable length: count tells how many entries really follow in the
// buffer, not the declared bound of 1.
struct SystemHandleTable {
    ULONG count;
    SystemHandleEntry entries[1];
};

constexpr int kSystemHandleInformation = 16;
constexpr LONG kInfoLengthMismatch = static_cast<LONG>(0xC0000004);

using QuerySystemInformation = LONG(WINAPI*)(int, PVOID, ULONG, PULONG);

}  // namespace

std::size_t CountProcessHandles() {
    auto query = reinterpret_cast<QuerySystemInformation>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
    if (!query) return 0;
    std::vector<unsigned char> buffer(1 << 16);
    for (;;) {
        ULONG needed = 0;
        const LONG status = query(kSystemHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()), &needed);
        if (status == kInfoLengthMismatch) {
            // The table covers the whole system and can grow between two calls, so the buffer
            // doubles from 64 KiB until a query fits.
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (status < 0) return 0;
        break;
    }
    const auto* table = reinterpret_cast<const SystemHandleTable*>(buffer.data());
    const ULONG self = GetCurrentProcessId();
    std::size_t count = 0;
    for (ULONG i = 0; i < table->count; ++i) {
        if (table->entries[i].ownerProcessId == self) ++count;
    }
    return count;
}

std::size_t CountProcessThreads() {
    // A thread snapshot ignores the process id argument and lists the threads of all processes,
    // hence the owner test in the loop.
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    THREADENTRY32 entry{};
    // Thread32First fails unless the structure's size is set beforehand.
    entry.dwSize = sizeof(entry);
    std::size_t threads = 0;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++threads;
    }
    CloseHandle(snapshot);
    return threads;
}

std::size_t WorkingSetBytes() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof(counters);
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters))) return 0;
    return counters.WorkingSetSize;
}

std::size_t CrtHeapBytesInUse() {
    const auto heap = reinterpret_cast<HANDLE>(_get_heap_handle());
    // The lock keeps other threads from changing the heap during the walk. The zeroed entry below
    // makes HeapWalk start at the first block.
    if (!HeapLock(heap)) return 0;
    std::size_t inUse = 0;
    PROCESS_HEAP_ENTRY entry{};
    while (HeapWalk(heap, &entry)) {
        if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) inUse += entry.cbData;
    }
    HeapUnlock(heap);
    return inUse;
}

}  // namespace wgc::test
