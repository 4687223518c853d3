// A host copy that cannot be allocated: with the heap taken up, the frame
// hand-out answers false and leaves the host's variables alone; once there is room
// again, the same frame is handed out.
#include "scripted_session.h"

#include <windows.h>

#include <cstdint>
#include <cstdlib>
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

using FrameCopyAllocation = ScriptedSessionTest;

TEST_F(FrameCopyAllocation, FailedCopyLeavesTheOutputsAndTheFrame) {
    const Size frameSize{1920, 1080};
    const Picture picture = Pattern(frameSize, 5);
    ASSERT_TRUE(StartSession(frameSize));
    Deliver(picture, frameSize);
    ASSERT_TRUE(Shows(Recent(), picture));

    // With the capture ended nothing else of the session allocates while the heap is taken.
    window->Destroy();
    while (api.getStatus(session) != 0) Sleep(1);
    {
        HeapExhaustion exhaustion(picture.pixels.size());
        std::uint8_t* data = reinterpret_cast<std::uint8_t*>(1);
        std::int32_t size = -1, width = -2, height = -3;
        EXPECT_FALSE(api.getRecentFrame(session, &data, &size, &width, &height));
        EXPECT_EQ(data, reinterpret_cast<std::uint8_t*>(1));
        EXPECT_EQ(size, -1);
        EXPECT_EQ(width, -2);
        EXPECT_EQ(height, -3);
    }
    EXPECT_TRUE(Shows(Recent(), picture));
}

}  // namespace
}  // namespace wgc::test
