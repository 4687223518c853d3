#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace wgc::dxbc {

// Little-endian output with places that are filled in once a later offset is known.
class ByteWriter {
public:
    std::size_t size() const { return bytes_.size(); }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

    std::size_t put32(std::uint32_t value);
    void patch32(std::size_t at, std::uint32_t value);
    std::size_t put_string(std::string_view text);  // NUL-terminated
    void put_bytes(const std::vector<std::uint8_t>& bytes);
    void align4(std::uint8_t filler);

private:
    std::vector<std::uint8_t> bytes_;
};

}  // namespace wgc::dxbc
