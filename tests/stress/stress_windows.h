#pragma once

#include <windows.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace wgc::test {

// Real windows on a thread of their own. Each is filled with one colour that
// changes at random moments, changes its size at random, and now and then
// closes itself, until Renew gives its slot a new window. Each change and each
// repaint holds the stand-in's window reads off, so every frame shows each window
// in one colour.
class StressWindows {
public:
    StressWindows(int count, unsigned seed);
    ~StressWindows();
    StressWindows(const StressWindows&) = delete;
    StressWindows& operator=(const StressWindows&) = delete;

    // Destroys the slot's window if it still exists and makes a new one.
    HWND Renew(int slot);
    bool IsClosed(int slot);

private:
    struct Window {
        HWND handle = nullptr;
        COLORREF colour = RGB(1, 1, 1);
        bool closed = true;
    };

    void Run();
    void Step();
    void RunOnWindowThread(std::function<void()> work);
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    COLORREF RandomColour();

    std::vector<Window> windows_;
    std::mt19937 random_;
    std::mutex mutex_;
    std::condition_variable done_;
    std::function<void()> work_;
    bool stopping_ = false;
    DWORD threadId_ = 0;
    std::thread thread_;
};

}  // namespace wgc::test
