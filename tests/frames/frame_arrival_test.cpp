// The road of a frame from the pool to the host's copy, as the host sees it: which
// frames are kept, their exact bytes, sizes that change, and the end of the capture.
#include "scripted_session.h"

#include <windows.h>

#include <vector>

namespace wgc::test {
namespace {

class FrameArrival : public ScriptedSessionTest {};

TEST_F(FrameArrival, ThrottleKeepsFramesOneIntervalApartAndADroppedFrameTouchesNothing) {
    constexpr std::int64_t kStart = 50 * kFrameInterval;
    constexpr std::int64_t kEarlier = kStart - 1'000'000;
    struct Case {
        const char* name;
        std::vector<std::int64_t> times;
        std::vector<bool> kept;
    };
    const Case cases[] = {
        {"first frame at the interval", {kFrameInterval}, {true}},
        {"first frame below the interval is dropped and becomes the reference",
         {kFrameInterval - 1, 2 * kFrameInterval - 1},
         {false, true}},
        {"exactly one interval later", {kStart, kStart + kFrameInterval}, {true, true}},
        {"one unit short is dropped and moves nothing",
         {kStart, kStart + kFrameInterval - 1, kStart + kFrameInterval},
         {true, false, true}},
        {"time going backwards is dropped and becomes the reference",
         {kStart, kEarlier, kEarlier + kFrameInterval},
         {true, false, true}},
        {"a jump of 2^32", {kStart, kStart + (std::int64_t{1} << 32)}, {true, true}},
        {"a jump of more than 2^32 whose low half is short", {kStart, kStart + (std::int64_t{5} << 32) + 7},
         {true, true}},
    };
    constexpr Size kPool{64, 64};
    // Were a dropped frame processed, the frame buffer would take its size and colour,
    // the ratio would fall to 0 and the pool would follow its content size.
    constexpr Size kDroppedTexture{96, 80};
    constexpr Size kDroppedContent{90, 70};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        ASSERT_TRUE(StartSession(kPool));
        std::optional<Picture> shown;
        float ratio = 0.0f;
        int keptFrames = 0;
        for (std::size_t i = 0; i < c.times.size(); ++i) {
            SCOPED_TRACE(i);
            const Bgra colour{static_cast<std::uint8_t>(20 + 40 * i), 60, 200, 255};
            const Picture picture = Uniform(c.kept[i] ? kPool : kDroppedTexture, colour);
            Deliver(Scripted(picture, c.kept[i] ? kPool : kDroppedContent, c.times[i]));
            if (c.kept[i]) {
                // Every kept frame has a colour of its own.
                ratio = shown ? 1.0f : 0.0f;
                shown = picture;
                ++keptFrames;
            }
            const HostFrame host = Recent();
            if (shown) {
                EXPECT_TRUE(Shows(host, *shown));
            } else {
                EXPECT_FALSE(host.present);
            }
            EXPECT_EQ(Ratio(), ratio);
        }
        const auto journal = standin::Journal();
        EXPECT_EQ(CountOf(journal, Step::GetSurface), keptFrames) << Describe(journal);
        EXPECT_EQ(CountOf(journal, Step::GetSystemRelativeTime), static_cast<int>(c.times.size()));
        EXPECT_EQ(CountOf(journal, Step::Recreate), 0);
    }
}

// The window is painted through GDI after it is shown, and the stand-in reads it back
// through GDI, so every pixel of the pattern must come through as it was painted.
TEST_F(FrameArrival, WindowPixelsArriveByteForByte) {
    constexpr Size kWindow{64, 48};
    ASSERT_TRUE(StartSession(kWindow, standin::FrameSource::Window));
    const Picture pattern = Pattern(kWindow, 3);
    PumpMessages();
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = kWindow.width;
    info.bmiHeader.biHeight = -kWindow.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC dc = GetDC(window->handle());
    ASSERT_EQ(SetDIBitsToDevice(dc, 0, 0, kWindow.width, kWindow.height, 0, 0, 0, kWindow.height,
                                pattern.pixels.data(), &info, DIB_RGB_COLORS),
              kWindow.height);
    GdiFlush();
    ReleaseDC(window->handle(), dc);
    ValidateRect(window->handle(), nullptr);

    // Frames made before the paint may still be on their way; the throttle keeps one
    // in about four.
    ASSERT_TRUE(standin::WaitForFrameDeliveries(standin::FrameDeliveries() + 12));
    EXPECT_TRUE(Shows(Recent(), pattern));
}

TEST_F(FrameArrival, PaddedRowsArriveWithoutTheirPadding) {
    struct Case {
        const char* name;
        Size size;
        UINT padding;
    };
    const Case cases[] = {
        {"small frame, one pixel of padding", {64, 48}, 4},
        {"odd width, a padding that is no whole pixel", {33, 17}, 3},
        {"1920 x 1080, a wide padding", {1920, 1080}, 256},
    };
    ASSERT_TRUE(StartSession({64, 48}));
    int seed = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        faults->Inject(D3D11Call::Map, Fault::PaddedRows(c.padding), FromNthCall(1));
        const Picture picture = Pattern(c.size, ++seed);
        Deliver(picture, {64, 48});
        const HostFrame host = Recent();
        EXPECT_TRUE(Shows(host, picture));
        EXPECT_EQ(host.size, c.size.width * c.size.height * 4);
    }
    EXPECT_EQ(Recent().size, 8'294'400);
}

