#include "window_pixels.h"

#include "standin_controls.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace wgc::standin {
namespace {

class WindowDc {
public:
    explicit WindowDc(HWND window) noexcept : window_(window), dc_(GetDC(window)) {}
    ~WindowDc() {
        if (dc_) ReleaseDC(window_, dc_);
    }
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;
    HDC get() const noexcept { return dc_; }

private:
    HWND window_;
    HDC dc_;
};

class MemoryDc {
public:
    explicit MemoryDc(HDC compatible) noexcept : dc_(CreateCompatibleDC(compatible)) {}
    ~MemoryDc() {
        if (dc_) DeleteDC(dc_);
    }
    MemoryDc(const MemoryDc&) = delete;
    MemoryDc& operator=(const MemoryDc&) = delete;
    HDC get() const noexcept { return dc_; }

private:
    HDC dc_;
};

class Bitmap {
public:
    explicit Bitmap(HBITMAP bitmap) noexcept : bitmap_(bitmap) {}
    ~Bitmap() {
        if (bitmap_) DeleteObject(bitmap_);
    }
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;
    HBITMAP get() const noexcept { return bitmap_; }

private:
    HBITMAP bitmap_;
};

// Keeps a bitmap selected into a DC for as long as it lives; the bitmap must not be
// deleted while it is selected.
class Selection {
public:
    Selection(HDC dc, HGDIOBJ object) noexcept : dc_(dc), previous_(SelectObject(dc, object)) {}
    ~Selection() {
        if (previous_) SelectObject(dc_, previous_);
    }
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;

private:
    HDC dc_;
    HGDIOBJ previous_;
};

// Recursive, so that a window's own thread may paint while it holds a pause for a change.
std::recursive_mutex& WindowReadMutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

abi::SizeInt32 ClientSizeOf(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    return {client.right - client.left, client.bottom - client.top};
}

}  // namespace

// Waits for a read in progress while serving messages that other threads send to
// this one, in case the read is waiting for one of this thread's windows.
void PauseWindowReads() {
    while (!WindowReadMutex().try_lock()) {
        MSG message;
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        Sleep(1);
    }
}

void ResumeWindowReads() { WindowReadMutex().unlock(); }

std::optional<abi::SizeInt32> ReadWindowPixels(HWND window, int width, int height, std::uint8_t* image) {
    std::memset(image, 0, static_cast<std::size_t>(width) * height * 4);
    // A paused window is not waited for: the frame is left for the next tick.
    const std::unique_lock lock(WindowReadMutex(), std::try_to_lock);
    if (!lock) return std::nullopt;
    const abi::SizeInt32 contentSize = ClientSizeOf(window);
    const int copyWidth = std::min(contentSize.Width, width);
    const int copyHeight = std::min(contentSize.Height, height);
    if (copyWidth <= 0 || copyHeight <= 0) return contentSize;

    WindowDc windowDc(window);
    MemoryDc memoryDc(windowDc.get());
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = copyWidth;
    info.bmiHeader.biHeight = -copyHeight;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    Bitmap dib(CreateDIBSection(windowDc.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!windowDc.get() || !memoryDc.get() || !dib.get() || !bits) return contentSize;
    {
        Selection selected(memoryDc.get(), dib.get());
        BitBlt(memoryDc.get(), 0, 0, copyWidth, copyHeight, windowDc.get(), 0, 0, SRCCOPY);
        GdiFlush();
    }
    const abi::SizeInt32 sizeAfter = ClientSizeOf(window);
    if (sizeAfter.Width != contentSize.Width || sizeAfter.Height != contentSize.Height) return std::nullopt;
    // GDI leaves the alpha byte undefined (mostly 0); a captured window is opaque.
    const auto* source = static_cast<const std::uint8_t*>(bits);
    for (int y = 0; y < copyHeight; ++y) {
        const std::uint8_t* from = source + static_cast<std::size_t>(y) * copyWidth * 4;
        std::uint8_t* to = image + static_cast<std::size_t>(y) * width * 4;
        for (int x = 0; x < copyWidth; ++x) {
            to[x * 4 + 0] = from[x * 4 + 0];
            to[x * 4 + 1] = from[x * 4 + 1];
            to[x * 4 + 2] = from[x * 4 + 2];
            to[x * 4 + 3] = 255;
        }
    }
    return contentSize;
}

}  // namespace wgc::standin
