/*
 * Provides the small text routines for parsing assembler source: trimming, splitting operands, and
 * reading names and numbers. The functions that return views point into the caller's text, which
 * must outlive them. Malformed input raises an AssemblyError carrying the line number passed in.
 */
#include "text_scan.h"

#include <bit>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <limits>

#include "assembly_error.h"

namespace wgc::dxbc {

namespace {

// Counting '\r' as blank lets lines with CRLF endings trim properly.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

bool is_identifier_char(char c) {
    // The cast matters: isalnum is undefined for negative values, which a signed char yields for
    // non-ASCII bytes.
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

}  // namespace

std::string_view trim(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

// "r0.x, l(1, 2), cb0[1]" gives three pieces, as the comma inside l(...) is at depth 1. Empty text
// or a trailing comma leaves an empty piece and throws, so text without operands must not be
// passed.
std::vector<std::string_view> split_top_level(std::string_view text, int line) {
    std::vector<std::string_view> pieces;
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '(' || c == '[') {
            ++depth;
        } else if (c == ')' || c == ']') {
            // Tested at once, since a later opening bracket could bring the depth back to zero.
            if (--depth < 0) throw AssemblyError(line, "unbalanced " + quoted(text.substr(i, 1)));
        } else if (c == ',' && depth == 0) {
            pieces.push_back(trim(text.substr(start, i - start)));
            start = i + 1;
        }
    }
    if (depth != 0) throw AssemblyError(line, "unclosed parenthesis or bracket");
    pieces.push_back(trim(text.substr(start)));
    for (auto piece : pieces) {
        if (piece.empty()) throw AssemblyError(line, "empty operand");
    }
    return pieces;
}

bool is_identifier(std::string_view text) {
    if (text.empty() || std::isdigit(static_cast<unsigned char>(text.front())) != 0) return false;
    for (char c : text) {
        if (!is_identifier_char(c)) return false;
    }
    return true;
}

std::uint32_t parse_unsigned(std::string_view text, int line, std::string_view what) {
    int base = 10;
    std::string_view digits = text;
    if (digits.starts_with("0x") || digits.starts_with("0X")) {
        base = 16;
        digits.remove_prefix(2);
    }
    std::uint32_t value = 0;
    // from_chars takes no sign, blank or 0x prefix for an unsigned value and reports overflow, so
    // "-1" and "4294967296" both fail.
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    // The end check rejects trailing characters, as in "12ab".
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
        throw AssemblyError(line, "bad " + std::string(what) + " " + quoted(text));
    }
    return value;
}

std::uint32_t parse_immediate_value(std::string_view text, int line) {
    if (text.find('.') != std::string_view::npos) {
        // strtof needs a terminating null, which a view does not guarantee.
        std::string copy(text);
        char* end = nullptr;
        float value = std::strtof(copy.c_str(), &end);
        if (end != copy.c_str() + copy.size()) {
            throw AssemblyError(line, "bad float immediate " + quoted(text));
        }
        // "1.0" yields 0x3F800000, while "1" without a point yields 1.
        return std::bit_cast<std::uint32_t>(value);
    }
    if (text.starts_with('-')) {
        std::uint32_t magnitude = parse_unsigned(text.substr(1), line, "immediate");
        // The limit is the magnitude of the lowest signed 32-bit value, -2147483648.
        if (magnitude > 0x80000000u) throw AssemblyError(line, "immediate out of range " + quoted(text));
        // Unsigned subtraction wraps to two's complement: "-1" becomes 0xFFFFFFFF.
        return 0u - magnitude;
    }
    return parse_unsigned(text, line, "immediate");
}

std::string quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

}  // namespace wgc::dxbc
