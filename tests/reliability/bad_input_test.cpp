// What a careless host may hand the library: null, invalid and destroyed windows,
// null handles and data, copies freed after their session, and the smallest frame.
// Each gets its defined answer, and the process keeps nothing of it.
#include "standin_session.h"
#include "test_window.h"

#include <cstdint>
#include <vector>

namespace wgc::test {
namespace {

using BadInput = StandinSessionTest;

// A row holds a function, not a handle, so each window is made only when its row runs, after the
// reset at the top of the loop.
struct WindowCase {
    const char* name;
    HWND (*make)();
};

// The handle is read before the local TestWindow goes out of scope, so the caller receives the
// value of a window that is already gone.
HWND DestroyedWindow() {
    TestWindow window(32, 32);
    return window.handle();
}

TEST_F(BadInput, WindowsThatCannotBeCapturedFailTheStartOnly) {
    const WindowCase cases[] = {
        {"null", [] { return HWND{}; }},
        {"never a window", [] { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x7ff0)); }},
        {"destroyed", &DestroyedWindow},
    };
    for (const WindowCase& row : cases) {
        SCOPED_TRACE(row.name);
        standin::Reset();
        LibraryApi::Session session = api.create(row.make());
        // Creating a session accepts even a null window; the bad handle shows only when start
        // returns false.
        ASSERT_NE(session, nullptr);
        EXPECT_FALSE(api.start(session));
        EXPECT_EQ(api.getStatus(session), 0);
        EXPECT_EQ(api.getUpdateRatio(session), 0.0f);
        // A session whose start failed still answers queries, and still has to be destroyed by the
        // host.
        ExpectNoFrameHandedOut(session);
        api.destroy(session);
        ExpectNothingLeft();
    }
}

// There is nothing to compare here: the test passes if each call returns. The session is never
// started, so destroy also runs without a capture.
TEST_F(BadInput, NullSessionAndNullDataAreIgnored) {
    api.destroy(nullptr);
    api.freeRecentFrame(nullptr, nullptr);
    TestWindow window(32, 32);
    LibraryApi::Session session = api.create(window.handle());
    api.freeRecentFrame(session, nullptr);
    api.destroy(session);
}

TEST_F(BadInput, CopiesOutliveTheirSession) {
    TestWindow window(40, 30, RGB(10, 20, 30));
    LibraryApi::Session session = api.create(window.handle());
    ASSERT_TRUE(api.start(session));
    std::vector<std::uint8_t*> copies;
    // Neither copy is freed inside the loop, so both are held at once and must have different
    // addresses.
    while (copies.size() < 2) {
        std::uint8_t* data = nullptr;
        std::int32_t size = 0, width = 0, height = 0;
        if (api.getRecentFrame(session, &data, &size, &width, &height)) {
            // Rows are packed at four bytes a pixel: a 40 x 30 frame gives 4800 bytes.
            ASSERT_EQ(size, width * height * 4);
            copies.push_back(data);
        } else {
            Sleep(1);
        }
    }
    EXPECT_NE(copies[0], copies[1]);
    api.destroy(session);
    // Blue, green, red: the window's fill, still readable after the destroy.
    EXPECT_EQ(copies[1][0], 30);
    EXPECT_EQ(copies[1][1], 20);
    EXPECT_EQ(copies[1][2], 10);
    // The session is already destroyed, so its handle is stale here and null in the next call:
    // freeing a copy must not depend on a live session.
    api.freeRecentFrame(session, copies[0]);
    api.freeRecentFrame(nullptr, copies[1]);
}

TEST_F(BadInput, OnePixelFrameIsHandedOut) {
    standin::SetFrameSource(standin::FrameSource::Scripted);
    standin::ScriptedFrame frame;
    frame.width = frame.height = frame.contentWidth = frame.contentHeight = 1;
    frame.pixels = {1, 2, 3, 255};
    // One pixel of four bytes, so the row has no padding.
    frame.rowPitch = 4;
    frame.systemRelativeTime = 10000000;
    TestWindow window(32, 32);
    LibraryApi::Session session = api.create(window.handle());
    ASSERT_TRUE(api.start(session));
    standin::PushFrame(frame);
    // A delivered frame may not be ready to hand out yet, so the test also polls below.
    ASSERT_TRUE(standin::WaitForFrameDeliveries(1));
    std::uint8_t* data = nullptr;
    std::int32_t size = 0, width = 0, height = 0;
    while (!api.getRecentFrame(session, &data, &size, &width, &height)) Sleep(1);
    EXPECT_EQ(size, 4);
    EXPECT_EQ(width, 1);
    EXPECT_EQ(height, 1);
    EXPECT_EQ(std::vector<std::uint8_t>(data, data + 4), (std::vector<std::uint8_t>{1, 2, 3, 255}));
    api.freeRecentFrame(session, data);
    EXPECT_EQ(api.getStatus(session), 1);
    api.destroy(session);
}

}  // namespace
}  // namespace wgc::test
