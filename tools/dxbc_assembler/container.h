#pragma once

#include <cstdint>
#include <vector>

#include "shader_module.h"

namespace wgc::dxbc {

// A complete DXBC container: RDEF, empty ISGN and OSGN, SHEX, and the checksum.
std::vector<std::uint8_t> build_container(const ShaderModule& module);

}  // namespace wgc::dxbc
