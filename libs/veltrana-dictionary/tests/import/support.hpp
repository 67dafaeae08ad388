/*
 * Gives the import tests their common way of unwrapping results and looking at what an import
 * wrote. expect_ok and error_text report an unexpected outcome and let the test go on, reference
 * builds a dictionary from text, and rows_of, rows_in and files_in return sorted copies that can
 * be compared directly.
 */
#pragma once
// What the import tests share: scratch folders, reference dictionaries from
// text, and the rows of a written dictionary as "word⇥reading⇥frequency".

#include <gtest/gtest.h>

#include "veltrana-dictionary/dictionary.hpp"

#include "veltrana-base/result.hpp"

#include "veltrana-testing/scratch.hpp"

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::dictionary::import::testing {

namespace fs = std::filesystem;
using veltrana::testing::read_text;
using veltrana::testing::ScratchDir;
using veltrana::testing::write_text;

// Takes the result by value so that the content can be moved out. A failure is reported with its
// error text and a default-constructed T is returned, so T needs a default constructor and later
// checks run on an empty value.
template <class T, class E>
T expect_ok(base::Result<T, E> r) {
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().fmt());
    return r.ok() ? std::move(*r) : T();
}

// An unexpected success is reported and gives an empty string, so a comparison with the expected
// message fails as well.
template <class T, class E>
std::string error_text(const base::Result<T, E>& r) {
    EXPECT_FALSE(r.ok());
    return r.ok() ? std::string() : r.error().fmt();
}

inline Dictionary reference(std::string_view text) { return expect_ok(Dictionary::parse_text(text)); }

// Sorted, so that tests do not depend on the stored order.
inline std::vector<std::string> rows_of(const Dictionary& d) {
    std::vector<std::string> out;
    for (DictionaryEntry e : d.entries()) {
        // The parts are copied into strings of their own, so the rows stay valid after the
        // dictionary is gone; rows_in depends on this, as its dictionary is a temporary.
        out.push_back(std::string(d.word_text(e.slot)) + "\t" + std::string(e.key) + "\t" +
                      std::to_string(e.slot.frequency));
    }
    std::sort(out.begin(), out.end());
    return out;
}

inline std::vector<std::string> rows_in(const fs::path& container) {
    return rows_of(expect_ok(Dictionary::open_mapped(container)));
}

inline std::vector<std::string> files_in(const fs::path& dir) {
    std::vector<std::string> out;
    // With an error code the iterator does not throw for a folder that is missing: the list is
    // simply empty, which suits tests where nothing was imported.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace veltrana::dictionary::import::testing
