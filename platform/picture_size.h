// A picture's size as its file's header states it, read before any decoder
// runs: a small compressed file may claim a picture that takes hundreds of
// megabytes to decode.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

// Far more than any skin or lobby picture (the window is 1280 x 736).
inline constexpr uint64_t kMaxPicturePixels = 4096ull * 4096ull;

// Width and height from a PNG, BMP, GIF or JPEG header; false when the bytes
// are none of these or the header is cut short.
bool PictureSize(std::string_view file, uint32_t& width, uint32_t& height);

// False when the header states more than kMaxPicturePixels pixels; a file
// whose size cannot be read is left to its decoder.
bool PictureSizeAllowed(std::string_view file);

}  // namespace platform
