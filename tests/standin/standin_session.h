#pragma once

// A host of the stand-in build: the library loaded by name and driven through its
// eight functions, with the stand-in it runs on reset before each test.

#include "journal_reading.h"
#include "library_api.h"
#include "settling.h"
#include "standin_controls.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <iterator>

namespace wgc::test {

using standin::Event;
using standin::Kind;

class StandinSessionTest : public ::testing::Test {
protected:
    void SetUp() override { standin::Reset(); }
    void TearDown() override {
        standin::FinishRaisingClosed();
        ExpectNothingLeft();
    }

    // After a session is destroyed, nothing it made on the platform is left, and its
    // capture thread shut its dispatcher queue down before it ended. The stand-in's
    // own threads (its window watcher, a raise of Closed) may hold an object a moment
    // longer than the library does.
    static void ExpectNothingLeft() {
        static constexpr Kind kKinds[] = {Kind::ActivationFactory, Kind::DispatcherQueueController,
                                          Kind::AsyncAction,       Kind::Direct3DDevice,
                                          Kind::CaptureItem,       Kind::FramePool,
                                          Kind::CaptureSession,    Kind::Frame,
                                          Kind::Surface,           Kind::WeakReference,
                                          Kind::String};
        Settles([] {
            return std::all_of(std::begin(kKinds), std::end(kKinds),
                               [](Kind kind) { return standin::LiveObjects(kind) == 0; });
        });
        for (Kind kind : kKinds) EXPECT_EQ(standin::LiveObjects(kind), 0) << "kind " << static_cast<int>(kind);
        ExpectNoHandlers();
        EXPECT_EQ(standin::QueuesEndedWithoutShutdown(), 0);
    }

    static void ExpectNoHandlers() {
        EXPECT_EQ(standin::RegisteredHandlers(Event::FrameArrived), 0);
        EXPECT_EQ(standin::RegisteredHandlers(Event::Closed), 0);
    }

    // The frame pool and capture session the set-up made, if any, are closed.
    static void ExpectPoolAndSessionClosed() {
        EXPECT_EQ(standin::ClosedObjects(Kind::FramePool), standin::LiveObjects(Kind::FramePool));
        EXPECT_EQ(standin::ClosedObjects(Kind::CaptureSession), standin::LiveObjects(Kind::CaptureSession));
    }

    // wgc_get_recent_frame answers false and leaves each of its outputs as it was.
    void ExpectNoFrameHandedOut(LibraryApi::Session session) const {
        std::uint8_t* const untouched = reinterpret_cast<std::uint8_t*>(1);
        std::uint8_t* data = untouched;
        std::int32_t size = -1, width = -2, height = -3;
        EXPECT_FALSE(api.getRecentFrame(session, &data, &size, &width, &height));
        EXPECT_EQ(data, untouched);
        EXPECT_EQ(size, -1);
        EXPECT_EQ(width, -2);
        EXPECT_EQ(height, -3);
    }

    LibraryApi api{L"libvorla-wgc-standin.dll"};
};

// The thread that gave itself the dispatcher queue: the session's capture thread.
inline DWORD CaptureThreadOf(const std::vector<JournalEntry>& journal) {
    return FirstOf(journal, Step::CreateDispatcherQueueController).thread;
}

// A manual-reset event between a test and the hooks it runs on other threads.
class Signal {
public:
    Signal() : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~Signal() { CloseHandle(event_); }
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    void Set() { SetEvent(event_); }
    void Wait() const { WaitForSingleObject(event_, INFINITE); }
    bool IsSet() const { return WaitForSingleObject(event_, 0) == WAIT_OBJECT_0; }

private:
    HANDLE event_;
};

// A thread of the process, opened by id while its owner still holds it.
class ThreadHandle {
public:
    explicit ThreadHandle(DWORD id) : handle_(OpenThread(SYNCHRONIZE | THREAD_QUERY_INFORMATION, FALSE, id)) {}
    ~ThreadHandle() {
        if (handle_) CloseHandle(handle_);
    }
    ThreadHandle(const ThreadHandle&) = delete;
    ThreadHandle& operator=(const ThreadHandle&) = delete;

    bool valid() const { return handle_ != nullptr; }
    bool Running() const {
        DWORD code = 0;
        return GetExitCodeThread(handle_, &code) && code == STILL_ACTIVE;
    }
    // A thread that never ends fails the run through the test's timeout.
    void WaitForEnd() const { WaitForSingleObject(handle_, INFINITE); }

private:
    HANDLE handle_;
};

}  // namespace wgc::test
