/*
 * Holds the supported instructions as constant data, so that one generic assembler can handle them
 * all. An entry gives the opcode, its control bits, the role of each operand in written order, and
 * the effect on block nesting. The number of roles is also the number of operands that
 * assemble_instruction demands. find_instruction searches the table by exact mnemonic.
 */
#include "instruction_table.h"

#include <array>

#include "program_tokens.h"

namespace wgc::dxbc {

namespace {

using enum OperandRole;

// These two lists must stay above kInstructions: objects in one source file are initialised in
// order of definition, and the table copies them.
const std::vector<OperandRole> kUnary = {Destination, Source};
const std::vector<OperandRole> kBinary = {Destination, Source, Source};

// A Resource role belongs with indexable set to true, because assemble_instruction reads the
// return type from the suffix when it meets that role.
const std::array kInstructions = {
    InstructionInfo{"add", 0x00, 0, kBinary},
    InstructionInfo{"and", 0x01, 0, kBinary},
    InstructionInfo{"breakc_nz", 0x03, tokens::kControlTestNonZero, {Source}, Flow::BreakFromLoop},
    InstructionInfo{"endif", 0x15, 0, {}, Flow::CloseIf},
    InstructionInfo{"endloop", 0x16, 0, {}, Flow::CloseLoop},
    InstructionInfo{"ftou", 0x1C, 0, kUnary},
    InstructionInfo{"iadd", 0x1E, 0, kBinary},
    InstructionInfo{"if_nz", 0x1F, tokens::kControlTestNonZero, {Source}, Flow::OpenIf},
    InstructionInfo{"imad", 0x23, 0, {Destination, Source, Source, Source}},
    InstructionInfo{"imul", 0x26, 0, {Destination, Destination, Source, Source}},
    InstructionInfo{"ishl", 0x29, 0, kBinary},
    InstructionInfo{"ld_indexable", 0x2D, 0, {Destination, Source, Resource}, Flow::Straight, true,
                    ResourceKind::Texture2D},
    InstructionInfo{"loop", 0x30, 0, {}, Flow::OpenLoop},
    InstructionInfo{"mov", 0x36, 0, kUnary},
    InstructionInfo{"mul", 0x38, 0, kBinary},
    InstructionInfo{"or", 0x3C, 0, kBinary},
    InstructionInfo{"ret", 0x3E, 0, {}},
    InstructionInfo{"round_pi", 0x42, 0, kUnary},
    InstructionInfo{"ult", 0x4F, 0, kBinary},
    InstructionInfo{"uge", 0x50, 0, kBinary},
    InstructionInfo{"umin", 0x54, 0, kBinary},
    InstructionInfo{"ld_uav_typed_indexable", 0xA3, 0, {Destination, Source, Resource}, Flow::Straight, true,
                    ResourceKind::TypedUavTexture2D},
    InstructionInfo{"store_uav_typed", 0xA4, 0, {UavDestination, Source, Source}, Flow::Straight, false,
                    ResourceKind::TypedUavTexture2D},
    InstructionInfo{"store_structured", 0xA8, 0, {UavDestination, Source, Source, Source}, Flow::Straight, false,
                    ResourceKind::StructuredUav},
};

}  // namespace

// The pointer refers to an entry of the constant table, so callers never free it.
const InstructionInfo* find_instruction(std::string_view mnemonic) {
    for (const auto& info : kInstructions) {
        if (info.mnemonic == mnemonic) return &info;
    }
    return nullptr;
}

}  // namespace wgc::dxbc
