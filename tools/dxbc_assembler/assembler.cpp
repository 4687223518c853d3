/*
 * Assembles source lines into a shader module in one pass followed by a closing stage. Each line
 * is split into mnemonic, suffix and operands, then sent to the binding, declaration or
 * instruction code, all of which add to one AssemblerState. Once the lines are used up, the open
 * blocks are checked, names are matched to declarations and the program length is filled in. The
 * first fault throws, so a module is returned only for a source that passed every check.
 */
#include "assembler.h"

#include <cctype>
#include <string_view>
#include <vector>

#include "assembler_state.h"
#include "assembly_error.h"
#include "binding_directives.h"
#include "declarations.h"
#include "instructions.h"
#include "program_tokens.h"
#include "text_scan.h"

namespace wgc::dxbc {

namespace {

struct Statement {
    std::string_view mnemonic;
    std::string_view suffix;  // parenthesised groups written right after the mnemonic
    std::vector<std::string_view> operands;
};

// For "op(a)(b) r0, r1" the mnemonic is "op", the suffix "(a)(b)" and the rest "r0, r1" goes to
// split_top_level. The views point into the caller's text, which must outlive the statement.
Statement split_statement(std::string_view text, int line) {
    auto is_word_char = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; };
    std::size_t end = text.starts_with('.') ? 1 : 0;
    while (end < text.size() && is_word_char(text[end])) ++end;
    std::size_t suffix_end = end;
    while (suffix_end < text.size() && text[suffix_end] == '(') {
        auto close = text.find(')', suffix_end);
        if (close == std::string_view::npos) throw AssemblyError(line, "unclosed parenthesis");
        suffix_end = close + 1;
    }
    // Rejects text that starts with neither a word character nor a dot, and anything but a blank
    // straight after the word or its groups, such as "op,r0".
    if (end == 0 || (suffix_end < text.size() && text[suffix_end] != ' ' && text[suffix_end] != '\t')) {
        throw AssemblyError(line, "cannot read " + quoted(text));
    }
    Statement statement{text.substr(0, end), text.substr(end, suffix_end - end), {}};
    std::string_view rest = trim(text.substr(suffix_end));
    if (!rest.empty()) statement.operands = split_top_level(rest, line);
    return statement;
}

void check_closed(const AssemblerState& state, int last_line) {
    if (!state.openBlocks.empty()) {
        // The last entry is the innermost open block, so the error names the line that opened it.
        auto [flow, line] = state.openBlocks.back();
        throw AssemblyError(line, flow == Flow::OpenLoop ? "'loop' is never closed" : "'if_nz' is never closed");
    }
    if (!state.threadGroupDeclared) throw AssemblyError(last_line, "the shader has no dcl_thread_group");
}

}  // namespace

// Compares register files rather than kinds, because typed and structured UAVs share one range of
// slots. The result points into module.resources, so do not hold it while that list changes.
DeclaredResource* AssemblerState::find_resource(RegisterFile file, std::uint32_t slot) {
    for (auto& resource : module.resources) {
        if (register_file_of(resource.kind) == file && resource.slot == slot) return &resource;
    }
    return nullptr;
}

ShaderModule assemble(const std::vector<SourceLine>& lines) {
    if (lines.empty()) throw AssemblyError(1, "the source is empty");
    if (lines.front().text != "cs_5_0") throw AssemblyError(lines.front().number, "the source must begin with cs_5_0");

    AssemblerState state;
    // The second token is a placeholder for the program length.
    state.module.program = {tokens::kComputeShader50, 0};
    for (std::size_t i = 1; i < lines.size(); ++i) {
        int line = lines[i].number;
        Statement statement = split_statement(lines[i].text, line);
        if (is_binding_directive(statement.mnemonic)) {
            if (!statement.suffix.empty()) throw AssemblyError(line, "cannot read " + quoted(lines[i].text));
            record_binding_directive(state, statement.mnemonic, statement.operands, line);
        } else if (is_declaration(statement.mnemonic)) {
            if (!statement.suffix.empty()) throw AssemblyError(line, "cannot read " + quoted(lines[i].text));
            assemble_declaration(state, statement.mnemonic, statement.operands, line);
        } else if (const InstructionInfo* info = find_instruction(statement.mnemonic)) {
            assemble_instruction(state, *info, statement.suffix, statement.operands, line);
        } else {
            throw AssemblyError(line, "unknown opcode " + quoted(statement.mnemonic));
        }
    }
    check_closed(state, lines.back().number);
    // Has to wait for the last line: a directive may precede its declaration, and the constant
    // reads that mark fields as used are complete only now.
    resolve_bindings(state);
    // The length counts all tokens including these first two, so 10 tokens after them give 12.
    state.module.program[1] = static_cast<std::uint32_t>(state.module.program.size());
    return std::move(state.module);
}

}  // namespace wgc::dxbc
