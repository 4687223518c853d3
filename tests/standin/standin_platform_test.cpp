// What the stand-in promises the library, checked on the stand-in alone: the queue's
// thread and message loop, the pool's textures, content sizes, scripted frames, Close.
#include "standin_controls.h"
#include "standin_platform.h"
#include "test_window.h"

#include "com_ptr.h"
#include "winrt_abi.h"

#include <activation.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cwchar>
#include <functional>
#include <thread>
#include <vector>

namespace wgc::test {
namespace {

constexpr HRESULT kClosed = static_cast<HRESULT>(0x80000013);
constexpr HRESULT kIllegalMethodCall = static_cast<HRESULT>(0x8000000E);
// DQTYPE_THREAD_CURRENT ties a queue to the thread that makes the call, so the same options serve
// the fixture's queue and those that tests make on threads of their own.
constexpr abi::DispatcherQueueOptions kQueueOptions{sizeof(abi::DispatcherQueueOptions), abi::DQTYPE_THREAD_CURRENT,
                                                    abi::DQTAT_COM_STA};

// Owns one HSTRING for the length of a scope. Copying is deleted because two owners would each
// delete the same string.
class StandinString {
public:
    explicit StandinString(const wchar_t* text) { standin::WindowsCreateString(text, wcslen(text), &string_); }
    ~StandinString() { standin::WindowsDeleteString(string_); }
    StandinString(const StandinString&) = delete;
    StandinString& operator=(const StandinString&) = delete;
    HSTRING get() const { return string_; }

private:
    HSTRING string_ = nullptr;
};

template <class Interface>
HRESULT Activate(const wchar_t* className, ComPtr<Interface>& factory) {
    // The name lives until the return value has been computed, so the string is valid throughout
    // the activation. The HRESULT is handed back unchecked because some callers expect a failure.
    const StandinString name(className);
    return standin::RoGetActivationFactory(name.get(), __uuidof(Interface), factory.put_void());
}

// A FrameArrived handler that runs a test's function.
class FrameHandler final : public abi::IFramePoolFrameArrivedHandler {
public:
    explicit FrameHandler(std::function<void(abi::IDirect3D11CaptureFramePool*)> onFrame)
        : onFrame_(std::move(onFrame)) {}

    // Only IUnknown and the handler interface are answered. One pointer serves both, since the
    // class has a single base.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (iid == __uuidof(IUnknown) || iid == __uuidof(abi::IFramePoolFrameArrivedHandler)) {
            *object = this;
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    // Reaching zero destroys nothing: the tests keep their handlers as local variables, so the
    // count is only reported back.
    ULONG STDMETHODCALLTYPE Release() override { return --references_; }
    HRESULT STDMETHODCALLTYPE Invoke(abi::IDirect3D11CaptureFramePool* sender, IInspectable*) override {
        onFrame_(sender);
        return S_OK;
    }

private:
    std::atomic<ULONG> references_{1};
    std::function<void(abi::IDirect3D11CaptureFramePool*)> onFrame_;
};

// A CPU copy of a texture. The description is that of the texture read, not of the staging copy,
// so tests can check its usage and flags.
struct Picture {
    D3D11_TEXTURE2D_DESC description{};
    std::vector<std::uint8_t> pixels;  // rows width x 4 bytes apart

    // Points at the four bytes of one pixel, in the order blue, green, red, alpha. With a width of
    // 64, pixel (3, 2) starts at byte (2 * 64 + 3) * 4 = 524. The coordinates must lie inside the
    // picture; nothing checks them.
    const std::uint8_t* At(UINT x, UINT y) const { return &pixels[(y * description.Width + x) * 4]; }
};

// Holds values only, no references to the frame, so it stays readable once the buffer is back with
// the pool. Left at its defaults it means that no frame was ready: the width is then 0 and
// ownDevice false.
struct TakenFrame {
    abi::SizeInt32 contentSize{};
    std::int64_t systemRelativeTime = 0;
    Picture picture;
    HRESULT mapResult = S_OK;
    bool ownDevice = false;
};

class StandinPlatform : public ::testing::Test {
protected:
    // The test's thread is a host thread in an apartment of its own: the queue gives it none.
    static void SetUpTestSuite() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    static void TearDownTestSuite() { CoUninitialize(); }

