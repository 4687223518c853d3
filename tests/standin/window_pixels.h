#pragma once

#include "winrt_abi.h"

#include <windows.h>

#include <cstdint>
#include <optional>

namespace wgc::standin {

// Reads the client area of window with GDI into image, a top-down BGRA picture of
// width x height pixels whose rows lie width x 4 bytes apart: the part of the window
// that fits, with alpha 255, and zero wherever the window does not reach. Returns
// the size of the client area, or nothing while window reads are paused or when the
// window changed size during the read: Wine's BitBlt from a window that shrinks
// meanwhile reads past the window's surface, so such a picture holds bytes that the
// window never showed.
std::optional<abi::SizeInt32> ReadWindowPixels(HWND window, int width, int height, std::uint8_t* image);

}  // namespace wgc::standin
