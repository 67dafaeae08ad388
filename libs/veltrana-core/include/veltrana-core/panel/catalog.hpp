#pragma once
// The symbol panel's built-in content: the catalog of categories (tabs) of
// symbols, emoji and kaomoji with a map from each symbol to its candidate,
// the keyword table from words to symbols, and the two walks over the
// built-in categories that apply the user's overriding categories.
//
// Both texts are files of the dictionary data folder (see emoji/builtin.hpp),
// UTF-8 with CR LF line ends:
//   panel-catalog.tsv: group⇥category⇥symbol[⇥description], the group being
//     符号 or 表情, a category being a run of consecutive lines;
//   panel-keywords.tsv: keyword⇥symbol, the emoji tables' built-in syntax.
// A missing or unreadable file leaves its part of the panel empty; a bad
// line is logged with its number and skipped.

#include "veltrana-core/candidate/candidate.hpp"
#include "veltrana-core/emoji/table.hpp"

#include "veltrana-dictionary/text_hash.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::core::panel {

inline constexpr std::string_view catalog_file = "panel-catalog.tsv";
inline constexpr std::string_view keywords_file = "panel-keywords.tsv";

// Category kinds of the catalog's two groups; the engine panel's own
// categories use other values.
inline constexpr std::uint8_t symbols_kind = 2;  // 符号
inline constexpr std::uint8_t emoji_kind = 3;    // 表情

struct Category {
    std::string name;
    std::vector<Candidate> items;
    std::uint8_t kind = 0;
};

struct Catalog {
    std::vector<Category> categories;
    // Each symbol's candidate from its first line in the catalog.
    dictionary::TextMap<Candidate> by_symbol;

    // Null for a symbol the catalog does not hold.
    const Candidate* find(std::string_view symbol) const;
};

struct CatalogLineError {
    enum class Reason : std::uint8_t { Malformed, UnknownGroup };
    std::size_t line = 0;
    Reason reason = Reason::Malformed;

    // "built-in panel catalog line 3: malformed entry" / "...: unknown group".
    std::string message() const;
    friend bool operator==(const CatalogLineError&, const CatalogLineError&) = default;
};

// The catalog of the good lines. A line is malformed with fewer than three
// fields, an empty category or symbol, invalid UTF-8 or a control character
// other than TAB; its group must be 符号 or 表情. Items of 颜文字 are
// Kaomoji, others Emoji when the symbol holds an emoji, else Symbol; the
// reading is the description when there is a non-empty one.
Catalog parse_catalog(std::string_view text, std::vector<CatalogLineError>* skipped = nullptr);

// "built-in panel keywords line 3: malformed entry".
std::string keywords_line_message(emoji::LineError error);

namespace catalog {

// Built on first use from the data folder, immutable afterwards; empty when
// the file is missing.
const Catalog& symbols();
const emoji::Table& keywords();

}  // namespace catalog

struct FoundCategory {
    bool found = false;
    // Found: the position of the category; otherwise the counter after
    // every category walked.
    std::size_t counter = 0;

    friend bool operator==(const FoundCategory&, const FoundCategory&) = default;
};

// Walks the built-in categories still to visit, each replaced by the user
// category of the same name and kind when there is one, and stops at the
// first of kind `kind`; the counter grows by one per category passed.
FoundCategory find_category(std::span<const Category> builtin, std::span<const Category> user, std::uint8_t kind,
                            std::size_t counter);

namespace iter {

// `start` plus the number of those categories of kind `kind`.
std::size_t count_category_kind(std::span<const Category> builtin, std::span<const Category> user, std::uint8_t kind,
                                std::size_t start);

}  // namespace iter

}  // namespace veltrana::core::panel
