#pragma once

#include <windows.h>

namespace wgc::test {

// A real top-level window of the test, filled with one colour, destroyed with the object.
class TestWindow {
public:
    TestWindow(int width, int height, COLORREF fill = RGB(40, 90, 200));
    ~TestWindow();
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    HWND handle() const noexcept { return window_; }
    void Destroy() noexcept;

private:
    HWND window_ = nullptr;
    HBRUSH brush_ = nullptr;
};

// Takes and dispatches the messages waiting for the calling thread.
void PumpMessages();

}  // namespace wgc::test
