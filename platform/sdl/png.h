#pragma once
// PNG files from pixel rows, with a small deflate of our own (fixed Huffman
// codes over LZ77 matches), so screenshots need no image library.
#include <cstdint>
#include <string>
#include <string_view>

namespace engine::sdl {

// A zlib stream (RFC 1950) holding `data` deflated.
std::string ZlibCompress(std::string_view data);

// An 8-bit RGB (channels 3) or RGBA (channels 4) image; rows top first,
// `stride` bytes apart.
std::string EncodePng(const uint8_t* pixels, int width, int height, int channels, int stride);
// Written to a temporary file and renamed; false with *error when it cannot be written.
bool WritePng(const std::string& path, const uint8_t* pixels, int width, int height, int channels, int stride,
              std::string* error);

}  // namespace engine::sdl
