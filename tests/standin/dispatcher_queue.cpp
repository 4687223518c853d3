#include "dispatcher_queue.h"

#include "frame_pool.h"
#include "standin_platform.h"

#include <algorithm>
#include <chrono>

namespace wgc::standin {
namespace {

constexpr UINT_PTR kFrameTimer = 1;
constexpr UINT kFrameTimerPeriodMs = 16;  // about the pace of a 60 Hz display
constexpr UINT kRunTasksMessage = WM_APP + 1;
constexpr UINT kShutdownMessage = WM_APP + 2;
constexpr auto kGenerousWait = std::chrono::seconds(20);
const wchar_t kWindowClass[] = L"wgc_standin_dispatcher_queue";

// In order of creation, which Newest relies on.
struct QueueList {
    std::mutex mutex;
    std::vector<std::shared_ptr<DispatcherQueue>> queues;
};

// Never destroyed: threads of the stand-in may still use it while the process exits.
QueueList& Queues() {
    static QueueList* list = new QueueList;
    return *list;
}

HMODULE ThisModule() {
    HMODULE module = nullptr;
    // The function's own address identifies the module, be it the program or a DLL. The reference
    // count is left alone, so the handle needs no FreeLibrary.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ThisModule), &module);
    return module;
}

// A one-time signal between two threads. The flag makes Wait return at once when Set came first.
class Completion {
public:
    void Set() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        condition_.notify_all();
    }
    bool Wait() {
        std::unique_lock lock(mutex_);
        return condition_.wait_for(lock, kGenerousWait, [this] { return done_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable condition_;
    bool done_ = false;
};

class DispatcherQueueController final : public Object<abi::IDispatcherQueueController> {
public:
    explicit DispatcherQueueController(std::shared_ptr<DispatcherQueue> queue)
        : Object(Kind::DispatcherQueueController), queue_(std::move(queue)) {}
    ~DispatcherQueueController() override { queue_->Shutdown(); }

    HRESULT STDMETHODCALLTYPE get_DispatcherQueue(IInspectable**) override { return E_NOTIMPL; }

    HRESULT STDMETHODCALLTYPE ShutdownQueueAsync(abi::IAsyncAction** operation) override {
        Call call(Step::ShutdownQueueAsync, {}, serial());
        if (!operation) return call.Return(E_POINTER);
        *operation = nullptr;
        if (call.Fails()) return call.Return(call.Failure());
        if (call.WithoutObject()) return call.Return(S_OK);
        try {
            ComPtr<AsyncAction> action;
            if (const HRESULT begun = queue_->BeginShutdown(action); FAILED(begun)) return call.Return(begun);
            call.Created(action->serial());
            *operation = action.detach();
            return call.Return(S_OK);
        } catch (...) {
            return call.Return(E_OUTOFMEMORY);
        }
    }

private:
    void* Interface(REFIID iid) noexcept override {
        return iid == __uuidof(abi::IDispatcherQueueController) ? static_cast<abi::IDispatcherQueueController*>(this)
                                                                 : nullptr;
    }

    std::shared_ptr<DispatcherQueue> queue_;
};

}  // namespace

HRESULT DispatcherQueue::CreateForCurrentThread(std::shared_ptr<DispatcherQueue>& queue) {
    // The class is registered once per process, on first use, and the outcome is kept: later
    // queues reuse the class.
    static const ATOM windowClass = [] {
        WNDCLASSW description{};
        description.lpfnWndProc = &DispatcherQueue::WindowProc;
        description.hInstance = ThisModule();
        description.lpszClassName = kWindowClass;
        return RegisterClassW(&description);
    }();
    if (!windowClass) return HRESULT_FROM_WIN32(GetLastError());
    HWND window = CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, ThisModule(), nullptr);
    if (!window) return HRESULT_FROM_WIN32(GetLastError());
    queue = std::make_shared<DispatcherQueue>(GetCurrentThreadId(), window);
    {
        QueueList& list = Queues();
        std::lock_guard lock(list.mutex);
        // WindowProc finds a queue by looking through this list, so messages for an unlisted
        // window have no effect.
        list.queues.push_back(queue);
    }
    SetTimer(window, kFrameTimer, kFrameTimerPeriodMs, nullptr);
    return S_OK;
}

// A queue whose thread has ended has lost its window with the thread.
std::shared_ptr<DispatcherQueue> DispatcherQueue::ForCurrentThread() {
    QueueList& list = Queues();
    std::lock_guard lock(list.mutex);
    for (const auto& queue : list.queues) {
        // Windows reuses thread ids, so a matching id alone could belong to a thread that has
        // ended.
        if (queue->thread_ == GetCurrentThreadId() && IsWindow(queue->window_)) return queue;
    }
    return nullptr;
}

std::shared_ptr<DispatcherQueue> DispatcherQueue::Newest() {
    QueueList& list = Queues();
    std::lock_guard lock(list.mutex);
    for (auto it = list.queues.rbegin(); it != list.queues.rend(); ++it) {
        if (IsWindow((*it)->window_)) return *it;
    }
    return nullptr;
}

void DispatcherQueue::Attach(FramePool& pool) {
    std::lock_guard lock(mutex_);
    pools_.emplace_back(pool);
}

bool DispatcherQueue::Run(std::function<void()> task) {
    auto completion = std::make_shared<Completion>();
    {
        std::lock_guard lock(mutex_);
        if (shuttingDown_) return false;
        tasks_.push_back([task = std::move(task), completion] {
            task();
            completion->Set();
        });
    }
    if (!PostMessageW(window_, kRunTasksMessage, 0, 0)) return false;
    return completion->Wait();
}

void DispatcherQueue::Shutdown() noexcept {
    {
        QueueList& list = Queues();
        std::lock_guard lock(list.mutex);
        // Off the list first, so that messages still under way find no queue. The caller holds its
        // own reference, so this does not destroy the queue.
        list.queues.erase(std::remove_if(list.queues.begin(), list.queues.end(),
                                         [this](const auto& queue) { return queue.get() == this; }),
                          list.queues.end());
    }
    // A window can only be destroyed by its own thread; any other thread asks it to.
    if (GetCurrentThreadId() == thread_) {
        DestroyWindow(window_);
    } else {
        // The default handling of WM_CLOSE destroys the window on its own thread.
        PostMessageW(window_, WM_CLOSE, 0, 0);
    }
}

HRESULT DispatcherQueue::BeginShutdown(ComPtr<AsyncAction>& action) {
    {
        std::lock_guard lock(mutex_);
        if (shuttingDown_) return kIllegalMethodCall;
        action = MakeObject<AsyncAction>();
        shutdown_ = action;
        // Set with the tasks, so that every task taken before it runs before the shutdown finishes.
        shuttingDown_ = true;
    }
    // A thread that no longer pumps its messages never sees its shutdown finish.
    PostMessageW(window_, kShutdownMessage, 0, 0);
    return S_OK;
}

bool DispatcherQueue::ShuttingDown() {
    std::lock_guard lock(mutex_);
    return shuttingDown_;
}

void DispatcherQueue::ThreadEnding() noexcept {
    QueueList& list = Queues();
    std::lock_guard lock(list.mutex);
    for (const auto& queue : list.queues) {
        if (queue->thread_ != GetCurrentThreadId() || queue->threadEnded_) continue;
        queue->threadEnded_ = true;
        if (!queue->shutdownFinished_) CountQueueEndedWithoutShutdown();
    }
}

void DispatcherQueue::FinishShutdown() noexcept {
    shutdownDue_ = false;
    ComPtr<AsyncAction> action;
    {
        std::lock_guard lock(mutex_);
        action = std::move(shutdown_);
    }
    KillTimer(window_, kFrameTimer);
    if (action) {
        Call call(Step::CompleteQueueShutdown, {}, action->serial());
        const HRESULT result = call.Fails() ? call.Failure() : S_OK;
        shutdownFinished_ = true;
        action->Finish(result);
        call.Return(result);
    }
    // The thread has no queue any more.
    DestroyWindow(window_);
}

LRESULT CALLBACK DispatcherQueue::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_TIMER && message != kRunTasksMessage && message != kShutdownMessage) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    std::shared_ptr<DispatcherQueue> queue;
    {
        QueueList& list = Queues();
        std::lock_guard lock(list.mutex);
        for (const auto& candidate : list.queues) {
            if (candidate->window_ == window) queue = candidate;
        }
    }
    if (!queue) return 0;
    // A shutdown asked for during a delivery finishes once that delivery has returned.
    if (message == kShutdownMessage) queue->shutdownDue_ = true;
    if (queue->delivering_) return 0;
    queue->delivering_ = true;
    queue->RunPendingTasks();
    if (message == WM_TIMER && wParam == kFrameTimer && !queue->shutdownDue_ && !queue->ShuttingDown()) {
        CountQueueTick();
        queue->ProduceFrames();
    }
    queue->delivering_ = false;
    if (queue->shutdownDue_) queue->FinishShutdown();
    return 0;
}

