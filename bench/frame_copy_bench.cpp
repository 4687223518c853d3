// Measures, as ratios against a baseline run in the same process:
//   the host's frame copy (wgc_get_recent_frame + wgc_free_recent_frame) of a
//   1920 x 1080 frame against a plain allocation plus memcpy of the same bytes,
//   and the frame buffer's row copy against one memcpy of the frame.
#include "frame_rows.h"
#include "library_api.h"
#include "test_window.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Both comparisons hand a candidate closure and a baseline closure to the same median helper and
// print one line each. The row copy works on plain memory and runs first. The host copy needs a
// capture session on a test window and starts timing only once a frame of the full size has
// arrived. Ratios are printed beside the target but not compared with it, so the exit code tells
// only whether the host measurement could run.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr std::size_t kFrameBytes = std::size_t{kWidth} * kHeight * 4;
constexpr int kRounds = 15;
constexpr int kRepeats = 20;

using Clock = std::chrono::steady_clock;

// The median over rounds of the time for kRepeats calls, baseline and candidate
// interleaved so that both see the same machine.
double MedianRatio(const std::function<void()>& candidate, const std::function<void()>& baseline) {
    std::vector<double> ratios;
    for (int round = 0; round < kRounds; ++round) {
        auto time = [](const std::function<void()>& fn) {
            const auto start = Clock::now();
            for (int i = 0; i < kRepeats; ++i) fn();
            return std::chrono::duration<double>(Clock::now() - start).count();
        };
        // The division happens within one round, so a slow spell that covers the round largely
        // cancels out, and one that hits a single side spoils one ratio out of 15.
        const double base = time(baseline);
        ratios.push_back(time(candidate) / base);
    }
    // With 15 rounds this puts the eighth smallest ratio at index 7, which is the true median
    // because the count is odd; the rest need not be fully sorted.
    std::nth_element(ratios.begin(), ratios.begin() + kRounds / 2, ratios.end());
    return ratios[kRounds / 2];
}

void Report(const char* what, double ratio) {
    std::printf("%-58s %.3f  (target <= 1.25)\n", what, ratio);
}

bool BenchHostCopy() {
    wgc::test::LibraryApi api(L"libvorla-wgc-standin.dll");
    wgc::test::TestWindow window(kWidth, kHeight);
    void* session = api.create(window.handle());
    if (!api.start(session)) {
        std::printf("the session did not start\n");
        api.destroy(session);
        return false;
    }
    std::uint8_t* data = nullptr;
    std::int32_t size = 0, width = 0, height = 0;
    const DWORD deadline = GetTickCount() + 20000;
    while (!api.getRecentFrame(session, &data, &size, &width, &height) && GetTickCount() < deadline) {
        wgc::test::PumpMessages();
        Sleep(10);
    }
    // The baseline copies exactly 1920 * 1080 * 4 = 8294400 bytes, so a frame of another size
    // would make the ratio compare unequal work.
    if (!data || width != kWidth || height != kHeight) {
        std::printf("no %dx%d frame arrived\n", kWidth, kHeight);
        api.destroy(session);
        return false;
    }
    // The frame that ended the wait goes back before timing, because the timed closure overwrites
    // data with its own frame.
    api.freeRecentFrame(session, data);

    std::vector<std::uint8_t> source(kFrameBytes, 0x5a);
    // Reading one copied byte into a volatile keeps the compiler from dropping the copies as
    // unused.
    volatile std::uint8_t sink = 0;
    const double ratio = MedianRatio(
        [&] {
            api.getRecentFrame(session, &data, &size, &width, &height);
            sink = sink + data[size - 1];
            api.freeRecentFrame(session, data);
        },
        [&] {
            // This form of new[] leaves the bytes uninitialised, so the baseline writes them once,
            // in the memcpy.
            auto* copy = new std::uint8_t[kFrameBytes];
            std::memcpy(copy, source.data(), kFrameBytes);
            sink = sink + copy[kFrameBytes - 1];
            delete[] copy;
        });
    Report("wgc_get_recent_frame 1920x1080 / new[] + memcpy", ratio);
    api.destroy(session);
    return true;
}

void BenchRowCopy() {
    std::vector<std::uint8_t> destination(kFrameBytes);
    // The pitches are 7680, with rows packed tightly, and 7936, with 256 bytes of padding per row.
    // The baseline copies the same 8294400 bytes in both cases.
    for (std::size_t pitch : {std::size_t{kWidth} * 4, std::size_t{kWidth} * 4 + 256}) {
        std::vector<std::uint8_t> mapped(pitch * kHeight, 0x3c);
        const double ratio = MedianRatio(
            [&] { wgc::CopyFrameRows(destination.data(), mapped.data(), pitch, kWidth, kHeight); },
            [&] { std::memcpy(destination.data(), mapped.data(), kFrameBytes); });
        char what[96];
        std::snprintf(what, sizeof what, "row copy 1920x1080, row pitch %zu / one memcpy", pitch);
        Report(what, ratio);
    }
}

}  // namespace

int main() {
    BenchRowCopy();
    return BenchHostCopy() ? 0 : 1;
}
