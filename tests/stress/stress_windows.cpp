/*
 * Runs a set of windows on one dedicated thread, which creates, changes, paints and destroys them.
 * Other threads reach the windows by handing a function to RunOnWindowThread, which blocks until
 * the loop in Run has executed it. Between messages the loop calls Step to make a random change.
 * After the constructor, windows_, random_ and stopping_ are touched on the window thread only, so
 * they need no lock; mutex_ and done_ guard the handover through work_ and the publishing of
 * threadId_.
 */
#include "stress_windows.h"

#include "standin_controls.h"

#include <utility>

namespace wgc::test {
namespace {

constexpr UINT kWorkMessage = WM_APP + 1;
const wchar_t* const kClassName = L"wgc_stress_window";

}  // namespace

StressWindows::StressWindows(int count, unsigned seed) : windows_(count), random_(seed) {
    std::unique_lock lock(mutex_);
    thread_ = std::thread(&StressWindows::Run, this);
    // Waits until the thread has a message queue and has published its id, because
    // RunOnWindowThread posts to that id.
    done_.wait(lock, [this] { return threadId_ != 0; });
}

StressWindows::~StressWindows() {
    // DestroyWindow works only on the thread that created the window, so the teardown is handed
    // over. Once stopping_ is set there, Run leaves its loop and join can return.
    RunOnWindowThread([this] {
        const standin::WindowReadPause pause;
        for (Window& window : windows_) {
            if (!window.closed) DestroyWindow(window.handle);
            window.closed = true;
        }
        stopping_ = true;
    });
    thread_.join();
}

HWND StressWindows::Renew(int slot) {
    HWND handle = nullptr;
    RunOnWindowThread([&] {
        const standin::WindowReadPause pause;
        Window& window = windows_[slot];
        if (!window.closed) DestroyWindow(window.handle);
        window.colour = RandomColour();
        const int width = 64 + static_cast<int>(random_() % 400);
        const int height = 48 + static_cast<int>(random_() % 300);
        window.handle = CreateWindowExW(0, kClassName, L"stress", WS_POPUP | WS_VISIBLE, 0, 0, width, height,
                                        nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        // Stores a pointer into windows_, which stays valid because the vector is never resized
        // after construction. A paint that arrives before this finds null and uses the fallback
        // colour.
        SetWindowLongPtrW(window.handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&window));
        window.closed = window.handle == nullptr;
        InvalidateRect(window.handle, nullptr, FALSE);
        handle = window.handle;
    });
    return handle;
}

bool StressWindows::IsClosed(int slot) {
    bool closed = false;
    RunOnWindowThread([&] { closed = windows_[slot].closed; });
    return closed;
}

// Must not be called from the window thread, which would wait for itself. Callers must also take
// turns, since work_ holds one function. Lambdas may capture the caller's locals by reference,
// because the call returns only after the work has run and work_ is empty again.
void StressWindows::RunOnWindowThread(std::function<void()> work) {
    std::unique_lock lock(mutex_);
    work_ = std::move(work);
    PostThreadMessageW(threadId_, kWorkMessage, 0, 0);
    done_.wait(lock, [this] { return !work_; });
}

void StressWindows::Run() {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = &StressWindows::WindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kClassName;
    RegisterClassW(&windowClass);
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);  // gives the thread its queue
    {
        std::lock_guard lock(mutex_);
        // Set only after the PeekMessageW above, since posting to a thread without a queue fails.
        threadId_ = GetCurrentThreadId();
    }
    done_.notify_all();

    while (!stopping_) {
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            // Messages from PostThreadMessageW carry no window handle, so DispatchMessageW could
            // not deliver this one; it is handled here.
            if (message.message == kWorkMessage && !message.hwnd) {
                std::lock_guard lock(mutex_);
                work_();
                work_ = nullptr;
                done_.notify_all();
                continue;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        Step();
        Sleep(15);
    }
}

// One random change to one window: a new colour most often, sometimes a new size,
// rarely the end of the window.
void StressWindows::Step() {
    Window& window = windows_[random_() % windows_.size()];
    if (window.closed) return;
    const standin::WindowReadPause pause;
    // Rolls 0 to 69 recolour, 70 to 94 resize, 95 and 96 close, and 97 to 99 change nothing.
    const unsigned roll = random_() % 100;
    if (roll < 70) {
        window.colour = RandomColour();
        // Invalidates the whole client area, because BeginPaint clips drawing to the invalid
        // region and a partial repaint would leave two colours.
        InvalidateRect(window.handle, nullptr, FALSE);
    } else if (roll < 95) {
        SetWindowPos(window.handle, nullptr, 0, 0, 64 + static_cast<int>(random_() % 400),
                     48 + static_cast<int>(random_() % 300), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    } else if (roll < 97) {
        DestroyWindow(window.handle);
        window.closed = true;
    }
}

COLORREF StressWindows::RandomColour() {
    // Never black: black is what a pool texture holds where the window does not reach.
    return RGB(16 + random_() % 240, 16 + random_() % 240, 16 + random_() % 240);
}

LRESULT CALLBACK StressWindows::WindowProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        auto* window = reinterpret_cast<Window*>(GetWindowLongPtrW(handle, GWLP_USERDATA));
        const standin::WindowReadPause pause;
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(handle, &paint);
        RECT client;
        GetClientRect(handle, &client);
        HBRUSH brush = CreateSolidBrush(window ? window->colour : RGB(1, 1, 1));
        FillRect(dc, &client, brush);
        DeleteObject(brush);
        EndPaint(handle, &paint);
        return 0;
    }
    // Reports the background as erased, so that no other colour is drawn before WM_PAINT fills the
    // window.
    if (message == WM_ERASEBKGND) return 1;
    return DefWindowProcW(handle, message, wParam, lParam);
}

}  // namespace wgc::test
