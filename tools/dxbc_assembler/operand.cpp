/*
 * Parses the text of one operand into an Operand, without knowing the instruction it belongs to.
 * parse_operand strips the sign and the absolute bars, then passes the rest to parse_immediate or
 * parse_register. Whether the register is declared, and what its components mean, is left to the
 * encoding step. parse_slot is a narrower entry for bare t#, u# and cb# names and shares the same
 * prefix lookup.
 */
#include "operand.h"

#include <cctype>

#include "assembly_error.h"
#include "text_scan.h"

namespace wgc::dxbc {

namespace {

std::string bad_register(std::string_view text) { return "bad register " + quoted(text); }

// Splits "cb12" into "cb" and 12; a name without digits has no index.
bool split_name_and_index(std::string_view name, std::string_view& prefix, std::uint32_t& index, int line) {
    // Scans back from the end: "cb12" stops at position 2, giving "cb" and 12. A name made only of
    // digits yields an empty prefix, which file_of_prefix maps to Null.
    std::size_t digits = name.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1])) != 0) --digits;
    if (digits == name.size()) return false;
    prefix = name.substr(0, digits);
    index = parse_unsigned(name.substr(digits), line, "register index");
    return true;
}

// Null serves as the "unknown prefix" answer, and both callers turn it into an error.
RegisterFile file_of_prefix(std::string_view prefix) {
    if (prefix == "r") return RegisterFile::Temp;
    if (prefix == "t") return RegisterFile::Texture;
    if (prefix == "u") return RegisterFile::Uav;
    if (prefix == "cb") return RegisterFile::ConstantBuffer;
    return RegisterFile::Null;
}

void parse_immediate(std::string_view body, Operand& operand, int line) {
    operand.file = RegisterFile::Immediate;
    for (auto value : split_top_level(body, line)) {
        operand.values.push_back(parse_immediate_value(value, line));
    }
    if (operand.values.size() != 1 && operand.values.size() != 4) {
        throw AssemblyError(line, "an immediate has 1 or 4 values: " + quoted(operand.text));
    }
}

// Peels the text from the right: "cb0[3].xyzw" first loses its components "xyzw", then the bracket
// "3", which leaves the name "cb0".
void parse_register(std::string_view text, Operand& operand, int line) {
    std::string_view rest = text;
    if (auto dot = rest.find('.'); dot != std::string_view::npos) {
        operand.components = std::string(rest.substr(dot + 1));
        rest = rest.substr(0, dot);
        if (operand.components.empty() || operand.components.size() > 4 ||
            operand.components.find_first_not_of("xyzw") != std::string::npos) {
            throw AssemblyError(line, "bad components " + quoted(operand.components) + " in " + quoted(text));
        }
    }
    std::string_view name = rest;
    std::string_view bracket;
    if (auto open = rest.find('['); open != std::string_view::npos) {
        if (!rest.ends_with(']')) throw AssemblyError(line, bad_register(text));
        name = rest.substr(0, open);
        bracket = rest.substr(open + 1, rest.size() - open - 2);
    }
    // These names carry no digits, so they must be handled before split_name_and_index, which
    // would refuse them.
    if (name == "null" || name == "vThreadID") {
        if (!bracket.empty()) throw AssemblyError(line, bad_register(text));
        operand.file = name == "null" ? RegisterFile::Null : RegisterFile::ThreadId;
        if (operand.file == RegisterFile::Null && !operand.components.empty()) {
            throw AssemblyError(line, "null has no components");
        }
        return;
    }
    std::string_view prefix;
    if (!split_name_and_index(name, prefix, operand.index, line)) throw AssemblyError(line, bad_register(text));
    operand.file = file_of_prefix(prefix);
    if (operand.file == RegisterFile::Null) throw AssemblyError(line, bad_register(text));
    bool needs_bracket = operand.file == RegisterFile::ConstantBuffer;
    // Brackets and constant buffers go together: cb0 without an element and r1[2] are both
    // rejected.
    if (needs_bracket != !bracket.empty()) throw AssemblyError(line, bad_register(text));
    if (needs_bracket) operand.element = parse_unsigned(bracket, line, "constant-buffer element");
}

}  // namespace

Operand parse_operand(std::string_view text, int line) {
    Operand operand;
    // Copied before anything is stripped, so that error messages quote the operand as it was
    // written.
    operand.text = std::string(text);
    bool negate = text.starts_with('-');
    if (negate) text = trim(text.substr(1));
    bool absolute = text.size() >= 2 && text.starts_with('|') && text.ends_with('|');
    if (absolute) text = trim(text.substr(1, text.size() - 2));
    // The two bits combine into the enum's values: -r1.x gives 1 (Neg), |r1.x| gives 2 (Abs) and
    // -|r1.x| gives 3 (AbsNeg).
    operand.modifier = static_cast<SourceModifier>((negate ? 1u : 0u) | (absolute ? 2u : 0u));

    if (text.starts_with("l(") && text.ends_with(')')) {
        parse_immediate(text.substr(2, text.size() - 3), operand, line);
    } else {
        parse_register(text, operand, line);
    }
    // An immediate carries its sign inside the parentheses, so -l(1) is refused.
    if (operand.modifier != SourceModifier::None &&
        (operand.file == RegisterFile::Immediate || operand.file == RegisterFile::Null)) {
        throw AssemblyError(line, "no modifier may apply to " + quoted(operand.text));
    }
    return operand;
}

// The text must end in its index: t3 is accepted, while cb0[4] and t0.x throw.
Slot parse_slot(std::string_view text, int line) {
    std::string_view prefix;
    std::uint32_t index = 0;
    if (split_name_and_index(text, prefix, index, line)) {
        RegisterFile file = file_of_prefix(prefix);
        if (file == RegisterFile::Texture || file == RegisterFile::Uav || file == RegisterFile::ConstantBuffer) {
            return {file, index};
        }
    }
    throw AssemblyError(line, bad_register(text));
}

// Anything other than Texture or Uav is named "cb", so callers must pass one of the three files
// that have slots.
std::string slot_name(RegisterFile file, std::uint32_t index) {
    const char* prefix = file == RegisterFile::Texture ? "t" : file == RegisterFile::Uav ? "u" : "cb";
    return prefix + std::to_string(index);
}

}  // namespace wgc::dxbc
