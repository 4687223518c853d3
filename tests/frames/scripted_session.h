#pragma once

// A host of the stand-in build that scripts its frames: a session started in a line,
// with its device going through a forwarding device whose calls a test can fail,
// frames delivered one at a time, and the host's copy of the latest frame.

#include "forwarding_d3d11.h"
#include "standin_session.h"
#include "test_window.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace wgc::test {

// 60 ms in the 100-ns units of frame times.
inline constexpr std::int64_t kFrameInterval = 600'000;

struct Size {
    int width = 0;
    int height = 0;
};

// width x height BGRA pixels, rows of width x 4 bytes from the top: the frame-buffer layout.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;

    std::uint8_t* At(int x, int y) { return &pixels[(static_cast<std::size_t>(y) * width + x) * 4]; }
};

using Bgra = std::array<std::uint8_t, 4>;

inline Picture Uniform(Size size, Bgra colour) {
    Picture picture{size.width, size.height, {}};
    picture.pixels.resize(static_cast<std::size_t>(size.width) * size.height * 4);
    for (std::size_t i = 0; i < picture.pixels.size(); i += 4) {
        std::copy(colour.begin(), colour.end(), picture.pixels.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return picture;
}

// Every byte depends on its place and on seed, so that a shifted, swapped or stale
// row shows.
inline Picture Pattern(Size size, int seed) {
    Picture picture = Uniform(size, {});
    for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
            std::uint8_t* pixel = picture.At(x, y);
            pixel[0] = static_cast<std::uint8_t>(x * 3 + seed);
            pixel[1] = static_cast<std::uint8_t>(y * 5 + seed * 7);
            pixel[2] = static_cast<std::uint8_t>((x ^ y) + seed * 13);
            pixel[3] = 255;
        }
    }
    return picture;
}

// The picture with one 32 x 32 block (block column, block row) painted over.
inline Picture WithBlock(Picture picture, int blockColumn, int blockRow, Bgra colour) {
    for (int y = blockRow * 32; y < std::min(picture.height, blockRow * 32 + 32); ++y) {
        for (int x = blockColumn * 32; x < std::min(picture.width, blockColumn * 32 + 32); ++x) {
            std::copy(colour.begin(), colour.end(), picture.At(x, y));
        }
    }
    return picture;
}

inline standin::ScriptedFrame Scripted(const Picture& picture, Size content, std::int64_t time) {
    return {picture.width, picture.height, picture.pixels, picture.width * 4, content.width, content.height, time};
}

// What wgc_get_recent_frame handed out, copied and freed at once.
struct HostFrame {
    bool present = false;
    std::int32_t size = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> bytes;
};

inline ::testing::AssertionResult Shows(const HostFrame& frame, const Picture& picture) {
    if (!frame.present) return ::testing::AssertionFailure() << "no frame";
    if (frame.width != picture.width || frame.height != picture.height) {
        return ::testing::AssertionFailure()
               << frame.width << " x " << frame.height << " in place of " << picture.width << " x " << picture.height;
    }
    if (frame.size != frame.width * frame.height * 4 || frame.bytes.size() != picture.pixels.size()) {
        return ::testing::AssertionFailure() << "size " << frame.size;
    }
    const auto mismatch = std::mismatch(frame.bytes.begin(), frame.bytes.end(), picture.pixels.begin());
    if (mismatch.first != frame.bytes.end()) {
        return ::testing::AssertionFailure() << "byte " << (mismatch.first - frame.bytes.begin()) << " is "
                                             << int{*mismatch.first} << " in place of " << int{*mismatch.second};
    }
    return ::testing::AssertionSuccess();
}

class ScriptedSessionTest : public StandinSessionTest {
protected:
    void TearDown() override {
        EndSession();
        StandinSessionTest::TearDown();
    }

    // A started session on a window of the given size (the size its frame pool is
    // made with). Faults set before the call are in force from the device's creation.
    bool StartSession(Size windowSize, standin::FrameSource source = standin::FrameSource::Scripted) {
        standin::SetFrameSource(source);
        standin::WrapDevices([faults = faults](ID3D11Device* real, ID3D11Device** device,
                                               ID3D11DeviceContext** context) {
            return CreateForwardingDevice(real, faults, device, context);
        });
        window = std::make_unique<TestWindow>(windowSize.width, windowSize.height);
        session = api.create(window->handle());
        return api.start(session);
    }

    // Starts a session on a window of the given size and checks that a frame of that size is copied.
    void StartsAndCopies(Size size) {
        ASSERT_TRUE(StartSession(size));
        const Picture picture = Pattern(size, 9);
        Deliver(picture, size);
        EXPECT_TRUE(Shows(Recent(), picture));
    }