TEST_F(FrameArrival, FrameBufferFollowsTheTextureAndThePoolTheContentSize) {
    ASSERT_TRUE(StartSession({64, 48}));
    const std::string device =
        "device=#" + std::to_string(FirstOf(standin::Journal(), Step::CreateDirect3D11DeviceFromDXGIDevice).created);
    Deliver(Pattern({64, 48}, 1), {64, 48});
    EXPECT_EQ(CountOf(standin::Journal(), Step::Recreate), 0);

    // The window grew: the next frame still has the pool's size, with the new content size.
    const Picture grown = Pattern({64, 48}, 2);
    Deliver(grown, {100, 80});
    EXPECT_TRUE(Shows(Recent(), grown));
    auto journal = standin::Journal();
    ASSERT_EQ(CountOf(journal, Step::Recreate), 1) << Describe(journal);
    EXPECT_EQ(FirstOf(journal, Step::Recreate).args, device + " format=87 buffers=2 size=100x80");
    EXPECT_EQ(FirstOf(journal, Step::Recreate).result, S_OK);

    const Picture recreated = Pattern({100, 80}, 3);
    Deliver(recreated, {100, 80});
    EXPECT_TRUE(Shows(Recent(), recreated));
    EXPECT_EQ(RecreatedSizes(), std::vector<std::string>{"100x80"});

    // A refused Recreate leaves the frame copied and is tried again by the next frame.
    constexpr HRESULT kRefused = E_ACCESSDENIED;
    standin::FailStep(Step::Recreate, kRefused);
    const Picture refused = Pattern({100, 80}, 4);
    Deliver(refused, {120, 90});
    EXPECT_TRUE(Shows(Recent(), refused));
    EXPECT_EQ(LastHandlerResult(), kRefused);
    Deliver(Pattern({100, 80}, 5), {120, 90});
    EXPECT_EQ(RecreatedSizes(), (std::vector<std::string>{"100x80", "120x90", "120x90"}));
    EXPECT_EQ(LastHandlerResult(), kRefused);

    standin::RestoreStep(Step::Recreate);
    Deliver(Pattern({100, 80}, 6), {120, 90});
    EXPECT_EQ(LastHandlerResult(), S_OK);
    const Picture settled = Pattern({120, 90}, 7);
    Deliver(settled, {120, 90});
    EXPECT_TRUE(Shows(Recent(), settled));
    EXPECT_EQ(RecreatedSizes(), (std::vector<std::string>{"100x80", "120x90", "120x90", "120x90"}));
}

TEST_F(FrameArrival, LastFrameStaysAfterTheWindowCloses) {
    ASSERT_TRUE(StartSession({64, 48}));
    Deliver(Pattern({64, 48}, 1), {64, 48});
    const Picture last = WithBlock(Pattern({64, 48}, 1), 0, 0, {1, 2, 3, 255});
    Deliver(last, {64, 48});
    const float ratio = Ratio();
    EXPECT_GT(ratio, 0.0f);
    ThreadHandle captureThread(CaptureThreadOf(standin::Journal()));
    ASSERT_TRUE(captureThread.valid());

    window->Destroy();
    captureThread.WaitForEnd();
    EXPECT_EQ(api.getStatus(session), 0);
    for (int poll = 0; poll < 2; ++poll) EXPECT_TRUE(Shows(Recent(), last));
    EXPECT_EQ(Ratio(), ratio);
}

}  // namespace
}  // namespace wgc::test
