#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace wgc::dxbc {

enum class ResourceKind { Texture2D, TypedUavTexture2D, StructuredUav, ConstantBuffer };

// The values shared by the SHEX return-type fields and the reflection's return types.
enum class ReturnType : std::uint32_t { Uint = 4, Float = 5 };

// What a binding's name is declared as: the element a shader sees through it.
enum class ElementType { Float4, Uint };

struct ConstantField {
    std::string name;
    std::uint32_t offset;  // in bytes from the start of the buffer
    bool read;             // some instruction reads it
};

struct DeclaredResource {
    ResourceKind kind;
    std::uint32_t slot;
    ReturnType returnType;  // textures and typed UAVs
    std::uint32_t size;     // byte stride of a structured UAV; 16-byte vectors of a constant buffer
    int line;
    std::string name{};
    ElementType element = ElementType::Uint;
    std::vector<ConstantField> fields{};
};

struct ThreadGroupSize {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t z = 0;
};

struct ShaderModule {
    std::vector<std::uint32_t> program;  // the SHEX payload: version and length tokens first
    std::vector<DeclaredResource> resources;
    ThreadGroupSize threadGroup;
};

}  // namespace wgc::dxbc
