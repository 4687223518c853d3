// Host threads polling while frames of changing size arrive: every copy is one whole
// frame whose dimensions belong to its bytes.
#include "scripted_session.h"

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace wgc::test {
namespace {

// A colour that only frames of this size have.
Bgra ColourOf(int width, int height) {
    // The third byte holds the bits above the low eight, four for each side: 641 x 479 gives 129,
    // 223 and 2 | 1 << 4 = 18. Two sizes below 4096 a side thus cannot share a colour.
    return {static_cast<std::uint8_t>(width), static_cast<std::uint8_t>(height),
            static_cast<std::uint8_t>((width >> 8) | ((height >> 8) << 4)), 255};
}

class FramePolling : public ScriptedSessionTest {};

TEST_F(FramePolling, CopiesNeverMixTwoFramesOrDisagreeWithTheirSize) {
    const std::vector<Size> sizes{{64, 48}, {640, 480}, {33, 17}, {1920, 1080}, {200, 120}, {641, 479}};
    constexpr int kFrames = 30;
    constexpr int kPollers = 4;
    ASSERT_TRUE(StartSession({64, 48}));

    std::atomic<bool> streaming{true};
    std::atomic<int> badCopies{0};
    // The index of the frame delivered last, and for each poller the index that was
    // latest when its newest copy began: a copy begun after a frame was delivered
    // and before the next one shows that frame.
    std::atomic<int> latest{-1};
    std::vector<std::atomic<int>> copiedSince(kPollers);
    for (auto& index : copiedSince) index = -1;
    std::vector<std::set<std::pair<int, int>>> seen(kPollers);
    std::vector<std::thread> pollers;
    for (int p = 0; p < kPollers; ++p) {
        pollers.emplace_back([&, p] {
            while (streaming) {
                const int delivered = latest;
                const HostFrame frame = Recent();
                if (!frame.present) continue;
                const Bgra colour = ColourOf(frame.width, frame.height);
                bool whole = frame.size == frame.width * frame.height * 4 &&
                             frame.bytes.size() == static_cast<std::size_t>(frame.size);
                for (std::size_t i = 0; whole && i < frame.bytes.size(); i += 4) {
                    whole = std::equal(colour.begin(), colour.end(), frame.bytes.begin() + static_cast<std::ptrdiff_t>(i));
                }
                if (!whole) ++badCopies;
                seen[p].insert({frame.width, frame.height});
                copiedSince[p] = delivered;
            }
        });
    }
    std::set<std::pair<int, int>> delivered;
    for (int i = 0; i < kFrames; ++i) {
        const Size size = sizes[i % sizes.size()];
        Deliver(Uniform(size, ColourOf(size.width, size.height)), size);
        delivered.insert({size.width, size.height});
        latest = i;
        // Every poller copies each frame at least once, however the threads are scheduled.
        EXPECT_TRUE(Settles([&] {
            return std::all_of(copiedSince.begin(), copiedSince.end(), [&](const auto& index) { return index >= i; });
        }));
    }
    streaming = false;
    for (std::thread& poller : pollers) poller.join();

    EXPECT_EQ(badCopies.load(), 0);
    for (const auto& sizesSeen : seen) EXPECT_EQ(sizesSeen, delivered);
}

}  // namespace
}  // namespace wgc::test
