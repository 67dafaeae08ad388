#pragma once
// What the text tests share: the installed font library (built once), a
// style, small synthetic font files, and a PNG writer to look at results.

#include <gtest/gtest.h>

#include "tessaline/pixmap.hpp"
#include "tessaline/text/fonts.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tessaline::testing {

inline const char* dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const char* dejavu_bold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
inline const char* noto_emoji = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";

inline FontLibrary installed_library(std::string_view locale = "zh-CN") {
    auto lib = FontLibrary::load(locale);
    if (!lib) throw std::runtime_error(lib.error().describe());
    return std::move(*lib);
}

// Tests that share one text system over the installed fonts (building the
// library loads the CJK faces, which takes a moment).
class SharedFonts : public ::testing::Test {
protected:
    static void SetUpTestSuite() { fonts_ = new Fonts(installed_library()); }
    static void TearDownTestSuite() {
        delete fonts_;
        fonts_ = nullptr;
    }
    static Fonts& fonts() { return *fonts_; }

private:
    static inline Fonts* fonts_ = nullptr;
};

inline TextStyle style_of(float size, float line_height) {
    TextStyle s;
    s.size = size;
    s.point_size = size;
    s.line_height = line_height;
    return s;
}

// Big-endian writing for synthetic font tables.
struct Bytes {
    std::vector<std::byte> data;
    void u8(unsigned v) { data.push_back(static_cast<std::byte>(v & 0xFF)); }
    void u16(unsigned v) {
        u8(v >> 8);
        u8(v);
    }
    void u32(std::uint32_t v) {
        u16(v >> 16);
        u16(v & 0xFFFF);
    }
    void tag(const char* t) {
        for (int i = 0; i < 4; ++i) u8(static_cast<unsigned char>(t[i]));
    }
    void append(const Bytes& b) { data.insert(data.end(), b.data.begin(), b.data.end()); }
    std::size_t size() const { return data.size(); }
};

// A 'trak' table with one track record per (track value, values) given,
// all on the sizes given.
inline Bytes trak_table(const std::vector<float>& sizes, const std::vector<std::pair<float, std::vector<int>>>& tracks) {
    Bytes t;
    t.u32(0x00010000);  // version
    t.u16(0);           // format
    t.u16(12);          // horizontal data offset
    t.u16(0);           // vertical
    t.u16(0);           // reserved
    // Track data at 12: count, sizes, size table offset.
    std::size_t records = 12 + 8;
    std::size_t size_table = records + 8 * tracks.size();
    std::size_t values = size_table + 4 * sizes.size();
    t.u16(static_cast<unsigned>(tracks.size()));
    t.u16(static_cast<unsigned>(sizes.size()));
    t.u32(static_cast<std::uint32_t>(size_table));
    for (std::size_t k = 0; k < tracks.size(); ++k) {
        t.u32(static_cast<std::uint32_t>(static_cast<std::int32_t>(tracks[k].first * 65536)));
        t.u16(256 + static_cast<unsigned>(k));
        t.u16(static_cast<unsigned>(values + 2 * sizes.size() * k));
    }
    for (float s : sizes) t.u32(static_cast<std::uint32_t>(static_cast<std::int32_t>(s * 65536)));
    for (const auto& tr : tracks) {
        for (int v : tr.second) t.u16(static_cast<unsigned>(static_cast<std::uint16_t>(static_cast<std::int16_t>(v))));
    }
    return t;
}

inline Bytes head_table(unsigned units_per_em) {
    Bytes h;
    for (int i = 0; i < 18; ++i) h.u8(0);
    h.u16(units_per_em);
    for (int i = 0; i < 34; ++i) h.u8(0);
    return h;
}

// An sfnt holding only the given tables (no outlines), at `offset` within a
// larger file when it is part of a collection.
inline Bytes sfnt(const std::vector<std::pair<const char*, Bytes>>& tables, std::size_t offset = 0) {
    Bytes out;
    out.u32(0x00010000);
    out.u16(static_cast<unsigned>(tables.size()));
    out.u16(0);
    out.u16(0);
    out.u16(0);
    std::size_t at = offset + 12 + 16 * tables.size();
    for (const auto& [tag, bytes] : tables) {
        out.tag(tag);
        out.u32(0);
        out.u32(static_cast<std::uint32_t>(at));
        out.u32(static_cast<std::uint32_t>(bytes.size()));
        at += bytes.size();
    }
    for (const auto& t : tables) out.append(t.second);
    return out;
}

