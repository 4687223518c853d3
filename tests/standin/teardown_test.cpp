// What a destroy on one thread waits for while other threads are still inside the
// session: a Closed handler that the platform raised on its own thread, and the
// capture thread, whose uses of the immediate context the detector's release must
// not meet.
#include "scripted_session.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <utility>

namespace wgc::test {
namespace {

constexpr Size kPool{64, 48};
// Whether a destroy got past what it must wait for shows only when that thread runs
// ahead of the one it waits for; each round gives it that chance again.
constexpr int kRounds = 5;

class Teardown : public ScriptedSessionTest {
protected:
    // Starts a session of its own and copies its first frame, so that the detector
    // and the session's staging texture exist when it is destroyed.
    void StartCopying() {
        Restart();
        ASSERT_TRUE(StartSession(kPool));
        Deliver(Pattern(kPool, 1), kPool);
        captureThread = CaptureThreadOf(standin::Journal());
    }

    // The session, to be destroyed by the test itself rather than the fixture.
    LibraryApi::Session TakeSession() { return std::exchange(session, nullptr); }

    unsigned DetectorReleases() const { return faults->Calls(D3D11Call::ClearState); }

    DWORD captureThread = 0;
};

TEST_F(Teardown, DestroyWaitsForAClosedHandlerStillInsideTheSession) {
    for (int round = 0; round < kRounds && !HasFailure(); ++round) {
        SCOPED_TRACE(round);
        StartCopying();
        Signal raiseHeld;
        Signal enterSession;
        Signal handlerInside;
        Signal releaseHandler;
        Signal destroyReturned;
        std::atomic<DWORD> raisingThread{0};
        std::atomic<bool> destroyedUnderTheHandler{false};
        // The platform has taken the handler for its raise but not yet called it.
        standin::SetHook(Step::InvokeClosed, [&] {
            raisingThread = GetCurrentThreadId();
            raiseHeld.Set();
            enterSession.Wait();
        });
        // The capture thread has closed the capture and released the state lock, and
        // destroy waits for it to end: the handler goes in now, and the thread ends only
        // once the handler is inside.
        standin::SetHook(Step::ShutdownQueueAsync, [&] {
            enterSession.Set();
            handlerInside.Wait();
        });
        standin::SetHook(Step::ClosePool, [&] {
            if (GetCurrentThreadId() != raisingThread) return;
            handlerInside.Set();
            releaseHandler.Wait();
        });
        // The handler's last call, still inside the session.
        standin::SetHook(Step::CloseSession, [&] {
            if (GetCurrentThreadId() != raisingThread) return;
            destroyedUnderTheHandler =
                destroyReturned.IsSet() || standin::LiveObjects(Kind::DispatcherQueueController) == 0;
        });

        ASSERT_TRUE(standin::StartRaisingClosed());
        raiseHeld.Wait();
        const LibraryApi::Session destroyed = TakeSession();
        std::thread host([&] {
            api.destroy(destroyed);
            destroyReturned.Set();
        });
        handlerInside.Wait();
        // Once Stop has released the session's Direct3D objects, all that is left of
        // destroy is the wait for the handler and the destruction of the session.
        ASSERT_TRUE(Settles([&] { return faults->LiveObjectCount() == 0; }));
        EXPECT_FALSE(destroyReturned.IsSet());
        EXPECT_EQ(standin::LiveObjects(Kind::DispatcherQueueController), 1)
            << "the session went while the handler was in it";
        releaseHandler.Set();
        host.join();
        standin::FinishRaisingClosed();

        EXPECT_FALSE(destroyedUnderTheHandler);
        const auto fromRaise = EntriesOn(standin::Journal(), raisingThread);
        EXPECT_EQ(CountOf(fromRaise, Step::ClosePool), 1) << Describe(fromRaise);
        EXPECT_EQ(CountOf(fromRaise, Step::CloseSession), 1);
        EXPECT_EQ(FirstOf(fromRaise, Step::InvokeClosed).result, S_OK);
        EXPECT_EQ(faults->LiveDeviceCount(), 0);
        ExpectNothingLeft();
        // The hooks go with the round whose signals they use.
        standin::Reset();
    }
}

TEST_F(Teardown, DetectorIsReleasedOnlyOnceTheCaptureThreadHasEnded) {
    for (int round = 0; round < kRounds && !HasFailure(); ++round) {
        SCOPED_TRACE(round);
        StartCopying();
        Signal handlerInside;
        Signal releaseHandler;
        Signal destroyBegun;
        std::atomic<int> releasesBeforeTheThreadEnded{-1};
        standin::SetHook(Step::GetSurface, [&] {
            handlerInside.Set();
            releaseHandler.Wait();
        });
        // The capture thread's last steps, after its loop has seen the stop flag that
        // destroy set before anything else.
        standin::SetHook(Step::ShutdownQueueAsync,
                         [&] { releasesBeforeTheThreadEnded = static_cast<int>(DetectorReleases()); });

        clock += kFrameInterval;
        standin::PushFrame(Scripted(WithBlock(Pattern(kPool, 1), 0, 0, {1, 2, 3, 255}), kPool, clock));
        handlerInside.Wait();
        const LibraryApi::Session destroyed = TakeSession();
        std::thread host([&] {
            destroyBegun.Set();
            api.destroy(destroyed);
        });
        destroyBegun.Wait();
        const unsigned releasesWhileTheHandlerWasHeld = DetectorReleases();
        releaseHandler.Set();
        host.join();

        EXPECT_EQ(releasesWhileTheHandlerWasHeld, 0u);
        EXPECT_EQ(releasesBeforeTheThreadEnded, 0);
        EXPECT_EQ(DetectorReleases(), 1u);
        // The handler's copy and detection, and every other use of the context by the
        // capture thread, come before the release.
        const auto calls = faults->ContextCalls();
        const auto release = std::find_if(calls.begin(), calls.end(),
                                          [](const ContextCall& call) { return call.call == D3D11Call::ClearState; });
        ASSERT_NE(release, calls.end());
        EXPECT_TRUE(std::none_of(release, calls.end(), [](const ContextCall& call) {
            return call.call == D3D11Call::Map || call.call == D3D11Call::Unmap ||
                   call.call == D3D11Call::CopyResource || call.call == D3D11Call::Dispatch;
        }));
        EXPECT_EQ(faults->LiveDeviceCount(), 0);
        ExpectNothingLeft();
        standin::Reset();
    }
}

}  // namespace
}  // namespace wgc::test
