/*
 * Lets tests build a dictionary from text or write a container file from raw sections, then
 * compare the result as plain strings. Records go through records() into a Section, and
 * write_container() puts the sections into a file in the given order. dump() flattens a dictionary
 * into one line per slot, so a whole dictionary can be matched at once.
 */
#pragma once
// Helpers of the main-dictionary tests: a way to write containers with
// hand-made sections, debug events caught, and a dump of every slot.

#include "veltrana-dictionary/dictionary.hpp"

#include "veltrana-base/log/capture.hpp"
#include "veltrana-base/log/log.hpp"

#include "veltrana-testing/scratch.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace dict_test {

namespace fs = std::filesystem;
namespace file = veltrana::format::file;
using veltrana::dictionary::Dictionary;
using veltrana::testing::read_text;
using veltrana::testing::ScratchDir;
using veltrana::testing::write_text;

// ASSERT macros need a void function, so a failed parse is reported with EXPECT and an empty
// dictionary returned; the calling test goes on.
inline Dictionary parsed(std::string_view text) {
    auto d = Dictionary::parse_text(text);
    EXPECT_TRUE(d.ok()) << (d.ok() ? "" : d.error().fmt());
    return d.ok() ? std::move(*d) : Dictionary();
}

// A section of a hand-made container.
struct Section {
    file::Tag tag;
    std::string bytes;
};

// Copies the records as they lie in memory, so R must be trivially copyable and padding and host
// byte order end up in the section. Three records of 8 bytes give 24 bytes.
template <class R>
Section records(file::Tag tag, const std::vector<R>& rs) {
    return {tag, std::string(reinterpret_cast<const char*>(rs.data()), rs.size() * sizeof(R))};
}

// A failed ASSERT leaves only this function. The caller runs on and must check for a fatal failure
// itself if it needs the container.
inline void write_container(const fs::path& path, const std::vector<Section>& sections,
                            file::DataKind kind = file::DataKind::Dictionary) {
    file::Metadata meta;
    meta.name = "test";
    auto writer = file::ContainerWriter::create(kind, meta);
    ASSERT_TRUE(writer.ok());
    for (const auto& s : sections) writer->add_section(s.tag, std::string_view(s.bytes));
    auto written = std::move(*writer).write_atomically(path);
    ASSERT_TRUE(written.ok()) << written.error().to_string();
}

}  // namespace dict_test

namespace dict_test {

// Catches the dictionary's debug events while it lives.
class DebugEvents {
public:
    DebugEvents() { veltrana::base::log::set_filter("info,veltrana_dictionary=debug"); }
    // Sets "info" whatever the filter was before, so a second instance still alive would lose its
    // debug events. The capture member is built before the constructor body and destroyed after
    // this one, so it covers the whole time the debug filter is on.
    ~DebugEvents() { veltrana::base::log::set_filter("info"); }
    std::string text() const { return capture_.text(); }

private:
    veltrana::base::log::ScopedCapture capture_{veltrana::base::log::ScopedCapture::Others::Mute};
};

// Every slot as "key|word|frequency|tones", tones as digits per syllable.
inline std::vector<std::string> dump(const Dictionary& d) {
    std::vector<std::string> out;
    for (auto e : d.entries()) {
        std::string line = std::string(e.key) + "|" + std::string(d.word_text(e.slot)) + "|" +
                           std::to_string(e.slot.frequency) + "|";
        // Syllables are parted by single spaces: "zhong guo" has one space, so two tone digits are
        // asked for.
        std::size_t n = static_cast<std::size_t>(std::count(e.key.begin(), e.key.end(), ' ')) + 1;
        for (auto t : d.slot_tones(e.slot_index, e.slot).digits(n)) line += static_cast<char>('0' + t);
        out.push_back(line);
    }
    return out;
}

}  // namespace dict_test
