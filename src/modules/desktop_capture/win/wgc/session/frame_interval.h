#pragma once

#include <cstdint>

namespace wgc {

// The least spacing of processed frames, 60 ms, counted in ticks of a performance
// counter of the given frequency (a truncating division, low 32 bits kept).
constexpr std::uint32_t MinFrameIntervalFor(std::int64_t counterFrequency) noexcept {
    return static_cast<std::uint32_t>(counterFrequency * 60 / 1000);
}

// Performance-counter ticks converted to the 100-ns units of system-relative times.
constexpr std::uint32_t CounterTicksIn100ns(std::uint32_t ticks, std::int64_t counterFrequency) noexcept {
    return counterFrequency > 0
               ? static_cast<std::uint32_t>(static_cast<std::uint64_t>(ticks) * 10'000'000u /
                                            static_cast<std::uint64_t>(counterFrequency))
               : ticks;
}

}  // namespace wgc
