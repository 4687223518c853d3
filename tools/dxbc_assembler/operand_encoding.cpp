/*
 * Checks a parsed operand against its role and the declarations so far, then appends its tokens.
 * encode_operand selects the encoder for the role, and each encoder emits an operand token, an
 * optional modifier token, then the register indices or immediate values. AssemblerState supplies
 * the temp count, the thread ID mask and the declared resources, so the declarations must already
 * have been assembled. Reading a constant buffer also records in the state which components were
 * used.
 */
#include "operand_encoding.h"

#include <string>

#include "assembly_error.h"
#include "program_tokens.h"
#include "text_scan.h"

namespace wgc::dxbc {

namespace {

using tokens::Components;

// parse_register has already limited the letters to x, y, z and w, so the search always succeeds
// and returns 0 to 3.
std::uint32_t component_index(char letter) {
    return static_cast<std::uint32_t>(std::string_view("xyzw").find(letter));
}

// A missing dcl_temps and an index beyond its count both fail: after dcl_temps 2, r1 is valid and
// r2 throws.
void check_temp(const AssemblerState& state, const Operand& operand, int line) {
    if (!state.tempCount || operand.index >= *state.tempCount) {
        std::string declared =
            state.tempCount ? "dcl_temps declares " + std::to_string(*state.tempCount) : "there is no dcl_temps";
        throw AssemblyError(line, "bad register " + quoted(operand.text) + ": " + declared);
    }
}

// One letter selects a component; four form a swizzle.
std::uint32_t source_selection(const Operand& operand, int line) {
    const std::string& letters = operand.components;
    if (letters.size() == 1) return tokens::select1_selection(component_index(letters[0]));
    if (letters.size() == 4) {
        std::uint32_t swizzle = 0;
        // Two bits per letter, the first letter lowest: xyzw gives 0 + 4 + 32 + 192 = 228, or
        // 0xE4.
        for (std::size_t i = 0; i < 4; ++i) swizzle |= component_index(letters[i]) << (2 * i);
        return tokens::swizzle_selection(swizzle);
    }
    throw AssemblyError(line, "a source takes 1 or 4 components: " + quoted(operand.text));
}

// Writes the operand token and, if needed, the modifier token, but no indices. The caller must
// push exactly as many as dimension announces, and only after this call, because the modifier
// comes before them.
void append_source_register(std::uint32_t type, std::uint32_t dimension, const Operand& operand, int line,
                            std::vector<std::uint32_t>& out) {
    bool modified = operand.modifier != SourceModifier::None;
    out.push_back(tokens::operand(type, Components::Four, source_selection(operand, line), dimension, modified));
    if (modified) out.push_back(tokens::modifier_token(static_cast<std::uint32_t>(operand.modifier)));
}

void encode_source(AssemblerState& state, const Operand& operand, int line, std::vector<std::uint32_t>& out) {
    switch (operand.file) {
        case RegisterFile::Immediate:
            // The component count tells a reader how many values follow, so l(1) takes two tokens
            // and an immediate of four values takes five.
            out.push_back(tokens::operand(tokens::kOperandImmediate32,
                                          operand.values.size() == 1 ? Components::One : Components::Four, 0, 0));
            out.insert(out.end(), operand.values.begin(), operand.values.end());
            return;
        case RegisterFile::Temp:
            check_temp(state, operand, line);
            append_source_register(tokens::kOperandTemp, 1, operand, line, out);
            out.push_back(operand.index);
            return;
        case RegisterFile::ThreadId:
            if (state.threadIdMask == 0) throw AssemblyError(line, "vThreadID is used without dcl_input");
            // Each letter must be covered by the mask from dcl_input: after vThreadID.xy the mask
            // is 3, and a read of .z tests bit 4 and throws.
            for (char letter : operand.components) {
                if ((state.threadIdMask & (1u << component_index(letter))) == 0) {
                    throw AssemblyError(line, "component " + std::string(1, letter) +
                                                  " of vThreadID is not declared: " + quoted(operand.text));
                }
            }
            append_source_register(tokens::kOperandThreadId, 0, operand, line, out);
            return;
        case RegisterFile::ConstantBuffer: {
            const DeclaredResource* buffer = state.find_resource(operand.file, operand.index);
            if (buffer == nullptr) throw AssemblyError(line, quoted(operand.text) + " is not declared");
            // The declared size is a count, so the last valid element is size - 1.
            if (operand.element >= buffer->size) {
                throw AssemblyError(line, "bad register " + quoted(operand.text) + ": cb" +
                                              std::to_string(operand.index) + " holds " +
                                              std::to_string(buffer->size) + " vectors");
            }
            append_source_register(tokens::kOperandConstantBuffer, 2, operand, line, out);
            out.push_back(operand.index);
            out.push_back(operand.element);
            // Reads are recorded as flat component numbers, four per vector: cb0[2].y is 4 * 2 + 1
            // = 9. All letters of a swizzle are recorded, even those the destination's write mask
            // discards.
            for (char letter : operand.components) {
                state.constantReads[operand.index].insert(4 * operand.element + component_index(letter));
            }
            return;
        }
        // Textures, UAVs and null end up here, as none of them can be a plain source.
        default:
            throw AssemblyError(line, "bad source register " + quoted(operand.text));
    }
}

void encode_destination(const AssemblerState& state, const Operand& operand, int line,
                        std::vector<std::uint32_t>& out) {
    if (operand.modifier != SourceModifier::None) {
        throw AssemblyError(line, "a destination takes no modifier: " + quoted(operand.text));
    }
    // Null discards the result, so it takes no mask and is written as one token without an index.
    if (operand.file == RegisterFile::Null) {
        out.push_back(tokens::operand(tokens::kOperandNull, Components::Zero, 0, 0));
        return;
    }
    if (operand.file != RegisterFile::Temp) {
        throw AssemblyError(line, "bad destination register " + quoted(operand.text));
    }
    check_temp(state, operand, line);
    out.push_back(tokens::operand(tokens::kOperandTemp, Components::Four,
                                  tokens::mask_selection(parse_write_mask(operand, line)), 1));
    out.push_back(operand.index);
}

const char* kind_name(ResourceKind kind) {
    switch (kind) {
        case ResourceKind::Texture2D: return "a texture2d";
        case ResourceKind::TypedUavTexture2D: return "a typed texture2d UAV";
        case ResourceKind::StructuredUav: return "a structured UAV";
        case ResourceKind::ConstantBuffer: return "a constant buffer";
    }
    return "";
}

// Tests the register file first, then that the slot is declared, then the declared kind. The last
// test is needed because typed and structured UAVs share the u# slots.
const DeclaredResource& find_bound_resource(AssemblerState& state, const Operand& operand, ResourceKind kind,
                                            int line) {
    bool texture_wanted = kind == ResourceKind::Texture2D;
    RegisterFile wanted = texture_wanted ? RegisterFile::Texture : RegisterFile::Uav;
    if (operand.file != wanted || operand.modifier != SourceModifier::None) {
        throw AssemblyError(line, "bad register " + quoted(operand.text) + ": expected " + kind_name(kind));
    }
    const DeclaredResource* resource = state.find_resource(operand.file, operand.index);
    if (resource == nullptr) throw AssemblyError(line, quoted(operand.text) + " is not declared");
    if (resource->kind != kind) {
        throw AssemblyError(line, quoted(operand.text) + " is not declared as " + kind_name(kind));
    }
    return *resource;
}

void encode_resource(AssemblerState& state, const Operand& operand, ResourceKind kind, int line,
                     std::vector<std::uint32_t>& out) {
    // Called for its checks alone; the encoding needs nothing from the declaration.
    find_bound_resource(state, operand, kind, line);
    // Tested here because source_selection would also accept a single letter.
    if (operand.components.size() != 4) {
        throw AssemblyError(line, "a resource takes a swizzle of 4 components: " + quoted(operand.text));
    }
    std::uint32_t type = operand.file == RegisterFile::Texture ? tokens::kOperandTexture : tokens::kOperandUav;
    out.push_back(tokens::operand(type, Components::Four, source_selection(operand, line), 1));
    out.push_back(operand.index);
}

void encode_uav_destination(AssemblerState& state, const Operand& operand, ResourceKind kind, int line,
                            std::vector<std::uint32_t>& out) {
    // The lookup comes before the mask because which masks are allowed depends on the declared
    // resource.
    const DeclaredResource& uav = find_bound_resource(state, operand, kind, line);
    std::uint32_t mask = parse_write_mask(operand, line);
    // A typed store always writes a whole texel; a structured one at most one stride.
    std::uint32_t allowed = kind == ResourceKind::TypedUavTexture2D ? 0xF : (1u << (uav.size / 4)) - 1;
    if ((kind == ResourceKind::TypedUavTexture2D && mask != 0xF) || (mask & ~allowed) != 0) {
        throw AssemblyError(line, "bad write mask for " + std::string(kind_name(kind)) + ": " + quoted(operand.text));
    }
    out.push_back(tokens::operand(tokens::kOperandUav, Components::Four, tokens::mask_selection(mask), 1));
    out.push_back(operand.index);
}

}  // namespace

// Letters must rise strictly in xyzw order: xz gives 1 + 4 = 5, while zx and xx throw. Empty
// components leave the mask at 0 and throw too, so a returned mask is never 0. Register
// declarations use this as well, for dcl_input.
std::uint32_t parse_write_mask(const Operand& operand, int line) {
    std::uint32_t mask = 0;
    // Starts below x's index of 0, so that x is accepted as the first letter.
    int previous = -1;
    for (char letter : operand.components) {
        int index = static_cast<int>(component_index(letter));
        if (index <= previous) throw AssemblyError(line, "bad write mask " + quoted(operand.text));
        previous = index;
        mask |= 1u << index;
    }
    if (mask == 0) throw AssemblyError(line, "a destination needs a write mask: " + quoted(operand.text));
    return mask;
}

// Tokens are only appended to out, so the caller must pass operands in their written order. info
// matters just for the two resource roles, where it names the kind of resource required.
void encode_operand(AssemblerState& state, const Operand& operand, OperandRole role, const InstructionInfo& info,
                    int line, std::vector<std::uint32_t>& out) {
    switch (role) {
        case OperandRole::Destination: encode_destination(state, operand, line, out); return;
        case OperandRole::Source: encode_source(state, operand, line, out); return;
        case OperandRole::Resource: encode_resource(state, operand, info.resource, line, out); return;
        case OperandRole::UavDestination: encode_uav_destination(state, operand, info.resource, line, out); return;
    }
}

}  // namespace wgc::dxbc
