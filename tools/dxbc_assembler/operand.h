#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wgc::dxbc {

enum class RegisterFile { Temp, ThreadId, ConstantBuffer, Texture, Uav, Immediate, Null };

// Values of the modifier field of the extended operand token.
enum class SourceModifier : std::uint32_t { None = 0, Neg = 1, Abs = 2, AbsNeg = 3 };

// One operand as written, before its role in an instruction gives the components a meaning
// (write mask, swizzle or single component).
struct Operand {
    RegisterFile file = RegisterFile::Null;
    std::uint32_t index = 0;
    std::uint32_t element = 0;  // the bracketed vector of cb#[n]
    std::string components;     // the letters after the dot; empty when there is no dot
    SourceModifier modifier = SourceModifier::None;
    std::vector<std::uint32_t> values;  // of l(...)
    std::string text;
};

Operand parse_operand(std::string_view text, int line);

// t#, u# or cb#, as named by declarations of bindings.
struct Slot {
    RegisterFile file;
    std::uint32_t index;
};
Slot parse_slot(std::string_view text, int line);

std::string slot_name(RegisterFile file, std::uint32_t index);

}  // namespace wgc::dxbc
