/*
 * Encodes raw RGBA pixels as a complete PNG in memory. png_file filters the rows into one buffer,
 * zlib_stream packs that buffer into a single deflate block, and chunk frames each part with its
 * length and CRC. Everything inside the deflate block goes through BitWriter in stream order,
 * since its bits do not line up with bytes. Apart from a checksum table built on first use, no
 * state outlives a call.
 */
#include "png.hpp"

#include <array>
#include <cstring>

namespace veltrana::tsf::win {
namespace {

// ---- checksums

std::uint32_t crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0) {
    // Built on the first call and kept; the language runs this initialiser once even when threads
    // race to it.
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    // The register is inverted on entry and again on return, so an earlier result passed as `crc`
    // continues that sum over further bytes. The default of 0 starts a fresh sum with all bits
    // set.
    crc = ~crc;
    for (std::uint8_t b : bytes) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// Both sums are reduced at every byte, so neither can overflow. The single byte 0x01 gives a = 2
// and b = 2, hence 0x00020002; empty input gives 1.
std::uint32_t adler32(std::span<const std::uint8_t> bytes) {
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (std::uint8_t byte : bytes) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    return b << 16 | a;
}

// ---- deflate with the fixed Huffman codes and greedy matches

class BitWriter {
public:
    explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out) {}
    // Extra bits and header fields: least significant bit first.
    void bits(std::uint32_t value, int count) {
        for (int i = 0; i < count; ++i) put((value >> i) & 1);
    }
    // Huffman codes: most significant bit first.
    void code(std::uint32_t value, int length) {
        for (int i = length - 1; i >= 0; --i) put((value >> i) & 1);
    }
    // Pads a partial byte with zero bits and adds nothing on a byte boundary, so it serves both
    // the eighth bit in put and the end of the block.
    void flush() {
        if (used_ != 0) out_.push_back(current_);
        current_ = 0;
        used_ = 0;
    }

private:
    void put(std::uint32_t bit) {
        current_ |= static_cast<std::uint8_t>(bit << used_);
        if (++used_ == 8) flush();
    }
    std::vector<std::uint8_t>& out_;
    std::uint8_t current_ = 0;
    int used_ = 0;
};

// Code lengths are 8, 9, 7 and 8 bits over the four ranges, as the fixed table demands. Symbol 65
// becomes 0x71 in 8 bits; symbol 256, the end of the block, becomes seven zero bits.
void literal_or_length(BitWriter& w, int symbol) {
    if (symbol < 144) {
        w.code(0x30 + symbol, 8);
    } else if (symbol < 256) {
        w.code(0x190 + (symbol - 144), 9);
    } else if (symbol < 280) {
        w.code(symbol - 256, 7);
    } else {
        w.code(0xC0 + (symbol - 280), 8);
    }
}

// Entry l is the shortest length that symbol 257 + l stands for, and length_extra gives the number
// of bits that select a length above it. The distance tables work the same way.
constexpr std::array<int, 29> length_base = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                             31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<int, 29> length_extra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                              2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<int, 30> distance_base = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,
                                               33,  49,  65,  97,  129, 193,  257,  385,  513,  769,
                                               1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<int, 30> distance_extra = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6,
                                                6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Needs a length of 3 to 258 and a distance of 1 to 32768; below the first table entry the
// searches would run off the front. Length 20 at distance 100 gives l = 12 (base 19, extra value 1
// in 2 bits) and d = 13 (base 97, extra value 3 in 5 bits).
void match(BitWriter& w, int length, int distance) {
    int l = 28;
    while (length_base[static_cast<std::size_t>(l)] > length) --l;
    literal_or_length(w, 257 + l);
    w.bits(static_cast<std::uint32_t>(length - length_base[static_cast<std::size_t>(l)]),
           length_extra[static_cast<std::size_t>(l)]);
    int d = 29;
    while (distance_base[static_cast<std::size_t>(d)] > distance) --d;
    w.code(static_cast<std::uint32_t>(d), 5);
    w.bits(static_cast<std::uint32_t>(distance - distance_base[static_cast<std::size_t>(d)]),
           distance_extra[static_cast<std::size_t>(d)]);
}

// One final block. Matches are found through the last position of each
// three-byte prefix: plenty for icon art, whose rows repeat.
std::vector<std::uint8_t> zlib_stream(std::span<const std::uint8_t> data) {
    // The zlib header announces a 32 KiB window, the same limit that `window` puts on distances.
    // It must be in place before the writer appends to this vector.
    std::vector<std::uint8_t> out = {0x78, 0x01};
    BitWriter w(out);
    w.bits(1, 1);  // final block
    w.bits(1, 2);  // fixed codes
    constexpr std::size_t window = 32768;
    constexpr std::size_t max_length = 258;
    // Maps a prefix hash to the last position that had it; -1 means none yet, which is why the
    // entries are signed.
    std::vector<std::int64_t> head(1 << 15, -1);
    auto hash = [&](std::size_t i) {
        return ((data[i] << 10) ^ (data[i + 1] << 5) ^ data[i + 2]) & 0x7FFF;
    };
    std::size_t i = 0;
    while (i < data.size()) {
        std::size_t best = 0;
        std::size_t best_distance = 0;
        if (i + 3 <= data.size()) {
            const auto h = static_cast<std::size_t>(hash(i));
            const std::int64_t candidate = head[h];
            head[h] = static_cast<std::int64_t>(i);
            // Deflate cannot express a distance beyond the window, so an older candidate is
            // dropped. Different prefixes can share a hash, so the bytes themselves are compared
            // below.
            if (candidate >= 0 && i - static_cast<std::size_t>(candidate) <= window) {
                const auto from = static_cast<std::size_t>(candidate);
                // A match may overlap the position it starts from: five equal bytes become one
                // literal and a match of length 4 at distance 1.
                std::size_t n = 0;
                while (n < max_length && i + n < data.size() && data[from + n] == data[i + n]) ++n;
                if (n >= 3) {
                    best = n;
                    best_distance = i - from;
                }
            }
        }
        if (best >= 3) {
            match(w, static_cast<int>(best), static_cast<int>(best_distance));
            // The positions inside the match are remembered too, so later
            // rows find the run they repeat.
            for (std::size_t k = i + 1; k < i + best && k + 3 <= data.size(); ++k) {
                head[static_cast<std::size_t>(hash(k))] = static_cast<std::int64_t>(k);
            }
            i += best;
        } else {
            literal_or_length(w, data[i]);
            ++i;
        }
    }
    // The end symbol is written even for empty input. The flush then brings the stream to a byte
    // boundary, where the big-endian checksum of the uncompressed data has to start.
    literal_or_length(w, 256);
    w.flush();
    const std::uint32_t sum = adler32(data);
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(sum >> shift));
    return out;
}

