// check-emoji ROOT: loads the emoji data files, the built-in emoji,
// symbol and kaomoji tables, the symbol names and the symbol panel's catalog
// and keywords with the engine's own readers, strictly (a refused line is a
// failure, not a skipped line), and then once more through the engine's
// start-up path. Fails when a count falls below what the sources give or
// when the files disagree with each other (an emoji the panel cannot find, a
// symbol name without its table). Prints the counts.
#include "command.hpp"
#include "common.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "veltrana-base/text/utf8.hpp"
#include "veltrana-core/emoji/builtin.hpp"
#include "veltrana-core/emoji/table.hpp"
#include "veltrana-core/panel/catalog.hpp"
#include "veltrana-core/parser/trie.hpp"
#include "veltrana-dictionary/dictionary.hpp"
#include "veltrana-platform/resources.hpp"

namespace veltrana::tools::data {
namespace {

namespace fs = std::filesystem;
namespace emoji = core::emoji;
namespace panel = core::panel;

// Lower bounds, a little under what the current sources and authored tables
// give, so that a thinner source or a reader that starts refusing lines is
// noticed.
constexpr std::size_t min_zh_names = 1500;
// The same floor is set for both languages, and it counts distinct names as the reader's
// name_count gives them, not lines of the file.
constexpr std::size_t min_en_names = 1500;
constexpr std::size_t min_builtin_emoji_names = 120;
constexpr std::size_t min_symbol_names = 250;
constexpr std::size_t min_kaomoji_lines = 200;
// Kaomoji are held to two floors because several lines can share one name: 200 lines under a
// single name would pass the line floor and still fail this one.
constexpr std::size_t min_kaomoji_names = 40;
constexpr std::size_t min_symbol_pinyin_rows = 200;
// Unlike the floors around it, this count and the next are compared for equality, so adding or
// removing a category in the catalog means changing them here too. With 35 categories and 24
// symbol ones, 11 are left for other kinds.
constexpr std::size_t catalog_categories = 35;
constexpr std::size_t catalog_symbol_categories = 24;
constexpr std::size_t min_catalog_lines = 7000;
constexpr std::size_t min_keyword_lines = 7000;
// Compared as text, so a row with 0300 or 300.0 is refused although the number is the same.
constexpr std::string_view name_frequency = "300";

// The lines of a file without their ends, after checking that every line,
// the last included, ends with CR LF as the installation's tables do.
struct Lines {
    // The whole file, line ends included. The engine's readers are handed this text, while the row
    // checks go through the lines.
    std::string text;
    std::vector<std::string_view> lines;
};

// Stops at the first bad line and returns none once the failure has been reported, so callers just
// return. An empty file is not a failure here: it gives zero lines, and it is left to the later
// counts to notice it.
std::optional<Lines> read_lines(Checker& check, const fs::path& path) {
    auto text = read_whole_file(path);
    if (!check.expect(text.has_value(), "cannot read " + path.string())) return std::nullopt;
    Lines out{std::move(*text), {}};
    // Starts from out.text because the string in the optional has already been moved from.
    std::string_view rest = out.text;
    std::size_t number = 0;
    while (!rest.empty()) {
        ++number;
        std::size_t end = rest.find('\n');
        // The test for end == 0 has to come before rest[end - 1], which would otherwise index in
        // front of the view. A last line without a newline arrives here as npos and is refused
        // like a bare LF.
        if (end == std::string_view::npos || end == 0 || rest[end - 1] != '\r') {
            check.fail(path.string() + " line " + std::to_string(number) + ": does not end with CR LF");
            return std::nullopt;
        }
        // For "a\r\nb\r\n" the newline is found at 2, so "a" is kept and three bytes are dropped,
        // leaving "b\r\n" for the next turn.
        out.lines.push_back(rest.substr(0, end - 1));
        rest.remove_prefix(end + 1);
    }
    return out;
}

// A built-in text: no blank lines either, since every line is meant to be
// an entry.
std::optional<emoji::Table> load_builtin(Checker& check, const fs::path& path, std::string_view table_name,
                                         std::size_t* line_count) {
    auto read = read_lines(check, path);
    if (!read) return std::nullopt;
    for (std::size_t i = 0; i < read->lines.size(); ++i) {
        if (!check.expect(!read->lines[i].empty(), path.string() + " line " + std::to_string(i + 1) + ": blank")) {
            return std::nullopt;
        }
    }
    // The reader gets the untouched text rather than the split lines, so it judges the same bytes
    // that lie in the file.
    auto table = emoji::Table::parse_builtin(read->text);
    if (!table) {
        check.fail(path.string() + ": " + emoji::builtin_line_message(table_name, table.error()));
        return std::nullopt;
    }
    // Written only on success: after a failed load the caller's count keeps the value it had.
    // Callers that don't need the count may pass null.
    if (line_count) *line_count = read->lines.size();
    return std::move(table).value();
}

// The counterpart of load_builtin for the emoji data files. It goes through the reader for that
// other format and does not refuse blank lines itself.
std::optional<emoji::Table> load_data_file(Checker& check, const fs::path& path) {
    auto read = read_lines(check, path);
    if (!read) return std::nullopt;
    auto table = emoji::Table::from_file_text(read->text);
    if (!table) {
        check.fail(path.string() + ": " + emoji::file_line_message(table.error()));
        return std::nullopt;
    }
    return std::move(table).value();
}

// Covers the unified ideographs, Extension A, the compatibility ideographs and planes 2 and 3. The
// zero 〇 (U+3007) lies outside these ranges, so a name containing it does not count as Han.
bool is_han(char32_t c) {
    return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0x20000 && c <= 0x3FFFF);
}

// Empty text is refused explicitly, since the loop alone would let it through as all Han.
bool all_han(std::string_view text) {
    if (text.empty()) return false;
    for (char32_t c : base::text::scalars(text)) {
        if (!is_han(c)) return false;
    }
    return true;
}

// Keeps empty fields and returns at least one field, even for empty text. Two spaces in a row
// therefore yield an empty syllable: "ni  hao" gives three parts, which then disagrees with a name
// of two characters.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> out;
    for (;;) {
        std::size_t at = text.find(separator);
        out.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return out;
        text.remove_prefix(at + 1);
    }
}