    void SetUp() override {
        // Comes first so that failures, hooks or scripted frames left by an earlier test cannot
        // affect the creation calls below.
        standin::Reset();
        ComPtr<IDXGIFactory1> factory;
        ComPtr<IDXGIAdapter1> adapter;
        ASSERT_EQ(standin::CreateDXGIFactory1(__uuidof(IDXGIFactory1), factory.put_void()), S_OK);
        ASSERT_EQ(factory->EnumAdapters1(0, adapter.put()), S_OK);
        // Direct3D accepts an explicit adapter only together with D3D_DRIVER_TYPE_UNKNOWN; naming
        // a hardware driver type here would be refused.
        ASSERT_EQ(standin::D3D11CreateDevice(adapter.get(), D3D_DRIVER_TYPE_UNKNOWN, nullptr,
                                             D3D11_CREATE_DEVICE_BGRA_SUPPORT, nullptr, 0, D3D11_SDK_VERSION,
                                             d3dDevice.put(), nullptr, context.put()),
                  S_OK);
        // The pool takes a WinRT device, which is reached in steps: the D3D11 device gives its
        // DXGI interface, that is wrapped as an IInspectable, and the wrapper is queried for
        // IDirect3DDevice.
        ComPtr<IDXGIDevice> dxgiDevice;
        ASSERT_EQ(d3dDevice.As(dxgiDevice), S_OK);
        ComPtr<IInspectable> inspectable;
        ASSERT_EQ(standin::CreateDirect3D11DeviceFromDXGIDevice(dxgiDevice.get(), inspectable.put()), S_OK);
        ASSERT_EQ(inspectable.As(device), S_OK);
        // Has to exist before any test makes a pool, since Create delivers through the queue of
        // the calling thread.
        ASSERT_EQ(standin::CreateDispatcherQueueController(kQueueOptions, queue.put()), S_OK);
        ASSERT_EQ(Activate(L"Windows.Graphics.Capture.Direct3D11CaptureFramePool", poolStatics), S_OK);
    }

    ComPtr<abi::IDirect3D11CaptureFramePool> MakePool(abi::SizeInt32 size) {
        ComPtr<abi::IDirect3D11CaptureFramePool> pool;
        // Two buffers: a test that takes no frames gets at most two before the pool runs out of
        // free ones. EXPECT is used because ASSERT cannot return from a function with a result; on
        // failure the caller gets whatever pool holds.
        EXPECT_EQ(poolStatics->Create(device.get(), abi::DirectXPixelFormat_B8G8R8A8UIntNormalized, 2, size,
                                      pool.put()),
                  S_OK);
        return pool;
    }

    // A pool capturing the window, started; frames come once messages are pumped.
    ComPtr<abi::IGraphicsCaptureSession> StartCapture(abi::IDirect3D11CaptureFramePool* pool, HWND target) {
        // The factory is activated through IActivationFactory and then queried for the interop
        // interface, the one that can make an item from a window handle.
        ComPtr<IActivationFactory> itemFactory;
        ComPtr<abi::IGraphicsCaptureItemInterop> interop;
        ComPtr<abi::IGraphicsCaptureItem> item;
        ComPtr<abi::IGraphicsCaptureSession> session;
        EXPECT_EQ(Activate(L"Windows.Graphics.Capture.GraphicsCaptureItem", itemFactory), S_OK);
        EXPECT_EQ(itemFactory.As(interop), S_OK);
        EXPECT_EQ(interop->CreateForWindow(target, __uuidof(abi::IGraphicsCaptureItem), item.put_void()), S_OK);
        EXPECT_EQ(pool->CreateCaptureSession(item.get(), session.put()), S_OK);
        EXPECT_EQ(session->StartCapture(), S_OK);
        return session;
    }

