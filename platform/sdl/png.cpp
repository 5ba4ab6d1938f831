/*
 * Packs rows of 8-bit pixels into a PNG held in memory, and can write it to a path. EncodePng
 * filters the rows into one buffer, ZlibCompress shrinks that buffer, and Chunk wraps the pieces
 * with lengths and checksums. The compressor finds repeats through hash chains and passes literals
 * and matches to a bit writer that appends to the output string. WritePng checks size and channel
 * count before encoding; EncodePng relies on its caller for that.
 */
#include "platform/sdl/png.h"

#include "platform/engine/files.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace engine::sdl {
namespace {

// Between calls fewer than 8 bits wait in m_acc. Bytes appended straight to the string before
// Flush would land ahead of those bits.
class BitWriter {
public:
    explicit BitWriter(std::string& out) : m_out(out) {}
    // `count` bits of `value`, least significant first.
    void Bits(uint32_t value, int count) {
        // `value` must have no bits set above `count`, or they would be ORed into the bits that
        // follow.
        m_acc |= uint64_t(value) << m_used;
        m_used += count;
        while (m_used >= 8) {
            m_out.push_back(char(m_acc & 0xFF));
            m_acc >>= 8;
            m_used -= 8;
        }
    }
    // A Huffman code: most significant bit first.
    void Code(uint32_t code, int length) {
        // Bits sends the low bit first, so the code is mirrored beforehand: code 1 of length 5
        // (00001) becomes 16 (10000).
        uint32_t reversed = 0;
        for (int i = 0; i < length; ++i) reversed |= ((code >> i) & 1u) << (length - 1 - i);
        Bits(reversed, length);
    }
    // Pads the last byte with zero bits, so that whole bytes can follow.
    void Flush() {
        if (m_used > 0) m_out.push_back(char(m_acc & 0xFF));
        m_acc = 0;
        m_used = 0;
    }

private:
    std::string& m_out;
    uint64_t m_acc = 0;
    int m_used = 0;
};

// Entry i belongs to length symbol 257 + i: its smallest length, and below it the number of extra
// bits that select within the range. Length 20 falls in entry 12 (base 19, 2 extra bits), so it is
// symbol 269 with extra value 1.
constexpr std::array<uint16_t, 29> kLengthBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                  31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<uint16_t, 30> kDistBase = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,
                                                33,  49,  65,  97,  129, 193,  257,  385,  513,  769,
                                                1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<uint8_t, 30> kDistExtra = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6,
                                                6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// The fixed literal/length code of deflate.
void Symbol(BitWriter& w, int sym) {
    if (sym < 144) w.Code(0x30 + sym, 8);
    else if (sym < 256) w.Code(0x190 + (sym - 144), 9);
    else if (sym < 280) w.Code(sym - 256, 7);
    else w.Code(0xC0 + (sym - 280), 8);
}

// Takes lengths 3 to 258 and distances 1 to 32768. The bases ascend, so scanning down from the
// last entry stops at the right range. Distance 100 stops at entry 13 (base 97) and sends 3 in 5
// extra bits.
void Match(BitWriter& w, int length, int distance) {
    int li = 28;
    while (kLengthBase[size_t(li)] > length) --li;
    Symbol(w, 257 + li);
    if (kLengthExtra[size_t(li)]) w.Bits(uint32_t(length - kLengthBase[size_t(li)]), kLengthExtra[size_t(li)]);
    int di = 29;
    while (kDistBase[size_t(di)] > distance) --di;
    // The distance symbol is a Huffman code and goes through Code, while the extra bits are a
    // plain number and go through Bits.
    w.Code(uint32_t(di), 5);
    if (kDistExtra[size_t(di)]) w.Bits(uint32_t(distance - kDistBase[size_t(di)]), kDistExtra[size_t(di)]);
}

uint32_t Adler32(std::string_view data) {
    uint32_t a = 1, b = 0;
    for (unsigned char c : data) {
        // Reducing at each byte keeps both sums below 65521, so each fits its 16-bit half of the
        // result. Empty data gives 1.
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

uint32_t Crc32(const char* data, size_t size, uint32_t crc = 0) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    // Inverting on entry and exit lets an earlier result be passed in as `crc` to continue over
    // more data.
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) crc = table[(crc ^ uint8_t(data[i])) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void Put32(std::string& out, uint32_t v) {
    out.push_back(char(v >> 24));
    out.push_back(char(v >> 16));
    out.push_back(char(v >> 8));
    out.push_back(char(v));
}

// The length counts the body alone, while the checksum covers type and body. Hence `start` is
// taken after the length is written.
void Chunk(std::string& png, const char type[4], std::string_view body) {
    Put32(png, uint32_t(body.size()));
    size_t start = png.size();
    png.append(type, 4);
    png.append(body);
    Put32(png, Crc32(png.data() + start, png.size() - start));
}

}  // namespace

std::string ZlibCompress(std::string_view data) {
    constexpr int kWindow = 32768, kMinMatch = 3, kMaxMatch = 258, kMaxChain = 48;
    constexpr int kHashBits = 15;
    std::string out;
    out.reserve(data.size() / 4 + 64);
    out.push_back(char(0x78));
    out.push_back(char(0x01));
    BitWriter w(out);
    w.Bits(1, 1);  // final block
    w.Bits(1, 2);  // fixed Huffman codes
    const auto* p = reinterpret_cast<const uint8_t*>(data.data());
    const int n = int(data.size());
    // `head` holds the newest position for each hash, and `prev` links a position to the one
    // before it with the same hash; -1 ends a chain. `prev` is a ring, so its slots are reused
    // after kWindow positions.
    std::vector<int> head(size_t(1) << kHashBits, -1), prev(kWindow, -1);
    auto hash = [&](int i) { return ((p[i] << 10) ^ (p[i + 1] << 5) ^ p[i + 2]) & ((1 << kHashBits) - 1); };
    auto insert = [&](int i) {
        // The hash reads three bytes, so the last two positions are left out.
        if (i + kMinMatch > n) return;
        int h = hash(i);
        prev[size_t(i % kWindow)] = head[size_t(h)];
        head[size_t(h)] = i;
    };
    int i = 0;
    while (i < n) {
        int bestLen = 0, bestDist = 0;
        if (i + kMinMatch <= n) {
            int limit = std::min(kMaxMatch, n - i);
            int cand = head[size_t(hash(i))];
            for (int chain = 0; cand >= 0 && i - cand <= kWindow && chain < kMaxChain; ++chain) {
                // Different bytes can share a hash, so candidates are compared in full. A match
                // may run past i into its own output: "aaaaaa" becomes one literal and a match of
                // length 5 at distance 1.
                int len = 0;
                while (len < limit && p[cand + len] == p[i + len]) ++len;
                // Chains run from near to far, so a strict comparison keeps the nearest of equally
                // long matches, which needs no more distance bits.
                if (len > bestLen) {
                    bestLen = len;
                    bestDist = i - cand;
                    if (len == limit) break;
                }
                int next = prev[size_t(cand % kWindow)];
                if (next >= cand) break;  // the slot was reused by a newer position
                cand = next;
            }
        }
        if (bestLen >= kMinMatch) {
            Match(w, bestLen, bestDist);
            // Positions inside the match are entered too, so later matches can start there.
            for (int k = 0; k < bestLen; ++k) insert(i + k);
            i += bestLen;
        } else {
            Symbol(w, p[i]);
            insert(i);
            ++i;
        }
    }
    // The end-of-block symbol must precede the flush, and the checksum of the uncompressed data
    // must start on a whole byte.
    Symbol(w, 256);
    w.Flush();
    Put32(out, Adler32(data));
    return out;
}

std::string EncodePng(const uint8_t* pixels, int width, int height, int channels, int stride) {
    const size_t rowBytes = size_t(width) * size_t(channels);
    // Each row gets the filter (none, sub or up) with the smallest sum of magnitudes.
    std::string raw;
    raw.reserve((rowBytes + 1) * size_t(height));
    std::vector<uint8_t> candidate[3];
    for (auto& c : candidate) c.resize(rowBytes);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = pixels + size_t(y) * size_t(stride);
        const uint8_t* up = y > 0 ? pixels + size_t(y - 1) * size_t(stride) : nullptr;
        long best = -1;
        int bestFilter = 0;
        for (int f = 0; f < 3; ++f) {
            long sum = 0;
            for (size_t x = 0; x < rowBytes; ++x) {
                uint8_t predictor = 0;
                // Predictors come from the unfiltered pixels: the same channel one pixel to the
                // left, or zero for the first pixel.
                if (f == 1 && x >= size_t(channels)) predictor = row[x - size_t(channels)];
                if (f == 2 && up) predictor = up[x];
                uint8_t v = uint8_t(row[x] - predictor);
                candidate[f][x] = v;
                // Differences wrap modulo 256, so 250 counts as -6 and adds 6.
                sum += v < 128 ? v : 256 - v;
            }
            // On a tie the lower filter number stays, so a first row, where "up" equals "none",
            // does not pick "up".
            if (best < 0 || sum < best) {
                best = sum;
                bestFilter = f;
            }
        }
        raw.push_back(char(bestFilter));
        raw.append(reinterpret_cast<const char*>(candidate[bestFilter].data()), rowBytes);
    }
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string ihdr;
    Put32(ihdr, uint32_t(width));
    Put32(ihdr, uint32_t(height));
    ihdr.push_back(char(8));                          // bit depth
    ihdr.push_back(char(channels == 4 ? 6 : 2));      // RGBA or RGB
    // The explicit count is needed because a plain literal would end at its first zero byte.
    ihdr.append(std::string("\0\0\0", 3));            // deflate, adaptive filters, no interlace
    Chunk(png, "IHDR", ihdr);
    Chunk(png, "IDAT", ZlibCompress(raw));
    Chunk(png, "IEND", {});
    return png;
}

bool WritePng(const std::string& path, const uint8_t* pixels, int width, int height, int channels, int stride,
              std::string* error) {
    if (width <= 0 || height <= 0 || (channels != 3 && channels != 4)) {
        if (error) *error = "no picture to write to " + path;
        return false;
    }
    std::string png = EncodePng(pixels, width, height, channels, stride);
    std::string why;
    if (engine::WriteOutputFile(path, png, why)) return true;
    if (error) *error = why;
    return false;
}

}  // namespace engine::sdl
