#pragma once

#include "winrt_abi.h"
#include "com_ptr.h"

#include <cstdint>

namespace wgc::standin {

class FramePool;

// The capture session of a pool for a window: StartCapture sets the pool making
// frames, Close stops it.
ComPtr<abi::IGraphicsCaptureSession> MakeCaptureSession(FramePool& pool, HWND window, std::uint32_t& serial);

}  // namespace wgc::standin
