#pragma once
// File image helpers, the corruption sweep and checks shared by the table
// tests.

#include <gtest/gtest.h>

#include "veltrana-format/file.hpp"

#include "veltrana-base/log/capture.hpp"
#include "veltrana-base/log/log.hpp"
#include "veltrana-base/result.hpp"

#include "veltrana-testing/scratch.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::dictionary::testing {

using veltrana::testing::read_text;
using veltrana::testing::ScratchDir;
using veltrana::testing::write_text;

// The older name of write_text, kept until every table test calls it by the new one.
inline void write_file(const std::filesystem::path& path, std::string_view bytes) { write_text(path, bytes); }

inline format::file::Metadata meta(std::string name = "test") {
    format::file::Metadata m;
    m.name = std::move(name);
    return m;
}

inline std::uint64_t read_le(const std::string& image, std::size_t offset, std::size_t width) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
        value |= static_cast<std::uint64_t>(static_cast<unsigned char>(image.at(offset + i))) << (8 * i);
    }
    return value;
}

// The body offset of section `index` in the table of a written container.
inline std::size_t section_offset(const std::string& image, std::size_t index) {
    return static_cast<std::size_t>(read_le(image, 32 + 24 * index + 8, 8));
}

// Where the last section body of a written container ends; only padding
// follows it.
inline std::size_t bodies_end(const std::string& image) {
    std::size_t end = 0;
    std::size_t count = static_cast<std::size_t>(read_le(image, 12, 4));
    for (std::size_t i = 0; i < count; ++i) {
        end = std::max<std::size_t>(end, section_offset(image, i) + read_le(image, 32 + 24 * i + 16, 8));
    }
    return end;
}

// Writes every truncation of `image` and every single-byte flip of it to
// `path` and hands the result of `open` to `check`: a truncation into the
// bodies must fail; a flip may still open (a changed letter is still a table)
// but must never crash, which `check` exercises by reading what opened.
template <class Open, class Check>
void sweep_corruptions(const std::filesystem::path& path, const std::string& image, Open&& open, Check&& check) {
    for (std::size_t size = 0; size < bodies_end(image); ++size) {
        write_text(path, std::string_view(image).substr(0, size));
        auto opened = open(path);
        EXPECT_FALSE(opened.ok()) << "truncated to " << size << " bytes";
        if (!opened.ok()) {
            EXPECT_FALSE(opened.error().fmt().empty());
        }
    }
    for (std::size_t at = 0; at < image.size(); ++at) {
        for (unsigned char mask : {0x01, 0x80, 0xFF}) {
            std::string flipped = image;
            flipped[at] = static_cast<char>(static_cast<unsigned char>(flipped[at]) ^ mask);
            write_text(path, flipped);
            auto opened = open(path);
            if (opened.ok()) {
                check(*opened);
            } else {
                EXPECT_FALSE(opened.error().fmt().empty());
            }
        }
    }
}

// The table kinds' debug events, caught while it lives; the other sinks get
// nothing meanwhile.
class DebugEvents {
public:
    DebugEvents() { base::log::set_filter("info,veltrana_dictionary=debug"); }
    ~DebugEvents() { base::log::set_filter("info"); }
    DebugEvents(const DebugEvents&) = delete;
    DebugEvents& operator=(const DebugEvents&) = delete;

    std::string text() const { return capture_.text(); }

private:
    base::log::ScopedCapture capture_{base::log::ScopedCapture::Others::Mute};
};

// The value of a result that must be ok, or a default one after a failure.
template <class T, class E>
T expect_ok(base::Result<T, E> r) {
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().fmt());
    return r.ok() ? std::move(*r) : T();
}

// A text that a parser must refuse, and the error's display text.
struct Refusal {
    std::string text;
    std::string message;
};

template <class Parse>
void expect_refusals(Parse&& parse, std::initializer_list<Refusal> cases) {
    for (const auto& c : cases) {
        auto parsed = parse(c.text);
        ASSERT_FALSE(parsed.ok()) << c.text;
        EXPECT_EQ(parsed.error().fmt(), c.message) << c.text;
    }
}

// Little-endian write into a file image.
inline void patch_le(std::string& image, std::size_t offset, std::uint64_t value, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) image.at(offset + i) = static_cast<char>(value >> (8 * i));
}

}  // namespace veltrana::dictionary::testing
