/*
 * Splits declaration lines from instructions by mnemonic and assembles them into the shared state,
 * throwing AssemblyError on bad input.
 */
#pragma once

#include <string_view>
#include <vector>

#include "assembler_state.h"

namespace wgc::dxbc {

bool is_declaration(std::string_view mnemonic);

void assemble_declaration(AssemblerState& state, std::string_view mnemonic,
                          const std::vector<std::string_view>& operands, int line);

}  // namespace wgc::dxbc
