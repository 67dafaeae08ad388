/*
 * Turns tab-separated text into a table that maps words to level indices. One pass over the lines
 * does it: a levels header sets the names and their order, and each data line stores its word
 * under the position of its level's name. A file goes through the same parse, but each failure
 * there, in reading or in syntax, comes back as a null pointer without the error.
 */
#include "veltrana-translate/level_table_text.hpp"

#include <algorithm>

#include "veltrana-base/file/read.hpp"
#include "veltrana-learning/encounter_log.hpp"

namespace veltrana::translate::level_table {

namespace {

// The shipped tables are a few hundred kilobytes; anything far past that is
// not one of ours.
constexpr std::size_t max_level_table_bytes = std::size_t{16} << 20;

}  // namespace


base::Result<translate::LevelTable, ParseError> parse(std::string_view text) {
    translate::LevelTable table;
    std::size_t number = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        // A last line without a newline makes find return npos, which min turns into the text's
        // size; `at` then lands past the end and stops the loop.
        const std::size_t end = std::min(text.find('\n', at), text.size());
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        // Blank and comment lines count too, so an error's number is the line's place in the text.
        ++number;
        if (line.ends_with('\r')) line.remove_suffix(1);
        // Tested before the comment rule, since the header also starts with '#'. "# levels", a
        // tab, "A", a tab, "B" gives A index 0 and B index 1.
        if (line.size() > 8 && line.starts_with("# levels\t")) {
            table.levels.clear();
            std::string_view rest = line.substr(9);
            while (true) {
                const std::size_t tab = rest.find('\t');
                table.levels.emplace_back(rest.substr(0, tab));
                if (tab == std::string_view::npos) break;
                rest.remove_prefix(tab + 1);
            }
            table.level_sizes.assign(table.levels.size(), 0);
            continue;
        }
        if (line.empty() || line.front() == '#') continue;
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos) return base::err(ParseError{number, "expected `word\\tlevel`"});
        const std::string_view word = line.substr(0, tab);
        const std::string_view name = line.substr(tab + 1);
        auto known = std::find(table.levels.begin(), table.levels.end(), name);
        // For an unlisted name this equals levels.size(), the very index the name takes when
        // appended below.
        const std::size_t level = static_cast<std::size_t>(known - table.levels.begin());
        if (known == table.levels.end()) {
            table.levels.emplace_back(name);
            table.level_sizes.push_back(0);
        }
        auto [it, inserted] = table.words.insert_or_assign(std::string(word), level);
        if (inserted) ++table.level_sizes[level];
    }
    return table;
}

std::string file_name(core::Language language) {
    return "levels-" + std::string(learning::encounter_log::language_code(language)) + ".tsv";
}

std::shared_ptr<const TableLevels> read_table_levels(const std::filesystem::path& file) {
    auto text = base::file::read_regular(file, max_level_table_bytes);
    if (!text) return nullptr;
    auto table = parse(*text);
    if (!table) return nullptr;
    return std::make_shared<const TableLevels>(std::move(*table));
}

}  // namespace veltrana::translate::level_table
