#pragma once
// The text form of a vocabulary level table ("levels-en.tsv" and so on):
// an optional header "# levels" TAB name TAB name …, comments starting with
// "#", and word TAB level lines; and the table read from its file as the
// vocabulary book's level classifier.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "veltrana-base/result.hpp"
#include "veltrana-learning/vocabulary_book/vocabulary_book.hpp"
#include "veltrana-translate/level_table.hpp"

namespace veltrana::translate::level_table {

struct ParseError {
    // 1-based, every line counted.
    std::size_t line = 0;
    std::string message;
};

// A level name the header does not list becomes a new level; a word listed
// twice takes the later level and counts once, for the first.
base::Result<translate::LevelTable, ParseError> parse(std::string_view text);

// "levels-" code ".tsv" under "assets/levels/" of the resource folder.
std::string file_name(core::Language language);

class TableLevels final : public learning::vocabulary_book::LevelClassifier {
public:
    explicit TableLevels(translate::LevelTable table) : table_(std::move(table)) {
        sizes_.assign(table_.level_sizes.begin(), table_.level_sizes.end());
    }
    std::span<const std::string> levels() const override { return table_.levels; }
    std::span<const std::uint64_t> level_sizes() const override { return sizes_; }
    std::optional<std::size_t> level_of(std::string_view word) const override { return table_.level_of(word); }

private:
    translate::LevelTable table_;
    std::vector<std::uint64_t> sizes_;
};

// A missing, unreadable or malformed table leaves the levels out, silently:
// the counts are still worth showing.
std::shared_ptr<const TableLevels> read_table_levels(const std::filesystem::path& file);

}  // namespace veltrana::translate::level_table
