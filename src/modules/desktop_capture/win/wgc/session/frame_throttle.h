#pragma once

#include <cstdint>

namespace wgc {

// The frame throttle. frameTime and lastFrameTime are system-relative times in
// 100-ns units; interval is in the same unit. A frame passes when it lies at least
// interval after the last frame that passed; a distance of 2^32 units or more
// always passes. A frame stamped before lastFrameTime is dropped and becomes the
// new reference, and lastFrameTime 0 means that no frame has passed yet.
constexpr bool IsTooSoonAfter(std::int64_t frameTime, std::int64_t& lastFrameTime, std::uint32_t interval) noexcept {
    const std::int64_t last = lastFrameTime;
    const auto distance = static_cast<std::int64_t>(static_cast<std::uint64_t>(frameTime) -
                                                    static_cast<std::uint64_t>(last));
    if (last <= 0) lastFrameTime = frameTime;
    if (frameTime < lastFrameTime) lastFrameTime = frameTime;
    const bool tooSoon =
        distance < 0 ||
        ((static_cast<std::uint64_t>(distance) >> 32) == 0 && static_cast<std::uint32_t>(distance) < interval);
    if (!tooSoon) lastFrameTime = frameTime;
    return tooSoon;
}

}  // namespace wgc
