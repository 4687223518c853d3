/*
 * Fills two equal frames with a pseudo-random pattern from a fixed seed, so runs are repeatable,
 * then lets tests change pixels. Callers must keep x below the width, since at() checks just the
 * combined index.
 */
#include "frame_pair.h"

namespace wgc::testing {

namespace {

// Stepping 255 down to 254 keeps the difference at one; wrapping to 0 would make it 255.
std::uint32_t stepped(std::uint32_t pixel, Channel channel) {
    auto shift = static_cast<std::uint32_t>(channel);
    std::uint32_t value = (pixel >> shift) & 0xFF;
    std::uint32_t next = value == 255 ? 254 : value + 1;
    return (pixel & ~(0xFFu << shift)) | (next << shift);
}

}  // namespace

FramePair::FramePair(std::uint32_t width, std::uint32_t height)
    : width_(width), height_(height), previous_(static_cast<std::size_t>(width) * height) {
    std::uint32_t seed = 0x2545F491;
    for (auto& pixel : previous_) {
        seed = seed * 1664525u + 1013904223u;
        // Alpha is fixed at 0xFF and the colour takes the seed's upper 24 bits, as the low bits of
        // such a generator repeat quickly.
        pixel = 0xFF000000 | (seed >> 8);
    }
    current_ = previous_;
}

void FramePair::step(std::uint32_t x, std::uint32_t y, Channel channel) {
    auto& pixel = current_.at(static_cast<std::size_t>(y) * width_ + x);
    pixel = stepped(pixel, channel);
}

void FramePair::step_everywhere(Channel channel) {
    for (auto& pixel : current_) pixel = stepped(pixel, channel);
}

void FramePair::set(std::uint32_t x, std::uint32_t y, std::uint32_t previous, std::uint32_t current) {
    std::size_t at = static_cast<std::size_t>(y) * width_ + x;
    previous_.at(at) = previous;
    current_.at(at) = current;
}

}  // namespace wgc::testing