    void Register(abi::IDirect3D11CaptureFramePool* pool, FrameHandler& handler) {
        // The token is dropped, as no test here removes a handler.
        EventRegistrationToken token{};
        ASSERT_EQ(pool->add_FrameArrived(&handler, &token), S_OK);
    }

    // Pumps this thread's messages, as the library's loop does, until done() holds.
    template <class Done>
    void PumpUntil(Done done) {
        // The condition is looked at only after the message queue has been drained, so several
        // ticks may pass between two looks; conditions on counters therefore use >= rather than
        // ==. There is no time limit, so done must be something that pumping can bring about.
        while (!done()) {
            MSG message;
            // A null window means every window of the calling thread, which takes in the queue's
            // message-only window. Messages of other threads are not seen, so each thread has to
            // pump for its own queue.
            while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
                // Set only around the dispatch, so that a handler can tell whether it was called
                // from inside the loop.
                dispatching = true;
                DispatchMessageA(&message);
                dispatching = false;
            }
            Sleep(1);
        }
    }

    void PumpTicks(std::uint32_t ticks) {
        // The target is absolute: with 10 ticks counted and 3 asked for, pumping ends at 13 or
        // later. Tests use this to give an unwanted frame time to show up.
        const std::uint32_t until = standin::QueueTicks() + ticks;
        PumpUntil([&] { return standin::QueueTicks() >= until; });
    }

    Picture Read(ID3D11Texture2D* texture) {
        Picture picture;
        texture->GetDesc(&picture.description);
        // A DEFAULT texture cannot be mapped, so its content goes through a staging texture of the
        // same size and format, as CopyResource demands.
        D3D11_TEXTURE2D_DESC staging = picture.description;
        staging.Usage = D3D11_USAGE_STAGING;
        // Direct3D refuses a staging texture that has bind flags, and the source carries one for
        // shader resources.
        staging.BindFlags = 0;
        staging.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
        ComPtr<ID3D11Texture2D> copy;
        EXPECT_EQ(d3dDevice->CreateTexture2D(&staging, nullptr, copy.put()), S_OK);
        context->CopyResource(copy.get(), texture);
        D3D11_MAPPED_SUBRESOURCE mapped{};
        // Without the do-not-wait flag, Map blocks until the copy above has completed, so the
        // pixels read are the final ones.
        EXPECT_EQ(context->Map(copy.get(), 0, D3D11_MAP_READ, 0, &mapped), S_OK);
        const UINT rowBytes = picture.description.Width * 4;
        // Widened before the multiplication, so the byte count is not computed in 32 bits.
        picture.pixels.resize(static_cast<std::size_t>(rowBytes) * picture.description.Height);
        // Copied row by row because the driver may pad its rows. If 12 pixels take 48 bytes but
        // the rows lie 64 apart, row 2 is read at byte 128 and written at byte 96.
        for (UINT y = 0; y < picture.description.Height; ++y) {
            memcpy(&picture.pixels[y * rowBytes], static_cast<const std::uint8_t*>(mapped.pData) + y * mapped.RowPitch,
                   rowBytes);
        }
        context->Unmap(copy.get(), 0);
        return picture;
    }

