/*
 * Appends integers, strings and raw bytes to a growing buffer. The put functions for integers and
 * strings return the offset where the item starts, which patch32 can use later to overwrite a
 * value.
 */
#include "byte_writer.h"

namespace wgc::dxbc {

std::size_t ByteWriter::put32(std::uint32_t value) {
    std::size_t at = bytes_.size();
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    return at;
}

void ByteWriter::patch32(std::size_t at, std::uint32_t value) {
    // Patching never extends the buffer: at() throws for a position not yet written.
    for (int i = 0; i < 4; ++i) bytes_.at(at + i) = static_cast<std::uint8_t>(value >> (8 * i));
}

std::size_t ByteWriter::put_string(std::string_view text) {
    std::size_t at = bytes_.size();
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    bytes_.push_back(0);
    return at;
}

void ByteWriter::put_bytes(const std::vector<std::uint8_t>& bytes) { bytes_.insert(bytes_.end(), bytes.begin(), bytes.end()); }

void ByteWriter::align4(std::uint8_t filler) {
    while (bytes_.size() % 4 != 0) bytes_.push_back(filler);
}

}  // namespace wgc::dxbc
