// The controls that raise Closed of a capture item on demand.
#include "capture_item.h"

#include <mutex>
#include <thread>
#include <vector>

namespace wgc::standin {
namespace {

struct StartedRaises {
    std::mutex mutex;
    std::vector<std::thread> threads;
};

// Never destroyed: a raise may still run while the process exits.
StartedRaises& Started() {
    static StartedRaises* started = new StartedRaises;
    return *started;
}

}  // namespace

bool RaiseClosed(RaiseThread thread) {
    ComPtr<CaptureItem> item = NewestLive<CaptureItem>(Kind::CaptureItem);
    if (!item) return false;
    if (thread == RaiseThread::Capture) return item->RaiseClosedOnQueueThread();
    std::thread([item] { item->RaiseClosed(); }).join();
    return true;
}

bool StartRaisingClosed() {
    ComPtr<CaptureItem> item = NewestLive<CaptureItem>(Kind::CaptureItem);
    if (!item) return false;
    StartedRaises& started = Started();
    std::lock_guard lock(started.mutex);
    started.threads.emplace_back([item] { item->RaiseClosed(); });
    return true;
}

void FinishRaisingClosed() {
    std::vector<std::thread> threads;
    {
        StartedRaises& started = Started();
        std::lock_guard lock(started.mutex);
        threads.swap(started.threads);
    }
    for (std::thread& thread : threads) thread.join();
}

}  // namespace wgc::standin
