#pragma once
// The emoji, symbol and kaomoji tables that come with the installation, the
// symbol-names dictionary, and the start-up reading of the optional emoji
// data files.
//
// All of them are files of the dictionary data folder
// (<resource folder>/data/generated/dicts), UTF-8 with CR LF line ends:
//   builtin-emoji.tsv, builtin-symbols.tsv, builtin-kaomoji.tsv: name⇥text
//     (Syntax::Builtin; a name repeats on several lines);
//   symbol-pinyin.tsv: name⇥pinyin⇥frequency, read as a dictionary;
//   emoji-zh.tsv, emoji-en.tsv: name⇥text text ... (Syntax::DataFile).
// A missing, unreadable, oversized or damaged file (one that differs from
// what the data build made) is logged and its feature is off (its table is
// empty); a bad line is logged with its number and skipped, the rest of the
// file still counts.

#include "veltrana-core/emoji/table.hpp"

#include "veltrana-dictionary/dictionary.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace veltrana::core::emoji {

inline constexpr std::string_view emoji_zh_file = "emoji-zh.tsv";
inline constexpr std::string_view emoji_en_file = "emoji-en.tsv";
inline constexpr std::string_view builtin_emoji_file = "builtin-emoji.tsv";
inline constexpr std::string_view builtin_symbols_file = "builtin-symbols.tsv";
inline constexpr std::string_view builtin_kaomoji_file = "builtin-kaomoji.tsv";
inline constexpr std::string_view symbol_pinyin_file = "symbol-pinyin.tsv";

// Table files larger than this are refused unread; the largest expected one
// (the panel keywords) is about 330 KB.
inline constexpr std::uintmax_t max_data_file_bytes = 16u << 20;

// The dictionary data folder the shared tables (here and in the symbol
// panel) are read from, relative to the resource folder
// (platform::resources::resource_folder): set that before the tables' first
// use to read them from elsewhere.
inline constexpr std::string_view dicts_folder = "data/generated/dicts";

// One table file read with its bad lines skipped (each logged); none, logged,
// when the file is missing, unreadable or larger than `max_bytes`.
// `table_name` names the table in the messages ("symbols").
std::optional<Table> load_table_file(const std::filesystem::path& path, std::string_view table_name, Syntax syntax,
                                     std::uintmax_t max_bytes = max_data_file_bytes);

// emoji-zh.tsv and then emoji-en.tsv of `folder`, merged in that order; a
// file that does not load is logged ("emoji 表加载失败，跳过") and left out.
// None when neither loaded; "emoji table loaded" is logged otherwise.
std::optional<Table> load_emoji_files(const std::filesystem::path& folder);

namespace builtin {

// The shared tables, built on first use from the data folder and immutable
// afterwards; concurrent first users wait for the one build. Empty when the
// file is missing.
const Table& symbols();
const Table& kaomoji();
// The symbol names with their pinyin, frequency 300 each; empty when missing.
const dictionary::Dictionary& symbol_pinyin();

// The built-in emoji table, read anew on every call (it is merged into the
// engine's own table); empty when the file is missing.
Table emoji();

// symbol-pinyin.tsv at `path`: rows that the dictionary reader rejects are
// logged ("built-in words: line 3: missing pinyin") and left out. None when
// the file is missing, unreadable or too large.
std::optional<dictionary::Dictionary> load_symbol_pinyin(const std::filesystem::path& path,
                                                        std::uintmax_t max_bytes = max_data_file_bytes);

}  // namespace builtin

// What the engine installs at start-up. The pointers are never null and
// point at the shared tables.
struct EngineTables {
    // The data files' texts that hold an emoji, then the built-in emoji table
    // behind them.
    Table emoji;
    const Table* symbols = nullptr;
    const Table* kaomoji = nullptr;
    const dictionary::Dictionary* symbol_names = nullptr;
};

// Builds the engine's four tables. The built-in symbol, kaomoji and emoji
// tables and the symbol names are installed whether or not an emoji data
// file loaded: they do not depend on those optional files.
EngineTables install_tables(std::optional<Table> from_files);

}  // namespace veltrana::core::emoji
