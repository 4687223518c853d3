#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace wgc::dxbc {

// The digest stored at bytes 4..19 of a DXBC container, computed over bytes 20 to the end:
// MD5's compression with the container's own final block.
std::array<std::uint32_t, 4> container_checksum(std::span<const std::uint8_t> container);

}  // namespace wgc::dxbc
