/*
 * Turns one dcl_ line of cs_5_0 assembly into program tokens, and records in AssemblerState what
 * the later instructions are checked against. assemble_declaration picks a branch by mnemonic,
 * checks the operand count, then either appends the tokens itself or passes the operands to a
 * declare_ helper. The helpers validate the text before they append to state.module.program, and
 * those that bind a slot also add a DeclaredResource. Declarations must precede the first
 * instruction, because operand encoding looks up the temp count, the thread ID mask and the
 * resources stored here.
 */
#include "declarations.h"

#include <string>

#include "assembly_error.h"
#include "operand.h"
#include "operand_encoding.h"
#include "program_tokens.h"
#include "text_scan.h"

namespace wgc::dxbc {

namespace {

using tokens::Components;

// Register counts and limits of a cs_5_0 shader.
constexpr std::uint32_t kTextureSlots = 128;
constexpr std::uint32_t kUavSlots = 8;
constexpr std::uint32_t kConstantBufferSlots = 14;
constexpr std::uint32_t kConstantBufferVectors = 4096;
constexpr std::uint32_t kTemps = 4096;
constexpr std::uint32_t kThreadsPerGroup = 1024;
constexpr std::uint32_t kThreadGroupZ = 64;
constexpr std::uint32_t kMaxStructureStride = 2048;

// The match is exact, so after this call the caller may index operands[0] to operands[count - 1]
// without another size check.
void expect_operands(std::string_view mnemonic, const std::vector<std::string_view>& operands, std::size_t count,
                     int line) {
    if (operands.size() != count) {
        throw AssemblyError(line, quoted(mnemonic) + " takes " + std::to_string(count) +
                                      (count == 1 ? " operand, " : " operands, ") + std::to_string(operands.size()) +
                                      " given");
    }
}

// The flag belongs to AssemblerState and outlives the call: the first use sets it, and a second
// use with the same flag throws.
void declare_once(bool& declared, std::string_view mnemonic, int line) {
    if (declared) throw AssemblyError(line, quoted(mnemonic) + " appears twice");
    declared = true;
}

// A slot is unique within its register file, not across files: t0 and u0 can coexist, while a
// typed and a structured UAV on u0 collide. The error points at the second declaration, whose line
// is in resource.line.
void add_resource(AssemblerState& state, RegisterFile file, DeclaredResource resource) {
    if (state.find_resource(file, resource.slot) != nullptr) {
        throw AssemblyError(resource.line, slot_name(file, resource.slot) + " is declared twice");
    }
    state.module.resources.push_back(std::move(resource));
}

// Accepts a bare register only: no components, no minus sign or absolute bars, and an index below
// slots. With the 8 UAV slots, u7 passes and u8 throws.
Operand parse_slot_operand(std::string_view text, RegisterFile file, std::uint32_t slots, int line) {
    Operand operand = parse_operand(text, line);
    if (operand.file != file || !operand.components.empty() || operand.modifier != SourceModifier::None ||
        operand.index >= slots) {
        throw AssemblyError(line, "bad register " + quoted(text));
    }
    return operand;
}

// "(float,float,float,float) t0": the four return types must agree.
std::pair<ReturnType, std::string_view> split_return_types(std::string_view text, int line) {
    // The first ')' ends the type group and the rest is the register. As the text must start with
    // '(', close is at least 1 and close - 1 cannot wrap.
    auto close = text.find(')');
    if (!text.starts_with('(') || close == std::string_view::npos) {
        throw AssemblyError(line, "expected (T,T,T,T) before the register");
    }
    auto names = split_top_level(text.substr(1, close - 1), line);
    std::string_view first = names[0];
    // Both the count and the names must hold: (float,float) fails on the count, and
    // (float,float,uint,float) fails at the third name.
    bool uniform = names.size() == 4;
    for (auto name : names) uniform = uniform && name == first;
    if (!uniform || (first != "float" && first != "uint")) {
        throw AssemblyError(line, "the return types must be (float,float,float,float) or (uint,uint,uint,uint)");
    }
    return {first == "float" ? ReturnType::Float : ReturnType::Uint, trim(text.substr(close + 1))};
}

// Shared by t# and typed u# declarations, which differ in opcode, operand type and slot limit. The
// opcode token gives a length of 4, so exactly three tokens must follow it: operand, slot index
// and return types.
void declare_typed_texture(AssemblerState& state, std::uint32_t opcode, RegisterFile file, std::uint32_t slots,
                           ResourceKind kind, std::string_view text, int line) {
    auto [type, register_text] = split_return_types(text, line);
    Operand operand = parse_slot_operand(register_text, file, slots, line);
    std::uint32_t operand_type = file == RegisterFile::Texture ? tokens::kOperandTexture : tokens::kOperandUav;
    auto& program = state.module.program;
    program.push_back(
        tokens::opcode(opcode, 4, tokens::resource_dimension_control(tokens::kResourceDimensionTexture2D)));
    program.push_back(tokens::operand(operand_type, Components::Zero, 0, 1));
    program.push_back(operand.index);
    program.push_back(tokens::declared_return_types(static_cast<std::uint32_t>(type)));
    // assemble_instruction compares the type stored here with the one written on an indexable
    // load. The size is 0 because these kinds carry neither a vector count nor a stride.
    add_resource(state, file, {kind, operand.index, type, 0, line});
}

// The bracket holds a count here, not an element as in an instruction: cb0[3] declares three
// vectors, so later reads may use cb0[0] to cb0[2].
void declare_constant_buffer(AssemblerState& state, const std::vector<std::string_view>& operands, int line) {
    Operand operand = parse_operand(operands[0], line);
    if (operand.file != RegisterFile::ConstantBuffer || !operand.components.empty() ||
        operand.modifier != SourceModifier::None || operand.index >= kConstantBufferSlots) {
        throw AssemblyError(line, "bad register " + quoted(operands[0]));
    }
    if (operand.element == 0 || operand.element > kConstantBufferVectors) {
        throw AssemblyError(line, "a constant buffer holds 1 to 4096 vectors: " + quoted(operands[0]));
    }
    if (operands[1] != "immediateIndexed") throw AssemblyError(line, "only immediateIndexed is supported");
    auto& program = state.module.program;
    program.push_back(tokens::opcode(0x59, 4));
    // The index dimension of 2 announces the two numbers that follow, the slot and then the vector
    // count.
    program.push_back(tokens::operand(tokens::kOperandConstantBuffer, Components::Four,
                                      tokens::swizzle_selection(tokens::kSwizzleXyzw), 2));
    program.push_back(operand.index);
    program.push_back(operand.element);
    // The vector count becomes the resource's size, which encode_source uses as the upper bound
    // for the element of a read.
    add_resource(state, RegisterFile::ConstantBuffer,
                 {ResourceKind::ConstantBuffer, operand.index, ReturnType::Uint, operand.element, line});
}

void declare_structured_uav(AssemblerState& state, const std::vector<std::string_view>& operands, int line) {
    Operand operand = parse_slot_operand(operands[0], RegisterFile::Uav, kUavSlots, line);
    std::uint32_t stride = parse_unsigned(operands[1], line, "stride");
    // Zero needs its own test because 0 % 4 is 0. A stride of 12 passes, while 6 and 2052 throw.
    if (stride == 0 || stride % 4 != 0 || stride > kMaxStructureStride) {
        throw AssemblyError(line, "a stride is a multiple of 4 from 4 to 2048: " + quoted(operands[1]));
    }
    auto& program = state.module.program;
    program.push_back(tokens::opcode(0x9E, 4));
    program.push_back(tokens::operand(tokens::kOperandUav, Components::Zero, 0, 1));
    program.push_back(operand.index);
    program.push_back(stride);
    // The meaning of size depends on the kind: a stride in bytes here, a number of vectors for a
    // constant buffer.
    add_resource(state, RegisterFile::Uav,
                 {ResourceKind::StructuredUav, operand.index, ReturnType::Uint, stride, line});
}

void declare_input(AssemblerState& state, std::string_view text, int line) {
    Operand operand = parse_operand(text, line);
    if (operand.file != RegisterFile::ThreadId || operand.modifier != SourceModifier::None) {
        throw AssemblyError(line, "bad register " + quoted(text) + ": only vThreadID is supported");
    }
    // The mask doubles as the record that dcl_input was seen. This works because parse_write_mask
    // throws rather than return 0.
    if (state.threadIdMask != 0) throw AssemblyError(line, "'dcl_input' appears twice");
    std::uint32_t mask = parse_write_mask(operand, line);
    // Bits 0 to 2 stand for x, y and z, so .xyz gives 7 and is accepted, while a w sets bit 3 and
    // throws.
    if ((mask & 0x8) != 0) throw AssemblyError(line, "vThreadID has no w: " + quoted(text));
    state.threadIdMask = mask;
    state.module.program.push_back(tokens::opcode(0x5F, 2));
    // Dimension 0 means that no index follows the operand token, hence the instruction length of
    // 2.
    state.module.program.push_back(
        tokens::operand(tokens::kOperandThreadId, Components::Four, tokens::mask_selection(mask), 0));
}

void declare_thread_group(AssemblerState& state, const std::vector<std::string_view>& operands, int line) {
    declare_once(state.threadGroupDeclared, "dcl_thread_group", line);
    ThreadGroupSize size{parse_unsigned(operands[0], line, "thread count"),
                         parse_unsigned(operands[1], line, "thread count"),
                         parse_unsigned(operands[2], line, "thread count")};
    // The product is evaluated only once each factor is within its own limit, and in 64 bits, so
    // it cannot wrap. 32, 32, 1 gives 1024 threads and passes; 32, 32, 2 gives 2048 and throws.
    bool fits = size.x >= 1 && size.y >= 1 && size.z >= 1 && size.x <= kThreadsPerGroup &&
                size.y <= kThreadsPerGroup && size.z <= kThreadGroupZ &&
                static_cast<std::uint64_t>(size.x) * size.y * size.z <= kThreadsPerGroup;
    if (!fits) throw AssemblyError(line, "a thread group has 1 to 1024 threads, at most 64 in z");
    state.module.threadGroup = size;
    auto& program = state.module.program;
    program.push_back(tokens::opcode(0x9B, 4));
    // The three counts follow the opcode as plain numbers, without an operand token.
    program.insert(program.end(), {size.x, size.y, size.z});
}

}  // namespace

// Only the prefix is tested, so a misspelt dcl_ name counts as a declaration too;
// assemble_declaration is what rejects it.
bool is_declaration(std::string_view mnemonic) { return mnemonic.starts_with("dcl_"); }

void assemble_declaration(AssemblerState& state, std::string_view mnemonic,
                          const std::vector<std::string_view>& operands, int line) {
    // assemble_instruction sets this flag after it has appended its tokens.
    if (state.instructionSeen) throw AssemblyError(line, "declarations must come before the first instruction");
    auto& program = state.module.program;
    if (mnemonic == "dcl_globalFlags") {
        expect_operands(mnemonic, operands, 1, line);
        if (operands[0] != "refactoringAllowed") throw AssemblyError(line, "only refactoringAllowed is supported");
        declare_once(state.globalFlagsDeclared, mnemonic, line);
        // The flag travels in the control bits of the opcode token, so the declaration is a single
        // token long.
        program.push_back(tokens::opcode(0x6A, 1, tokens::kControlRefactoringAllowed));
    } else if (mnemonic == "dcl_constantbuffer") {
        expect_operands(mnemonic, operands, 2, line);
        declare_constant_buffer(state, operands, line);
    } else if (mnemonic == "dcl_resource_texture2d") {
        expect_operands(mnemonic, operands, 1, line);
        declare_typed_texture(state, 0x58, RegisterFile::Texture, kTextureSlots, ResourceKind::Texture2D,
                              operands[0], line);
    } else if (mnemonic == "dcl_uav_typed_texture2d") {
        expect_operands(mnemonic, operands, 1, line);
        declare_typed_texture(state, 0x9C, RegisterFile::Uav, kUavSlots, ResourceKind::TypedUavTexture2D,
                              operands[0], line);
    } else if (mnemonic == "dcl_uav_structured") {
        expect_operands(mnemonic, operands, 2, line);
        declare_structured_uav(state, operands, line);
    } else if (mnemonic == "dcl_input") {
        expect_operands(mnemonic, operands, 1, line);
        declare_input(state, operands[0], line);
    } else if (mnemonic == "dcl_temps") {
        expect_operands(mnemonic, operands, 1, line);
        // The test is for presence, not for a nonzero value: dcl_temps 0 also counts as declared,
        // and check_temp then refuses any r#.
        if (state.tempCount) throw AssemblyError(line, "'dcl_temps' appears twice");
        std::uint32_t count = parse_unsigned(operands[0], line, "temp count");
        // The limit is inclusive: 4096 temps are r0 to r4095.
        if (count > kTemps) throw AssemblyError(line, "at most 4096 temps");
        state.tempCount = count;
        program.push_back(tokens::opcode(0x68, 2));
        program.push_back(count);
    } else if (mnemonic == "dcl_thread_group") {
        expect_operands(mnemonic, operands, 3, line);
        declare_thread_group(state, operands, line);
    } else {
        throw AssemblyError(line, "unknown declaration " + quoted(mnemonic));
    }
}

}  // namespace wgc::dxbc
