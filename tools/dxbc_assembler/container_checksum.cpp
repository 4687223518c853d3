/*
 * Computes the checksum of a container with MD5's compression function but its own layout of the
 * final block. The bytes after the digest field are hashed in blocks of 64, the remainder is
 * padded into one or two more blocks, and the four state words are the result. The caller
 * therefore has to finish all other bytes first.
 */
#include "container_checksum.h"

#include <bit>
#include <cstring>
#include <vector>

namespace wgc::dxbc {

namespace {

// The 4-byte tag and the 16-byte digest come before the hashed data.
constexpr std::size_t kDigestEnd = 20;
constexpr std::size_t kBlock = 64;

// Per-round shift amounts and the sine-derived constants of MD5.
constexpr std::array<std::uint32_t, 16> kShifts = {7, 12, 17, 22, 5, 9, 14, 20, 4, 11, 16, 23, 6, 10, 15, 21};
constexpr std::array<std::uint32_t, 64> kSines = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

std::uint32_t read_le32(const std::uint8_t* bytes) {
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
}

void write_le32(std::uint8_t* bytes, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Folds one 64-byte block into the state. Blocks must come in order, as each starts from the state
// the last one left.
void compress(std::array<std::uint32_t, 4>& state, const std::uint8_t* block) {
    std::array<std::uint32_t, 16> words{};
    for (std::size_t i = 0; i < 16; ++i) words[i] = read_le32(block + 4 * i);
    auto [a, b, c, d] = state;
    for (std::uint32_t i = 0; i < 64; ++i) {
        std::uint32_t mixed = 0;
        std::uint32_t word = 0;
        switch (i / 16) {
            case 0: mixed = (b & c) | (~b & d); word = i; break;
            case 1: mixed = (d & b) | (~d & c); word = (5 * i + 1) % 16; break;
            case 2: mixed = b ^ c ^ d; word = (3 * i + 5) % 16; break;
            default: mixed = c ^ (b | ~d); word = (7 * i) % 16; break;
        }
        // The shift table has four entries per round, used in turn: step 18 is in round 1, so it
        // takes entry 1 * 4 + 2 = 6, a shift of 14.
        std::uint32_t rotated = std::rotl(a + mixed + kSines[i] + words[word],
                                          static_cast<int>(kShifts[(i / 16) * 4 + i % 4]));
        a = d;
        d = c;
        c = b;
        b = b + rotated;
    }
    // Adding to the old state, rather than replacing it, carries the earlier blocks forward.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

}  // namespace

std::array<std::uint32_t, 4> container_checksum(std::span<const std::uint8_t> container) {
    // A container of 20 bytes or fewer is hashed as empty data.
    std::span<const std::uint8_t> data = container.size() > kDigestEnd ? container.subspan(kDigestEnd)
                                                                       : std::span<const std::uint8_t>();
    std::array<std::uint32_t, 4> state = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    std::size_t whole = data.size() / kBlock * kBlock;
    for (std::size_t offset = 0; offset < whole; offset += kBlock) compress(state, data.data() + offset);

    // Unlike MD5, the bit count leads the final block and (bits >> 2) | 1 closes it.
    std::uint32_t bits = static_cast<std::uint32_t>(data.size() * 8);
    std::size_t rest = data.size() - whole;
    std::array<std::uint8_t, 2 * kBlock> tail{};
    std::size_t tail_size = kBlock;
    // One block has room for the 4-byte count, the rest, the 0x80 marker and the 4-byte closing
    // word: 4 + 55 + 1 + 4 = 64, so 55 is the largest rest that fits.
    if (rest < 56) {
        write_le32(tail.data(), bits);
        std::memcpy(tail.data() + 4, data.data() + whole, rest);
        tail[4 + rest] = 0x80;
    } else {
        // Here the rest and its marker take at most 63 + 1 = 64 bytes, filling no more than the
        // first block, and the count opens the second.
        std::memcpy(tail.data(), data.data() + whole, rest);
        tail[rest] = 0x80;
        write_le32(tail.data() + kBlock, bits);
        tail_size = 2 * kBlock;
    }
    // For 100 bytes of data, 64 are already compressed and 36 remain: the count 800 stands at 0,
    // the rest at 4, the marker at 40 and 200 | 1 = 201 at 60.
    write_le32(tail.data() + tail_size - 4, (bits >> 2) | 1);
    for (std::size_t offset = 0; offset < tail_size; offset += kBlock) compress(state, tail.data() + offset);
    return state;
}

}  // namespace wgc::dxbc
