// The frame handler's own copy, taken when the session's staging texture cannot be
// made, and the handler's failures: what the host gets, and that nothing stays mapped
// or locked.
#include "scripted_session.h"

#include <functional>
#include <vector>

namespace wgc::test {
namespace {

constexpr Size kPool{64, 48};
// A new size, so that the session must make its staging texture for it.
constexpr Size kNewSize{96, 64};
// Differs from both the pool and the texture: the pool has to be recreated at 80 x 60, while the
// host's copy must still have the texture's 96 x 64.
constexpr Size kNewContent{80, 60};

class DirectCopy : public ScriptedSessionTest {};

TEST_F(DirectCopy, MapOutcomesOfTheFrameTexture) {
    struct Case {
        const char* name;
        bool mappableTexture;
        std::function<void(D3D11Faults&)> fault;
        bool copied;
        int recreates;
        // Failed calls count too: a refused map of the frame texture and a good one of the staging
        // texture make 2 maps but 1 unmap.
        int maps;
        int unmaps;
    };
    const Case cases[] = {
        {"mappable frame texture: mapped and copied", true, [](D3D11Faults&) {}, true, 1, 1, 1},
        // Wine refuses to map a DEFAULT texture with E_INVALIDARG, as Windows does.
        {"E_INVALIDARG: copied through a staging texture of its own", false, [](D3D11Faults&) {}, true, 1, 2, 1},
        {"E_INVALIDARG, the staging texture cannot be mapped: no copy, no Recreate", false,
         [](D3D11Faults& f) { f.Inject(D3D11Call::Map, Fault::FailWith(E_OUTOFMEMORY), NthCall(2)); }, false, 0, 2,
         0},
        {"another failure: no copy, no Unmap, but the pool follows the content", true,
         [](D3D11Faults& f) { f.Inject(D3D11Call::Map, Fault::FailWith(DXGI_ERROR_DEVICE_REMOVED)); }, false, 1, 1,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        ASSERT_TRUE(StartSession(kPool));
        // The first frame goes through without faults and leaves a known picture, which the rows
        // without a copy must still show afterwards.
        const Picture before = Pattern(kPool, 1);
        Deliver(before, kPool);
        ASSERT_TRUE(Shows(Recent(), before));

        standin::MakeFrameTexturesMappable(c.mappableTexture);
        // Fails one creation, the session's own staging texture. The handler's second attempt in
        // the E_INVALIDARG rows has to succeed.
        faults->Inject(D3D11Call::CreateTexture2D, Fault::FailWith(E_OUTOFMEMORY));
        c.fault(*faults);
        const std::size_t logStart = faults->ContextCalls().size();
        const Picture frame = Pattern(kNewSize, 2);
        Deliver(frame, kNewContent);

        EXPECT_TRUE(Shows(Recent(), c.copied ? frame : before));
        // The direct copy leaves the ratio as the first frame set it, which is 0.
        EXPECT_EQ(Ratio(), 0.0f);
        EXPECT_EQ(static_cast<int>(RecreatedSizes().size()), c.recreates);
        // A frame that could not be copied is not reported to the pool as a failure: the rows
        // without a copy expect S_OK as well.
        EXPECT_EQ(LastHandlerResult(), S_OK);
        const MapTally tally = TallyMaps(logStart);
        EXPECT_EQ(tally.maps, c.maps);
        EXPECT_EQ(tally.unmaps, c.unmaps);
        EXPECT_TRUE(tally.unmapsMatchMaps);

        // The session makes its staging texture again and carries on as usual.
        standin::MakeFrameTexturesMappable(false);
        const Picture after = Pattern(kNewSize, 3);
        Deliver(after, kNewContent);
        EXPECT_TRUE(Shows(Recent(), after));
        const MapTally afterTally = TallyMaps(logStart);
        // Takes off the row's own counts, whose failed maps have no unmap, so that the later frame
        // is balanced by itself.
        EXPECT_EQ(afterTally.maps - c.maps, afterTally.unmaps - c.unmaps);
        EXPECT_TRUE(afterTally.unmapsMatchMaps);
    }
}

TEST_F(DirectCopy, FailureInsideTheHandlerReachesThePoolAndTheNextFrameIsCopied) {
    struct Case {
        const char* name;
        Step step;
        HRESULT failure;
        // Recreate comes after the copy, so in that row the host already has the new frame when
        // the handler fails. The other steps fail before the copy and leave the old picture.
        bool frameCopiedFirst;
    };
    const Case cases[] = {
        {"the frame's surface is refused", Step::GetSurface, E_FAIL, false},
        {"the surface gives no texture", Step::GetInterface, E_NOINTERFACE, false},
        {"the pool cannot follow the content size", Step::Recreate, E_ACCESSDENIED, true},
        {"the frame time cannot be read", Step::GetSystemRelativeTime, RPC_E_DISCONNECTED, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        ASSERT_TRUE(StartSession(kPool));
        const Picture before = Pattern(kPool, 1);
        Deliver(before, kPool);

        // The step goes on failing until RestoreStep, which therefore has to come before the next
        // frame is delivered.
        standin::FailStep(c.step, c.failure);
        const std::size_t logStart = faults->ContextCalls().size();
        const Picture failing = Pattern(kNewSize, 2);
        Deliver(failing, kNewContent);
        EXPECT_EQ(LastHandlerResult(), c.failure);
        EXPECT_TRUE(Shows(Recent(), c.frameCopiedFirst ? failing : before));
        const MapTally tally = TallyMaps(logStart);
        EXPECT_EQ(tally.maps, tally.unmaps);
        EXPECT_TRUE(tally.unmapsMatchMaps);

        standin::RestoreStep(c.step);
        const Picture next = Pattern(kNewSize, 3);
        Deliver(next, kNewContent);
        EXPECT_EQ(LastHandlerResult(), S_OK);
        EXPECT_TRUE(Shows(Recent(), next));
        // A failing result must not cost the session its registration, nor lead it to register a
        // second time.
        EXPECT_EQ(standin::RegisteredHandlers(Event::FrameArrived), 1);
    }
}

}  // namespace
}  // namespace wgc::test
