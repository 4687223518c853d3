/*
 * Assembles one instruction line, guided by its table entry. assemble_instruction checks the
 * suffix and the operand count, updates the open blocks through track_flow, then lets
 * encode_operand append each operand to a local body. The opcode token goes into the program only
 * after that, because it contains the total length. An error therefore leaves no partial
 * instruction in the program, although the open blocks and recorded constant reads may already
 * have changed.
 */
#include "instructions.h"

#include <algorithm>
#include <optional>
#include <string>

#include "assembly_error.h"
#include "operand.h"
#include "operand_encoding.h"
#include "program_tokens.h"
#include "text_scan.h"

namespace wgc::dxbc {

namespace {

std::string operand_count(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " operand" : " operands");
}

// Keeps openBlocks as a stack of openers with their lines. A closer must match the innermost
// block: after if_nz and then loop, an endif throws because the loop is on top.
void track_flow(AssemblerState& state, const InstructionInfo& info, int line) {
    auto& blocks = state.openBlocks;
    auto closes = [&](Flow opener, const char* opener_name) {
        if (blocks.empty() || blocks.back().first != opener) {
            throw AssemblyError(line, quoted(info.mnemonic) + " without " + quoted(opener_name));
        }
        blocks.pop_back();
    };
    switch (info.flow) {
        case Flow::Straight: return;
        case Flow::OpenIf:
        case Flow::OpenLoop: blocks.emplace_back(info.flow, line); return;
        case Flow::CloseIf: closes(Flow::OpenIf, "if_nz"); return;
        case Flow::CloseLoop: closes(Flow::OpenLoop, "loop"); return;
        case Flow::BreakFromLoop:
            // The whole stack is searched, not just its top, because a break usually sits inside
            // an if_nz within the loop.
            if (std::none_of(blocks.begin(), blocks.end(), [](const auto& b) { return b.first == Flow::OpenLoop; })) {
                throw AssemblyError(line, quoted(info.mnemonic) + " outside a loop");
            }
            return;
    }
}

// "(texture2d)(float,float,float,float)" gives the return type, which must be one for all four components.
ReturnType parse_load_suffix(const InstructionInfo& info, std::string_view suffix, int line) {
    std::string_view dimension = "(texture2d)";
    std::string usage = quoted(info.mnemonic) + " is written " + std::string(info.mnemonic) +
                        "(texture2d)(T,T,T,T) with T float or uint";
    // The size test matters for a bare "(texture2d)": it passes both the prefix and the ')' test,
    // and indexing after the dimension would then run past its end.
    if (!suffix.starts_with(dimension) || !suffix.ends_with(')') || suffix.size() < dimension.size() + 2 ||
        suffix[dimension.size()] != '(') {
        throw AssemblyError(line, usage);
    }
    // Drops the dimension and the outer parentheses: in "(texture2d)(uint,uint,uint,uint)", 32
    // characters long, it takes 19 from position 12.
    std::string_view types = suffix.substr(dimension.size() + 1, suffix.size() - dimension.size() - 2);
    auto names = split_top_level(types, line);
    if (names.size() != 4 || std::any_of(names.begin(), names.end(), [&](auto n) { return n != names[0]; })) {
        throw AssemblyError(line, usage);
    }
    if (names[0] == "float") return ReturnType::Float;
    if (names[0] == "uint") return ReturnType::Uint;
    throw AssemblyError(line, usage);
}

}  // namespace

void assemble_instruction(AssemblerState& state, const InstructionInfo& info, std::string_view suffix,
                          const std::vector<std::string_view>& operands, int line) {
    std::optional<ReturnType> load_type;
    if (info.indexable) {
        load_type = parse_load_suffix(info, suffix, line);
    } else if (!suffix.empty()) {
        throw AssemblyError(line, quoted(info.mnemonic) + " takes no " + quoted(suffix));
    }
    if (operands.size() != info.roles.size()) {
        throw AssemblyError(line, quoted(info.mnemonic) + " takes " + operand_count(info.roles.size()) + ", " +
                                      std::to_string(operands.size()) + " given");
    }
    track_flow(state, info, line);

    std::vector<std::uint32_t> body;
    // The two extended tokens belong directly after the opcode token, so they enter the body
    // before any operand.
    if (info.indexable) {
        body.push_back(tokens::resource_dimension_token(tokens::kResourceDimensionTexture2D, true));
        body.push_back(tokens::return_type_token(static_cast<std::uint32_t>(*load_type)));
    }
    for (std::size_t i = 0; i < operands.size(); ++i) {
        Operand operand = parse_operand(operands[i], line);
        encode_operand(state, operand, info.roles[i], info, line, body);
        // The lookup cannot be null here, since encode_operand throws for an undeclared resource.
        if (info.roles[i] == OperandRole::Resource &&
            state.find_resource(operand.file, operand.index)->returnType != *load_type) {
            throw AssemblyError(line, "the return type does not match the declaration of " + quoted(operand.text));
        }
    }
    // The length includes the opcode token itself: add with three temp operands has a body of 3 *
    // 2 = 6 tokens, so the length is 7.
    std::uint32_t length = static_cast<std::uint32_t>(body.size()) + 1;
    if (length > tokens::kMaxInstructionLength) throw AssemblyError(line, "instruction too long");

    auto& program = state.module.program;
    program.push_back(tokens::opcode(info.opcode, length, info.controls, info.indexable));
    program.insert(program.end(), body.begin(), body.end());
    state.instructionSeen = true;
}

}  // namespace wgc::dxbc
