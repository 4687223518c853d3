#pragma once

#include <vector>

#include "shader_module.h"
#include "source_lines.h"

namespace wgc::dxbc {

// Turns the lines of a cs_5_0 assembly source into a program and its bindings.
// Throws AssemblyError at the first fault.
ShaderModule assemble(const std::vector<SourceLine>& lines);

}  // namespace wgc::dxbc
