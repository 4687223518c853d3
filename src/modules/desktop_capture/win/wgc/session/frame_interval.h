#pragma once

#include <cstdint>

namespace wgc {

// The least spacing of processed frames, 60 ms, counted in ticks of a performance
// counter of the given frequency (a truncating division, low 32 bits kept).
constexpr std::uint32_t MinFrameIntervalFor(std::int64_t counterFrequency) noexcept {
    return static_cast<std::uint32_t>(counterFrequency * 60 / 1000);
}

}  // namespace wgc
