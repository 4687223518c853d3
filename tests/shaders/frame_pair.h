#pragma once

#include <cstdint>
#include <vector>

namespace wgc::testing {

// Bit offsets of the channels in a B8G8R8A8 pixel read as a little-endian 32-bit word.
enum class Channel : std::uint32_t { Blue = 0, Green = 8, Red = 16, Alpha = 24 };

constexpr std::uint32_t kBlack = 0xFF000000;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;

// The previous and the current frame, alike in every pixel until a test changes some.
// Both start as the same irregular pattern, so that equal frames are not trivially equal.
class FramePair {
public:
    FramePair(std::uint32_t width, std::uint32_t height);

    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }
    const std::vector<std::uint32_t>& previous() const { return previous_; }
    const std::vector<std::uint32_t>& current() const { return current_; }

    // One step of one 8-bit channel in the current frame: up, or down from 255.
    void step(std::uint32_t x, std::uint32_t y, Channel channel);
    void step_everywhere(Channel channel);
    void set(std::uint32_t x, std::uint32_t y, std::uint32_t previous, std::uint32_t current);

private:
    std::uint32_t width_;
    std::uint32_t height_;
    std::vector<std::uint32_t> previous_;
    std::vector<std::uint32_t> current_;
};

}  // namespace wgc::testing
