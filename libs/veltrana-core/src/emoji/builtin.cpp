/*
 * Loads the emoji, symbol and kaomoji tables and the symbol names, and gathers them into an
 * EngineTables. Bytes come from the detail readers, and malformed rows are skipped and logged. The
 * loaders given a path report failure as nullopt, while the built-in ones fall back to an empty
 * table. Symbols, kaomoji and symbol names are built once and shared; the emoji table is built
 * anew for each install_tables call, which merges it into a table the result owns.
 */
#include "veltrana-core/emoji/builtin.hpp"

#include "emoji/data_file.hpp"
#include "emoji/lines.hpp"

#include "veltrana-base/log/log.hpp"

#include <fmt/format.h>
#include <string>
#include <utility>
#include <vector>

namespace veltrana::core::emoji {
namespace {

namespace log = base::log;

// Rows the dictionary reader rejects are blanked one at a time and the text
// read again; past this many the file is taken as broken as a whole.
constexpr std::size_t max_rejected_rows = 64;

// A malformed row costs only itself: the other rows still form the table. The message depends on
// the syntax, as the data-file wording takes no table name.
Table read_table(const std::filesystem::path& path, std::string_view text, Syntax syntax,
                 std::string_view table_name) {
    Skipping read = Table::read_skipping(text, syntax);
    detail::log_skipped_lines(path, read.bad_lines.size(), [&](std::size_t i) {
        LineError error{read.bad_lines[i]};
        return syntax == Syntax::DataFile ? file_line_message(error) : builtin_line_message(table_name, error);
    });
    return std::move(read.table);
}

// A shared table of the data folder; empty when the folder or the file is
// missing.
Table shared_table(std::string_view file, std::string_view table_name) {
    auto read = detail::read_folder_file(file, table_name);
    if (!read) return Table();
    return read_table(read->path, read->text, Syntax::Builtin, table_name);
}

// The symbol names of a file's text. Rows the dictionary reader rejects are
// left out, each logged.
std::optional<dictionary::Dictionary> parse_symbol_pinyin(const std::filesystem::path& path, std::string_view text) {
    // Lines that are no text at all are blanked before the dictionary reader
    // sees them, so that its line numbers stay those of the file.
    std::vector<std::string_view> lines;
    // Messages are held back until the parse succeeds; a file given up as a whole gets the single
    // warning below instead.
    std::vector<std::string> skipped;
    detail::for_each_line(detail::strip_byte_order_mark(text), [&](std::size_t number, std::string_view line) {
        if (detail::has_bad_bytes(line)) {
            skipped.push_back(fmt::format("built-in words: line {}: malformed entry", number));
            line = {};
        }
        lines.push_back(line);
        return true;
    });
    // Each round parses the joined lines and blanks the one row the reader rejected. The loop ends
    // because `skipped` grows every round and is capped: with 3 rows already blanked for bad
    // bytes, 61 more can be blanked, and the next rejection gives up.
    for (;;) {
        std::string joined;
        joined.reserve(text.size());
        for (std::string_view line : lines) {
            joined += line;
            joined += '\n';
        }
        auto parsed = dictionary::Dictionary::parse_text(joined);
        if (parsed) {
            detail::log_skipped_lines(path, skipped.size(), [&](std::size_t i) { return skipped[i]; });
            return std::move(parsed).value();
        }
        const auto& error = parsed.error();
        std::size_t line = error.line();
        // Only a parse error that points at a line of the text can be cured by blanking a row; any
        // other error drops the whole table.
        if (error.kind() != dictionary::DictionaryError::Kind::Parse || line == 0 || line > lines.size() ||
            skipped.size() >= max_rejected_rows) {
            VLOG_WARN("veltrana_core::emoji", "符号名词表读不了，这张表不用", log::field("path", path.string()),
                      log::field("error", fmt::format("built-in words: {}", error.fmt())));
            return std::nullopt;
        }
        skipped.push_back(fmt::format("built-in words: {}", error.fmt()));
        lines[line - 1] = {};
    }
}

}  // namespace

// nullopt means the bytes could not be had; a file whose rows are all malformed still gives a
// table, an empty one.
std::optional<Table> load_table_file(const std::filesystem::path& path, std::string_view table_name, Syntax syntax,
                                     std::uintmax_t max_bytes) {
    auto text = detail::read_table_file(path, table_name, max_bytes);
    if (!text) return std::nullopt;
    return read_table(path, *text, syntax, table_name);
}

std::optional<Table> load_emoji_files(const std::filesystem::path& folder) {
    std::optional<Table> merged;
    // The order shows in the result: for a name in both files, the first file's texts come before
    // those the second adds.
    for (std::string_view name : {emoji_zh_file, emoji_en_file}) {
        auto path = folder / name;
        auto text = detail::read_table_file(path, "emoji", max_data_file_bytes);
        // One file that fails does not cost the other; the result is nullopt only when neither
        // loads.
        if (!text) {
            VLOG_WARN("veltrana_core::emoji", "emoji 表加载失败，跳过", log::field("path", path.string()),
                      log::field("error", "file not loaded"));
            continue;
        }
        Table table = read_table(path, *text, Syntax::DataFile, "emoji");
        if (merged) {
            merged->merge(std::move(table));
        } else {
            merged = std::move(table);
        }
    }
    if (merged) VLOG_INFO("veltrana_core::emoji", "emoji table loaded", log::field("names", merged->name_count()));
    return merged;
}

namespace builtin {

const Table& symbols() {
    // Built on the first call, with concurrent callers waiting for it, and kept from then on, so a
    // file that failed to load is not tried again.
    static const Table table = shared_table(builtin_symbols_file, "symbols");
    return table;
}

const Table& kaomoji() {
    static const Table table = shared_table(builtin_kaomoji_file, "kaomoji");
    return table;
}

const dictionary::Dictionary& symbol_pinyin() {
    // A failed read and an unparsable file both end in an empty dictionary, so callers always get
    // a valid reference.
    static const dictionary::Dictionary names = [] {
        auto read = detail::read_folder_file(symbol_pinyin_file, "symbol names");
        if (!read) return dictionary::Dictionary();
        return parse_symbol_pinyin(read->path, read->text).value_or(dictionary::Dictionary());
    }();
    return names;
}

Table emoji() { return shared_table(builtin_emoji_file, "emoji"); }

std::optional<dictionary::Dictionary> load_symbol_pinyin(const std::filesystem::path& path, std::uintmax_t max_bytes) {
    auto text = detail::read_table_file(path, "symbol names", max_bytes);
    if (!text) return std::nullopt;
    return parse_symbol_pinyin(path, *text);
}

}  // namespace builtin

EngineTables install_tables(std::optional<Table> from_files) {
    EngineTables out;
    if (from_files) {
        // Must come before the merge: rebuild drops the texts without an emoji from the files'
        // table, and the built-in texts added afterwards do not pass that filter.
        from_files->rebuild();
        out.emoji = std::move(*from_files);
    }
    // The files' table receives the merge, so its texts lead. If a name has A, B in the files and
    // B, C in the built-in table, it ends up with A, B, C.
    out.emoji.merge(builtin::emoji());
    // These three point at the function-local statics above, so the result owns only its emoji
    // table.
    out.symbols = &builtin::symbols();
    out.kaomoji = &builtin::kaomoji();
    out.symbol_names = &builtin::symbol_pinyin();
    return out;
}

}  // namespace veltrana::core::emoji
