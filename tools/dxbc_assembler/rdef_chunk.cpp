/*
 * Serializes the reflection data of a shader into one byte buffer whose internal references are
 * byte offsets from its start. The header goes first, then binding descriptors and their names,
 * then constant buffers with their variables and shared type, and last the creator string. Offsets
 * not yet known are written as zero, their places remembered, and patched once the target has been
 * written. The sorted binding list and the list of name offsets run in parallel, so an index means
 * the same resource in both.
 */
#include "rdef_chunk.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "byte_writer.h"

namespace wgc::dxbc {

namespace {

constexpr std::uint32_t kTargetCs50 = 0x43530500;
constexpr std::uint32_t kRd11 = 0x31314452;
// Fifteen 32-bit fields, as put_header writes them; it doubles as the offset of the first binding
// descriptor, which follows directly.
constexpr std::uint32_t kHeaderSize = 60;
constexpr std::uint32_t kBindingSize = 32;
constexpr std::uint32_t kConstantBufferSize = 24;
constexpr std::uint32_t kVariableSize = 40;
constexpr std::uint32_t kTypeSize = 36;
constexpr std::uint32_t kMemberSize = 12;
constexpr std::uint32_t kNone = 0xFFFFFFFF;
constexpr std::string_view kCreator = "libvorla-wgc dxbc_assembler";

// D3D_SHADER_INPUT_TYPE, D3D_SRV_DIMENSION and D3D_SHADER_INPUT_FLAGS values.
constexpr std::uint32_t kInputConstantBuffer = 0;
constexpr std::uint32_t kInputTexture = 2;
constexpr std::uint32_t kInputUavTyped = 4;
constexpr std::uint32_t kInputUavStructured = 6;
constexpr std::uint32_t kReturnMixed = 6;
constexpr std::uint32_t kDimensionBuffer = 1;
constexpr std::uint32_t kDimensionTexture2D = 4;
constexpr std::uint32_t kFlagExplicitRegister = 0x1;
constexpr std::uint32_t kFlagFourComponents = 0xC;
constexpr std::uint32_t kVariableUsed = 0x2;
constexpr std::uint32_t kScalarUint = 0x00130000;  // class scalar, type uint
constexpr std::uint32_t kOneByOne = 0x00010001;

// Reflection lists textures, then UAVs, then constant buffers, each by register.
int order_of(ResourceKind kind) {
    switch (kind) {
        case ResourceKind::Texture2D: return 0;
        case ResourceKind::TypedUavTexture2D:
        case ResourceKind::StructuredUav: return 1;
        case ResourceKind::ConstantBuffer: return 2;
    }
    // Reached only by a value outside the enumerators, which then sorts last.
    return 3;
}

// Returns where the name offset goes, to be filled in once the names are written.
std::size_t put_binding(ByteWriter& out, const DeclaredResource& resource) {
    std::size_t name_place = out.put32(0);
    // A Float4 element gives 0x1 | 0xC = 0xD, any other just 0x1.
    std::uint32_t flags = kFlagExplicitRegister | (resource.element == ElementType::Float4 ? kFlagFourComponents : 0);
    // Textures and typed UAVs differ only in input type; the last field, the sample count, is
    // kNone as neither is multisampled.
    auto put_typed = [&](std::uint32_t input_type) {
        out.put32(input_type);
        out.put32(static_cast<std::uint32_t>(resource.returnType));
        out.put32(kDimensionTexture2D);
        out.put32(kNone);
    };
    // Each case must write exactly four fields. With the name before and the three fields after,
    // that makes the 32 bytes of kBindingSize by which a reader steps through the descriptors.
    switch (resource.kind) {
        case ResourceKind::Texture2D: put_typed(kInputTexture); break;
        case ResourceKind::TypedUavTexture2D: put_typed(kInputUavTyped); break;
        case ResourceKind::StructuredUav:
            out.put32(kInputUavStructured);
            out.put32(kReturnMixed);
            out.put32(kDimensionBuffer);
            out.put32(resource.size);  // a structured binding gives its stride here
            break;
        case ResourceKind::ConstantBuffer:
            out.put32(kInputConstantBuffer);
            out.put32(0);
            out.put32(0);
            out.put32(0);
            break;
    }
    out.put32(resource.slot);
    // Bind count: each resource takes a single register.
    out.put32(1);
    out.put32(flags);
    return name_place;
}

// The order of the writes fixes the places patched later: the constant-buffer offset is the second
// field, at byte 4, and the creator offset the seventh, at byte 24. A field added or moved here
// means changing those constants and kHeaderSize.
void put_header(ByteWriter& out, std::uint32_t buffer_count, std::uint32_t binding_count) {
    out.put32(buffer_count);
    out.put32(0);  // constant-buffer offset, patched
    out.put32(binding_count);
    // Zero stands for no descriptors; otherwise they start right behind the header.
    out.put32(binding_count == 0 ? 0 : kHeaderSize);
    out.put32(kTargetCs50);
    out.put32(0);  // compile flags
    out.put32(0);  // creator offset, patched
    // The RD11 marker, then the size of each record kind. These must match what the put functions
    // really write.
    for (std::uint32_t value : {kRd11, kHeaderSize, kConstantBufferSize, kBindingSize, kVariableSize, kTypeSize,
                                kMemberSize, 0u}) {
        out.put32(value);
    }
}

// Places of the header fields that are known only once the rest is written.
constexpr std::size_t kConstantBufferOffsetPlace = 4;
constexpr std::size_t kCreatorOffsetPlace = 24;

// The pointers refer into module.resources, so the module must outlive the result and stay
// unchanged. Given u0, cb0, t1, t0 the order becomes t0, t1, u0, cb0; entries equal in group and
// slot keep their declaration order.
std::vector<const DeclaredResource*> in_reflection_order(const ShaderModule& module) {
    std::vector<const DeclaredResource*> bindings;
    for (const auto& resource : module.resources) bindings.push_back(&resource);
    std::stable_sort(bindings.begin(), bindings.end(), [](const auto* a, const auto* b) {
        return order_of(a->kind) != order_of(b->kind) ? order_of(a->kind) < order_of(b->kind) : a->slot < b->slot;
    });
    return bindings;
}

// The binding descriptors, then their names: readers take the names from the bytes between the
// descriptors and the first constant buffer. Returns the offset of each name.
std::vector<std::uint32_t> put_bindings(ByteWriter& out, const std::vector<const DeclaredResource*>& bindings) {
    std::vector<std::size_t> name_places;
    name_places.reserve(bindings.size());
    // All descriptors go out before any name, since the header gives only one offset and a count
    // for them.
    for (const auto* resource : bindings) name_places.push_back(put_binding(out, *resource));
    std::vector<std::uint32_t> name_offsets;
    name_offsets.reserve(bindings.size());
    for (std::size_t i = 0; i < bindings.size(); ++i) {
        name_offsets.push_back(static_cast<std::uint32_t>(out.put_string(bindings[i]->name)));
        out.patch32(name_places[i], name_offsets.back());
    }
    out.align4(0xAB);
    return name_offsets;
}

// Every field is a uint, so all of them share one type descriptor.
void put_constant_buffers(ByteWriter& out, const std::vector<const DeclaredResource*>& bindings,
                          const std::vector<std::uint32_t>& name_offsets) {
    // Must be read before the first descriptor is written, as this is where the descriptors start.
    out.patch32(kConstantBufferOffsetPlace, static_cast<std::uint32_t>(out.size()));
    std::vector<std::pair<const DeclaredResource*, std::size_t>> buffers;  // with the place of the variable offset
    for (std::size_t i = 0; i < bindings.size(); ++i) {
        const DeclaredResource* buffer = bindings[i];
        // Skipping keeps i in step with name_offsets, which also holds entries for textures and
        // UAVs.
        if (buffer->kind != ResourceKind::ConstantBuffer) continue;
        out.put32(name_offsets[i]);
        out.put32(static_cast<std::uint32_t>(buffer->fields.size()));
        buffers.emplace_back(buffer, out.put32(0));
        // size counts 16-byte vectors, so 2 vectors are reported as 32 bytes.
        out.put32(16 * buffer->size);
        out.put32(0);
        out.put32(0);
    }
    // Gathers the variables of all buffers in writing order, so that names and type offset can be
    // patched in afterwards. The views point at the field names inside the module.
    std::vector<std::pair<std::string_view, std::size_t>> fields;  // with the place of the name offset
    for (auto [buffer, variables_place] : buffers) {
        // The variables of one buffer lie together, so the offset of the first and the count in
        // the descriptor are enough to find them.
        out.patch32(variables_place, static_cast<std::uint32_t>(out.size()));
        for (const auto& field : buffer->fields) {
            fields.emplace_back(field.name, out.put32(0));
            out.put32(field.offset);
            out.put32(4);
            out.put32(field.read ? kVariableUsed : 0);
            out.put32(0);  // type offset, patched
            out.put32(0);
            // No texture or sampler range belongs to the variable: start kNone, size 0, for each.
            for (std::uint32_t value : {kNone, 0u, kNone, 0u}) out.put32(value);
        }
    }
    for (auto [name, place] : fields) out.patch32(place, static_cast<std::uint32_t>(out.put_string(name)));
    out.align4(0xAB);

    // Taken after the alignment, so it is the exact start of the type descriptor.
    auto type_offset = static_cast<std::uint32_t>(out.size());
    for (std::uint32_t value : {kScalarUint, kOneByOne, 0u, 0u, 0u, 0u, 0u, 0u}) out.put32(value);
    // The ninth and last field of the 36-byte descriptor; the name itself follows it, at
    // type_offset + 36.
    std::size_t type_name_place = out.put32(0);
    out.patch32(type_name_place, static_cast<std::uint32_t>(out.put_string("dword")));
    constexpr std::size_t kTypeOffsetInVariable = 16;
    // place is the start of a variable record, and name, offset, size and flags take 16 bytes
    // before the type field. A variable at byte 200 gets its type offset at 216.
    for (auto [name, place] : fields) out.patch32(place + kTypeOffsetInVariable, type_offset);
}

}  // namespace

// The calls must stay in this order: put_bindings relies on the header ending at byte 60, and
// put_constant_buffers needs the name offsets it returns.
std::vector<std::uint8_t> build_rdef_payload(const ShaderModule& module) {
    auto bindings = in_reflection_order(module);
    auto buffer_count = std::count_if(bindings.begin(), bindings.end(),
                                      [](const auto* r) { return r->kind == ResourceKind::ConstantBuffer; });
    ByteWriter out;
    put_header(out, static_cast<std::uint32_t>(buffer_count), static_cast<std::uint32_t>(bindings.size()));
    auto name_offsets = put_bindings(out, bindings);
    // Without constant buffers the header keeps 0 as their offset, and no type descriptor is
    // written.
    if (buffer_count > 0) put_constant_buffers(out, bindings, name_offsets);
    out.patch32(kCreatorOffsetPlace, static_cast<std::uint32_t>(out.put_string(kCreator)));
    out.align4(0xAB);
    return out.bytes();
}

}  // namespace wgc::dxbc
