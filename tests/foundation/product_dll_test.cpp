// The product DLL under Wine, which has no capture service: it must load, answer
// the probe and fail every start cleanly, through the eight exported functions alone.
#include "library_api.h"
#include "process_resources.h"
#include "test_window.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace wgc::test {
namespace {

class ProductDll : public ::testing::Test {
protected:
    LibraryApi api{L"libvorla-wgc.dll"};
};

struct Untouched {
    std::uint8_t* data = reinterpret_cast<std::uint8_t*>(0x1234);
    std::int32_t size = -7;
    std::int32_t width = -8;
    std::int32_t height = -9;

    void ExpectUnchanged() const {
        EXPECT_EQ(data, reinterpret_cast<std::uint8_t*>(0x1234));
        EXPECT_EQ(size, -7);
        EXPECT_EQ(width, -8);
        EXPECT_EQ(height, -9);
    }
};

void ExpectNotCapturing(const LibraryApi& api, LibraryApi::Session session) {
    EXPECT_EQ(api.getStatus(session), 0);
    EXPECT_EQ(api.getUpdateRatio(session), 0.0f);
    Untouched out;
    EXPECT_FALSE(api.getRecentFrame(session, &out.data, &out.size, &out.width, &out.height));
    out.ExpectUnchanged();
}

TEST_F(ProductDll, ProbeAnswersFalseWithoutTheCaptureService) {
    EXPECT_FALSE(api.isSupported());
    EXPECT_FALSE(api.isSupported());
}

TEST_F(ProductDll, SessionNeverStartedPollsAndEndsCleanly) {
    TestWindow window(64, 48);
    LibraryApi::Session session = api.create(window.handle());
    ASSERT_NE(session, nullptr);
    ExpectNotCapturing(api, session);
    api.destroy(session);
}

TEST_F(ProductDll, StartFailsCleanlyOnInvalidAndRealWindows) {
    TestWindow window(64, 48);
    const HWND windows[] = {reinterpret_cast<HWND>(0xdead), nullptr, window.handle()};
    for (HWND target : windows) {
        SCOPED_TRACE(reinterpret_cast<std::uintptr_t>(target));
        LibraryApi::Session session = api.create(target);
        ASSERT_NE(session, nullptr);
        EXPECT_FALSE(api.start(session));
        ExpectNotCapturing(api, session);
        api.destroy(session);
    }
}

TEST_F(ProductDll, NullHandleAndNullDataDoNothing) {
    api.destroy(nullptr);
    api.freeRecentFrame(nullptr, nullptr);
    api.freeRecentFrame(reinterpret_cast<LibraryApi::Session>(0x99), nullptr);
}

// The probe stays out of the loop: Wine 8's own ApiInformation keeps one handle
// per activation, whoever activates it.
TEST_F(ProductDll, RepeatedSessionsLeakNoHandles) {
    TestWindow window(64, 48);
    auto cycle = [&] {
        LibraryApi::Session session = api.create(window.handle());
        api.start(session);
        api.destroy(session);
    };
    // The first rounds load the system's DLLs and make their lasting objects.
    for (int i = 0; i < 5; ++i) cycle();
    const std::size_t before = CountProcessHandles();
    ASSERT_GT(before, 0u);
    for (int i = 0; i < 50; ++i) cycle();
    EXPECT_LE(CountProcessHandles(), before + 2);
}

}  // namespace
}  // namespace wgc::test
