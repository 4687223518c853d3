#pragma once

#include <string_view>
#include <vector>

#include "assembler_state.h"

namespace wgc::dxbc {

// ".binding t0, name, float4", ".binding cb0, name" and ".field cb0, name, uint" give the names that
// reflection reports. They may appear anywhere; resolve_bindings matches them to the declarations.
bool is_binding_directive(std::string_view mnemonic);

void record_binding_directive(AssemblerState& state, std::string_view mnemonic,
                              const std::vector<std::string_view>& operands, int line);

void resolve_bindings(AssemblerState& state);

}  // namespace wgc::dxbc
