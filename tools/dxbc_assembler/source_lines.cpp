/*
 * Turns assembler text into numbered, trimmed lines, leaving out those with nothing but blanks or
 * a comment.
 */
#include "source_lines.h"

#include "text_scan.h"

namespace wgc::dxbc {

std::vector<SourceLine> read_source_lines(std::istream& in) {
    std::vector<SourceLine> lines;
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        // Counted before filtering, so dropped lines still advance the number.
        ++number;
        std::string_view text = raw;
        if (auto comment = text.find("//"); comment != std::string_view::npos) {
            text = text.substr(0, comment);
        }
        text = trim(text);
        if (!text.empty()) {
            // Copies the text, because the view points into raw, which the next getline
            // overwrites.
            lines.push_back({number, std::string(text)});
        }
    }
    return lines;
}

}  // namespace wgc::dxbc
