#pragma once

#include <cstdint>
#include <vector>

namespace wgc {

// A changed rectangle in pixels of the frame, laid out as a D3D11_BOX; front and back are always 0.
struct ChangeRect {
    std::uint32_t left;
    std::uint32_t top;
    std::uint32_t front;
    std::uint32_t right;
    std::uint32_t bottom;
    std::uint32_t back;

    friend bool operator==(const ChangeRect&, const ChangeRect&) = default;
};

using ChangedRectList = std::vector<ChangeRect>;

}  // namespace wgc
