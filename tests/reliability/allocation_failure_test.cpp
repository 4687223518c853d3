// The process out of memory where the library needs it: a capture thread that
// cannot be made, a host copy that cannot be made. Each answers with its defined
// failure, and once there is room again the library works as before.
#include "process_resources.h"
#include "scripted_session.h"

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

namespace wgc::test {
namespace {

// Takes blocks of the given size from the C runtime heap, which the library's
// allocations share, until no more can be had; gives them back when it goes.
class HeapExhaustion {
public:
    explicit HeapExhaustion(std::size_t blockSize) {
        while (void* block = std::malloc(blockSize)) blocks_.push_back(block);
    }
    ~HeapExhaustion() {
        for (void* block : blocks_) std::free(block);
    }
    HeapExhaustion(const HeapExhaustion&) = delete;
    HeapExhaustion& operator=(const HeapExhaustion&) = delete;

private:
    std::vector<void*> blocks_;
};

// Reserves the address space in ranges from 1 GiB down to the allocation
// granularity until none is left, so that nothing new can be mapped (a thread's
// stack, say) while the heap still serves what it has room for.
class AddressSpaceExhaustion {
public:
    AddressSpaceExhaustion() {
        SYSTEM_INFO system{};
        GetSystemInfo(&system);
        ranges_.reserve(1 << 14);
        for (std::size_t size = std::size_t{1} << 30; size >= system.dwAllocationGranularity; size /= 2) {
            while (ranges_.size() < ranges_.capacity()) {
                void* range = VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS);
                if (!range) break;
                ranges_.push_back(range);
            }
        }
    }
    ~AddressSpaceExhaustion() {
        for (void* range : ranges_) VirtualFree(range, 0, MEM_RELEASE);
    }
    AddressSpaceExhaustion(const AddressSpaceExhaustion&) = delete;
    AddressSpaceExhaustion& operator=(const AddressSpaceExhaustion&) = delete;

private:
    std::vector<void*> ranges_;
};

using AllocationFailure = WarmedUpSessionTest;

TEST_F(AllocationFailure, CaptureThreadThatCannotBeMadeFailsTheStart) {
    const std::vector<DWORD> threadsBefore = ProcessThreadIds();
    ASSERT_FALSE(threadsBefore.empty());
    // The detector's shaders would be Direct3D's own allocations, made while nothing
    // new can be mapped; the detector copes without them.
    faults->Inject(D3D11Call::CreateComputeShader, Fault::FailWith(E_OUTOFMEMORY), FromNthCall(1));
    // Made as the last act of the device's creation, just before the start makes its thread.
    std::optional<AddressSpaceExhaustion> exhaustion;
    standin::WrapDevices([this, &exhaustion](ID3D11Device* real, ID3D11Device** device, ID3D11DeviceContext** context) {
        const HRESULT result = CreateForwardingDevice(real, faults, device, context);
        exhaustion.emplace();
        return result;
    });
    window = std::make_unique<TestWindow>(64, 48);
    session = api.create(window->handle());
    ASSERT_NE(session, nullptr);
    EXPECT_FALSE(api.start(session));
    exhaustion.reset();
    // With room again a thread could be made now, but a session is started at most once.
    EXPECT_FALSE(api.start(session));

    EXPECT_EQ(api.getStatus(session), 0);
    EXPECT_FALSE(Recent().present);
    const auto journal = standin::Journal();
    EXPECT_EQ(CountOf(journal, Step::D3D11CreateDevice), 1) << "a second device was made";
    EXPECT_EQ(CountOf(journal, Step::CreateDispatcherQueueController), 0) << "a capture thread ran";
    EndSession();
    EXPECT_EQ(ThreadsLeftRunningSince(threadsBefore), std::vector<DWORD>{}) << "threads left running";
    Restart();
    StartsAndCopies({64, 48});
}

TEST_F(AllocationFailure, FailedCopyLeavesTheOutputsAndTheFrame) {
    const Size frameSize{1920, 1080};
    const Picture picture = Pattern(frameSize, 5);
    ASSERT_TRUE(StartSession(frameSize));
    Deliver(picture, frameSize);
    ASSERT_TRUE(Shows(Recent(), picture));

    // With the capture ended nothing else of the session allocates while the heap is taken.
    window->Destroy();
    while (api.getStatus(session) != 0) Sleep(1);
    {
        const HeapExhaustion exhaustion(picture.pixels.size());
        ExpectNoFrameHandedOut(session);
    }
    EXPECT_TRUE(Shows(Recent(), picture));
}

TEST_F(AllocationFailure, FrameOfANewSizeWhoseBufferCannotBeHadLeavesTheOldPicture) {
    const Size oldSize{64, 48};
    const Size newSize{1920, 1080};
    const Picture old = Pattern(oldSize, 3);
    ASSERT_TRUE(StartSession(oldSize));
    Deliver(old, oldSize);
    ASSERT_TRUE(Shows(Recent(), old));

    // The frame is read straight from its texture, so that once the stand-in has
    // handed it out the frame buffer is the only new memory the frame needs.
    standin::MakeFrameTexturesMappable(true);
    faults->Inject(D3D11Call::CreateTexture2D, Fault::FailWith(E_OUTOFMEMORY));
    const Picture larger = Pattern(newSize, 4);
    std::optional<HeapExhaustion> exhaustion;
    standin::SetHook(Step::GetInterface, [&] { exhaustion.emplace(larger.pixels.size()); });
    Deliver(larger, newSize);
    exhaustion.reset();
    standin::SetHook(Step::GetInterface, {});

    EXPECT_EQ(LastHandlerResult(), E_OUTOFMEMORY);
    EXPECT_TRUE(Shows(Recent(), old));
    const Picture again = Pattern(newSize, 5);
    Deliver(again, newSize);
    EXPECT_TRUE(Shows(Recent(), again));
}

}  // namespace
}  // namespace wgc::test
