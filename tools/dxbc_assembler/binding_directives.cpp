/*
 * Collects the names that a source gives to its resources and constant buffer fields, and attaches
 * them to the declarations. While lines are being read, record_binding_directive checks only what
 * a line shows by itself and queues it in the state. After the last line, resolve_bindings works
 * through the queues, where slots, types and duplicates can be judged against the declarations.
 * Every error carries the line of the directive or declaration at fault.
 */
#include "binding_directives.h"

#include <algorithm>
#include <string>

#include "assembly_error.h"
#include "operand.h"
#include "text_scan.h"

namespace wgc::dxbc {

namespace {

std::string checked_name(std::string_view text, int line) {
    if (!is_identifier(text)) throw AssemblyError(line, "bad name " + quoted(text));
    return std::string(text);
}

ElementType parse_element(std::string_view text, int line) {
    if (text == "float4") return ElementType::Float4;
    if (text == "uint") return ElementType::Uint;
    throw AssemblyError(line, "bad element type " + quoted(text) + ": float4 or uint");
}

// A typed texture with a Float return type needs float4, and one with another return type needs
// uint. A structured UAV passes only as uint with a size of 4.
bool element_fits(const DeclaredResource& resource, ElementType element) {
    switch (resource.kind) {
        case ResourceKind::Texture2D:
        case ResourceKind::TypedUavTexture2D:
            return element == (resource.returnType == ReturnType::Float ? ElementType::Float4 : ElementType::Uint);
        case ResourceKind::StructuredUav: return element == ElementType::Uint && resource.size == 4;
        case ResourceKind::ConstantBuffer: return false;
    }
    return false;
}

void attach_name(AssemblerState& state, const PendingBinding& binding) {
    DeclaredResource* resource = state.find_resource(binding.slot.file, binding.slot.index);
    std::string slot = slot_name(binding.slot.file, binding.slot.index);
    if (resource == nullptr) throw AssemblyError(binding.line, slot + " is not declared");
    if (!resource->name.empty()) throw AssemblyError(binding.line, slot + " is named twice");
    bool is_buffer = resource->kind == ResourceKind::ConstantBuffer;
    // The two flags being equal is wrong either way: a constant buffer that was given an element
    // type, or another resource that was given none.
    if (is_buffer == binding.element.has_value()) {
        throw AssemblyError(binding.line, is_buffer ? ".binding of a constant buffer takes a slot and a name"
                                                    : ".binding takes a slot, a name and an element type");
    }
    if (binding.element && !element_fits(*resource, *binding.element)) {
        throw AssemblyError(binding.line, "the element type does not match the declaration of " + slot);
    }
    // Runs before the name is stored, as the resource would otherwise collide with itself.
    for (const auto& other : state.module.resources) {
        if (other.name == binding.name) throw AssemblyError(binding.line, "the name " + quoted(binding.name) + " is used twice");
    }
    resource->name = binding.name;
    if (binding.element) resource->element = *binding.element;
}

// Fields get their offsets from the order of their directives, 4 bytes each with no gaps, so
// reordering .field lines moves the fields.
void attach_field(AssemblerState& state, const PendingField& field) {
    DeclaredResource* buffer = state.find_resource(RegisterFile::ConstantBuffer, field.constantBuffer);
    if (buffer == nullptr) {
        throw AssemblyError(field.line, slot_name(RegisterFile::ConstantBuffer, field.constantBuffer) + " is not declared");
    }
    auto& fields = buffer->fields;
    if (std::any_of(fields.begin(), fields.end(), [&](const auto& f) { return f.name == field.name; })) {
        throw AssemblyError(field.line, "the field " + quoted(field.name) + " is named twice");
    }
    std::uint32_t offset = 4 * static_cast<std::uint32_t>(fields.size());
    // Size counts 16-byte elements: with a size of 1, the fourth field ends at 12 + 4 = 16 and
    // fits, while the fifth would end at 20 and is refused.
    if (offset + 4 > 16 * buffer->size) throw AssemblyError(field.line, "the field lies beyond the constant buffer");
    // Reads are stored as 4 * element + component, which equals the offset divided by 4: offset 20
    // is number 5, component 1 of element 1. A buffer that is never read gets an empty set here,
    // so its fields are marked unused.
    const auto& reads = state.constantReads[field.constantBuffer];
    fields.push_back({field.name, offset, reads.count(offset / 4) != 0});
}

}  // namespace

bool is_binding_directive(std::string_view mnemonic) { return mnemonic == ".binding" || mnemonic == ".field"; }

void record_binding_directive(AssemblerState& state, std::string_view mnemonic,
                              const std::vector<std::string_view>& operands, int line) {
    if (mnemonic == ".field") {
        if (operands.size() != 3) throw AssemblyError(line, "'.field' takes 3 operands, " + std::to_string(operands.size()) + " given");
        Slot slot = parse_slot(operands[0], line);
        if (slot.file != RegisterFile::ConstantBuffer) throw AssemblyError(line, "a field belongs to a constant buffer");
        if (operands[2] != "uint") throw AssemblyError(line, "a field is a uint");
        state.fields.push_back({slot.index, checked_name(operands[1], line), line});
        return;
    }
    if (operands.size() != 2 && operands.size() != 3) {
        throw AssemblyError(line, "'.binding' takes 2 or 3 operands, " + std::to_string(operands.size()) + " given");
    }
    // The element type stays empty when left out. Whether that is allowed depends on the kind of
    // resource, which attach_name looks up later.
    PendingBinding binding{parse_slot(operands[0], line), checked_name(operands[1], line), std::nullopt, line};
    if (operands.size() == 3) binding.element = parse_element(operands[2], line);
    state.bindings.push_back(std::move(binding));
}

void resolve_bindings(AssemblerState& state) {
    // Queues keep source order, so when a slot or a name is given twice, the later directive is
    // the one reported.
    for (const auto& binding : state.bindings) attach_name(state, binding);
    for (const auto& field : state.fields) attach_field(state, field);
    // Looks for what is absent, which can be told only after both queues have been attached.
    for (const auto& resource : state.module.resources) {
        if (resource.name.empty()) {
            throw AssemblyError(resource.line, slot_name(register_file_of(resource.kind), resource.slot) + " has no .binding");
        }
        if (resource.kind == ResourceKind::ConstantBuffer && resource.fields.empty()) {
            throw AssemblyError(resource.line, quoted(resource.name) + " has no .field");
        }
    }
}

}  // namespace wgc::dxbc
