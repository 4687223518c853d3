#pragma once

#include "async_action.h"
#include "object_base.h"

#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace wgc::standin {

class FramePool;

// The dispatcher queue of one thread: a message-only window of that thread, whose
// procedure runs inside the thread's own message loop. Frame pools made on the
// thread make and deliver their frames there, on the queue's timer, one at a time;
// tasks from other threads run there too. Its shutdown, too, finishes there.
class DispatcherQueue {
public:
    // Gives the calling thread a queue; the caller has made sure it has none yet.
    static HRESULT CreateForCurrentThread(std::shared_ptr<DispatcherQueue>& queue);
    static std::shared_ptr<DispatcherQueue> ForCurrentThread();
    static std::shared_ptr<DispatcherQueue> Newest();

    DispatcherQueue(DWORD thread, HWND window) noexcept : thread_(thread), window_(window) {}

    DWORD thread() const noexcept { return thread_; }

    void Attach(FramePool& pool);
    // Runs task on the queue's thread and waits until it has run; false when it did not
    // run within a generous while (the thread is gone or does not pump its messages).
    bool Run(std::function<void()> task);
    // The queue's controller is gone: the queue takes no more work and its window goes.
    void Shutdown() noexcept;
    // From now on the queue makes no frames and takes no tasks; the tasks it has run
    // first, and then the action finishes, on the queue's thread from inside its
    // message loop only. A second shutdown is refused.
    HRESULT BeginShutdown(ComPtr<AsyncAction>& action);
    // On every thread as it ends: counts its queues whose shutdown has not finished.
    static void ThreadEnding() noexcept;

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void RunPendingTasks() noexcept;
    void ProduceFrames() noexcept;
    bool ShuttingDown();
    void FinishShutdown() noexcept;

    DWORD thread_;
    HWND window_;
    // Touched only on the queue's thread: a handler that pumps messages must not
    // receive a second delivery while the first is still running.
    bool delivering_ = false;
    bool shutdownDue_ = false;
    std::atomic<bool> shutdownFinished_{false};
    // Under the list of queues.
    bool threadEnded_ = false;
    std::mutex mutex_;
    bool shuttingDown_ = false;
    ComPtr<AsyncAction> shutdown_;
    std::vector<std::function<void()>> tasks_;
    std::vector<WeakObject<FramePool>> pools_;
};

}  // namespace wgc::standin
