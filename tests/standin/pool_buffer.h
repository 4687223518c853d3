#pragma once

#include "com_ptr.h"
#include "winrt_abi.h"

#include <d3d11.h>

#include <cstdint>
#include <memory>

namespace wgc::standin {

// One of a frame pool's textures. A buffer is in use while a ready frame, a frame
// handed out or one of its surfaces holds it; the pool writes only into free ones.
struct PoolBuffer {
    ComPtr<ID3D11Texture2D> texture;
    int width = 0;
    int height = 0;
    bool mappable = false;
};

struct FrameRecord {
    std::shared_ptr<PoolBuffer> buffer;
    abi::SizeInt32 contentSize{};
    std::int64_t systemRelativeTime = 0;
};

}  // namespace wgc::standin
