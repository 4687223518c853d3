#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "shader_module.h"

namespace wgc::dxbc {

enum class OperandRole {
    Destination,     // r# with a write mask, or null
    Source,          // r#, vThreadID, cb#[n] or l(...), with a swizzle or one component
    Resource,        // the t# or u# an indexable load reads, with a full swizzle
    UavDestination,  // the u# a store writes, with a write mask
};

// How an instruction shapes the control flow, so that blocks can be checked to nest.
enum class Flow { Straight, OpenIf, CloseIf, OpenLoop, CloseLoop, BreakFromLoop };

struct InstructionInfo {
    std::string_view mnemonic;
    std::uint32_t opcode;
    std::uint32_t controls;
    std::vector<OperandRole> roles;
    Flow flow = Flow::Straight;
    bool indexable = false;          // spelled with (dimension)(return types) and encoded with both extended tokens
    ResourceKind resource = ResourceKind::Texture2D;  // what a Resource or UavDestination operand must be
};

// Null for every mnemonic the assembler does not support.
const InstructionInfo* find_instruction(std::string_view mnemonic);

}  // namespace wgc::dxbc