    // Takes the next frame of the pool, reads all it tells, and lets it go.
    TakenFrame Take(abi::IDirect3D11CaptureFramePool* pool) {
        TakenFrame taken;
        ComPtr<abi::IDirect3D11CaptureFrame> frame;
        EXPECT_EQ(pool->TryGetNextFrame(frame.put()), S_OK);
        // Success without an object is how the pool says that no frame is ready, so this returns
        // the defaults and records no test failure.
        if (!frame) return taken;
        abi::TimeSpan time{};
        ComPtr<abi::IDirect3DSurface> surface;
        ComPtr<abi::IDirect3DDxgiInterfaceAccess> access;
        ComPtr<ID3D11Texture2D> texture;
        EXPECT_EQ(frame->get_ContentSize(&taken.contentSize), S_OK);
        EXPECT_EQ(frame->get_SystemRelativeTime(&time), S_OK);
        EXPECT_EQ(frame->get_Surface(surface.put()), S_OK);
        // The texture is reached through the surface's DXGI access interface; the WinRT surface is
        // queried for it.
        EXPECT_EQ(surface.As(access), S_OK);
        EXPECT_EQ(access->GetInterface(__uuidof(ID3D11Texture2D), texture.put_void()), S_OK);
        taken.systemRelativeTime = time.Duration;
        ComPtr<ID3D11Device> owner;
        texture->GetDevice(owner.put());
        taken.ownDevice = owner == d3dDevice;
        D3D11_MAPPED_SUBRESOURCE mapped{};
        // Tries to map the pool's own texture, not a copy. The result is only recorded, and the
        // test decides which one is right.
        taken.mapResult = context->Map(texture.get(), 0, D3D11_MAP_READ, 0, &mapped);
        if (SUCCEEDED(taken.mapResult)) context->Unmap(texture.get(), 0);
        // Follows the Unmap because Direct3D does not copy from a mapped resource, and precedes
        // the return because the pool may write into the buffer again once frame and surface are
        // released.
        taken.picture = Read(texture.get());
        return taken;
    }