// A copy of the font file at `source` with one more table, written to
// `target`: the directory grows by a record (kept in tag order), the tables
// move along, the new one goes last.
inline void add_table(const char* source, const std::filesystem::path& target, const char* tag, const Bytes& table) {
    std::ifstream in(source, std::ios::binary);
    std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto rd16 = [&](std::size_t at) { return static_cast<unsigned>(static_cast<unsigned char>(file[at]) << 8 | static_cast<unsigned char>(file[at + 1])); };
    auto rd32 = [&](std::size_t at) { return std::uint32_t{rd16(at)} << 16 | rd16(at + 2); };
    std::size_t count = rd16(4);
    struct Record {
        std::string tag;
        std::uint32_t checksum, offset, length;
    };
    std::vector<Record> records;
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t r = 12 + 16 * i;
        records.push_back({file.substr(r, 4), rd32(r + 4), rd32(r + 8) + 16, rd32(r + 12)});
    }
    std::size_t end = file.size() + 16;
    end = (end + 3) & ~std::size_t{3};
    records.push_back({tag, 0, static_cast<std::uint32_t>(end), static_cast<std::uint32_t>(table.size())});
    std::sort(records.begin(), records.end(), [](const Record& a, const Record& b) { return a.tag < b.tag; });
    Bytes out;
    for (std::size_t i = 0; i < 4; ++i) out.u8(static_cast<unsigned char>(file[i]));
    out.u16(static_cast<unsigned>(count + 1));
    for (std::size_t i = 6; i < 12; ++i) out.u8(static_cast<unsigned char>(file[i]));
    for (const auto& r : records) {
        out.tag(r.tag.c_str());
        out.u32(r.checksum);
        out.u32(r.offset);
        out.u32(r.length);
    }
    for (std::size_t i = 12 + 16 * count; i < file.size(); ++i) out.u8(static_cast<unsigned char>(file[i]));
    while (out.size() < end) out.u8(0);
    out.append(table);
    std::ofstream(target, std::ios::binary).write(reinterpret_cast<const char*>(out.data.data()),
                                                  static_cast<std::streamsize>(out.size()));
}

// A PNG of the pixmap (straight alpha), stored without compression: enough
// for looking at test output with an image viewer.
inline void write_png(const Pixmap& pixmap, const std::filesystem::path& path) {
    auto crc_table = [] {
        std::vector<std::uint32_t> t(256);
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::string png = "\x89PNG\r\n\x1a\n";
    auto be = [](std::string& s, std::uint32_t v) {
        for (int i = 3; i >= 0; --i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    auto chunk = [&](const char* type, const std::string& body) {
        be(png, static_cast<std::uint32_t>(body.size()));
        std::string typed = std::string(type, 4) + body;
        png += typed;
        std::uint32_t c = 0xFFFFFFFFu;
        for (unsigned char ch : typed) c = crc_table[(c ^ ch) & 0xFF] ^ (c >> 8);
        be(png, c ^ 0xFFFFFFFFu);
    };
    std::string ihdr;
    be(ihdr, pixmap.width());
    be(ihdr, pixmap.height());
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);
    chunk("IHDR", ihdr);
    std::string raw;
    auto bytes = pixmap.to_rgba_bytes();
    for (std::uint32_t y = 0; y < pixmap.height(); ++y) {
        raw.push_back(0);
        for (std::uint32_t x = 0; x < pixmap.width(); ++x) {
            const auto* p = &bytes[(static_cast<std::size_t>(y) * pixmap.width() + x) * 4];
            unsigned a = p[3];
            for (int c = 0; c < 3; ++c) raw.push_back(static_cast<char>(a == 0 ? 0 : std::min(255u, (p[c] * 255u + a / 2) / a)));
            raw.push_back(static_cast<char>(a));
        }
    }
    std::string z = "\x78\x01";
    std::uint32_t s1 = 1, s2 = 0;
    for (unsigned char ch : raw) {
        s1 = (s1 + ch) % 65521;
        s2 = (s2 + s1) % 65521;
    }
    for (std::size_t at = 0; at < raw.size() || at == 0; at += 65535) {
        std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
        bool last = at + n >= raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back(static_cast<char>(n & 0xFF));
        z.push_back(static_cast<char>(n >> 8));
        z.push_back(static_cast<char>(~n & 0xFF));
        z.push_back(static_cast<char>((~n >> 8) & 0xFF));
        z.append(raw, at, n);
        if (last) break;
    }
    be(z, (s2 << 16) | s1);
    chunk("IDAT", z);
    chunk("IEND", "");
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << png;
}

}  // namespace tessaline::testing
