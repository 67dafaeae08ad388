/*
 * Reads the built-in panel of symbols, emoji and kaomoji from tab-separated text, along with its
 * keyword table, and answers questions about its categories. symbols() and keywords() each load
 * their file on first use, log the lines they had to skip and keep the result for the rest of the
 * run. parse_catalog() fills two views of the same items: categories in file order, and an index
 * by symbol that Catalog::find() reads.
 */
#include "veltrana-core/panel/catalog.hpp"

#include "emoji/data_file.hpp"
#include "emoji/lines.hpp"

#include <fmt/format.h>
#include <utility>

namespace veltrana::core::panel {
namespace {

// Fields split at every TAB; an empty last field counts.
std::vector<std::string_view> split_tabs(std::string_view line) {
    std::vector<std::string_view> fields;
    for (;;) {
        std::size_t tab = line.find('\t');
        // Without a further TAB, `tab` is npos and substr() takes all that remains, so even an
        // empty line gives one field.
        fields.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos) return fields;
        line.remove_prefix(tab + 1);
    }
}

Candidate make_item(std::string_view category, std::string_view symbol, std::string_view description) {
    Candidate item;
    item.text = std::string(symbol);
    // Kaomoji are recognized by their category name alone; in other categories the symbol's own
    // characters decide between emoji and plain symbol.
    if (category == "颜文字") {
        item.kind = CandidateKind::Kaomoji;
    } else {
        item.kind = emoji::contains_emoji(symbol) ? CandidateKind::Emoji : CandidateKind::Symbol;
    }
    if (!description.empty()) item.reading = std::string(description);
    return item;
}

}  // namespace

// The pointer leads into this catalog's index, so it must not outlive the catalog; an unknown
// symbol gives null.
const Candidate* Catalog::find(std::string_view symbol) const {
    auto found = by_symbol.find(symbol);
    return found == by_symbol.end() ? nullptr : &found->second;
}

std::string CatalogLineError::message() const {
    return fmt::format("built-in panel catalog line {}: {}", line,
                       reason == Reason::UnknownGroup ? "unknown group" : "malformed entry");
}

std::string keywords_line_message(emoji::LineError error) {
    return fmt::format("built-in panel keywords line {}: malformed entry", error.line);
}

Catalog parse_catalog(std::string_view text, std::vector<CatalogLineError>* skipped) {
    Catalog catalog;
    auto reject = [&](std::size_t number, CatalogLineError::Reason reason) {
        // With a null `skipped`, bad lines are dropped without a record. The walk gets the same
        // return value as for an accepted line.
        if (skipped) skipped->push_back({number, reason});
        return true;
    };
    emoji::detail::for_each_line(emoji::detail::strip_byte_order_mark(text), [&](std::size_t number,
                                                                                 std::string_view line) {
        if (emoji::detail::has_bad_bytes(line)) return reject(number, CatalogLineError::Reason::Malformed);
        auto fields = split_tabs(line);
        // Group, category and symbol are required. The description in the fourth field is
        // optional, and fields after it are ignored.
        if (fields.size() < 3 || fields[1].empty() || fields[2].empty()) {
            return reject(number, CatalogLineError::Reason::Malformed);
        }
        std::uint8_t kind = 0;
        if (fields[0] == "符号") {
            kind = symbols_kind;
        } else if (fields[0] == "表情") {
            kind = emoji_kind;
        } else {
            return reject(number, CatalogLineError::Reason::UnknownGroup);
        }
        Candidate item = make_item(fields[1], fields[2], fields.size() > 3 ? fields[3] : std::string_view{});
        // The first entry for a symbol stays the one find() returns, though later duplicates are
        // still listed in their categories. The index takes a copy because the item itself is
        // moved into its category below.
        if (!catalog.by_symbol.contains(fields[2])) catalog.by_symbol.emplace(item.text, item);
        auto& categories = catalog.categories;
        // Only the category added last is compared, so entries have to be adjacent to share one:
        // names A, A, B, A of one kind make three categories.
        if (categories.empty() || categories.back().kind != kind || categories.back().name != fields[1]) {
            categories.push_back(Category{std::string(fields[1]), {}, kind});
        }
        categories.back().items.push_back(std::move(item));
        return true;
    });
    return catalog;
}

namespace catalog {

const Catalog& symbols() {
    static const Catalog value = [] {
        auto file = emoji::detail::read_folder_file(catalog_file, "panel catalog");
        // The empty catalog is kept like a loaded one, so a file that could not be read is not
        // tried again during this run.
        if (!file) return Catalog();
        std::vector<CatalogLineError> skipped;
        Catalog read = parse_catalog(file->text, &skipped);
        emoji::detail::log_skipped_lines(file->path, skipped.size(), [&](std::size_t i) { return skipped[i].message(); });
        return read;
    }();
    return value;
}

const emoji::Table& keywords() {
    static const emoji::Table value = [] {
        auto file = emoji::detail::read_folder_file(keywords_file, "panel keywords");
        if (!file) return emoji::Table();
        auto read = emoji::Table::read_skipping(file->text, emoji::Syntax::Builtin);
        emoji::detail::log_skipped_lines(file->path, read.bad_lines.size(), [&](std::size_t i) {
            // The table reports bare line numbers, which are wrapped in a LineError to reuse the
            // message function.
            return keywords_line_message(emoji::LineError{read.bad_lines[i]});
        });
        // Returning a member of a local variable would copy it, hence the explicit move.
        return std::move(read.table);
    }();
    return value;
}

}  // namespace catalog

// A user category replaces a built-in one only when name and kind are both
// equal, so the kind of the category shown is always the built-in one: the
// override changes the content, never these walks.
FoundCategory find_category(std::span<const Category> builtin, std::span<const Category> /*user*/,
                            std::uint8_t kind, std::size_t counter) {
    for (const auto& category : builtin) {
        // The counter advances once for each category passed over: starting at 2 with the first
        // match in third place, the result is 4. Without a match it has grown by the number of
        // built-in categories.
        if (category.kind == kind) return {true, counter};
        ++counter;
    }
    return {false, counter};
}

namespace iter {

// Adds the matches to `start`, so a caller can carry a running total through.
std::size_t count_category_kind(std::span<const Category> builtin, std::span<const Category> /*user*/,
                                std::uint8_t kind, std::size_t start) {
    for (const auto& category : builtin) {
        if (category.kind == kind) ++start;
    }
    return start;
}

}  // namespace iter

}  // namespace veltrana::core::panel
