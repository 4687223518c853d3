#pragma once

#include <d3d11.h>

#include <atomic>
#include <memory>

namespace wgc::test {

// Counts `object` in `live` until Direct3D destroys it: the object holds a small COM
// object of ours as private data, and Direct3D releases its private data when the
// object goes away.
void AttachLifetimeToken(ID3D11DeviceChild* object, std::shared_ptr<std::atomic<long>> live) noexcept;

}  // namespace wgc::test
