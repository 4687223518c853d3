#pragma once

#include "pool_buffer.h"

namespace wgc::standin {

// The frame that TryGetNextFrame hands out, and the serial number it was given.
ComPtr<abi::IDirect3D11CaptureFrame> MakeCaptureFrame(FrameRecord record, std::uint32_t& serial);

}  // namespace wgc::standin