void DispatcherQueue::RunPendingTasks() noexcept {
    std::vector<std::function<void()>> tasks;
    {
        std::lock_guard lock(mutex_);
        // Taken out in one swap so that tasks run without the lock and may add others, which wait
        // for a later message.
        tasks.swap(tasks_);
    }
    for (auto& task : tasks) {
        try {
            task();
        } catch (...) {
        }
    }
}

void DispatcherQueue::ProduceFrames() noexcept {
    std::vector<ComPtr<FramePool>> pools;
    {
        std::lock_guard lock(mutex_);
        pools_.erase(std::remove_if(pools_.begin(), pools_.end(), [](const auto& pool) { return pool.expired(); }),
                     pools_.end());
        for (const auto& pool : pools_) {
            // A pool can lose its last reference after the sweep above, so each is locked to a
            // strong reference, which also keeps it alive while it produces.
            if (ComPtr<FramePool> live = pool.Lock()) pools.push_back(std::move(live));
        }
    }
    // Without the lock, so that code reached from here can attach another pool.
    for (const auto& pool : pools) pool->Produce();
}

HRESULT WINAPI CreateDispatcherQueueController(abi::DispatcherQueueOptions options,
                                               abi::IDispatcherQueueController** controller) {
    Call call(Step::CreateDispatcherQueueController,
              "dwSize=" + std::to_string(options.dwSize) + " threadType=" + std::to_string(options.threadType) +
                  " apartmentType=" + std::to_string(options.apartmentType));
    if (!controller) return call.Return(E_POINTER);
    *controller = nullptr;
    if (call.Fails()) return call.Return(call.Failure());
    if (options.dwSize != sizeof(abi::DispatcherQueueOptions)) return call.Return(E_INVALIDARG);
    // Only a queue for the calling thread is offered, which is what the library asks for.
    if (options.threadType != abi::DQTYPE_THREAD_CURRENT) return call.Return(E_NOTIMPL);
    if (DispatcherQueue::ForCurrentThread()) return call.Return(kIllegalMethodCall);
    // The apartment type counts only for a queue on a thread of its own: the calling
    // thread's apartment stays as it is, none included.
    if (call.WithoutObject()) return call.Return(S_OK);
    try {
        std::shared_ptr<DispatcherQueue> queue;
        if (const HRESULT made = DispatcherQueue::CreateForCurrentThread(queue); FAILED(made)) {
            return call.Return(made);
        }
        auto object = MakeObject<DispatcherQueueController>(std::move(queue));
        call.Created(object->serial());
        *controller = object.detach();
        return call.Return(S_OK);
    } catch (...) {
        return call.Return(E_OUTOFMEMORY);
    }
}

bool RunOnQueueThread(std::function<void()> task) {
    std::shared_ptr<DispatcherQueue> queue = DispatcherQueue::Newest();
    // False when no queue has a live window, and also when the task did not finish in time.
    return queue && queue->Run(std::move(task));
}

}  // namespace wgc::standin
