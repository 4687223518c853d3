/*
 * Measures what the current process holds, namely handles, threads, working set and C runtime
 * heap, from live system data. The handle, working set and heap figures return 0 when the system
 * call behind them fails, so 0 is no proof that nothing is held. The thread check needs a list
 * taken earlier with `ProcessThreadIds`, and it may block while newer threads finish.
 */
#include "process_resources.h"

#include "settling.h"

#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>
#include <winternl.h>

#include <malloc.h>

#include <algorithm>
#include <vector>

namespace wgc::test {
namespace {

// The system fills these structs directly, so field order and sizes must stay as they are. In a
// 64-bit build, alignment makes an entry 24 bytes and starts the entries at offset 8.
struct SystemHandleEntry {
    ULONG ownerProcessId;
    BYTE objectType;
    BYTE flags;
    USHORT handleValue;
    PVOID object;
    ACCESS_MASK grantedAccess;
};

struct SystemHandleTable {
    ULONG count;
    // Declared with one element, but the system writes `count` of them into the larger buffer
    // behind it.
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
        // This must be tested before the general failure below, because the status is negative
        // too. The buffer doubles from 64 KiB to 128 KiB and so on, which leaves some room for
        // handles opened between two calls.
        if (status == kInfoLengthMismatch) {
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

std::vector<DWORD> ProcessThreadIds() {
    std::vector<DWORD> ids;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return ids;
    THREADENTRY32 entry{};
    // `Thread32First` fails unless the size is set beforehand.
    entry.dwSize = sizeof(entry);
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        // A thread snapshot covers the whole system whatever process id is passed, so the owner is
        // checked here.
        if (entry.th32OwnerProcessID == GetCurrentProcessId()) ids.push_back(entry.th32ThreadID);
    }
    CloseHandle(snapshot);
    return ids;
}

std::vector<DWORD> ThreadsLeftRunningSince(const std::vector<DWORD>& earlier) {
    // All the waits share one deadline. If the first thread takes 300 ms to end, the next has 300
    // ms less, and once the time is up the rest are merely polled with a wait of 0. The calling
    // thread should be in `earlier`, or it waits for itself until the deadline and is reported.
    const ULONGLONG deadline = GetTickCount64() + kSettlingBoundMs;
    std::vector<DWORD> running;
    for (DWORD id : ProcessThreadIds()) {
        if (std::find(earlier.begin(), earlier.end(), id) != earlier.end()) continue;
        const HANDLE thread = OpenThread(SYNCHRONIZE, FALSE, id);
        // A thread that cannot be opened any more has ended.
        if (!thread) continue;
        const ULONGLONG now = GetTickCount64();
        const DWORD left = now < deadline ? static_cast<DWORD>(deadline - now) : 0;
        if (WaitForSingleObject(thread, left) != WAIT_OBJECT_0) running.push_back(id);
        CloseHandle(thread);
    }
    return running;
}

std::size_t WorkingSetBytes() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof(counters);
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters))) return 0;
    return counters.WorkingSetSize;
}

std::size_t CrtHeapBytesInUse() {
    const auto heap = reinterpret_cast<HANDLE>(_get_heap_handle());
    // The lock keeps other threads from changing the heap during the walk. The loop itself must
    // not allocate from this heap, since that would change it underfoot.
    if (!HeapLock(heap)) return 0;
    std::size_t inUse = 0;
    PROCESS_HEAP_ENTRY entry{};
    while (HeapWalk(heap, &entry)) {
        // The walk also returns free ranges and region records. Busy entries are the allocated
        // blocks, and `cbData` leaves out the heap's own overhead.
        if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) inUse += entry.cbData;
    }
    HeapUnlock(heap);
    return inUse;
}

}  // namespace wgc::test