    // Destroys the session and checks that nothing it made is left.
    void EndSession() {
        if (!session) return;
        api.destroy(session);
        session = nullptr;
        window.reset();
        ExpectNothingLeft();
        EXPECT_EQ(faults->LiveObjectCount(), 0) << "Direct3D objects left";
        EXPECT_EQ(faults->LiveDeviceCount(), 0) << "the device is still held";
    }

    // For a table whose rows each need a session of their own.
    void Restart() {
        EndSession();
        standin::Reset();
        faults = std::make_shared<D3D11Faults>();
        delivered = 0;
    }

    // Hands the frame to the capture and returns once the library's handler has returned.
    void Deliver(standin::ScriptedFrame frame) {
        standin::PushFrame(std::move(frame));
        ASSERT_TRUE(standin::WaitForFrameDeliveries(++delivered));
    }

    // Delivers the picture with its content size and a time one interval after the last.
    void Deliver(const Picture& picture, Size content) {
        clock += kFrameInterval;
        Deliver(Scripted(picture, content, clock));
    }

    HostFrame Recent() const {
        HostFrame frame;
        std::uint8_t* data = nullptr;
        if (!api.getRecentFrame(session, &data, &frame.size, &frame.width, &frame.height)) return frame;
        frame.present = true;
        frame.bytes.assign(data, data + frame.size);
        api.freeRecentFrame(session, data);
        return frame;
    }

    float Ratio() const { return api.getUpdateRatio(session); }

    // The sizes that the frame pool was recreated with, in order.
    static std::vector<std::string> RecreatedSizes() {
        std::vector<std::string> sizes;
        for (const JournalEntry& entry : standin::Journal()) {
            if (entry.step != Step::Recreate) continue;
            sizes.push_back(entry.args.substr(entry.args.find("size=") + 5));
        }
        return sizes;
    }

    // The result the library's frame handler gave the pool for the latest frame.
    static HRESULT LastHandlerResult() {
        HRESULT result = E_PENDING;
        for (const JournalEntry& entry : standin::Journal()) {
            if (entry.step == Step::InvokeFrameArrived) result = entry.result;
        }
        return result;
    }

    // The context's Map and Unmap calls since `from` (an index into its log): counts,
    // and whether every Unmap undoes the latest Map of its resource.
    struct MapTally {
        int maps = 0;
        int unmaps = 0;
        bool unmapsMatchMaps = true;
    };
    MapTally TallyMaps(std::size_t from) const {
        MapTally tally;
        std::vector<const void*> mapped;
        const auto calls = faults->ContextCalls();
        for (std::size_t i = from; i < calls.size(); ++i) {
            if (calls[i].call == D3D11Call::Map) {
                ++tally.maps;
                mapped.push_back(calls[i].resource);
            } else if (calls[i].call == D3D11Call::Unmap) {
                ++tally.unmaps;
                tally.unmapsMatchMaps = tally.unmapsMatchMaps && !mapped.empty() && mapped.back() == calls[i].resource;
                if (!mapped.empty()) mapped.pop_back();
            }
        }
        return tally;
    }

    // Whether the texture that the first copy since `from` wrote was then mapped: on
    // the detector's road that texture is the session's staging texture.
    bool ReadBackSince(std::size_t from) const {
        const auto calls = faults->ContextCalls();
        const void* copied = nullptr;
        for (std::size_t i = from; i < calls.size(); ++i) {
            if (!copied && calls[i].call == D3D11Call::CopyResource) copied = calls[i].resource;
            if (copied && calls[i].call == D3D11Call::Map && calls[i].resource == copied) return true;
        }
        return false;
    }

    std::shared_ptr<D3D11Faults> faults = std::make_shared<D3D11Faults>();
    std::unique_ptr<TestWindow> window;
    LibraryApi::Session session = nullptr;
    int delivered = 0;
    // Starts far from 0 so that the first frame passes the throttle.
    std::int64_t clock = 10 * kFrameInterval;
};

// For tests that count the process's threads and handles: the first session of a
// process leaves Wine's and the driver's threads and caches in place, so one runs
// and ends before the test.
class WarmedUpSessionTest : public ScriptedSessionTest {
protected:
    void SetUp() override {
        ScriptedSessionTest::SetUp();
        StartsAndCopies(kWarmUpSize);
        Restart();
    }

    static constexpr Size kWarmUpSize{64, 48};
};

}  // namespace wgc::test