// ---- the file

void put_be32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// `type` is four letters and a NUL that is not copied. The length counts the body alone while the
// CRC covers type and body, so `start` is taken after the length is written.
void chunk(std::vector<std::uint8_t>& out, const char (&type)[5], std::span<const std::uint8_t> body) {
    put_be32(out, static_cast<std::uint32_t>(body.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    put_be32(out, crc32(std::span<const std::uint8_t>(out.data() + start, out.size() - start)));
}

}  // namespace

// `rgba` must hold width * height * 4 bytes with no padding between rows.
std::vector<std::uint8_t> png_file(int width, int height, std::span<const std::uint8_t> rgba) {
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    // Each row as its difference from the row above (filter "Up"): the art's
    // rows mostly repeat, and repeats deflate to almost nothing.
    std::vector<std::uint8_t> filtered;
    filtered.reserve((stride + 1) * static_cast<std::size_t>(height));
    for (int row = 0; row < height; ++row) {
        const std::uint8_t* line = rgba.data() + stride * static_cast<std::size_t>(row);
        // Each filtered row starts with its filter number: 0 for the first, which has no row above
        // it, and 2 (\"Up\") for the others. That byte is the 1 in stride + 1.
        filtered.push_back(row == 0 ? 0 : 2);
        for (std::size_t x = 0; x < stride; ++x) {
            const std::uint8_t above = row == 0 ? 0 : (line - stride)[x];
            // The difference wraps modulo 256, and a decoder undoes it with the same wrap: 10
            // below 20 is stored as 246.
            filtered.push_back(static_cast<std::uint8_t>(line[x] - above));
        }
    }

    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    put_be32(header, static_cast<std::uint32_t>(width));
    put_be32(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA, deflate, no interlace
    chunk(out, "IHDR", header);
    chunk(out, "IDAT", zlib_stream(filtered));
    chunk(out, "IEND", {});
    return out;
}

}  // namespace veltrana::tsf::win
