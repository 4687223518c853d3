/*
 * Packs the 32-bit words of a tokenized shader program from their fields at compile time. An
 * instruction starts with an opcode token, and each operand with an operand token whose selection
 * bits come from one of the *_selection helpers. In both, bit 31 announces that an extended token
 * follows. The helpers only shift and OR, so a caller must keep every value within its field.
 */
#pragma once

#include <cstdint>

// Bit layouts of the tokenized program format that the assembler writes.
namespace wgc::dxbc::tokens {

constexpr std::uint32_t kComputeShader50 = 0x00050050;

// Length sits in bits 24 to 30, so opcode(1, 3) gives 0x03000001.
constexpr std::uint32_t opcode(std::uint32_t op, std::uint32_t length, std::uint32_t controls = 0,
                               bool extended = false) {
    return op | controls | (length << 24) | (extended ? 0x80000000u : 0u);
}
// The largest value of the seven length bits; 128 would set bit 31 and read as an extended token.
constexpr std::uint32_t kMaxInstructionLength = 127;

constexpr std::uint32_t kControlTestNonZero = 1u << 18;
constexpr std::uint32_t kControlRefactoringAllowed = 1u << 11;
// Starts at bit 11, the bit kControlRefactoringAllowed also uses, so what the control bits mean
// depends on the opcode.
constexpr std::uint32_t resource_dimension_control(std::uint32_t dimension) { return dimension << 11; }

// Operand token fields.
enum class Components : std::uint32_t { Zero = 0, One = 1, Four = 2 };
enum class Selection : std::uint32_t { Mask = 0, Swizzle = 1, Select1 = 2 };

constexpr std::uint32_t kOperandTemp = 0;
constexpr std::uint32_t kOperandImmediate32 = 4;
constexpr std::uint32_t kOperandTexture = 7;
constexpr std::uint32_t kOperandConstantBuffer = 8;
constexpr std::uint32_t kOperandNull = 13;
constexpr std::uint32_t kOperandUav = 30;
constexpr std::uint32_t kOperandThreadId = 32;

// A four-component temp with swizzle 0xE4 and one index becomes 2 | 0xE44 | 0x100000 = 0x00100E46.
constexpr std::uint32_t operand(std::uint32_t type, Components components, std::uint32_t selection_bits,
                                std::uint32_t index_dimension, bool extended = false) {
    return static_cast<std::uint32_t>(components) | selection_bits | (type << 12) | (index_dimension << 20) |
           (extended ? 0x80000000u : 0u);
}
constexpr std::uint32_t mask_selection(std::uint32_t mask) {
    return (static_cast<std::uint32_t>(Selection::Mask) << 2) | (mask << 4);
}
constexpr std::uint32_t swizzle_selection(std::uint32_t swizzle) {
    return (static_cast<std::uint32_t>(Selection::Swizzle) << 2) | (swizzle << 4);
}
constexpr std::uint32_t select1_selection(std::uint32_t component) {
    return (static_cast<std::uint32_t>(Selection::Select1) << 2) | (component << 4);
}
// Two bits per component, x lowest: 0, 1, 2, 3 pack to 0b11100100.
constexpr std::uint32_t kSwizzleXyzw = 0xE4;

constexpr std::uint32_t modifier_token(std::uint32_t modifier) { return (modifier << 6) | 1u; }

// Extended opcode tokens of the indexable loads.
constexpr std::uint32_t kResourceDimensionTexture2D = 3;
// With more set, another extended token must follow this one.
constexpr std::uint32_t resource_dimension_token(std::uint32_t dimension, bool more) {
    return 2u | (dimension << 6) | (more ? 0x80000000u : 0u);
}
// Repeats one type for all four components: type 5 gives 0x00155543.
constexpr std::uint32_t return_type_token(std::uint32_t type) {
    return 3u | (type << 6) | (type << 10) | (type << 14) | (type << 18);
}
// The return-type DWORD of dcl_resource and dcl_uav_typed: four 4-bit fields.
constexpr std::uint32_t declared_return_types(std::uint32_t type) {
    return type | (type << 4) | (type << 8) | (type << 12);
}

}  // namespace wgc::dxbc::tokens
