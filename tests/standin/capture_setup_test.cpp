// The capture thread's set-up as the platform sees it: which calls, in which order,
// with which arguments, and how every failing step is undone.
#include "standin_session.h"
#include "test_window.h"

#include <objbase.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <thread>

namespace wgc::test {
namespace {

// Every platform call of the capture thread's set-up, in its order.
const std::vector<Step> kSetUp{
    Step::CreateDispatcherQueueController,
    Step::CreateDirect3D11DeviceFromDXGIDevice,
    Step::ActivateGraphicsCaptureItem,
    Step::QueryItemInterop,
    Step::CreateForWindow,
    Step::QueryDirect3DDevice,
    Step::GetItemSize,
    Step::ActivateFramePool,
    Step::CreateFramePool,
    Step::CreateCaptureSession,
    Step::ActivateApiInformation,
    Step::IsPropertyPresent,
    Step::QueryCaptureSession2,
    Step::PutIsCursorCaptureEnabled,
    Step::AddFrameArrived,
    Step::QueryPoolWeakReferenceSource,
    Step::GetPoolWeakReference,
    Step::StartCapture,
    Step::AddClosed,
    Step::QueryItemWeakReferenceSource,
    Step::GetItemWeakReference,
};

class CaptureSetUp : public StandinSessionTest {
protected:
    // The client area's size comes back as size=64x48 in the arguments of CreateFramePool.
    TestWindow window{64, 48};
};

// Runs first in the program, while the process has no multithreaded apartment yet.
// The dispatcher queue leaves the capture thread without an apartment, whatever the
// queue is asked for, so the thread's first activation finds none: the thread joins
// the process's MTA once and tries again. The MTA outlives the session.
TEST_F(CaptureSetUp, CaptureThreadWithoutApartmentJoinsTheMtaOnceAndRetries) {
    // A thread that never initialized COM counts as part of the process's MTA if there is one, so
    // a fresh thread's answer tells whether one exists. The test's own thread could only speak for
    // its own apartment.
    HRESULT newThreadApartment = S_OK;
    std::thread([&] {
        APTTYPE type;
        APTTYPEQUALIFIER qualifier;
        newThreadApartment = CoGetApartmentType(&type, &qualifier);
    }).join();
    // An MTA joined by an earlier session would still be there, so the test stops here if another
    // session has run before it in this process.
    ASSERT_EQ(newThreadApartment, CO_E_NOTINITIALIZED) << "the process has an MTA already";
    std::vector<Step> expected = kSetUp;
    // The activation is the third step, so this is 2. The insertion at 3 puts the MTA call at 3
    // and the second activation at 4, and makes 23 expected steps out of 21. The index is kept,
    // not an iterator, because inserting may move the elements and the result check below needs
    // the place again.
    const std::ptrdiff_t firstActivation =
        std::find(expected.begin(), expected.end(), Step::ActivateGraphicsCaptureItem) - expected.begin();
    expected.insert(expected.begin() + firstActivation + 1,
                    {Step::CoIncrementMTAUsage, Step::ActivateGraphicsCaptureItem});

    LibraryApi::Session session = api.create(window.handle());
    ASSERT_TRUE(api.start(session));
    EXPECT_EQ(api.getStatus(session), 1);
    const auto journal = standin::Journal();
    const DWORD captureThread = CaptureThreadOf(journal);
    EXPECT_EQ(FirstOf(journal, Step::CreateDispatcherQueueController).args, "dwSize=12 threadType=2 apartmentType=2");
    EXPECT_EQ(CountOf(journal, Step::CoIncrementMTAUsage), 1) << Describe(journal);
    const auto onCaptureThread = EntriesOn(journal, captureThread);
    // Frame deliveries may follow the set-up on the same thread, so only the leading entries are
    // compared. This check comes first because the range built next would otherwise run past the
    // end.
    ASSERT_GE(onCaptureThread.size(), expected.size()) << Describe(journal);
    const std::vector<JournalEntry> setUpEntries(onCaptureThread.begin(), onCaptureThread.begin() + expected.size());
    EXPECT_EQ(StepsOf(setUpEntries), expected) << Describe(journal);
    for (std::ptrdiff_t i = 0; i < static_cast<std::ptrdiff_t>(setUpEntries.size()); ++i) {
        // Only the entry at index 2 may carry an error. The retry at index 4 must succeed like the
        // rest.
        EXPECT_EQ(setUpEntries[i].result, i == firstActivation ? CO_E_NOTINITIALIZED : S_OK) << setUpEntries[i];
    }
    api.destroy(session);
    ExpectNothingLeft();

    standin::Reset();
    session = api.create(window.handle());
    EXPECT_TRUE(api.start(session));
    EXPECT_EQ(CountOf(standin::Journal(), Step::CoIncrementMTAUsage), 0);
    api.destroy(session);
}

TEST_F(CaptureSetUp, RunsItsStepsInOrderWithTheirArguments) {
    LibraryApi::Session session = api.create(window.handle());
    // The hooks run inside platform calls on the capture thread, hence the atomics. The start
    // value -1 is no status the test expects, so a hook that never ran fails the comparisons
    // below.
    std::atomic<int> statusWhenFrameHandlerAdded{-1};
    std::atomic<int> statusWhenCaptureStarts{-1};
    std::atomic<bool> startReturnedBeforeLastStep{false};
    Signal startReturned;
    standin::SetHook(Step::AddFrameArrived, [&] { statusWhenFrameHandlerAdded = api.getStatus(session); });
    standin::SetHook(Step::StartCapture, [&] { statusWhenCaptureStarts = api.getStatus(session); });
    // The signal is set only after start has returned, so finding it set during the last step
    // would mean that start did not wait for the whole set-up.
    standin::SetHook(Step::GetItemWeakReference,
                     [&] { startReturnedBeforeLastStep = startReturned.IsSet(); });

    ASSERT_TRUE(api.start(session));
    startReturned.Set();
    EXPECT_EQ(api.getStatus(session), 1);
    // The status changes between these two steps: StartCapture sets the pool making frames, so the
    // session must count as running by then, though start has not returned yet.
    EXPECT_EQ(statusWhenFrameHandlerAdded, 0);
    EXPECT_EQ(statusWhenCaptureStarts, 1);
    EXPECT_FALSE(startReturnedBeforeLastStep) << "the ready event must be set after the last step";

    const auto journal = standin::Journal();
    const DWORD captureThread = CaptureThreadOf(journal);
    EXPECT_NE(captureThread, GetCurrentThreadId());
    // The calling thread makes the graphics device and nothing else. The comparison is exact, so a
    // further platform call from start on this thread fails it.
    EXPECT_EQ(StepsOf(EntriesOn(journal, GetCurrentThreadId())),
              (std::vector<Step>{Step::CreateDXGIFactory1, Step::D3D11CreateDevice}));
    EXPECT_EQ(FirstOf(journal, Step::D3D11CreateDevice).args, "driverType=0 flags=0x20 levels=0xb000,0xa100,0xa000");

    const auto onCaptureThread = EntriesOn(journal, captureThread);
    ASSERT_GE(onCaptureThread.size(), kSetUp.size()) << Describe(journal);
    // Later entries on this thread belong to frame deliveries, which vary with timing, so the
    // comparison stops after the last set-up step.
    const std::vector<JournalEntry> setUpEntries(onCaptureThread.begin(), onCaptureThread.begin() + kSetUp.size());
    EXPECT_EQ(StepsOf(setUpEntries), kSetUp) << Describe(journal);
    for (const JournalEntry& entry : setUpEntries) EXPECT_EQ(entry.result, S_OK) << entry;

    // The 12 bytes are the three four-byte fields printed here, the size itself included.
    EXPECT_EQ(FirstOf(journal, Step::CreateDispatcherQueueController).args, "dwSize=12 threadType=2 apartmentType=2");
    const JournalEntry& item = FirstOf(journal, Step::CreateForWindow);
    EXPECT_EQ(item.args, "window=" + HexText(reinterpret_cast<std::uintptr_t>(window.handle())) +
                             " riid=IGraphicsCaptureItem");
    // Serial numbers show that each call got the right object: what one entry lists as created
    // must be the object or an argument of a later one. The device made here is queried next and
    // then named in the pool's arguments; the pool in turn makes the session, and the session
    // names the item.
    const std::uint32_t device = FirstOf(journal, Step::CreateDirect3D11DeviceFromDXGIDevice).created;
    EXPECT_EQ(FirstOf(journal, Step::QueryDirect3DDevice).object, device);
    const JournalEntry& pool = FirstOf(journal, Step::CreateFramePool);
    EXPECT_EQ(pool.args, "device=#" + std::to_string(device) + " format=87 buffers=2 size=64x48");
    const JournalEntry& captureSession = FirstOf(journal, Step::CreateCaptureSession);
    EXPECT_EQ(captureSession.object, pool.created);
    EXPECT_EQ(captureSession.args, "item=#" + std::to_string(item.created));
    EXPECT_EQ(FirstOf(journal, Step::IsPropertyPresent).args,
              "Windows.Graphics.Capture.GraphicsCaptureSession.IsCursorCaptureEnabled");
    EXPECT_EQ(FirstOf(journal, Step::PutIsCursorCaptureEnabled).args, "value=0");
    EXPECT_EQ(FirstOf(journal, Step::PutIsCursorCaptureEnabled).object, captureSession.created);
    EXPECT_EQ(FirstOf(journal, Step::AddFrameArrived).object, pool.created);
    EXPECT_EQ(FirstOf(journal, Step::StartCapture).object, captureSession.created);
    EXPECT_EQ(FirstOf(journal, Step::AddClosed).object, item.created);
    EXPECT_EQ(FirstOf(journal, Step::GetItemWeakReference).object, item.created);

    api.destroy(session);
}

// Switching the cursor off is optional. Whether the property is missing, the question fails or
// there is nobody to ask, the capture starts all the same and the cursor setting stays untouched.
TEST_F(CaptureSetUp, SwitchesTheCursorOffOnlyWhereThePropertyExists) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool switchedOff;
    };
    const Case cases[] = {
        {"property present", [] {}, true},
        {"property withheld", [] { standin::WithholdCursorProperty(true); }, false},
        {"the question fails", [] { standin::FailStep(Step::IsPropertyPresent, E_FAIL); }, false},
        {"no ApiInformation", [] { standin::FailStep(Step::ActivateApiInformation, REGDB_E_CLASSNOTREG); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Must come before arrange, since it also clears what the previous case arranged.
        standin::Reset();
        c.arrange();
        LibraryApi::Session session = api.create(window.handle());
        EXPECT_TRUE(api.start(session));
        const auto journal = standin::Journal();
        // Where the answer is not a clear yes, even the interface that carries the property is not
        // asked for, so both counts are 0.
        EXPECT_EQ(CountOf(journal, Step::QueryCaptureSession2), c.switchedOff ? 1 : 0);
        EXPECT_EQ(CountOf(journal, Step::PutIsCursorCaptureEnabled), c.switchedOff ? 1 : 0);
        EXPECT_EQ(CountOf(journal, Step::StartCapture), 1);
        api.destroy(session);
        ExpectNothingLeft();
    }
}

// Lets each step that the capture depends on go wrong in turn, then checks that nothing later
// runs, that the thread ends and that whatever was made gets closed. ActivateApiInformation and
// IsPropertyPresent are not in the table because their failure only leaves the cursor setting
// alone, as the test above shows.
TEST_F(CaptureSetUp, EveryFailingStepIsUndoneAndStartAnswersFalse) {
    // Queries only fail: COM never answers S_OK without an interface.
    enum class How { Fails, GivesNothing };
    struct Case {
        Step step;
        How how;
    };
    // GivesNothing is listed for the steps that hand out an object by other means than a query:
    // S_OK with a null pointer must stop the set-up just as an error does. A new step belongs both
    // here and in kSetUp, which the search below relies on.
    const Case cases[] = {
        {Step::CreateDispatcherQueueController, How::Fails},
        {Step::CreateDispatcherQueueController, How::GivesNothing},
        {Step::CreateDirect3D11DeviceFromDXGIDevice, How::Fails},
        {Step::CreateDirect3D11DeviceFromDXGIDevice, How::GivesNothing},
        {Step::ActivateGraphicsCaptureItem, How::Fails},
        {Step::ActivateGraphicsCaptureItem, How::GivesNothing},
        {Step::QueryItemInterop, How::Fails},
        {Step::CreateForWindow, How::Fails},
        {Step::CreateForWindow, How::GivesNothing},
        {Step::QueryDirect3DDevice, How::Fails},
        {Step::GetItemSize, How::Fails},
        {Step::ActivateFramePool, How::Fails},
        {Step::ActivateFramePool, How::GivesNothing},
        {Step::CreateFramePool, How::Fails},
        {Step::CreateFramePool, How::GivesNothing},
        {Step::CreateCaptureSession, How::Fails},
        {Step::CreateCaptureSession, How::GivesNothing},
        {Step::QueryCaptureSession2, How::Fails},
        {Step::PutIsCursorCaptureEnabled, How::Fails},
        {Step::AddFrameArrived, How::Fails},
        {Step::QueryPoolWeakReferenceSource, How::Fails},
        {Step::GetPoolWeakReference, How::Fails},
        {Step::GetPoolWeakReference, How::GivesNothing},
        {Step::StartCapture, How::Fails},
        {Step::AddClosed, How::Fails},
        {Step::QueryItemWeakReferenceSource, How::Fails},
        {Step::GetItemWeakReference, How::Fails},
        {Step::GetItemWeakReference, How::GivesNothing},
    };
    // The top bit is set, so FAILED holds for it. The literal is unsigned and HRESULT is signed,
    // hence the cast.
    constexpr HRESULT kInjected = static_cast<HRESULT>(0x8007139F);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(standin::StepName(c.step)) + (c.how == How::Fails ? " fails" : " gives nothing"));
        standin::Reset();
        if (c.how == How::Fails) {
            standin::FailStep(c.step, kInjected);
        } else {
            standin::SucceedWithoutObject(c.step);
        }
        LibraryApi::Session session = api.create(window.handle());
        EXPECT_FALSE(api.start(session));
        EXPECT_EQ(api.getStatus(session), 0);

        const auto journal = standin::Journal();
        // Exactly one call also shows that nothing is retried here: a failed activation is
        // repeated for a missing apartment, not for this error.
        ASSERT_EQ(CountOf(journal, c.step), 1) << Describe(journal);
        EXPECT_EQ(FirstOf(journal, c.step).result, c.how == How::Fails ? kInjected : S_OK);
        // Each step in the table is also in kSetUp, so the search always finds it and failing + 1
        // is valid. For CreateFramePool, at index 8, the loop checks the 12 steps from index 9 to
        // 20; for the last step it checks none.
        const auto failing = std::find(kSetUp.begin(), kSetUp.end(), c.step);
        for (auto later = failing + 1; later != kSetUp.end(); ++later) {
            EXPECT_EQ(CountOf(journal, *later), 0) << "no step after the failing one runs: " << *later;
        }
        ThreadHandle captureThread(CaptureThreadOf(journal));
        ASSERT_TRUE(captureThread.valid());
        // Start may answer before the thread has finished cleaning up, so handlers and objects are
        // counted only after its end.
        captureThread.WaitForEnd();
        ExpectNoHandlers();
        // A step that failed, gave nothing or was never reached has 0 here, so these two tell how
        // far the set-up got.
        const bool poolMade = FirstOf(journal, Step::CreateFramePool).created != 0;
        const bool sessionMade = FirstOf(journal, Step::CreateCaptureSession).created != 0;
        // Closed does not mean released: the pool and session live on until destroy. If
        // StartCapture fails, one of each is expected; if CreateCaptureSession fails, a pool but
        // no session.
        EXPECT_EQ(standin::LiveObjects(Kind::FramePool), poolMade ? 1 : 0);
        EXPECT_EQ(standin::LiveObjects(Kind::CaptureSession), sessionMade ? 1 : 0);
        ExpectPoolAndSessionClosed();

        api.destroy(session);
        ExpectNothingLeft();
    }
}

