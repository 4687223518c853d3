#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wgc::dxbc {

std::string_view trim(std::string_view text);

// Splits at commas that lie outside parentheses and brackets, trimming each piece.
std::vector<std::string_view> split_top_level(std::string_view text, int line);

bool is_identifier(std::string_view text);

// Decimal or 0x-hexadecimal, below 2^32.
std::uint32_t parse_unsigned(std::string_view text, int line, std::string_view what);

// The 32-bit pattern of one l(...) value: a float when it has a '.', otherwise a signed
// or unsigned integer.
std::uint32_t parse_immediate_value(std::string_view text, int line);

std::string quoted(std::string_view text);

}  // namespace wgc::dxbc
