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

class FrameProcessing : public ScriptedSessionTest {};

TEST_F(FrameProcessing, RoadsOfAFrame) {
    const Picture first = Pattern(kFrameSize, 1);
    const Picture changed = WithBlock(first, 4, 3, kMark);
    // Built on changed, not on first: it differs from the frame before it by one block, but from
    // first by two, which would double the expected ratio.
    const Picture changedAgain = WithBlock(changed, 9, 6, kMark);
    const Picture resized = Pattern(kOtherSize, 2);
    const Picture resizedChanged = WithBlock(resized, 1, 1, kMark);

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
    // The rows with a fault come in pairs, the second adding a frame to show what state was left.
    // After a failed creation, resizedChanged gives 0 although a block changed, because the
    // detector has no earlier frame of that size. After a failed map, a repeated changedAgain
    // gives 0; had changed stayed the previous frame, it would give one block's share.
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
        // Has to stand between Restart, which replaces the faults object, and StartSession, which
        // creates the device that uses it.
        if (c.atStart) c.atStart(*faults);
        ASSERT_TRUE(StartSession(kFrameSize));
        std::size_t lastFrameLog = 0;
        for (const FrameStep& step : c.frames) {
            if (step.fault) step.fault(*faults);
            // Overwritten for each frame, so after the loop it marks where the last frame's calls
            // begin.
            lastFrameLog = faults->ContextCalls().size();
            Deliver(*step.picture, step.content);
            // Limits a fault to the frame it was set for; the next frame must find a working
            // device.
            faults->ClearFaults();
            ASSERT_EQ(LastHandlerResult(), S_OK);
        }
        EXPECT_TRUE(Shows(Recent(), *c.shown));
        EXPECT_FLOAT_EQ(Ratio(), c.ratio);
        EXPECT_EQ(RecreatedSizes(), c.recreatedSizes);
        // A map that was tried and failed counts as well, so the row with the failing staging map
        // expects true.
        EXPECT_EQ(ReadBackSince(lastFrameLog), c.readBack);
        // Counts from 0 to cover the whole session, earlier frames included.
        EXPECT_TRUE(TallyMaps(0).unmapsMatchMaps);
    }
}

}  // namespace
}  // namespace wgc::test
