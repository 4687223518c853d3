#pragma once

#include "winrt_abi.h"

#include <windows.h>

#include <cstdint>

namespace wgc::standin {

// Reads the client area of window with GDI into image, a top-down BGRA picture of
// width x height pixels whose rows lie width x 4 bytes apart: the part of the window
// that fits, with alpha 255, and zero wherever the window does not reach. Returns
// the size of the client area.
abi::SizeInt32 ReadWindowPixels(HWND window, int width, int height, std::uint8_t* image);

}  // namespace wgc::standin
