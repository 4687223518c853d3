#pragma once

#include <windows.h>

// A window whose content moves: a square travels across a gradient.
class AnimatedWindow {
public:
    AnimatedWindow(int width, int height);
    ~AnimatedWindow();
    AnimatedWindow(const AnimatedWindow&) = delete;
    AnimatedWindow& operator=(const AnimatedWindow&) = delete;

    HWND handle() const noexcept { return window_; }
    // Pumps the window's messages for the given time, repainting as it goes.
    void RunFor(DWORD milliseconds);

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void Paint(HDC dc) const;

    HWND window_ = nullptr;
    int width_;
    int height_;
    int step_ = 0;
};
