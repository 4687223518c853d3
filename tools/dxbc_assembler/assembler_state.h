#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "instruction_table.h"
#include "operand.h"
#include "shader_module.h"

namespace wgc::dxbc {

struct PendingBinding {
    Slot slot;
    std::string name;
    std::optional<ElementType> element;
    int line;
};

struct PendingField {
    std::uint32_t constantBuffer;
    std::string name;
    int line;
};

inline RegisterFile register_file_of(ResourceKind kind) {
    switch (kind) {
        case ResourceKind::Texture2D: return RegisterFile::Texture;
        case ResourceKind::ConstantBuffer: return RegisterFile::ConstantBuffer;
        case ResourceKind::TypedUavTexture2D:
        case ResourceKind::StructuredUav: return RegisterFile::Uav;
    }
    return RegisterFile::Null;
}

// What the statements seen so far have declared, shared by the parts of the assembler.
struct AssemblerState {
    ShaderModule module;
    std::optional<std::uint32_t> tempCount;
    std::uint32_t threadIdMask = 0;  // 0 until dcl_input
    bool globalFlagsDeclared = false;
    bool threadGroupDeclared = false;
    bool instructionSeen = false;
    std::vector<std::pair<Flow, int>> openBlocks;  // with the line that opened each
    std::map<std::uint32_t, std::set<std::uint32_t>> constantReads;  // slot -> 4 * element + component
    std::vector<PendingBinding> bindings;
    std::vector<PendingField> fields;

    DeclaredResource* find_resource(RegisterFile file, std::uint32_t slot);
};

}  // namespace wgc::dxbc
