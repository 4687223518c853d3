/*
 * A 30 ms timer drives the animation: each tick advances step_ and invalidates the window, and the
 * paint that follows derives the square's position from step_ alone. Timer and paint messages
 * reach the window procedure only while the creating thread pumps messages, which RunFor does.
 */
#include "animated_window.h"

namespace {
constexpr UINT_PTR kAnimationTimer = 1;
constexpr int kSquare = 64;
}  // namespace

AnimatedWindow::AnimatedWindow(int width, int height) : width_(width), height_(height) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = &AnimatedWindow::WindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "wgc_sample_window";
    RegisterClassA(&windowClass);
    window_ = CreateWindowExA(0, windowClass.lpszClassName, "libvorla-wgc sample", WS_POPUP | WS_VISIBLE, 0, 0,
                              width, height, nullptr, nullptr, windowClass.hInstance, this);
    // The window procedure finds its object through this slot. Messages sent during
    // CreateWindowExA arrive before it is set, which is why the handlers test self for null.
    SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetTimer(window_, kAnimationTimer, 30, nullptr);
}

AnimatedWindow::~AnimatedWindow() {
    if (window_) DestroyWindow(window_);
}

void AnimatedWindow::RunFor(DWORD milliseconds) {
    const DWORD end = GetTickCount() + milliseconds;
    while (GetTickCount() < end) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        Sleep(5);
    }
}

LRESULT CALLBACK AnimatedWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<AnimatedWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    switch (message) {
    case WM_TIMER:
        if (self) {
            ++self->step_;
            // FALSE skips erasing the background, since Paint covers the whole client area with
            // its bands.
            InvalidateRect(window, nullptr, FALSE);
        }
        return 0;
    case WM_PAINT: {
        // BeginPaint also validates the update region; without it Windows would keep sending
        // WM_PAINT.
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        if (self) self->Paint(dc);
        EndPaint(window, &paint);
        return 0;
    }
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

void AnimatedWindow::Paint(HDC dc) const {
    for (int band = 0; band < 16; ++band) {
        // Multiplying before dividing makes neighbouring bands share an edge and the last one end
        // exactly at width_, even when the width is not a multiple of 16.
        const RECT strip{band * width_ / 16, 0, (band + 1) * width_ / 16, height_};
        HBRUSH brush = CreateSolidBrush(RGB(band * 16, 60, 255 - band * 16));
        FillRect(dc, &strip, brush);
        DeleteObject(brush);
    }
    const int travel = width_ - kSquare;
    // The position runs through a cycle of twice the travel and is folded back in the second half.
    // At width 640 the travel is 576, so step 100 gives x = 800 and left = 1152 - 800 = 352, on
    // the way back. The test avoids a modulo by zero at width 64.
    const int x = travel > 0 ? (step_ * 8) % (2 * travel) : 0;
    const int left = x < travel ? x : 2 * travel - x;
    const RECT square{left, height_ / 2 - kSquare / 2, left + kSquare, height_ / 2 + kSquare / 2};
    FillRect(dc, &square, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
}
