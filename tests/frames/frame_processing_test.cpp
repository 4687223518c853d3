// The roads of a frame through change detection, each told by what the host sees:
// whether its copy changed, the update ratio, and whether the pool was recreated.
#include "scripted_session.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace wgc::test {
namespace {

constexpr Size kFrameSize{640, 480};
// Frames of this size keep the default content size of 640 x 480 in the table, so the texture
// changes size without a Recreate.
constexpr Size kOtherSize{800, 600};
constexpr Bgra kMark{7, 200, 9, 255};
// One changed 32 x 32 block of a 640 x 480 frame.
constexpr float kOneBlock = 1024.0f / 307200.0f;

struct FrameStep {
    const Picture* picture;
    Size content = kFrameSize;
    // Set just before the frame is delivered.
    std::function<void(D3D11Faults&)> fault = {};
};

// Takes effect where the texture changes size, since the session then has to make a new staging
// texture.
void FailStagingCreation(D3D11Faults& faults) {
    faults.Inject(D3D11Call::CreateTexture2D, Fault::FailWith(E_OUTOFMEMORY));
}

// The detector reads its change words back first; the session's staging texture is
// the frame's second map.
void FailStagingMap(D3D11Faults& faults) {
    faults.Inject(D3D11Call::Map, Fault::FailWith(E_OUTOFMEMORY), NthCall(2));
}

// Refuses every creation from the first on, so that a repeated attempt fails as well.
void RefuseComputeShaders(D3D11Faults& faults) {
    faults.Inject(D3D11Call::CreateComputeShader, Fault::FailWith(E_INVALIDARG), FromNthCall(1));
}

// A frame, the same with one block changed and then another, and a frame of another
// size before and after one block changed.
class FrameProcessing : public ScriptedSessionTest {
protected:
    const Picture first = Pattern(kFrameSize, 1);
    const Picture changed = WithBlock(first, 4, 3, kMark);
    const Picture changedAgain = WithBlock(changed, 9, 6, kMark);
    const Picture resized = Pattern(kOtherSize, 2);
    const Picture resizedChanged = WithBlock(resized, 1, 1, kMark);
};

TEST_F(FrameProcessing, RoadsOfAFrame) {
    struct Case {
        const char* name;
        std::function<void(D3D11Faults&)> atStart;
        std::vector<FrameStep> frames;
        const Picture* shown;
        float ratio;
        std::vector<std::string> recreatedSizes;
        // Whether the last frame was mapped for the CPU to read.
        bool readBack;
    };
    const Case cases[] = {
        {"first frame: copied whole, ratio 0", {}, {{&first}}, &first, 0.0f, {}, true},
        {"one block changed: copied whole, its share", {}, {{&first}, {&changed}}, &changed, kOneBlock, {}, true},
        {"unchanged: not read back, ratio 0", {}, {{&first}, {&changed}, {&changed}}, &changed, 0.0f, {}, false},
        {"size change: copied whole at the new size, ratio 0",
         {},
         {{&first}, {&changed}, {&resized}},
         &resized,
         0.0f,
         {},
         true},
        {"content size alone changed on an unchanged frame: not read back, pool recreated",
         {},
         {{&first}, {&changed}, {&changed, {600, 400}}},
         &changed,
         0.0f,
         {"600x400"},
         false},
        {"detector declined: a changed frame copied whole, ratio 0",
         RefuseComputeShaders,
         {{&first}, {&changed}},
         &changed,
         0.0f,
         {},
         true},
        {"staging texture cannot be made: copied directly, ratio of the frame before",
         {},
         {{&first}, {&changed}, {&resized, kFrameSize, FailStagingCreation}},
         &resized,
         kOneBlock,
         {},
         true},
        {"staging texture made again by the next frame, which prepares the detector",
         {},
         {{&first}, {&changed}, {&resized, kFrameSize, FailStagingCreation}, {&resizedChanged}},
         &resizedChanged,
         0.0f,
         {},
         true},
        {"staging map fails: copied directly, the detector's ratio",
         {},
         {{&first}, {&changed}, {&changedAgain, kFrameSize, FailStagingMap}},
         &changedAgain,
         kOneBlock,
         {},
         true},
        {"staging map failed: the frame still became the previous one",
         {},
         {{&first}, {&changed}, {&changedAgain, kFrameSize, FailStagingMap}, {&changedAgain}},
         &changedAgain,
         0.0f,
         {},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        if (c.atStart) c.atStart(*faults);
        ASSERT_TRUE(StartSession(kFrameSize));
        std::size_t lastFrameLog = 0;
        for (const FrameStep& step : c.frames) {
            if (step.fault) step.fault(*faults);
            lastFrameLog = faults->ContextCalls().size();
            Deliver(*step.picture, step.content);
            faults->ClearFaults();
            ASSERT_EQ(LastHandlerResult(), S_OK);
        }
        EXPECT_TRUE(Shows(Recent(), *c.shown));
        EXPECT_FLOAT_EQ(Ratio(), c.ratio);
        EXPECT_EQ(RecreatedSizes(), c.recreatedSizes);
        EXPECT_EQ(ReadBackSince(lastFrameLog), c.readBack);
        EXPECT_TRUE(TallyMaps(0).unmapsMatchMaps);
    }
}

// After a driver reset or update every Map and creation of the session's device
// reports the removal, from whichever call of the frame's road first sees it: the
// capture ends as when the window goes, keeping the last frame. The same calls
// failing without a removal end nothing.
TEST_F(FrameProcessing, RemovedDeviceEndsTheCaptureAndAFailureWithoutRemovalDoesNot) {
    const auto mapFault = [](Fault fault, unsigned call) {
        return [=](D3D11Faults& f) { f.Inject(D3D11Call::Map, fault, NthCall(call)); };
    };
    // A frame of a new size whose staging texture cannot be made is copied directly:
    // its first Map is that of the direct copy.
    const auto directCopyMapFault = [](Fault fault) {
        return [=](D3D11Faults& f) {
            FailStagingCreation(f);
            f.Inject(D3D11Call::Map, fault);
        };
    };
    const Fault removed = Fault::RemoveDevice(DXGI_ERROR_DEVICE_REMOVED);
    const Fault reset = Fault::RemoveDevice(DXGI_ERROR_DEVICE_RESET);
    const Fault transient = Fault::FailWith(E_OUTOFMEMORY);

    struct Case {
        const char* name;
        // Delivered after the first frame; the detector reads back its change words
        // first, the session's staging texture second.
        FrameStep failing;
        bool captureEnds;
        const Picture* shown;
        // Delivered next when the capture goes on.
        const Picture* next = nullptr;
    };
    const Case cases[] = {
        {"removed at the detector's read-back", {&changed, kFrameSize, mapFault(reset, 1)}, true, &first},
        {"removed at the staging map", {&changed, kFrameSize, mapFault(removed, 2)}, true, &first},
        {"removed at the direct copy", {&resized, kFrameSize, directCopyMapFault(removed)}, true, &first},
        {"removed at the staging texture's creation",
         {&resized, kFrameSize, [&](D3D11Faults& f) { f.Inject(D3D11Call::CreateTexture2D, reset); }},
         true,
         &first},
        {"the detector's read-back fails: copied whole, captures on",
         {&changed, kFrameSize, mapFault(transient, 1)},
         false,
         &changed,
         &changedAgain},
        {"the staging map fails: copied directly, captures on",
         {&changed, kFrameSize, mapFault(transient, 2)},
         false,
         &changed,
         &changedAgain},
        {"the direct copy's map fails: not copied, captures on",
         {&resized, kFrameSize, directCopyMapFault(transient)},
         false,
         &first,
         &resizedChanged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        ASSERT_TRUE(StartSession(kFrameSize));
        Deliver(first, kFrameSize);
        ThreadHandle captureThread(CaptureThreadOf(standin::Journal()));
        ASSERT_TRUE(captureThread.valid());

        c.failing.fault(*faults);
        Deliver(*c.failing.picture, c.failing.content);
        faults->ClearFaults();
        EXPECT_EQ(FAILED(faults->RemovedReason()), c.captureEnds);
        EXPECT_EQ(LastHandlerResult(), S_OK);
        EXPECT_TRUE(Shows(Recent(), *c.shown));
        EXPECT_TRUE(TallyMaps(0).unmapsMatchMaps);
        EXPECT_EQ(api.getStatus(session), c.captureEnds ? 0 : 1);

        if (c.captureEnds) {
            // A capture that goes on keeps its thread.
            if (api.getStatus(session) != 0) continue;
            captureThread.WaitForEnd();
            ExpectNoHandlers();
            ExpectPoolAndSessionClosed();
            EXPECT_TRUE(Shows(Recent(), *c.shown));
        } else {
            Deliver(*c.next, kFrameSize);
            EXPECT_EQ(api.getStatus(session), 1);
            EXPECT_TRUE(Shows(Recent(), *c.next));
        }
    }
}

}  // namespace
}  // namespace wgc::test
