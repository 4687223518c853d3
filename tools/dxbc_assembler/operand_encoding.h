#pragma once

#include <cstdint>
#include <vector>

#include "assembler_state.h"
#include "instruction_table.h"
#include "operand.h"

namespace wgc::dxbc {

// Appends the tokens of one instruction operand, after checking that the register is declared
// and that its components fit the role.
void encode_operand(AssemblerState& state, const Operand& operand, OperandRole role, const InstructionInfo& info,
                    int line, std::vector<std::uint32_t>& out);

// Bits x=1, y=2, z=4, w=8 of a write mask, whose letters must come in that order.
std::uint32_t parse_write_mask(const Operand& operand, int line);

}  // namespace wgc::dxbc