// The device is made on the caller's thread before a capture thread exists, so these two steps are
// not in kSetUp and need a test of their own.
TEST_F(CaptureSetUp, DeviceFailureEndsTheStartBeforeAnyThread) {
    const Step steps[] = {Step::CreateDXGIFactory1, Step::D3D11CreateDevice};
    for (Step step : steps) {
        for (bool givesNothing : {false, true}) {
            SCOPED_TRACE(std::string(standin::StepName(step)) + (givesNothing ? " gives nothing" : " fails"));
            standin::Reset();
            if (givesNothing) {
                standin::SucceedWithoutObject(step);
            } else {
                standin::FailStep(step, DXGI_ERROR_UNSUPPORTED);
            }
            LibraryApi::Session session = api.create(window.handle());
            EXPECT_FALSE(api.start(session));
            EXPECT_EQ(api.getStatus(session), 0);
            const auto journal = standin::Journal();
            // If the entries on this thread are as many as all entries, no other thread made a
            // platform call.
            EXPECT_EQ(EntriesOn(journal, GetCurrentThreadId()).size(), journal.size()) << Describe(journal);
            EXPECT_EQ(CountOf(journal, Step::CreateDispatcherQueueController), 0);
            api.destroy(session);
            ExpectNothingLeft();
        }
    }
}

