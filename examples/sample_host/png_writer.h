#pragma once

#include <cstdint>

// Writes width x height BGRA pixels, rows top to bottom, as an RGBA PNG file.
bool WriteBgraPng(const char* path, const std::uint8_t* bgra, int width, int height);
