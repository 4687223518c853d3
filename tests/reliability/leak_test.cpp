// Sessions made, started and destroyed many times over, and windows closed under
// running captures: the process keeps its handle count, its memory and no
// Direct3D object of the library's devices.
#include "forwarding_d3d11.h"
#include "process_resources.h"
#include "standin_session.h"
#include "test_window.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace wgc::test {
namespace {

// CI runs 100 cycles (about a minute under Wine); WGC_LEAK_CYCLES=1000 asks for the full run.
int Cycles() {
    const char* value = std::getenv("WGC_LEAK_CYCLES");
    return value ? std::atoi(value) : 100;
}

// Handles of the first cycles (the device's threads, Wine's caches) stay with the
// process; what a cycle leaves behind shows as growth after them.
constexpr int kWarmUpCycles = 20;
constexpr long kHandleBound = 16;
// The library's own allocations live on the C runtime's heap; the working set also
// moves with what Wine and the renderer cache under load, so it is reported only.
constexpr long long kCrtHeapBound = 1ll << 10;

class Leaks : public StandinSessionTest {
protected:
    void SetUp() override {
        StandinSessionTest::SetUp();
        standin::WrapDevices([this](ID3D11Device* real, ID3D11Device** device, ID3D11DeviceContext** context) {
            return CreateForwardingDevice(real, faults, device, context);
        });
    }
    void TearDown() override {
        standin::WrapDevices({});
        StandinSessionTest::TearDown();
    }

    // One host session on the window: made, started, one frame copied and freed, and
    // either destroyed or left to end with its window first.
    void Cycle(HWND window, bool closeWindowFirst, TestWindow* owner) {
        const int deliveries = standin::FrameDeliveries();
        LibraryApi::Session session = api.create(window);
        ASSERT_TRUE(api.start(session));
        ASSERT_TRUE(standin::WaitForFrameDeliveries(deliveries + 1));
        std::uint8_t* data = nullptr;
        std::int32_t size = 0, width = 0, height = 0;
        if (api.getRecentFrame(session, &data, &size, &width, &height)) api.freeRecentFrame(session, data);
        if (closeWindowFirst) {
            owner->Destroy();
            while (api.getStatus(session) != 0) Sleep(1);
        }
        api.destroy(session);
        EXPECT_EQ(faults->LiveDeviceCount(), 0);
        EXPECT_EQ(faults->LiveObjectCount(), 0);
    }

    void Measure(const char* what, bool closeWindowFirst) {
        TestWindow kept(96, 64);
        auto cycle = [&] {
            // The stand-in's journal and the forwarding device's call log would
            // otherwise grow with every cycle.
            standin::ClearJournal();
            faults = std::make_shared<D3D11Faults>();
            if (!closeWindowFirst) return Cycle(kept.handle(), false, nullptr);
            TestWindow closing(96, 64);
            Cycle(closing.handle(), true, &closing);
            PumpMessages();
        };
        for (int i = 0; i < kWarmUpCycles && !HasFatalFailure(); ++i) cycle();
        // Counted once what the cycles began on other threads has ended: the stand-in's
        // window watcher lets go of an item, Wine's Direct3D ends a device's thread.
        ExpectNothingLeft();
        const std::vector<DWORD> threadsBefore = ProcessThreadIds();
        // The last cycle's call log and journal grow with the frames that came before
        // its session went, as many as the machine's speed let in: neither is counted.
        standin::ClearJournal();
        faults = std::make_shared<D3D11Faults>();
        const long handlesBefore = static_cast<long>(CountProcessHandles());
        const long long memoryBefore = static_cast<long long>(WorkingSetBytes());
        const long long heapBefore = static_cast<long long>(CrtHeapBytesInUse());
        const int cycles = Cycles();
        // A cache that fills once shows as a step; what every cycle keeps shows in
        // the second half as well.
        long long memoryHalfway = memoryBefore;
        for (int i = 0; i < cycles && !HasFatalFailure(); ++i) {
            if (i == cycles / 2) memoryHalfway = static_cast<long long>(WorkingSetBytes());
            cycle();
        }
        ExpectNothingLeft();
        EXPECT_EQ(ThreadsLeftRunningSince(threadsBefore), std::vector<DWORD>{}) << "threads left running";
        const long handleDelta = static_cast<long>(CountProcessHandles()) - handlesBefore;
        standin::ClearJournal();
        faults = std::make_shared<D3D11Faults>();
        const long long heapDelta = static_cast<long long>(CrtHeapBytesInUse()) - heapBefore;
        const long long memoryAfter = static_cast<long long>(WorkingSetBytes());
        const long long memoryDelta = memoryAfter - memoryBefore;
        const long long secondHalfDelta = memoryAfter - memoryHalfway;
        std::printf("%s: %d cycles, handles %+ld, C runtime heap %+lld bytes, working set %+lld KiB (%+lld KiB in "
                    "the second half)\n",
                    what, cycles, handleDelta, heapDelta, memoryDelta / 1024, secondHalfDelta / 1024);
        EXPECT_LE(handleDelta, kHandleBound);
        EXPECT_LE(heapDelta, kCrtHeapBound);
    }

    std::shared_ptr<D3D11Faults> faults = std::make_shared<D3D11Faults>();
};

TEST_F(Leaks, CreateStartDestroyCyclesLeaveNothing) { Measure("create-start-destroy", false); }

TEST_F(Leaks, WindowsClosedUnderCapturesLeaveNothing) { Measure("window closes", true); }

}  // namespace
}  // namespace wgc::test
