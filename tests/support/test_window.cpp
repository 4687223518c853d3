/*
 * Creates a visible borderless window painted in one colour and pumps the messages of the calling
 * thread. The window class is registered on first use and shared by all instances, while each
 * instance owns its window and brush.
 */
#include "test_window.h"

#include <utility>

namespace wgc::test {
namespace {

const wchar_t* RegisterTestWindowClass() {
    static const wchar_t* name = [] {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"wgc_test_window";
        RegisterClassW(&windowClass);
        return L"wgc_test_window";
    }();
    return name;
}

}  // namespace

TestWindow::TestWindow(int width, int height, COLORREF fill) : brush_(CreateSolidBrush(fill)) {
    window_ = CreateWindowExW(0, RegisterTestWindowClass(), L"wgc test", WS_POPUP | WS_VISIBLE, 0, 0, width, height,
                              nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    // DefWindowProcW erases with the class brush, so the brush must be in place before the window
    // is invalidated with erasing and UpdateWindow paints it at once.
    SetClassLongPtrW(window_, GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(brush_));
    InvalidateRect(window_, nullptr, TRUE);
    UpdateWindow(window_);
}

TestWindow::~TestWindow() {
    Destroy();
    DeleteObject(brush_);
}

void TestWindow::Destroy() noexcept {
    // The handle is cleared as it is handed over, so the destructor does nothing more after an
    // explicit Destroy.
    if (window_) DestroyWindow(std::exchange(window_, nullptr));
}

void PumpMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

}  // namespace wgc::test
