// Drives the stand-in build through its eight functions only, as a busy host would:
// many sessions on real windows that repaint, resize and close at random, each
// polled by several host threads, sessions destroyed and made anew. Every copy
// is checked; the run ends with its figures and fails on any fault, or when it
// copied no frame at all.
//
// usage: stress [seconds] [seed] [sessions]
#include "library_api.h"
#include "stress_windows.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <shared_mutex>
#include <thread>
#include <vector>

namespace wgc::test {
namespace {

constexpr int kDefaultSessions = 16;
constexpr int kPollersPerSession = 4;
// A run that copied no frame checked nothing, yet windows close at random and a slow
// machine starts few sessions in a short run: past its time a run that has copied no
// frame goes on for this many fresh sessions more before it fails.
constexpr int kSessionsMoreForAFrame = 32;

struct Figures {
    std::atomic<long> sessions{0};
    std::atomic<long> frames{0};
    std::atomic<long> polls{0};
    std::atomic<long> faults{0};
    std::atomic<long> overlaps{0};
};

void Fault(Figures& figures, const char* what, int slot) {
    ++figures.faults;
    std::fprintf(stderr, "fault in slot %d: %s\n", slot, what);
}

// A reader/writer lock that cannot fail to lock. With this toolchain the standard
// one is a pthread rwlock made on first use, and a thread that loses a race on that
// first use comes away unlocked; SRWLOCK_INIT leaves nothing to make.
class SlotLock {
public:
    void lock() { AcquireSRWLockExclusive(&lock_); }
    void unlock() { ReleaseSRWLockExclusive(&lock_); }
    void lock_shared() { AcquireSRWLockShared(&lock_); }
    void unlock_shared() { ReleaseSRWLockShared(&lock_); }

private:
    SRWLOCK lock_ = SRWLOCK_INIT;
};

// One session slot: a window, the session on it, and the lock that keeps pollers
// off a session while it is destroyed and made anew. The poll count and the
// destroying flag let either side see a poll that overlaps a destroy, which the
// lock must make impossible: a host may not poll a session it is destroying.
struct Slot {
    SlotLock lock;
    LibraryApi::Session session = nullptr;
    std::atomic<bool> gotFrame{false};
    std::atomic<int> polling{0};
    std::atomic<bool> destroying{false};
};

void Overlap(Figures& figures, const char* what, int slot) {
    ++figures.overlaps;
    Fault(figures, what, slot);
}

void Destroy(const LibraryApi& api, Slot& slot, int index, Figures& figures) {
    slot.destroying = true;
    if (slot.polling != 0) Overlap(figures, "destroy began during a poll", index);
    api.destroy(slot.session);
    if (slot.polling != 0) Overlap(figures, "poll began during a destroy", index);
    slot.destroying = false;
    slot.session = nullptr;
}

// The first pixel, by row, whose colour differs from the first non-black one; -1 for one picture.
int FirstForeignPixel(const std::uint8_t* data, std::int32_t size, std::uint32_t& first, std::uint32_t& other) {
    first = 0;
    for (std::int32_t i = 0; i < size; i += 4) {
        std::uint32_t pixel;
        std::memcpy(&pixel, data + i, 4);
        pixel &= 0x00ffffff;
        if (pixel == 0) continue;
        if (first == 0) first = pixel;
        if (pixel != first) {
            other = pixel;
            return i / 4;
        }
    }
    return -1;
}

void Poll(const LibraryApi& api, Slot& slot, int index, Figures& figures, const std::atomic<bool>& running) {
    while (running) {
        std::shared_lock lock(slot.lock);
        if (!slot.session) {
            lock.unlock();
            Sleep(1);
            continue;
        }
        ++slot.polling;
        if (slot.destroying) Overlap(figures, "poll began during a destroy", index);
        std::uint8_t* data = nullptr;
        std::int32_t size = 0, width = 0, height = 0;
        if (api.getRecentFrame(slot.session, &data, &size, &width, &height)) {
            ++figures.frames;
            slot.gotFrame = true;
            if (width <= 0 || height <= 0 || size != width * height * 4) Fault(figures, "size disagrees", index);
            else {
                std::uint32_t first = 0, other = 0;
                const int at = FirstForeignPixel(data, size, first, other);
                if (at >= 0) {
                    Fault(figures, "two colours in one copy", index);
                    std::fprintf(stderr, "  %06x and, from (%d, %d) of %dx%d, %06x\n", first, at % width, at / width,
                                 width, height, other);
                }
            }
            api.freeRecentFrame(slot.session, data);
        }
        const std::uint8_t status = api.getStatus(slot.session);
        const float ratio = api.getUpdateRatio(slot.session);
        if (status > 1) Fault(figures, "status is neither 0 nor 1", index);
        if (!(ratio >= 0.0f && ratio <= 1.0f)) Fault(figures, "update ratio outside 0..1", index);
        ++figures.polls;
        --slot.polling;
        lock.unlock();
        Sleep(2);
    }
}

}  // namespace
}  // namespace wgc::test

int main(int argc, char** argv) {
    using namespace wgc::test;
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    const unsigned seed = argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10))
                                   : static_cast<unsigned>(GetTickCount());
    const int sessions = argc > 3 ? std::atoi(argv[3]) : kDefaultSessions;
    std::printf("stress: %d sessions, %d pollers each, %d s, seed %u\n", sessions, kPollersPerSession, seconds, seed);
    std::fflush(stdout);

    LibraryApi api(L"libvorla-wgc-standin.dll");
    StressWindows windows(sessions, seed);
    Figures figures;
    std::vector<Slot> slots(sessions);
    std::atomic<bool> running{true};

    std::vector<std::thread> pollers;
    for (int i = 0; i < sessions; ++i) {
        for (int p = 0; p < kPollersPerSession; ++p) {
            pollers.emplace_back(Poll, std::cref(api), std::ref(slots[i]), i, std::ref(figures), std::cref(running));
        }
    }

    std::mt19937 random(seed);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int sessionsMore = kSessionsMoreForAFrame;
    while (std::chrono::steady_clock::now() < end || (figures.frames == 0 && sessionsMore-- > 0)) {
        const int i = static_cast<int>(random() % sessions);
        Slot& slot = slots[i];
        std::unique_lock lock(slot.lock);
        if (slot.session) {
            // After the window closed, the last frame is still handed out until destroy.
            if (windows.IsClosed(i) && api.getStatus(slot.session) == 0) {
                std::uint8_t* data = nullptr;
                std::int32_t size = 0, width = 0, height = 0;
                if (slot.gotFrame && !api.getRecentFrame(slot.session, &data, &size, &width, &height)) {
                    Fault(figures, "last frame gone after the window closed", i);
                }
                if (data) api.freeRecentFrame(slot.session, data);
            }
            Destroy(api, slot, i, figures);
        }
        const HWND window = windows.Renew(i);
        slot.gotFrame = false;
        slot.session = api.create(window);
        if (slot.session && api.start(slot.session)) ++figures.sessions;
        lock.unlock();
        Sleep(static_cast<DWORD>(200 + random() % 600));
    }

    running = false;
    for (std::thread& poller : pollers) poller.join();
    for (Slot& slot : slots) {
        if (slot.session) api.destroy(slot.session);
    }
    std::printf("sessions %ld, frames %ld, polls %ld, faults %ld, overlaps %ld\n", figures.sessions.load(),
                figures.frames.load(), figures.polls.load(), figures.faults.load(), figures.overlaps.load());
    if (figures.frames == 0) std::fprintf(stderr, "no frame copied\n");
    return figures.faults == 0 && figures.frames > 0 ? 0 : 1;
}
