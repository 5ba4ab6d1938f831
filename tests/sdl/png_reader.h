/*
 * Turns a PNG file back into plain pixels for comparison in tests. ReadPng loads the file into a
 * string, and DecodePng walks its chunks, joins the compressed data, has Inflate expand it and
 * then undoes the filter of each row. Failures return false with a message in *error, so callers
 * must pass a valid pointer.
 */
#pragma once
// Reads the PNG files our encoder writes (8-bit RGB or RGBA, any filter),
// inflating with the system's zlib, loaded at run time: an independent check
// of our own deflate.
#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace sdltest {

struct Pixels {
    int width = 0, height = 0, channels = 0;
    std::vector<uint8_t> data;  // rows top first, no padding
    // There is no bounds check: x and y must lie inside the picture. The result points at the
    // pixel's first channel.
    const uint8_t* At(int x, int y) const { return &data[(size_t(y) * size_t(width) + size_t(x)) * size_t(channels)]; }
};

inline bool Inflate(const std::string& in, size_t expected, std::vector<uint8_t>& out, std::string* error) {
    using Uncompress = int (*)(unsigned char*, unsigned long*, const unsigned char*, unsigned long);
    // Being static, the library is looked up once per process and stays loaded; a failed lookup
    // isn't repeated either.
    static void* lib = dlopen("libz.so.1", RTLD_NOW);
    auto fn = lib ? reinterpret_cast<Uncompress>(dlsym(lib, "uncompress")) : nullptr;
    if (!fn) {
        *error = "no system zlib to check with";
        return false;
    }
    out.resize(expected);
    // size goes in as the room available and comes back as the bytes written. Both checks are
    // needed, because a short stream can end without an error code.
    unsigned long size = expected;
    int rc = fn(out.data(), &size, reinterpret_cast<const unsigned char*>(in.data()), in.size());
    if (rc != 0 || size != expected) {
        *error = "zlib says " + std::to_string(rc) + " after " + std::to_string(size) + " of " + std::to_string(expected);
        return false;
    }
    return true;
}

// The step through uint8_t matters where char is signed: 0x89 would otherwise widen to 0xFFFFFF89
// and spoil the higher bytes.
inline uint32_t Be32(const std::string& s, size_t at) {
    return (uint32_t(uint8_t(s[at])) << 24) | (uint32_t(uint8_t(s[at + 1])) << 16) | (uint32_t(uint8_t(s[at + 2])) << 8) |
           uint32_t(uint8_t(s[at + 3]));
}

inline bool DecodePng(const std::string& png, Pixels& px, std::string* error) {
    if (png.size() < 8 || png.compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)) != 0) {
        *error = "not a PNG";
        return false;
    }
    std::string idat;
    bool end = false;
    // A chunk has 12 bytes around its body: length, type and CRC. A 13-byte IHDR thus moves at
    // from 8 to 33.
    for (size_t at = 8; at + 12 <= png.size();) {
        uint32_t len = Be32(png, at);
        std::string type = png.substr(at + 4, 4);
        if (at + 12 + len > png.size()) break;
        std::string body = png.substr(at + 8, len);
        if (type == "IHDR") {
            px.width = int(Be32(body, 0));
            px.height = int(Be32(body, 4));
            int colorType = uint8_t(body[9]);
            px.channels = colorType == 6 ? 4 : colorType == 2 ? 3 : 0;
            if (uint8_t(body[8]) != 8 || !px.channels) {
                *error = "unexpected pixel format";
                return false;
            }
        } else if (type == "IDAT") {
            // The IDAT chunks are pieces of one zlib stream, so they are joined before inflating.
            idat += body;
        } else if (type == "IEND") {
            end = true;
        }
        at += 12 + len;
    }
    if (!end || px.width <= 0) {
        *error = "truncated PNG";
        return false;
    }
    const size_t row = size_t(px.width) * size_t(px.channels);
    std::vector<uint8_t> raw;
    // Each row has one filter byte before its pixels: 2 x 2 RGB inflates to (6 + 1) * 2 = 14
    // bytes.
    if (!Inflate(idat, (row + 1) * size_t(px.height), raw, error)) return false;
    px.data.assign(row * size_t(px.height), 0);
    const size_t bpp = size_t(px.channels);
    for (int y = 0; y < px.height; ++y) {
        uint8_t filter = raw[size_t(y) * (row + 1)];
        const uint8_t* src = &raw[size_t(y) * (row + 1) + 1];
        uint8_t* dst = &px.data[size_t(y) * row];
        const uint8_t* up = y > 0 ? dst - row : nullptr;
        for (size_t x = 0; x < row; ++x) {
            // a, b and c are the decoded bytes to the left, above and above left, or zero outside
            // the picture. Rows must therefore be decoded in order.
            int a = x >= bpp ? dst[x - bpp] : 0, b = up ? up[x] : 0, c = (up && x >= bpp) ? up[x - bpp] : 0;
            int pred = 0;
            switch (filter) {
                case 0: pred = 0; break;
                case 1: pred = a; break;
                case 2: pred = b; break;
                case 3: pred = (a + b) / 2; break;
                case 4: {
                    // Paeth picks the neighbour closest to a + b - c, with ties going to a, then
                    // b. For a = 10, b = 20, c = 12, p is 18 and the distances are 8, 2 and 6, so
                    // b is used.
                    int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                    pred = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
                    break;
                }
                default: *error = "bad filter"; return false;
            }
            // The sum wraps at 256, as the format requires: 250 + 10 gives 4.
            dst[x] = uint8_t(src[x] + pred);
        }
    }
    return true;
}

inline bool ReadPng(const std::string& path, Pixels& px, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot open " + path;
        return false;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    return DecodePng(ss.str(), px, error);
}

}  // namespace sdltest