    // Declared first and so destroyed last, after the queue and the devices. RGB(40, 90, 200)
    // appears in BGRA pixels as 200, 90, 40.
    TestWindow window{64, 48, RGB(40, 90, 200)};
    ComPtr<ID3D11Device> d3dDevice;
    ComPtr<ID3D11DeviceContext> context;
    ComPtr<abi::IDirect3DDevice> device;
    // Belongs to the test's thread and goes with the fixture. A thread can have only one queue, so
    // the next test's SetUp relies on this one being gone.
    ComPtr<abi::IDispatcherQueueController> queue;
    ComPtr<abi::IDirect3D11CaptureFramePoolStatics> poolStatics;
    bool dispatching = false;
};

TEST_F(StandinPlatform, FramesArriveOnTheQueueThreadInsideItsLoopOneAtATime) {
    auto pool = MakePool({64, 48});
    const DWORD queueThread = GetCurrentThreadId();
    int calls = 0;
    int depth = 0;
    int deepest = 0;
    int outsideDispatch = 0;
    int otherThread = 0;
    FrameHandler handler([&](abi::IDirect3D11CaptureFramePool* sender) {
        ++calls;
        // Depth rises on entry and falls on exit, so a delivery nested in the pumping below would
        // make deepest 2.
        deepest = std::max(deepest, ++depth);
        if (!dispatching) ++outsideDispatch;
        if (GetCurrentThreadId() != queueThread) ++otherThread;
        ComPtr<abi::IDirect3D11CaptureFrame> frame;
        // Taking the frame and dropping it at the end of the handler frees its buffer. Left in the
        // pool, two frames would fill both buffers and the count of four would not be reached.
        sender->TryGetNextFrame(frame.put());
        // A handler that pumps messages itself gets no second frame meanwhile.
        PumpMessages();
        --depth;
    });
    Register(pool.get(), handler);
    auto session = StartCapture(pool.get(), window.handle());

    // A frame that did not wait for the loop would come on another thread or
    // outside a dispatch; both are counted below.
    EXPECT_EQ(standin::FrameDeliveries(), 0) << "frames wait for the loop";
    PumpUntil([&] { return calls >= 4; });
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(outsideDispatch, 0);
    EXPECT_EQ(otherThread, 0);
}

TEST_F(StandinPlatform, TexturesHaveThePoolsSizeWhileTheContentSizeFollowsTheWindow) {
    struct Case {
        abi::SizeInt32 poolSize;
    };
    // One pool is smaller than the 64x48 window and one larger, so the picture is cropped in the
    // first case and padded in the second.
    for (const Case& c : {Case{{32, 24}}, Case{{96, 64}}}) {
        SCOPED_TRACE(c.poolSize.Width);
        // Sets the delivery count back to 0, so that the wait below is for a frame of this round's
        // pool and not the previous one's.
        standin::Reset();
        auto pool = MakePool(c.poolSize);
        auto session = StartCapture(pool.get(), window.handle());
        // No handler is registered; the test counts the raises and fetches the waiting frame
        // itself.
        PumpUntil([] { return standin::FrameDeliveries() >= 1; });
        const TakenFrame frame = Take(pool.get());

        const D3D11_TEXTURE2D_DESC& description = frame.picture.description;
        EXPECT_EQ(description.Width, static_cast<UINT>(c.poolSize.Width));
        EXPECT_EQ(description.Height, static_cast<UINT>(c.poolSize.Height));
        EXPECT_EQ(description.Format, DXGI_FORMAT_B8G8R8A8_UNORM);
        EXPECT_EQ(description.Usage, D3D11_USAGE_DEFAULT);
        EXPECT_EQ(description.BindFlags, static_cast<UINT>(D3D11_BIND_SHADER_RESOURCE));
        EXPECT_EQ(description.CPUAccessFlags, 0u);
        EXPECT_TRUE(frame.ownDevice);
        EXPECT_EQ(frame.mapResult, E_INVALIDARG) << "a frame texture cannot be mapped";
        EXPECT_EQ(frame.contentSize.Width, 64);
        EXPECT_EQ(frame.contentSize.Height, 48);
        EXPECT_GT(frame.systemRelativeTime, 0);

        // The window's fill colour where the window reaches, zero beyond it.
        const std::uint8_t fill[4] = {200, 90, 40, 255};
        const std::uint8_t beyond[4] = {0, 0, 0, 0};
        for (UINT y = 0; y < description.Height; ++y) {
            for (UINT x = 0; x < description.Width; ++x) {
                // In the 96x64 pool, pixel (63, 47) has the fill colour and (64, 47) is zero. In
                // the 32x24 pool every pixel is filled, which also shows that the window is not
                // scaled to fit.
                const std::uint8_t* expected = x < 64 && y < 48 ? fill : beyond;
                ASSERT_EQ(memcmp(frame.picture.At(x, y), expected, 4), 0) << x << "," << y;
            }
        }
    }

    standin::Reset();
    auto pool = MakePool({64, 48});
    auto session = StartCapture(pool.get(), window.handle());
    // Happens after the start but before any pumping, so even the first frame is made from the
    // window at its new size.
    SetWindowPos(window.handle(), nullptr, 0, 0, 80, 30, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    PumpUntil([] { return standin::FrameDeliveries() >= 1; });
    const TakenFrame resized = Take(pool.get());
    // The content is now wider than the texture (80 against 64) and lower (30 against 48); the
    // pool's size stays as created until Recreate.
    EXPECT_EQ(resized.contentSize.Width, 80);
    EXPECT_EQ(resized.contentSize.Height, 30);
    EXPECT_EQ(resized.picture.description.Width, 64u);
    EXPECT_EQ(resized.picture.description.Height, 48u);
}

TEST_F(StandinPlatform, ScriptedFramesAreDeliveredOnceEachAsScripted) {
    standin::SetFrameSource(standin::FrameSource::Scripted);
    std::vector<standin::ScriptedFrame> script;
    for (int i = 0; i < 3; ++i) {
        standin::ScriptedFrame frame;
        // The textures are 8x4, 12x5 and 16x6, with row pitches of 32, 60 and 88 bytes. None
        // matches the pool's 64x48, so the size must come from the script.
        frame.width = 8 + 4 * i;
        frame.height = 4 + i;
        frame.rowPitch = frame.width * 4 + 12 * i;  // rows with padding the texture must not get
        frame.pixels.assign(static_cast<std::size_t>(frame.rowPitch) * frame.height, 0);
        for (int y = 0; y < frame.height; ++y) {
            // Each row is shifted by 7 and each frame by 31, so skewed rows or swapped frames give
            // different bytes. Byte 5 of row 2 in frame 1 is 5 + 14 + 31 = 50.
            for (int x = 0; x < frame.width * 4; ++x) frame.pixels[y * frame.rowPitch + x] = (x + 7 * y + 31 * i) & 0xFF;
        }
        frame.contentWidth = 100 + i;
        frame.contentHeight = 50 + i;
        frame.systemRelativeTime = 1'000'000 * (i + 1);
        script.push_back(frame);
        standin::PushFrame(frame);
    }
    auto pool = MakePool({64, 48});
    std::vector<TakenFrame> taken;
    // Taking each frame inside the handler releases its buffer at once, so three frames pass
    // through a pool of two buffers.
    FrameHandler handler([&](abi::IDirect3D11CaptureFramePool* sender) { taken.push_back(Take(sender)); });
    Register(pool.get(), handler);
    auto session = StartCapture(pool.get(), window.handle());
    PumpUntil([&] { return taken.size() >= 3; });
    // Gives a frame that was delivered twice the chance to appear as a fourth entry.
    PumpTicks(3);

    ASSERT_EQ(taken.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const standin::ScriptedFrame& expected = script[i];
        const Picture& picture = taken[i].picture;
        EXPECT_EQ(picture.description.Width, static_cast<UINT>(expected.width));
        EXPECT_EQ(picture.description.Height, static_cast<UINT>(expected.height));
        EXPECT_EQ(taken[i].contentSize.Width, expected.contentWidth);
        EXPECT_EQ(taken[i].contentSize.Height, expected.contentHeight);
        EXPECT_EQ(taken[i].systemRelativeTime, expected.systemRelativeTime);
        for (int y = 0; y < expected.height; ++y) {
            // The two sides step by different row lengths, the script by its pitch and the picture
            // by its width. Only width * 4 bytes are compared, which leaves the padding out.
            EXPECT_EQ(memcmp(picture.At(0, y), &expected.pixels[y * expected.rowPitch], expected.width * 4), 0) << y;
        }
    }
}

TEST_F(StandinPlatform, RecreateSizesTheTexturesOfLaterFrames) {
    auto pool = MakePool({32, 24});
    auto session = StartCapture(pool.get(), window.handle());
    PumpUntil([] { return standin::FrameDeliveries() >= 1; });
    EXPECT_EQ(Take(pool.get()).picture.description.Width, 32u);

    ASSERT_EQ(pool->Recreate(device.get(), abi::DirectXPixelFormat_B8G8R8A8UIntNormalized, 2, {48, 40}), S_OK);
    // Counted after Recreate, so the wait ends only with a delivery that follows it.
    const int delivered = standin::FrameDeliveries();
    PumpUntil([&] { return standin::FrameDeliveries() > delivered; });
    // Frames made before Recreate may still be waiting with 32-pixel textures, and the loop skips
    // them. If none is left, Take returns a width of 0, which ends the loop and fails the check
    // below.
    TakenFrame later = Take(pool.get());
    while (later.picture.description.Width == 32u) later = Take(pool.get());
    EXPECT_EQ(later.picture.description.Width, 48u);
    EXPECT_EQ(later.picture.description.Height, 40u);
    // Recreate changes the textures only; the content size still follows the window.
    EXPECT_EQ(later.contentSize.Width, 64);

    const auto journal = standin::Journal();
    const auto recreate = std::find_if(journal.begin(), journal.end(),
                                       [](const auto& entry) { return entry.step == standin::Step::Recreate; });
    // Stops the test here when there is no such entry, because the next line dereferences the
    // iterator.
    ASSERT_NE(recreate, journal.end());
    // 87 is the numeric value of the pixel format passed to Recreate. The text is searched for,
    // not compared whole, so the entry may hold more.
    EXPECT_NE(recreate->args.find("format=87 buffers=2 size=48x40"), std::string::npos) << recreate->args;
}

TEST_F(StandinPlatform, AfterCloseNothingIsDeliveredAndEveryCallFailsAsClosed) {
    auto pool = MakePool({64, 48});
    int calls = 0;
    FrameHandler handler([&](abi::IDirect3D11CaptureFramePool*) { ++calls; });
    Register(pool.get(), handler);
    auto session = StartCapture(pool.get(), window.handle());
    PumpUntil([&] { return calls >= 1; });
    ComPtr<abi::IDirect3D11CaptureFrame> frame;
    // The handler only counts, so a frame is still waiting. It is held open across the pool's
    // Close to test the frame's own calls as well.
    ASSERT_EQ(pool->TryGetNextFrame(frame.put()), S_OK);
    ASSERT_TRUE(frame);

    ComPtr<abi::IClosable> closablePool;
    ComPtr<abi::IClosable> closableSession;
    ComPtr<abi::IClosable> closableFrame;
    ASSERT_EQ(pool.As(closablePool), S_OK);
    ASSERT_EQ(session.As(closableSession), S_OK);
    ASSERT_EQ(frame.As(closableFrame), S_OK);
    // The second round shows that closing a closed object succeeds too.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(closablePool->Close(), S_OK);
        EXPECT_EQ(closableSession->Close(), S_OK);
        EXPECT_EQ(closableFrame->Close(), S_OK);
    }
    const int delivered = calls;
    PumpTicks(4);
    EXPECT_EQ(calls, delivered);

    ComPtr<abi::IDirect3D11CaptureFrame> none;
    EventRegistrationToken token{};
    abi::SizeInt32 size{};
    ComPtr<abi::IDirect3DSurface> surface;
    // Uses a pointer of its own, since frame still holds the object whose getters are checked
    // below.
    EXPECT_EQ(pool->TryGetNextFrame(none.put()), kClosed);
    EXPECT_EQ(pool->Recreate(device.get(), abi::DirectXPixelFormat_B8G8R8A8UIntNormalized, 2, {64, 48}), kClosed);
    EXPECT_EQ(pool->add_FrameArrived(&handler, &token), kClosed);
    EXPECT_EQ(session->StartCapture(), kClosed);
    EXPECT_EQ(frame->get_ContentSize(&size), kClosed);
    EXPECT_EQ(frame->get_Surface(surface.put()), kClosed);
}

TEST_F(StandinPlatform, AQueueShutdownFinishesOnlyInsideItsThreadsLoop) {
    auto pool = MakePool({64, 48});
    int calls = 0;
    FrameHandler handler([&](abi::IDirect3D11CaptureFramePool*) { ++calls; });
    Register(pool.get(), handler);
    auto session = StartCapture(pool.get(), window.handle());
    PumpUntil([&] { return calls >= 1; });

    ComPtr<abi::IAsyncAction> action;
    ComPtr<abi::IAsyncInfo> progress;
    ASSERT_EQ(queue->ShutdownQueueAsync(action.put()), S_OK);
    ASSERT_EQ(action.As(progress), S_OK);
    // Nothing has been pumped since the shutdown began, so this is the count at its start.
    const int delivered = calls;
    auto status = [&] {
        // Starts as a value that no check here expects, so a call that wrote nothing could not
        // pass for Started or Completed.
        abi::AsyncStatus value = abi::AsyncStatus_Canceled;
        EXPECT_EQ(progress->get_Status(&value), S_OK);
        return value;
    };
    // The thread has not returned to its loop yet, so the action cannot have finished.
    EXPECT_EQ(status(), abi::AsyncStatus_Started);
    EXPECT_EQ(action->GetResults(), kIllegalMethodCall);
    EXPECT_FALSE(standin::RunOnQueueThread([] {})) << "a queue that shuts down takes no more tasks";

    PumpUntil([&] { return status() != abi::AsyncStatus_Started; });
    EXPECT_EQ(status(), abi::AsyncStatus_Completed);
    EXPECT_EQ(action->GetResults(), S_OK);
    EXPECT_EQ(calls, delivered) << "no frame once the shutdown has begun";
    ComPtr<abi::IDirect3D11CaptureFramePool> later;
    EXPECT_TRUE(FAILED(poolStatics->Create(device.get(), abi::DirectXPixelFormat_B8G8R8A8UIntNormalized, 2, {8, 8},
                                           later.put())))
        << "the thread has no queue any more";
    EXPECT_EQ(standin::QueuesEndedWithoutShutdown(), 0);

    // A thread that ends without pumping never sees its shutdown finish, and is counted.
    ComPtr<abi::IDispatcherQueueController> unpumpedQueue;
    ComPtr<abi::IAsyncAction> unpumped;
    std::thread([&] {
        ASSERT_EQ(standin::CreateDispatcherQueueController(kQueueOptions, unpumpedQueue.put()), S_OK);
        ASSERT_EQ(unpumpedQueue->ShutdownQueueAsync(unpumped.put()), S_OK);
    }).join();
    // A fatal assertion in the thread leaves only its lambda, so the test checks again here before
    // it uses the action.
    ASSERT_TRUE(unpumped);
    EXPECT_EQ(unpumped->GetResults(), kIllegalMethodCall) << "still running";
    EXPECT_EQ(standin::QueuesEndedWithoutShutdown(), 1);
}

TEST_F(StandinPlatform, AQueueLeavesItsThreadsApartmentAloneAndIsOneAThread) {
    ComPtr<abi::IDispatcherQueueController> second;
    // The fixture has already given this thread its queue.
    EXPECT_TRUE(FAILED(standin::CreateDispatcherQueueController(kQueueOptions, second.put())));
    EXPECT_FALSE(second);

    std::thread([&] {
        ComPtr<abi::IDirect3D11CaptureFramePoolStatics> statics;
        // The new thread has not initialised COM. The activation fails, so the pools below are
        // made through the fixture's factory.
        EXPECT_EQ(Activate(L"Windows.Graphics.Capture.Direct3D11CaptureFramePool", statics), CO_E_NOTINITIALIZED);
        ComPtr<abi::IDirect3D11CaptureFramePool> pool;
        // Create delivers through the calling thread's queue, and this thread has none.
        EXPECT_TRUE(FAILED(poolStatics->Create(device.get(), abi::DirectXPixelFormat_B8G8R8A8UIntNormalized, 2,
                                               {8, 8}, pool.put())));
        // Asked for a single-threaded apartment, which a queue on the calling thread does not make.
        ComPtr<abi::IDispatcherQueueController> own;
        ASSERT_EQ(standin::CreateDispatcherQueueController(kQueueOptions, own.put()), S_OK);
        APTTYPE type;
        APTTYPEQUALIFIER qualifier;
        EXPECT_EQ(CoGetApartmentType(&type, &qualifier), CO_E_NOTINITIALIZED);
        EXPECT_EQ(Activate(L"Windows.Graphics.Capture.Direct3D11CaptureFramePool", statics), CO_E_NOTINITIALIZED);
        // The same call failed above; the queue made in between is the only difference.
        EXPECT_EQ(poolStatics->Create(device.get(), abi::DirectXPixelFormat_B8G8R8A8UIntNormalized, 2, {8, 8},
                                      pool.put()),
                  S_OK);
        // Lets the pool go before the queue that delivers for it is shut down.
        pool.reset();
        // A thread that made a queue for itself shuts it down before it ends.
        ComPtr<abi::IAsyncAction> shutdown;
        ComPtr<abi::IAsyncInfo> progress;
        ASSERT_EQ(own->ShutdownQueueAsync(shutdown.put()), S_OK);
        ASSERT_EQ(shutdown.As(progress), S_OK);
        PumpUntil([&] {
            abi::AsyncStatus status = abi::AsyncStatus_Started;
            // A failing get_Status leaves the value at Started, so it is tested separately to keep
            // the wait from going on. The pumping runs on this thread, as its own queue requires,
            // while the test's thread waits in join.
            return FAILED(progress->get_Status(&status)) || status != abi::AsyncStatus_Started;
        });
    }).join();
    EXPECT_EQ(standin::QueuesEndedWithoutShutdown(), 0);
}

}  // namespace
}  // namespace wgc::test
