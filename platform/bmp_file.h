// What the system's BMP readers let pass, checked on the file's bytes: the
// alpha of 32-bit BMPs that image editors write without bit masks (the
// readers drop it), and pixel data cut short (the readers fill it in black).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace platform::bmp {

// True for an uncompressed BMP whose pixel data ends before its last row.
bool PixelsCutShort(std::string_view file);

// The fourth bytes of a 32-bit BMP without bit masks of width x height
// pixels, top row first, when any pixel has one. False (alpha left empty)
// when the file is not such a BMP, its size differs, or every fourth byte is
// zero: then they only pad and the picture is opaque.
bool StoredAlpha(std::string_view file, int width, int height, std::vector<uint8_t>& alpha);

}  // namespace platform::bmp
