/*
 * Packs a shader module into a container: a fixed header, a table of chunk offsets, then the
 * chunks with their tags and sizes. Total size and checksum depend on everything else, so they are
 * written as zeros and patched at the end, size first.
 */
#include "container.h"

#include <string_view>

#include "byte_writer.h"
#include "container_checksum.h"
#include "rdef_chunk.h"

namespace wgc::dxbc {

namespace {

constexpr std::uint32_t kHeaderSize = 32;
constexpr std::uint32_t kVersion = 1;

// The first character lands in the lowest byte, so the little-endian writer puts the tag out in
// reading order.
std::uint32_t fourcc(std::string_view tag) {
    return std::uint32_t(tag[0]) | std::uint32_t(tag[1]) << 8 | std::uint32_t(tag[2]) << 16 |
           std::uint32_t(tag[3]) << 24;
}

struct Chunk {
    std::string_view tag;
    std::vector<std::uint8_t> payload;
};

// A compute shader has no inputs or outputs, yet its container carries both signatures, with
// no element and the element table placed right after the 8-byte payload header.
std::vector<std::uint8_t> empty_signature() {
    ByteWriter out;
    out.put32(0);
    out.put32(8);
    return out.bytes();
}

std::vector<std::uint8_t> program_bytes(const std::vector<std::uint32_t>& program) {
    ByteWriter out;
    for (std::uint32_t token : program) out.put32(token);
    return out.bytes();
}

}  // namespace

std::vector<std::uint8_t> build_container(const ShaderModule& module) {
    const Chunk chunks[] = {
        {"RDEF", build_rdef_payload(module)},
        {"ISGN", empty_signature()},
        {"OSGN", empty_signature()},
        {"SHEX", program_bytes(module.program)},
    };
    constexpr std::uint32_t kChunkCount = std::size(chunks);

    ByteWriter out;
    out.put32(fourcc("DXBC"));
    for (int i = 0; i < 4; ++i) out.put32(0);  // the checksum, once the rest is written
    out.put32(kVersion);
    std::size_t total_size_place = out.put32(0);
    out.put32(kChunkCount);
    // Offsets count from the start of the container: with 4 chunks the table ends at 32 + 16 = 48,
    // where the first chunk begins. The 8 added per chunk covers its tag and size. Both loops must
    // keep the same chunk order.
    std::uint32_t offset = kHeaderSize + 4 * kChunkCount;
    for (const auto& chunk : chunks) {
        out.put32(offset);
        offset += 8 + static_cast<std::uint32_t>(chunk.payload.size());
    }
    for (const auto& chunk : chunks) {
        out.put32(fourcc(chunk.tag));
        out.put32(static_cast<std::uint32_t>(chunk.payload.size()));
        out.put_bytes(chunk.payload);
    }
    out.patch32(total_size_place, static_cast<std::uint32_t>(out.size()));
    // The total size lies inside the hashed range, so it must be final by now. The digest goes to
    // bytes 4 to 19, which the hash leaves out.
    auto digest = container_checksum(out.bytes());
    for (std::size_t i = 0; i < 4; ++i) out.patch32(4 + 4 * i, digest[i]);
    return out.bytes();
}

}  // namespace wgc::dxbc
