#pragma once

#include <cstdint>
#include <vector>

#include "shader_module.h"

namespace wgc::dxbc {

// The payload of the RDEF chunk: every binding with its name, the constant buffers with their
// fields, and the creator string.
std::vector<std::uint8_t> build_rdef_payload(const ShaderModule& module);

}  // namespace wgc::dxbc
