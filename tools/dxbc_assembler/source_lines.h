#pragma once

#include <istream>
#include <string>
#include <vector>

namespace wgc::dxbc {

struct SourceLine {
    int number;        // 1-based, as an editor shows it
    std::string text;  // without comment and surrounding blanks; never empty
};

// Comments run from "//" to the end of the line. Blank lines are dropped.
std::vector<SourceLine> read_source_lines(std::istream& in);

}  // namespace wgc::dxbc