// Compares bytes exactly, so the same emoji with and without a variation selector counts as two
// different texts.
bool has_text(const emoji::Table& table, std::string_view name, std::string_view text) {
    auto texts = table.texts(name);
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Every name that has its own text in some table, for the symbol names.
void collect_names(const emoji::Table& table, std::set<std::string, std::less<>>& names) {
    // into_map is called on a temporary copy, which leaves the caller's table whole for the checks
    // that follow.
    emoji::NameMap map = emoji::Table(table).into_map();
    for (const auto& item : map) names.insert(item.first);
}

// Filled only when all three built-in files have loaded, so the functions that take it need not
// test for a missing table.
struct Builtins {
    emoji::Table emoji;
    emoji::Table symbols;
    emoji::Table kaomoji;
};

// symbol-pinyin.tsv: the dictionary reader takes the text, and every row
// names an entry of the built-in tables with one syllable per character.
std::size_t check_symbol_pinyin(Checker& check, const fs::path& path, const Builtins& tables) {
    // Any return of 0 from here on also trips the caller's minimum row count, in addition to the
    // failure already reported.
    auto read = read_lines(check, path);
    if (!read) return 0;
    auto parsed = dictionary::Dictionary::parse_text(read->text);
    // Has to stop the function, because the slot count at the end is read from the parsed
    // dictionary.
    if (!check.expect(parsed.ok(), path.string() + ": built-in words: " + (parsed.ok() ? "" : parsed.error().fmt()))) {
        return 0;
    }
    // The transparent comparator lets contains take a string_view without building a string for
    // each lookup.
    std::set<std::string, std::less<>> names;
    for (const auto* table : {&tables.emoji, &tables.symbols, &tables.kaomoji}) collect_names(*table, names);
    const auto& trie = core::parser::trie::SyllableTrie::shared();
    std::set<std::string, std::less<>> covered;
    for (std::size_t i = 0; i < read->lines.size(); ++i) {
        std::string where = path.string() + " line " + std::to_string(i + 1);
        auto fields = split(read->lines[i], '\t');
        // A row with another number of fields is skipped, since the checks below index all three.
        // Its name is then not recorded as covered, so it may be reported a second time as lacking
        // pinyin.
        if (!check.expect(fields.size() == 3, where + ": not name, pinyin, frequency")) continue;
        std::string_view name = fields[0];
        check.expect(names.contains(name), where + ": " + std::string(name) + " is in no built-in table");
        check.expect(fields[2] == name_frequency, where + ": frequency " + std::string(fields[2]));
        // The count is taken in code points, not bytes: 书名号 is nine bytes of UTF-8 but needs
        // exactly three syllables.
        auto syllables = split(fields[1], ' ');
        check.expect(syllables.size() == base::text::count_scalars(name),
                     where + ": " + std::to_string(syllables.size()) + " syllables for " + std::string(name));
        for (std::string_view syllable : syllables) {
            check.expect(trie.is_syllable(syllable), where + ": not a syllable: '" + std::string(syllable) + "'");
        }
        // The name is recorded even when other checks of the row have failed, so that a row with,
        // say, a wrong frequency is not also reported as missing.
        check.expect(covered.insert(std::string(name)).second, where + ": " + std::string(name) + " twice");
    }
    for (const auto& name : names) {
        std::size_t length = base::text::count_scalars(name);
        // Only names of two to four Han characters must have a row: 书名号 must, while shrug need
        // not. Shorter, longer or mixed names may still be listed, as the loop above only asks
        // that they exist in a table.
        if (all_han(name) && length >= 2 && length <= 4) {
            check.expect(covered.contains(name), path.string() + ": no pinyin for " + name);
        }
    }
    // Catches rows that the dictionary reader accepted without keeping one slot for each, which
    // the row checks above cannot see.
    check.expect(parsed->slot_count() == read->lines.size(), path.string() + ": the dictionary holds " +
                                                                  std::to_string(parsed->slot_count()) + " of " +
                                                                  std::to_string(read->lines.size()) + " rows");
    return read->lines.size();
}

// Figures for the closing summary line. check_catalog fills the first and check_keywords the other
// two, which stay 0 if the keyword file does not load.
struct CatalogCounts {
    std::size_t lines = 0;
    std::size_t keyword_lines = 0;
    std::size_t keywords = 0;
};

// Returns none only when the file cannot be read as lines. A catalog that fails some checks is
// still returned, so that the keyword and emoji comparisons run and report in the same pass.
std::optional<panel::Catalog> check_catalog(Checker& check, const fs::path& path, CatalogCounts& counts) {
    auto read = read_lines(check, path);
    if (!read) return std::nullopt;
    // The parser carries on past lines it refuses and lists them here; turning each into a failure
    // is what makes this reading strict.
    std::vector<panel::CatalogLineError> skipped;
    panel::Catalog catalog = panel::parse_catalog(read->text, &skipped);
    for (const auto& error : skipped) check.fail(path.string() + ": " + error.message());
    counts.lines = read->lines.size();
    check.at_least(counts.lines, min_catalog_lines, path.string() + " lines");
    const auto& categories = catalog.categories;
    // The early return also protects front() and back() below, which need a catalog that is not
    // empty.
    if (!check.expect(categories.size() == catalog_categories,
                      path.string() + ": " + std::to_string(categories.size()) + " categories")) {
        return catalog;
    }
    check.expect(panel::iter::count_category_kind(categories, {}, panel::symbols_kind, 0) == catalog_symbol_categories,
                 path.string() + ": symbol categories other than " + std::to_string(catalog_symbol_categories));
    // Together with the count above this fixes the layout: the symbol categories take positions 0
    // to 23 and the first emoji category sits at 24.
    check.expect(panel::find_category(categories, {}, panel::emoji_kind, 0) ==
                     panel::FoundCategory{true, catalog_symbol_categories},
                 path.string() + ": the emoji group does not follow the symbol group");
    check.expect(categories.front().name == "常用" && categories.front().kind == panel::symbols_kind,
                 path.string() + ": the first category is not 符号/常用");
    check.expect(categories.back().name == "旗帜" && categories.back().kind == panel::emoji_kind,
                 path.string() + ": the last category is not 表情/旗帜");
    // Keyed by kind and name together, so a symbol category and an emoji category may share a
    // name, but one category may not be split into two runs.
    std::set<std::pair<std::uint8_t, std::string>> seen;
    for (const auto& category : categories) {
        check.expect(seen.emplace(category.kind, category.name).second,
                     path.string() + ": category " + category.name + " comes back after another one");
        check.expect(!category.items.empty(), path.string() + ": empty category " + category.name);
        if (category.name == "颜文字") {
            for (const auto& item : category.items) {
                check.expect(item.kind == core::CandidateKind::Kaomoji, path.string() + ": 颜文字 " + item.text);
            }
        }
    }
    // Two fixed samples guard the item kinds: full-width punctuation must stay a symbol, and ©,
    // which could pass for either, must be an emoji. The pointer is tested first, as a text that
    // is not found gives null.
    const auto* comma = catalog.find("，");
    check.expect(comma && comma->kind == core::CandidateKind::Symbol, path.string() + ": ， is not a symbol item");
    const auto* copyright = catalog.find("©");
    check.expect(copyright && copyright->kind == core::CandidateKind::Emoji, path.string() + ": © is not an emoji item");
    return catalog;
}

void check_keywords(Checker& check, const fs::path& path, const panel::Catalog& catalog, CatalogCounts& counts) {
    auto table = load_builtin(check, path, "panel keywords", &counts.keyword_lines);
    if (!table) return;
    counts.keywords = table->name_count();
    check.at_least(counts.keyword_lines, min_keyword_lines, path.string() + " lines");
    // The file is read a second time because load_builtin hands back only the table, and the order
    // of the rows can be judged only from the raw lines.
    auto read = read_lines(check, path);
    if (!read) return;
    std::string_view previous;
    std::size_t missing = 0;
    for (std::size_t i = 0; i < read->lines.size(); ++i) {
        auto fields = split(read->lines[i], '\t');
        std::string where = path.string() + " line " + std::to_string(i + 1);
        if (!check.expect(fields.size() == 2, where + ": not keyword, symbol")) continue;
        // Byte order of UTF-8 is code point order.
        check.expect(previous <= fields[0], where + ": keywords out of order");
        previous = fields[0];
        // The counter moves only when the lookup fails, and only the first five misses get their
        // own message. With eight misses there are five messages here and one below giving the
        // total of 8.
        if (!catalog.find(fields[1]) && missing++ < 5) check.fail(where + ": symbol not in the catalog");
    }
    check.expect(missing == 0, path.string() + ": " + std::to_string(missing) + " symbols not in the catalog");
    check.expect(has_text(*table, "龙", "🐉") && has_text(*table, "龟壳形括号", "〔"),
                 path.string() + ": 龙 🐉 or 龟壳形括号 〔 missing");
}

// The emoji of the data files must be spelt as the panel's catalog spells
// them, or the panel finds no catalog item for an emoji of the emoji table.
void check_against_catalog(Checker& check, const std::string& what, const emoji::Table& table,
                           const panel::Catalog& catalog) {
    std::size_t missing = 0;
    // Walks the stored texts rather than the names, with the same limit of five messages before
    // the total.
    for (std::uint32_t i = 0; i < table.entry_count(); ++i) {
        if (!catalog.find(table.entry_text(i)) && missing++ < 5) {
            check.fail(what + ": " + std::string(table.entry_text(i)) + " is not in the panel catalog");
        }
    }
    check.expect(missing == 0, what + ": " + std::to_string(missing) + " texts not in the panel catalog");
}

// The files are read as the engine's start-up reads them, from the folders
// the installation has them in.
void check_engine_start(Checker& check, const fs::path& root, const fs::path& emoji_folder, const Builtins& strict,
                        std::size_t symbol_rows, std::size_t catalog_categories_read) {
    // Set before anything is loaded, so that no call below runs with another resource folder in
    // effect.
    platform::resources::set_resource_folder(root);
    auto from_files = emoji::load_emoji_files(emoji_folder);
    if (!check.expect(from_files.has_value(), "the engine loads no emoji file from " + emoji_folder.string())) return;
    // Must be taken before the table is moved into install_tables on the next line.
    std::size_t file_names = from_files->name_count();
    auto installed = emoji::install_tables(std::move(from_files));
    // The installed emoji table may hold more names than the files but not fewer. The symbol and
    // kaomoji tables must match the strict reading exactly.
    check.expect(installed.emoji.name_count() >= file_names, "installed emoji table lost names");
    check.expect(installed.symbols->name_count() == strict.symbols.name_count(), "installed symbol table differs");
    check.expect(installed.kaomoji->name_count() == strict.kaomoji.name_count(), "installed kaomoji table differs");
    check.expect(installed.symbol_names->slot_count() == symbol_rows, "installed symbol names differ");
    // Compared with the number the strict reading found, not with the constant, so a wrong number
    // of categories is not reported twice.
    check.expect(panel::catalog::symbols().categories.size() == catalog_categories_read, "installed catalog differs");
    check.expect(!panel::catalog::keywords().empty(), "installed panel keywords are empty");
    std::printf("engine start-up: %zu emoji names installed\n", installed.emoji.name_count());
}

int run_check_emoji(std::span<const std::string_view> args) {
    if (args.size() != 1) return usage_error("check-emoji ROOT");
    const fs::path root(args[0]);
    const fs::path dicts = root / fs::path(emoji::dicts_folder);
    const fs::path emoji_folder = root / "assets" / "emoji";
    Checker check{"check-emoji"};

    // A slot stays empty when its file fails to load. The later checks test for that, so one
    // broken file does not keep the other from being checked.
    std::optional<emoji::Table> files[2];
    const std::string_view file_names[2] = {emoji::emoji_zh_file, emoji::emoji_en_file};
    const std::size_t file_minimum[2] = {min_zh_names, min_en_names};
    for (int i = 0; i < 2; ++i) {
        fs::path path = emoji_folder / file_names[i];
        files[i] = load_data_file(check, path);
        if (!files[i]) continue;
        check.at_least(files[i]->name_count(), file_minimum[i], path.string() + " names");
        // The rebuild is tried on a copy, because the full table is still needed for the
        // comparison with the catalog. If 2000 texts shrink to 1997, the message says that 3 hold
        // no emoji.
        emoji::Table kept = *files[i];
        kept.rebuild();
        check.expect(kept.entry_count() == files[i]->entry_count(),
                     path.string() + ": " + std::to_string(files[i]->entry_count() - kept.entry_count()) +
                         " texts hold no emoji");
        std::printf("%s: %zu names, %u texts\n", path.c_str(), files[i]->name_count(), files[i]->entry_count());
    }
    if (files[0]) check.expect(has_text(*files[0], "笑", "😄"), "emoji-zh: 笑 has no 😄");
    if (files[1]) check.expect(has_text(*files[1], "cat", "🐈"), "emoji-en: cat has no 🐈");

    // In the order emoji, symbols, kaomoji. Only the kaomoji count has a minimum; the other two
    // are just printed.
    std::size_t lines[3] = {};
    auto builtin_emoji = load_builtin(check, dicts / emoji::builtin_emoji_file, "emoji", &lines[0]);
    auto symbols = load_builtin(check, dicts / emoji::builtin_symbols_file, "symbols", &lines[1]);
    auto kaomoji = load_builtin(check, dicts / emoji::builtin_kaomoji_file, "kaomoji", &lines[2]);
    // Tested after all three loads, so a single run reports the faults of every built-in file. The
    // remaining checks need all three tables and are left out if one is missing.
    if (!builtin_emoji || !symbols || !kaomoji) return check.result();
    Builtins builtins{std::move(*builtin_emoji), std::move(*symbols), std::move(*kaomoji)};
    check.at_least(builtins.emoji.name_count(), min_builtin_emoji_names, "built-in emoji names");
    check.at_least(builtins.symbols.name_count(), min_symbol_names, "built-in symbol names");
    check.at_least(lines[2], min_kaomoji_lines, "built-in kaomoji lines");
    check.at_least(builtins.kaomoji.name_count(), min_kaomoji_names, "built-in kaomoji names");
    for (std::uint32_t i = 0; i < builtins.emoji.entry_count(); ++i) {
        check.expect(emoji::contains_emoji(builtins.emoji.entry_text(i)),
                     "built-in emoji text without emoji: " + std::string(builtins.emoji.entry_text(i)));
    }
    // Here the order counts as well: the pair 《》 has to be the first text of the name, not merely
    // one of them.
    auto book_title = builtins.symbols.texts("书名号");
    check.expect(!book_title.empty() && book_title.front() == "《》", "built-in symbols: 书名号 does not begin with 《》");
    check.expect(has_text(builtins.kaomoji, "shrug", "┐(￣_￣)┌"), "built-in kaomoji: no shrug ┐(￣_￣)┌");
    std::printf("built-in emoji: %zu lines, %zu names; symbols: %zu lines, %zu names; kaomoji: %zu lines, %zu names\n",
                lines[0], builtins.emoji.name_count(), lines[1], builtins.symbols.name_count(), lines[2],
                builtins.kaomoji.name_count());

    std::size_t symbol_rows = check_symbol_pinyin(check, dicts / emoji::symbol_pinyin_file, builtins);
    check.at_least(symbol_rows, min_symbol_pinyin_rows, "symbol names with pinyin");
    std::printf("symbol names with pinyin: %zu\n", symbol_rows);

    CatalogCounts counts;
    auto catalog = check_catalog(check, dicts / panel::catalog_file, counts);
    if (catalog) {
        check_keywords(check, dicts / panel::keywords_file, *catalog, counts);
        // Symbols and kaomoji are not compared in this way, only the two data files and the
        // built-in emoji.
        for (int i = 0; i < 2; ++i) {
            if (files[i]) check_against_catalog(check, std::string(file_names[i]), *files[i], *catalog);
        }
        check_against_catalog(check, std::string(emoji::builtin_emoji_file), builtins.emoji, *catalog);
        std::printf("panel catalog: %zu lines, %zu categories, %zu symbols; keywords: %zu lines, %zu keywords\n",
                    counts.lines, catalog->categories.size(), catalog->by_symbol.size(), counts.keyword_lines,
                    counts.keywords);
        check_engine_start(check, root, emoji_folder, builtins, symbol_rows, catalog->categories.size());
    }
    return check.result();
}

const CommandRegistration reg{{"check-emoji", "ROOT", &run_check_emoji}};

}  // namespace
}  // namespace veltrana::tools::data
