/*
 * Walks the token stream of a compiled shader and collects the UAV registers read by typed loads
 * into a 64-bit mask. The program chunk is first copied out of the container, then stepped through
 * one instruction at a time by the length each one states. For a typed load, the operands before
 * the UAV are measured to find where the UAV operand starts. Doubt about a single load sets all
 * bits, while a stream whose lengths do not add up gives 0.
 */
#include "typed_uav_load_slots.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

namespace wgc::test {
namespace {

constexpr std::uint32_t kOpcodeCustomData = 0x35;
constexpr std::uint32_t kOpcodeLdUavTyped = 0xA3;
constexpr std::uint32_t kOperandImmediate32 = 4;
constexpr std::uint32_t kOperandImmediate64 = 5;
constexpr std::uint32_t kOperandUav = 0x1E;
constexpr std::uint64_t kEverySlot = ~std::uint64_t{0};

std::uint32_t FourCc(const char (&tag)[5]) {
    std::uint32_t value = 0;
    std::memcpy(&value, tag, 4);
    return value;
}

// The bytes are copied because the container may be unaligned, where reading through a `uint32_t`
// pointer would be undefined. `FourCc` copies its tag the same way, so the two values compare
// equal in either byte order.
std::uint32_t ReadWord(const unsigned char* bytes) {
    std::uint32_t value = 0;
    std::memcpy(&value, bytes, 4);
    return value;
}

// The SHEX or SHDR payload of a DXBC container, as tokens; the container may lie at any address.
std::vector<std::uint32_t> ProgramTokens(const unsigned char* bytes, std::size_t length) {
    constexpr std::size_t kHeaderBytes = 32;
    if (length < kHeaderBytes || ReadWord(bytes) != FourCc("DXBC")) return {};
    const std::uint32_t chunks = ReadWord(bytes + 28);
    // Dividing the space left avoids the overflow that `chunks * 4` could have. A 40-byte
    // container has room for (40 - 32) / 4 = 2 offsets, so a count of 3 is refused.
    if (chunks > (length - kHeaderBytes) / 4) return {};
    for (std::uint32_t i = 0; i < chunks; ++i) {
        const std::uint32_t offset = ReadWord(bytes + kHeaderBytes + 4 * i);
        // `length` is at least 32 here, so the subtraction cannot wrap. The 8 bytes are the
        // chunk's tag and size, which are read next.
        if (offset > length - 8) return {};
        const std::uint32_t tag = ReadWord(bytes + offset);
        const std::uint32_t size = ReadWord(bytes + offset + 4);
        // `offset` is at most `length - 8`, so this difference cannot wrap either. A size that is
        // no multiple of 4 would not fill whole tokens.
        if (size > length - offset - 8 || size % 4 != 0) return {};
        if (tag == FourCc("SHEX") || tag == FourCc("SHDR")) {
            std::vector<std::uint32_t> tokens(size / 4);
            std::memcpy(tokens.data(), bytes + offset + 8, size);
            return tokens;
        }
    }
    return {};
}

// How many tokens the operand at the front of `tokens` takes, with its extended
// tokens, immediate values and indices; none when it runs past the instruction.
std::optional<std::size_t> OperandLength(std::span<const std::uint32_t> tokens) {
    if (tokens.empty()) return std::nullopt;
    const std::uint32_t token = tokens[0];
    std::size_t length = 1;
    // The top bit of a token says that another extended token follows, so the chain is followed
    // until a token has it clear.
    for (bool extended = (token >> 31) != 0; extended; ++length) {
        if (length >= tokens.size()) return std::nullopt;
        extended = (tokens[length] >> 31) != 0;
    }
    const std::uint32_t componentsField = token & 3;
    const std::size_t components = componentsField == 1 ? 1 : componentsField == 2 ? 4 : 0;
    const std::uint32_t type = (token >> 12) & 0xFF;
    if (type == kOperandImmediate32) length += components;
    if (type == kOperandImmediate64) length += 2 * components;
    const std::uint32_t dimensions = (token >> 20) & 3;
    for (std::uint32_t d = 0; d < dimensions; ++d) {
        const std::uint32_t representation = (token >> (22 + 3 * d)) & 7;
        const bool relative = representation >= 2;
        // An index is one token, two for a 64-bit immediate, or none when it is purely relative. A
        // relative index is followed by a whole operand, measured by recursion. With
        // representation 3 and a nested operand of 2 tokens, the total is 1 + 1 + 2 = 4.
        length += representation == 1 || representation == 4 ? 2 : representation == 3 ? 1 : relative ? 0 : 1;
        if (relative) {
            if (length >= tokens.size()) return std::nullopt;
            const auto index = OperandLength(tokens.subspan(length));
            if (!index) return std::nullopt;
            length += *index;
        }
    }
    if (length > tokens.size()) return std::nullopt;
    return length;
}

// The register bit of the UAV that one ld_uav_typed reads: dest, address, then the UAV.
std::uint64_t LoadedSlot(std::span<const std::uint32_t> instruction) {
    std::size_t at = 1;
    for (bool extended = (instruction[0] >> 31) != 0; extended && at < instruction.size(); ++at) {
        extended = (instruction[at] >> 31) != 0;
    }
    for (int operand = 0; operand < 2; ++operand) {
        // `at` may have passed the end, and `subspan` requires an offset within the span. The
        // clamp turns that case into an empty span, for which `OperandLength` returns nothing.
        const auto length = OperandLength(instruction.subspan(std::min(at, instruction.size())));
        if (!length) return kEverySlot;
        at += *length;
    }
    if (at + 1 >= instruction.size()) return kEverySlot;
    const std::uint32_t uav = instruction[at];
    // The register is known only with one plain immediate index. For example, 0x0011E000 has type
    // 0x1E, one dimension and representation 0; if the next token is 3, the result is bit 3, or 8.
    // Registers from 64 up have no bit, and shifting that far would be undefined, so they give all
    // bits.
    const bool immediateIndex = ((uav >> 20) & 3) == 1 && ((uav >> 22) & 7) == 0;
    if (((uav >> 12) & 0xFF) != kOperandUav || !immediateIndex || instruction[at + 1] >= 64) return kEverySlot;
    return std::uint64_t{1} << instruction[at + 1];
}

}  // namespace

std::uint64_t TypedUavLoadSlots(const void* bytecode, std::size_t length) {
    if (!bytecode) return 0;
    const std::vector<std::uint32_t> program = ProgramTokens(static_cast<const unsigned char*>(bytecode), length);
    const std::span<const std::uint32_t> tokens(program);
    std::uint64_t slots = 0;
    // The version and length tokens come first.
    std::size_t at = 2;
    while (at < tokens.size()) {
        const std::uint32_t opcode = tokens[at] & 0x7FF;
        std::size_t instructionLength = (tokens[at] >> 24) & 0x7F;
        // Custom data blocks keep their length in the second token, since the 7-bit field in the
        // first holds at most 127.
        if (opcode == kOpcodeCustomData) instructionLength = at + 1 < tokens.size() ? tokens[at + 1] : 0;
        // A zero length would loop forever and one that is too long would read past the end. Slots
        // found before this point are dropped as well.
        if (instructionLength == 0 || instructionLength > tokens.size() - at) return 0;
        if (opcode == kOpcodeLdUavTyped) slots |= LoadedSlot(tokens.subspan(at, instructionLength));
        at += instructionLength;
    }
    return slots;
}

}  // namespace wgc::test
