// One failure injected per row into a platform or Direct3D call of a session's start
// or of a frame: the host gets the row's answer, and the session leaves no lock, no
// mapping, thread, handle or Direct3D object behind, nor anything that stops the
// next session on the process from copying its frame.
#include "process_resources.h"
#include "scripted_session.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace wgc::test {
namespace {

constexpr Size kPool{64, 48};
// A content size other than the pool's, so that every frame makes the pool follow it.
constexpr Size kContent{60, 40};
// A texture size other than the pool's, so that the session makes its staging texture again.
constexpr Size kResized{96, 64};
constexpr Bgra kMark{7, 200, 9, 255};
// The first 32 x 32 block of a 64 x 48 frame.
constexpr float kOneBlock = 1024.0f / (64.0f * 48.0f);
constexpr HRESULT kInjected = static_cast<HRESULT>(0x8007139F);
// Handles that Wine opens or closes for its own caches while sessions come and go.
constexpr long kHandleBound = 4;

enum class How { Fails, GivesNothing };

struct Row {
    std::string name;
    // Set before the start; faults on Direct3D calls are in force from the device's creation.
    std::function<void(D3D11Faults&)> atStart;
    bool starts;
    // Set between the first frame and the second, which is the one the row is about.
    std::function<void(D3D11Faults&)> atSecondFrame = {};
    Size secondFrameSize = kPool;
    bool secondFrameCopied = true;
    float ratio = 0.0f;
    // Map calls that are refused, injected or by Wine for a DEFAULT frame texture: they need no Unmap.
    int refusedMaps = 0;
};

void Inject(Step step, How how) {
    if (how == How::Fails) {
        standin::FailStep(step, kInjected);
    } else {
        standin::SucceedWithoutObject(step);
    }
}

std::string NameOf(Step step, How how) {
    return std::string(standin::StepName(step)) + (how == How::Fails ? " fails" : " gives nothing");
}

Row StartFailsAt(Step step, How how) {
    return {NameOf(step, how), [=](D3D11Faults&) { Inject(step, how); }, false};
}

Row SecondFrameFailsAt(Step step, How how, bool copied) {
    return {NameOf(step, how) + " in a frame", {}, true, [=](D3D11Faults&) { Inject(step, how); }, kPool, copied,
            copied ? kOneBlock : 0.0f};
}

using FaultTable = WarmedUpSessionTest;

TEST_F(FaultTable, EveryInjectedFailureGetsItsAnswerAndLeavesNothing) {
    const Row rows[] = {
        StartFailsAt(Step::D3D11CreateDevice, How::Fails),
        StartFailsAt(Step::D3D11CreateDevice, How::GivesNothing),
        StartFailsAt(Step::CreateDXGIFactory1, How::Fails),
        StartFailsAt(Step::CreateDXGIFactory1, How::GivesNothing),
        StartFailsAt(Step::CreateDispatcherQueueController, How::Fails),
        StartFailsAt(Step::CreateDispatcherQueueController, How::GivesNothing),
        StartFailsAt(Step::CreateDirect3D11DeviceFromDXGIDevice, How::Fails),
        StartFailsAt(Step::CreateDirect3D11DeviceFromDXGIDevice, How::GivesNothing),
        StartFailsAt(Step::ActivateGraphicsCaptureItem, How::Fails),
        StartFailsAt(Step::QueryItemInterop, How::Fails),
        StartFailsAt(Step::CreateForWindow, How::Fails),
        StartFailsAt(Step::CreateForWindow, How::GivesNothing),
        StartFailsAt(Step::QueryDirect3DDevice, How::Fails),
        StartFailsAt(Step::GetItemSize, How::Fails),
        StartFailsAt(Step::ActivateFramePool, How::Fails),
        StartFailsAt(Step::CreateFramePool, How::Fails),
        StartFailsAt(Step::CreateFramePool, How::GivesNothing),
        StartFailsAt(Step::CreateCaptureSession, How::Fails),
        StartFailsAt(Step::CreateCaptureSession, How::GivesNothing),
        StartFailsAt(Step::QueryCaptureSession2, How::Fails),
        StartFailsAt(Step::PutIsCursorCaptureEnabled, How::Fails),
        StartFailsAt(Step::AddFrameArrived, How::Fails),
        StartFailsAt(Step::QueryPoolWeakReferenceSource, How::Fails),
        StartFailsAt(Step::GetPoolWeakReference, How::Fails),
        StartFailsAt(Step::StartCapture, How::Fails),
        StartFailsAt(Step::AddClosed, How::Fails),
        StartFailsAt(Step::QueryItemWeakReferenceSource, How::Fails),
        StartFailsAt(Step::GetItemWeakReference, How::Fails),
        StartFailsAt(Step::GetItemWeakReference, How::GivesNothing),
        {"no ApiInformation: captures with the cursor",
         [](D3D11Faults&) { Inject(Step::ActivateApiInformation, How::Fails); }, true, {}, kPool, true, kOneBlock},
        {"the cursor question fails: captures with the cursor",
         [](D3D11Faults&) { Inject(Step::IsPropertyPresent, How::Fails); }, true, {}, kPool, true, kOneBlock},
        // The detector declines, and every frame is read back whole through the staging texture.
        {"CreateComputeShader fails: frames copied whole, ratio 0",
         [](D3D11Faults& f) { f.Inject(D3D11Call::CreateComputeShader, Fault::FailWith(E_INVALIDARG), FromNthCall(1)); },
         true, {}, kPool, true, 0.0f},
        {"CreateComputeShader gives nothing: frames copied whole, ratio 0",
         [](D3D11Faults& f) { f.Inject(D3D11Call::CreateComputeShader, Fault::NoObject(), FromNthCall(1)); }, true,
         {}, kPool, true, 0.0f},
        SecondFrameFailsAt(Step::TryGetNextFrame, How::Fails, false),
        SecondFrameFailsAt(Step::TryGetNextFrame, How::GivesNothing, false),
        SecondFrameFailsAt(Step::GetSystemRelativeTime, How::Fails, false),
        SecondFrameFailsAt(Step::GetContentSize, How::Fails, false),
        SecondFrameFailsAt(Step::GetSurface, How::Fails, false),
        SecondFrameFailsAt(Step::GetSurface, How::GivesNothing, false),
        SecondFrameFailsAt(Step::GetInterface, How::Fails, false),
        SecondFrameFailsAt(Step::GetInterface, How::GivesNothing, false),
        SecondFrameFailsAt(Step::Recreate, How::Fails, true),
        // The staging texture of the new size cannot be made: copied directly, the ratio of the frame before.
        {"staging CreateTexture2D fails", {}, true,
         [](D3D11Faults& f) { f.Inject(D3D11Call::CreateTexture2D, Fault::FailWith(E_OUTOFMEMORY)); }, kResized,
         true, 0.0f, 1},
        {"staging CreateTexture2D gives nothing", {}, true,
         [](D3D11Faults& f) { f.Inject(D3D11Call::CreateTexture2D, Fault::NoObject()); }, kResized, true, 0.0f, 1},
        // The detector reads its change words back first; the session's staging texture is the frame's second map.
        {"staging Map fails: copied directly, the detector's ratio", {}, true,
         [](D3D11Faults& f) { f.Inject(D3D11Call::Map, Fault::FailWith(E_OUTOFMEMORY), NthCall(2)); }, kPool, true,
         kOneBlock, 2},
        {"staging Map gives no data: copied directly, the detector's ratio", {}, true,
         [](D3D11Faults& f) { f.Inject(D3D11Call::Map, Fault::NoData(), NthCall(2)); }, kPool, true, kOneBlock, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Restart();
        const std::vector<DWORD> threadsBefore = ProcessThreadIds();
        const long handlesBefore = static_cast<long>(CountProcessHandles());
        ASSERT_FALSE(threadsBefore.empty());

        if (row.atStart) row.atStart(*faults);
        ASSERT_EQ(StartSession(kPool), row.starts);
        EXPECT_EQ(api.getStatus(session), row.starts ? 1 : 0);
        if (row.starts) {
            const Picture first = Pattern(kPool, 1);
            Deliver(first, kPool);
            if (row.atSecondFrame) row.atSecondFrame(*faults);
            const Picture second = row.secondFrameSize.width == kPool.width ? WithBlock(first, 0, 0, kMark)
                                                                             : Pattern(row.secondFrameSize, 2);
            Deliver(second, kContent);
            EXPECT_TRUE(Shows(Recent(), row.secondFrameCopied ? second : first));
            EXPECT_FLOAT_EQ(Ratio(), row.ratio);
            EXPECT_EQ(api.getStatus(session), 1);
        } else {
            EXPECT_FALSE(Recent().present);
        }
        const MapTally tally = TallyMaps(0);
        EXPECT_EQ(tally.maps - tally.unmaps, row.refusedMaps) << "maps " << tally.maps << ", unmaps " << tally.unmaps;
        EXPECT_TRUE(tally.unmapsMatchMaps);

        EndSession();
        EXPECT_EQ(ThreadsLeftRunningSince(threadsBefore), std::vector<DWORD>{}) << "threads left running";
        EXPECT_LE(static_cast<long>(CountProcessHandles()) - handlesBefore, kHandleBound) << "handles left open";

        Restart();
        StartsAndCopies(kPool);
    }
}

}  // namespace
}  // namespace wgc::test
