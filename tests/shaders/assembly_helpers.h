/*
 * Turns source text held in a string into an assembled ShaderModule, for tests that need no file.
 */
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "assembler.h"
#include "source_lines.h"

namespace wgc::dxbc::testing {

inline ShaderModule assemble_source(const std::string& source) {
    std::istringstream in(source);
    return assemble(read_source_lines(in));
}

}  // namespace wgc::dxbc::testing
