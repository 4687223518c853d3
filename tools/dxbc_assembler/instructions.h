#pragma once

#include <string_view>
#include <vector>

#include "assembler_state.h"
#include "instruction_table.h"

namespace wgc::dxbc {

// suffix: the parenthesised groups written right after the mnemonic, e.g. "(texture2d)(uint,uint,uint,uint)".
void assemble_instruction(AssemblerState& state, const InstructionInfo& info, std::string_view suffix,
                          const std::vector<std::string_view>& operands, int line);

}  // namespace wgc::dxbc
