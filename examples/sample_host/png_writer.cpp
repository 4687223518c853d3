/*
 * Copies the pixels into a second buffer with red and blue swapped, as stb expects RGBA order, and
 * sets alpha to 255 so the picture is opaque.
 */
#include "png_writer.h"

#include <cstddef>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

bool WriteBgraPng(const char* path, const std::uint8_t* bgra, int width, int height) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = bgra[i + 2];
        rgba[i + 1] = bgra[i + 1];
        rgba[i + 2] = bgra[i];
        rgba[i + 3] = 255;
    }
    return stbi_write_png(path, width, height, 4, rgba.data(), width * 4) != 0;
}
