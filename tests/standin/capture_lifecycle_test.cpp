// A started session on a real window: its message loop, its end when the window goes
// away, on whichever thread the platform says so, and its destruction.
#include "process_resources.h"
#include "standin_session.h"
#include "test_window.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <malloc.h>
#include <thread>
#include <vector>

namespace wgc::test {
namespace {

using standin::RaiseThread;

class Lifecycle : public StandinSessionTest {
protected:
    TestWindow window{64, 48};
};

TEST_F(Lifecycle, CapturesUntilDestroyedAndIgnoresQuit) {
    LibraryApi::Session session = api.create(window.handle());
    ASSERT_TRUE(api.start(session));
    EXPECT_EQ(api.getStatus(session), 1);
    const DWORD captureThread = CaptureThreadOf(standin::Journal());
    ThreadHandle thread(captureThread);

    ASSERT_TRUE(standin::WaitForFrameDeliveries(2));
    for (const JournalEntry& entry : standin::Journal()) {
        if (entry.step != Step::InvokeFrameArrived) continue;
        EXPECT_EQ(entry.thread, captureThread) << entry;
        EXPECT_EQ(entry.result, S_OK) << entry;
    }

    ASSERT_TRUE(PostThreadMessageW(captureThread, WM_QUIT, 0, 0));
    // Posted after the quit message, so it runs only if the loop went on past it.
    EXPECT_TRUE(standin::RunOnQueueThread([] {}));
    EXPECT_EQ(api.getStatus(session), 1);
    EXPECT_TRUE(thread.Running());

    api.destroy(session);
    EXPECT_FALSE(thread.Running());

    // The stop flag, not the quit message, ended the loop: the thread closed the
    // capture itself, then shut its dispatcher queue down and pumped on that thread
    // until the shutdown had finished.
    const auto journal = standin::Journal();
    const auto onThread = EntriesOn(journal, captureThread);
    EXPECT_EQ(CountOf(onThread, Step::RemoveFrameArrived), 1) << Describe(journal);
    EXPECT_EQ(CountOf(onThread, Step::RemoveClosed), 1);
    ASSERT_GE(onThread.size(), 4u);
    EXPECT_EQ(StepsOf({onThread.end() - 4, onThread.end()}),
              (std::vector<Step>{Step::ClosePool, Step::CloseSession, Step::ShutdownQueueAsync,
                                 Step::CompleteQueueShutdown}))
        << Describe(journal);
    EXPECT_EQ(FirstOf(journal, Step::ShutdownQueueAsync).object,
              FirstOf(journal, Step::CreateDispatcherQueueController).created);
    EXPECT_EQ(FirstOf(journal, Step::CompleteQueueShutdown).result, S_OK);
}

// A dispatcher queue whose shutdown cannot be begun, or ends in error, leaves the capture
// thread to end all the same, and the next session captures.
TEST_F(Lifecycle, AFailedQueueShutdownStillEndsTheThread) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        int queuesLeftRunning;
    };
    const Case cases[] = {
        {"ShutdownQueueAsync fails", [] { standin::FailStep(Step::ShutdownQueueAsync, E_FAIL); }, 1},
        {"ShutdownQueueAsync gives no action", [] { standin::SucceedWithoutObject(Step::ShutdownQueueAsync); }, 1},
        {"the shutdown ends in error", [] { standin::FailStep(Step::CompleteQueueShutdown, E_UNEXPECTED); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        standin::Reset();
        c.arrange();
        LibraryApi::Session session = api.create(window.handle());
        ASSERT_TRUE(api.start(session));
        ThreadHandle thread(CaptureThreadOf(standin::Journal()));
        ASSERT_TRUE(standin::WaitForFrameDeliveries(1));
        api.destroy(session);
        EXPECT_FALSE(thread.Running());
        EXPECT_EQ(CountOf(standin::Journal(), Step::ShutdownQueueAsync), 1);
        EXPECT_EQ(standin::QueuesEndedWithoutShutdown(), c.queuesLeftRunning);

        standin::Reset();
        LibraryApi::Session next = api.create(window.handle());
        EXPECT_TRUE(api.start(next));
        EXPECT_TRUE(standin::WaitForFrameDeliveries(1));
        api.destroy(next);
        ExpectNothingLeft();
    }
}

TEST_F(Lifecycle, WindowClosedEndsTheCaptureOnItsOwn) {
    enum class Closing { RaisedOnAnotherThread, RaisedOnTheCaptureThread, WindowDestroyed };
    for (Closing closing : {Closing::RaisedOnAnotherThread, Closing::RaisedOnTheCaptureThread,
                            Closing::WindowDestroyed}) {
        SCOPED_TRACE(static_cast<int>(closing));
        standin::Reset();
        TestWindow target(64, 48);
        LibraryApi::Session session = api.create(target.handle());
        ASSERT_TRUE(api.start(session));
        const DWORD captureThread = CaptureThreadOf(standin::Journal());
        ThreadHandle thread(captureThread);

        switch (closing) {
            case Closing::RaisedOnAnotherThread:
                ASSERT_TRUE(standin::RaiseClosed(RaiseThread::Foreign));
                break;
            case Closing::RaisedOnTheCaptureThread:
                ASSERT_TRUE(standin::RaiseClosed(RaiseThread::Capture));
                break;
            case Closing::WindowDestroyed:
                target.Destroy();
                break;
        }
        thread.WaitForEnd();
        EXPECT_EQ(api.getStatus(session), 0);
        ExpectNoHandlers();
        EXPECT_EQ(standin::ClosedObjects(Kind::FramePool), 1);
        EXPECT_EQ(standin::ClosedObjects(Kind::CaptureSession), 1);

        const auto journal = standin::Journal();
        ASSERT_EQ(CountOf(journal, Step::InvokeClosed), 1) << Describe(journal);
        const JournalEntry& raise = FirstOf(journal, Step::InvokeClosed);
        EXPECT_EQ(raise.result, S_OK);
        if (closing == Closing::RaisedOnTheCaptureThread) {
            EXPECT_EQ(raise.thread, captureThread);
        } else {
            EXPECT_NE(raise.thread, captureThread);
        }
        // The thread's own close after the loop finds nothing left to revoke and
        // closes the closed pool and session again, harmlessly.
        EXPECT_EQ(CountOf(journal, Step::RemoveFrameArrived), 1) << Describe(journal);
        EXPECT_EQ(CountOf(journal, Step::RemoveClosed), 1);
        EXPECT_EQ(CountOf(journal, Step::ClosePool), 2);
        EXPECT_EQ(CountOf(journal, Step::CloseSession), 2);
        for (const JournalEntry& entry : journal) {
            if (entry.step == Step::ClosePool || entry.step == Step::CloseSession) {
                EXPECT_EQ(entry.result, S_OK);
            }
        }

        api.destroy(session);
        EXPECT_EQ(EntriesOn(standin::Journal(), captureThread).size(), EntriesOn(journal, captureThread).size())
            << "the ended thread is only joined";
        ExpectNothingLeft();
    }
}

// A window that goes away before its Closed handler is registered may never raise
// Closed. Set-up that finds the window gone once the registration is stored ends the
// capture as the handler would have; a window still there goes on being captured.
TEST_F(Lifecycle, WindowGoneBeforeTheClosedHandlerIsStoredEndsTheCapture) {
    for (bool destroyed : {true, false}) {
        SCOPED_TRACE(destroyed ? "window destroyed before Closed is registered" : "window still there");
        standin::Reset();
        TestWindow target(64, 48);
        Signal destroyNow;
        Signal windowGone;
        if (destroyed) {
            standin::SetHook(Step::AddClosed, [&] {
                destroyNow.Set();
                windowGone.Wait();
            });
        }
        LibraryApi::Session session = api.create(target.handle());
        std::atomic<bool> started{false};
        // Only the window's own thread can destroy it, while the capture thread waits in the hook.
        std::thread host([&] { started = api.start(session); });
        if (destroyed) {
            destroyNow.Wait();
            target.Destroy();
            windowGone.Set();
        }
        host.join();
        ThreadHandle thread(CaptureThreadOf(standin::Journal()));
        ASSERT_EQ(api.getStatus(session), destroyed ? 0 : 1);
        EXPECT_EQ(started.load(), !destroyed);
        if (destroyed) {
            thread.WaitForEnd();
            ExpectNoHandlers();
            EXPECT_EQ(standin::ClosedObjects(Kind::FramePool), 1);
            EXPECT_EQ(standin::ClosedObjects(Kind::CaptureSession), 1);
            EXPECT_EQ(CountOf(standin::Journal(), Step::InvokeClosed), 0) << "Closed never came";
        } else {
            ASSERT_TRUE(standin::WaitForFrameDeliveries(1));
            EXPECT_TRUE(thread.Running());
            EXPECT_EQ(standin::RegisteredHandlers(Event::Closed), 1);
        }
        api.destroy(session);
        ExpectNothingLeft();
    }
}

// The handler's registration is stored under the state lock: a Closed that another
// thread raises while the registration is being stored closes the capture before the
// set-up can report success, and its registration is still revoked.
TEST_F(Lifecycle, ClosedRaisedWhileItsHandlerIsStoredClosesTheCapture) {
    std::atomic<bool> armed{false};
    std::atomic<DWORD> closingThread{0};
    std::atomic<bool> startReturnedWhileClosing{false};
    Signal closingInside;
    Signal startReturned;
    standin::SetHook(Step::GetItemWeakReference, [&] {
        armed = true;
        standin::StartRaisingClosed();
        closingInside.Wait();
    });
    // The first call the foreign handler makes; it holds the state lock meanwhile.
    standin::SetHook(Step::ResolveWeakReference, [&] {
        if (!armed.exchange(false)) return;
        closingThread = GetCurrentThreadId();
        closingInside.Set();
        startReturnedWhileClosing = startReturned.IsSet();
    });

    LibraryApi::Session session = api.create(window.handle());
    EXPECT_FALSE(api.start(session));
    startReturned.Set();
    EXPECT_EQ(api.getStatus(session), 0);
    EXPECT_FALSE(startReturnedWhileClosing) << "the set-up reported its end while the capture was being closed";

    const DWORD captureThread = CaptureThreadOf(standin::Journal());
    ThreadHandle(captureThread).WaitForEnd();
    standin::FinishRaisingClosed();
    ExpectNoHandlers();
    ExpectPoolAndSessionClosed();
    const auto journal = standin::Journal();
    ASSERT_NE(closingThread.load(), 0u);
    EXPECT_NE(closingThread.load(), captureThread);
    EXPECT_EQ(FirstOf(journal, Step::RemoveClosed).thread, captureThread) << Describe(journal);
    api.destroy(session);
}

// The memory a destroyed object occupied, taken back from the C runtime's heap and
// filled, so that anything still writing to or reading from the object shows.
class ReclaimedBlock {
public:
    static constexpr unsigned char kFill = 0xCC;

    ReclaimedBlock(void* freed, std::size_t size) : size_(size) {
        std::vector<void*> others;
        for (int attempt = 0; attempt < 64 && !block_; ++attempt) {
            void* candidate = std::malloc(size);
            if (candidate == freed) {
                block_ = candidate;
            } else {
                others.push_back(candidate);
            }
        }
        for (void* other : others) std::free(other);
        if (block_) std::memset(block_, kFill, size_);
    }
    ~ReclaimedBlock() { std::free(block_); }
    ReclaimedBlock(const ReclaimedBlock&) = delete;
    ReclaimedBlock& operator=(const ReclaimedBlock&) = delete;

    bool reclaimed() const { return block_ != nullptr; }
    bool untouched() const {
        const auto* bytes = static_cast<const unsigned char*>(block_);
        return std::all_of(bytes, bytes + size_, [](unsigned char b) { return b == kFill; });
    }

private:
    std::size_t size_;
    void* block_ = nullptr;
};

// A Closed handler that the platform has begun to call on its own thread may reach
// the library after the host destroyed the session; it must not reach the session.
TEST_F(Lifecycle, HandlerCalledAfterTheSessionIsDestroyedDoesNotReachIt) {
    LibraryApi::Session session = api.create(window.handle());
    ASSERT_TRUE(api.start(session));
    // The session handle is the address of the session object, allocated with new.
    const std::size_t sessionSize = _msize(session);
    Signal raiseBegun;
    Signal sessionDestroyed;
    std::atomic<DWORD> raisingThread{0};
    standin::SetHook(Step::InvokeClosed, [&] {
        raisingThread = GetCurrentThreadId();
        raiseBegun.Set();
        sessionDestroyed.Wait();
    });
    ASSERT_TRUE(standin::StartRaisingClosed());
    raiseBegun.Wait();

    api.destroy(session);
    ReclaimedBlock freedSession(session, sessionSize);
    sessionDestroyed.Set();
    standin::FinishRaisingClosed();

    // Wine's heap checking keeps freed blocks out of reach, and reports a write to one itself.
    if (freedSession.reclaimed()) {
        EXPECT_TRUE(freedSession.untouched());
    }
    const auto fromRaise = EntriesOn(standin::Journal(), raisingThread);
    ASSERT_EQ(StepsOf(fromRaise), std::vector<Step>{Step::InvokeClosed}) << Describe(fromRaise);
    EXPECT_EQ(fromRaise[0].result, S_OK);
}

TEST_F(Lifecycle, WindowDestroyedWhileTheSessionIsDestroyed) {
    for (int round = 0; round < 20; ++round) {
        TestWindow target(48, 32);
        LibraryApi::Session session = api.create(target.handle());
        ASSERT_TRUE(api.start(session));
        Signal go;
        std::thread host([&] {
            go.Wait();
            api.destroy(session);
        });
        go.Set();
        target.Destroy();
        host.join();
    }
}

TEST_F(Lifecycle, RepeatedSessionsLeakNothing) {
    auto cycle = [&] {
        standin::ClearJournal();
        LibraryApi::Session session = api.create(window.handle());
        EXPECT_TRUE(api.start(session));
        api.destroy(session);
    };
    // The first rounds load the system's DLLs and make their lasting objects.
    for (int i = 0; i < 10; ++i) cycle();
    // Counted once what the sessions began on other threads has ended.
    ExpectNothingLeft();
    const std::vector<DWORD> threadsBefore = ProcessThreadIds();
    const std::size_t handlesBefore = CountProcessHandles();
    const std::size_t heapBefore = CrtHeapBytesInUse();
    const std::size_t workingSetBefore = WorkingSetBytes();
    ASSERT_GT(handlesBefore, 0u);
    constexpr int kRounds = 40;
    for (int i = 0; i < kRounds; ++i) {
        cycle();
        ExpectNothingLeft();
    }
    EXPECT_EQ(ThreadsLeftRunningSince(threadsBefore), std::vector<DWORD>{});
    const std::size_t handlesAfter = CountProcessHandles();
    const std::size_t heapAfter = CrtHeapBytesInUse();
    std::cout << "over " << kRounds << " sessions: handles " << handlesBefore << " -> " << handlesAfter
              << ", heap in use " << heapBefore << " -> " << heapAfter << " bytes, working set "
              << workingSetBefore / 1024 << " -> " << WorkingSetBytes() / 1024 << " KiB\n";
    EXPECT_LE(handlesAfter, handlesBefore + 2);
    // A leak of even 100 bytes a session would show; heap checking moves the figure by less than 1 KiB.
    EXPECT_LE(heapAfter, heapBefore + 4096);
}

}  // namespace
}  // namespace wgc::test