// A session is started at most once. Another start answers false at once, even when
// the step that failed the first would now succeed, and leaves the session as it was:
// no new device, no second capture thread, the same frames.
TEST_F(CaptureSetUp, ASecondStartAnswersFalseAndLeavesTheSessionAsItWas) {
    struct Case {
        const char* name;
        std::optional<Step> failing;
    };
    // The three states a first start can leave behind: a running capture thread, none ever made,
    // and one that ran and gave up.
    const Case cases[] = {
        {"after a start that captures", std::nullopt},
        {"after a start that failed at the device", Step::D3D11CreateDevice},
        {"after a start whose set-up failed", Step::CreateForWindow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        standin::Reset();
        const bool firstStarts = !c.failing;
        if (c.failing) standin::FailStep(*c.failing, E_ACCESSDENIED);
        LibraryApi::Session session = api.create(window.handle());
        ASSERT_EQ(api.start(session), firstStarts);
        if (firstStarts) {
            // A delivered frame proves that the first start really captures before the second one
            // is tried.
            ASSERT_TRUE(standin::WaitForFrameDeliveries(1));
        }
        // With the fault taken away, nothing on the platform's side stands in the way of a second
        // start, so its false answer comes from the session itself.
        if (c.failing) standin::RestoreStep(*c.failing);
        const auto before = standin::Journal();

        EXPECT_FALSE(api.start(session));
        EXPECT_EQ(api.getStatus(session), firstStarts ? 1 : 0);
        if (firstStarts) {
            // Counts on from the deliveries made so far, so the wait needs new frames: with 5
            // delivered, it ends at 7. Waiting for a fixed 2 could be met by frames from before
            // the second start.
            ASSERT_TRUE(standin::WaitForFrameDeliveries(standin::FrameDeliveries() + 2));
            std::uint8_t* data = nullptr;
            std::int32_t size = 0, width = 0, height = 0;
            ASSERT_TRUE(api.getRecentFrame(session, &data, &size, &width, &height));
            // The buffer came from getRecentFrame and goes back through the same session before
            // that is destroyed.
            api.freeRecentFrame(session, data);
            EXPECT_EQ(api.getStatus(session), 1);
        } else {
            ExpectNoFrameHandedOut(session);
        }
        const auto journal = standin::Journal();
        for (Step made : {Step::CreateDXGIFactory1, Step::D3D11CreateDevice, Step::CreateDispatcherQueueController}) {
            // Compares counts with the earlier journal instead of expecting fixed numbers, since a
            // first start that failed at the device never reached the dispatcher queue. The whole
            // journals cannot be compared, because a running capture keeps adding entries.
            EXPECT_EQ(CountOf(journal, made), CountOf(before, made)) << made;
        }
        const DWORD captureThread = CaptureThreadOf(journal);
        for (const JournalEntry& entry : journal) {
            if (entry.step == Step::InvokeFrameArrived) {
                // Frames from a second capture thread would show up here under another thread id.
                EXPECT_EQ(entry.thread, captureThread) << entry;
            }
        }

        api.destroy(session);
        ExpectNothingLeft();
    }
}

TEST_F(CaptureSetUp, AHandleThatIsNoWindowFailsAtTheItem) {
    TestWindow gone(32, 32);
    // Copied while the window still exists, so that the value can be used after Destroy.
    const HWND destroyed = gone.handle();
    gone.Destroy();
    // A handle that was once valid, one that is made up and a null one must all end the same way.
    for (HWND target : {destroyed, reinterpret_cast<HWND>(0xdead), HWND{}}) {
        SCOPED_TRACE(reinterpret_cast<std::uintptr_t>(target));
        standin::Reset();
        LibraryApi::Session session = api.create(target);
        EXPECT_FALSE(api.start(session));
        EXPECT_EQ(api.getStatus(session), 0);
        const auto journal = standin::Journal();
        EXPECT_EQ(FirstOf(journal, Step::CreateForWindow).result, E_INVALIDARG);
        EXPECT_EQ(CountOf(journal, Step::CreateFramePool), 0);
        api.destroy(session);
        ExpectNothingLeft();
    }
}

}  // namespace
}  // namespace wgc::test
