// A host copy that cannot be allocated: with the heap taken up, the frame
// hand-out answers false and leaves the host's variables alone; once there is room
// again, the same frame is handed out.
#include "standin_session.h"
#include "test_window.h"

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

using FrameCopyAllocation = StandinSessionTest;

TEST_F(FrameCopyAllocation, FailedCopyLeavesTheOutputsAndTheFrame) {
    standin::SetFrameSource(standin::FrameSource::Scripted);
    standin::ScriptedFrame frame;
    frame.width = frame.contentWidth = 1920;
    frame.height = frame.contentHeight = 1080;
    frame.rowPitch = 1920 * 4;
    frame.pixels.assign(std::size_t{1920} * 1080 * 4, 0x5a);
    frame.systemRelativeTime = 10'000'000;
    TestWindow window(1920, 1080);
    LibraryApi::Session session = api.create(window.handle());
    ASSERT_TRUE(api.start(session));
    standin::PushFrame(frame);
    ASSERT_TRUE(standin::WaitForFrameDeliveries(1));
    std::uint8_t* data = nullptr;
    std::int32_t size = 0, width = 0, height = 0;
    while (!api.getRecentFrame(session, &data, &size, &width, &height)) Sleep(1);
    api.freeRecentFrame(session, data);

    // With the capture ended nothing else of the session allocates while the space is taken.
    window.Destroy();
    while (api.getStatus(session) != 0) Sleep(1);
    {
        HeapExhaustion exhaustion(std::size_t{1920} * 1080 * 4);
        std::uint8_t* untouchedData = reinterpret_cast<std::uint8_t*>(1);
        std::int32_t untouchedSize = -1, untouchedWidth = -2, untouchedHeight = -3;
        EXPECT_FALSE(api.getRecentFrame(session, &untouchedData, &untouchedSize, &untouchedWidth, &untouchedHeight));
        EXPECT_EQ(untouchedData, reinterpret_cast<std::uint8_t*>(1));
        EXPECT_EQ(untouchedSize, -1);
        EXPECT_EQ(untouchedWidth, -2);
        EXPECT_EQ(untouchedHeight, -3);
    }
    ASSERT_TRUE(api.getRecentFrame(session, &data, &size, &width, &height));
    EXPECT_EQ(size, 1920 * 1080 * 4);
    EXPECT_EQ(width, 1920);
    EXPECT_EQ(height, 1080);
    EXPECT_EQ(data[size - 1], 0x5a);
    api.freeRecentFrame(session, data);
    api.destroy(session);
}

}  // namespace
}  // namespace wgc::test
