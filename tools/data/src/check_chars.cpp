// check-chars GEN: loads the per-character tables and the shape-code tables
// of an installation with the engine's own readers and fails when a reader
// refuses a row, when a count falls below what the sources give, or when a
// telling entry is wrong. Prints the counts.
#include "command.hpp"
#include "common.hpp"

#include <unicode/ucnv.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "veltrana-base/text/utf8.hpp"
#include "veltrana-core/chaizi/table.hpp"
#include "veltrana-core/wubi_roots/chart.hpp"
#include "veltrana-core/zhuyin/tone.hpp"
#include "veltrana-dictionary/aux_code_table.hpp"
#include "veltrana-dictionary/code_table.hpp"
#include "veltrana-platform/code_schemes.hpp"
#include "veltrana-platform/code_schemes/entry.hpp"
#include "veltrana-platform/code_tables.hpp"
#include "veltrana-platform/fs_util.hpp"
#include "veltrana-platform/scheme/real_kinds.hpp"

namespace veltrana::tools::data {
namespace {

namespace fs = std::filesystem;
namespace text = base::text;

// Lower bounds: a little under what the current sources give, so that a
// thinner source or a reader that starts refusing rows is noticed.
constexpr std::size_t gb2312_hanzi = 6763;
constexpr std::size_t min_tone_chars = 40000;
constexpr std::size_t min_chaizi_entries = 15000;
// Up to 63 of the 6,763 GB2312 hanzi may lack a decomposition before the check fails. The tone
// table gets no such allowance, since it must cover them all.
constexpr std::size_t min_chaizi_gb2312 = 6700;
constexpr std::size_t min_stroke_rows = 15000;
constexpr std::size_t min_aliases = 60;
// Used twice: for the container opened directly and for the same scheme loaded through the
// catalogue.
constexpr std::size_t min_wubi86 = 100000;
constexpr std::size_t min_stroke_codes = 100000;
constexpr std::size_t min_cangjie = 6000;
// Applies to codes/stroke.vt, the auxiliary table. min_stroke_codes has the same value but bounds
// the stroke typing scheme under schemes, so the two can be changed separately.
constexpr std::size_t min_stroke_aux = 100000;

// Tells two failures apart: a result that is not ok is a read error, while an ok result holding an
// empty optional means that the file does not exist. Either is recorded in the checker before
// nullopt is returned, so callers just return without reporting it again. An empty file is no
// failure here; it shows later as counts that are too low.
std::optional<std::string> read_file(Checker& c, const fs::path& path) {
    auto text = platform::fs_util::read_optional(path);
    if (!text.ok()) {
        c.fail("cannot read " + path.string() + ": " + text.error().to_string());
        return std::nullopt;
    }
    if (!*text) {
        c.fail("missing " + path.string());
        return std::nullopt;
    }
    // The first star opens the result, the second the optional inside it. The move hands over the
    // text, which can be a large table, without copying it.
    return std::move(**text);
}

// Counts the non-empty runs between ASCII spaces, so doubled, leading and trailing spaces add
// nothing. For "ab  cd" the first space is at 2 and counts one piece, the second at 3 equals pos
// and counts none, and the end at 6 counts the other: 2.
std::size_t count_pieces(std::string_view list) {
    std::size_t n = 0;
    // With <= a trailing space leads to one more round at pos == size, which finds nothing and
    // ends the loop. An empty list gives 0 in the same way.
    for (std::size_t pos = 0; pos <= list.size();) {
        auto space = list.find(' ', pos);
        if (space == std::string_view::npos) space = list.size();
        if (space > pos) ++n;
        pos = space + 1;
    }
    return n;
}

// The 6,763 hanzi of GB2312 (rows 16 to 87), through ICU's GBK converter,
// which agrees with GB2312 on these rows.
std::vector<char32_t> gb2312_characters(Checker& c) {
    std::vector<char32_t> out;
    UErrorCode status = U_ZERO_ERROR;
    UConverter* conv = ucnv_open("GBK", &status);
    if (U_FAILURE(status)) {
        // The empty list returned here lets the other checks go on. Tone coverage would then
        // compare 0 with 0 and pass, so it is this recorded failure that makes the run fail.
        c.fail(std::string("ICU has no GBK converter: ") + u_errorName(status));
        return out;
    }
    // A lead byte is the row plus 0xA0: 0xB0 is row 16 and 0xF7 is row 87. The 72 rows of 94 trail
    // bytes make 6,768 pairs, five more than there are hanzi, so the filter below has to drop five
    // of them.
    for (int lead = 0xB0; lead <= 0xF7; ++lead) {
        for (int trail = 0xA1; trail <= 0xFE; ++trail) {
            const char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            UChar units[4];
            // ICU functions do nothing when they are handed a failed status. Without this reset,
            // one pair that cannot be converted would make every later one fail too.
            status = U_ZERO_ERROR;
            int32_t n = ucnv_toUChars(conv, units, 4, bytes, 2, &status);
            // One UTF-16 unit is enough for the range asked for, which lies wholly below U+10000.
            // The range also keeps out private-use characters that a converter may give for
            // unassigned pairs.
            if (U_SUCCESS(status) && n == 1 && units[0] >= 0x4E00 && units[0] <= 0x9FFF) out.push_back(units[0]);
        }
    }
    ucnv_close(conv);
    c.equal(out.size(), gb2312_hanzi, "GB2312 hanzi from ICU");
    return out;
}

// Counts the characters in the raw text and compares them with what the engine's reader holds.
// Equality finds rows lost in reading, and the lower bound finds a source that has itself shrunk,
// where both counts would fall together.
void check_tones(Checker& c, const fs::path& gen, const std::vector<char32_t>& gb) {
    fs::path path = gen / "tones.tsv";
    auto source = read_file(c, path);
    if (!source) return;
    // A set, because a character may have several rows but makes one entry. Its views point into
    // source, which must stay alive and unchanged while they are used.
    std::set<std::string_view> chars;
    for_each_tsv_row(*source, [&](std::size_t, const std::vector<std::string_view>& cols) { chars.insert(cols[0]); });
    auto table = core::zhuyin::tone::load_file(path);
    // The message is built before expect runs, even on success, so the inner condition keeps
    // error() from being called on a result that holds a table.
    if (!c.expect(table.ok(), "tone table: " + (table.ok() ? std::string() : table.error()))) return;
    const auto& t = **table;
    c.equal(t.rejected_lines.size(), 0, "tone table rows refused");
    c.equal(t.entries.size(), chars.size(), "tone table characters");
    c.at_least(t.entries.size(), min_tone_chars, "tone table characters");
    std::size_t covered = std::count_if(gb.begin(), gb.end(), [&](char32_t ch) { return t.find(ch) != nullptr; });
    c.equal(covered, gb.size(), "GB2312 characters with tones");
    struct Spot {
        char32_t ch;
        std::string_view syllable;
        std::uint8_t tone;
    };
    // 的 is asked for under two syllables, 5 for de and 0 for di, so a lookup that ignored the
    // syllable would fail one of the two.
    for (const Spot& s : {Spot{U'的', "de", 5}, Spot{U'的', "di", 0}, Spot{U'一', "yi", 1}, Spot{U'是', "shi", 4},
                          Spot{U'绿', "lv", 4}, Spot{U'行', "hang", 0}, Spot{U'好', "hao", 3}}) {
        c.expect(t.tone_of(s.ch, s.syllable) == s.tone,
                 "tone of " + text::encode_utf8(s.ch) + " " + std::string(s.syllable) + " is " +
                     std::to_string(t.tone_of(s.ch, s.syllable)) + ", expected " + std::to_string(s.tone));
    }
    std::printf("tones.tsv: %zu characters, all %zu GB2312 hanzi\n", t.entries.size(), covered);
}

// Checks the three chaizi texts through one table: first its sizes against counts made here, then
// single entries, then the indexes used for searching. The later steps rely on decomposition
// numbers and entry numbers agreeing with each other.
void check_chaizi(Checker& c, const fs::path& gen, const std::vector<char32_t>& gb) {
    auto decompositions = read_file(c, gen / "chaizi.tsv");
    auto strokes = read_file(c, gen / "chaizi-strokes.tsv");
    auto aliases = read_file(c, gen / "chaizi-aliases.tsv");
    // All three files are read before this test, so one run reports each that is missing.
    if (!decompositions || !strokes || !aliases) return;

    // What the texts hold, counted apart from the reader.
    std::set<std::string_view> characters;
    std::size_t pieces = 0;
    for_each_tsv_row(*decompositions, [&](std::size_t, const std::vector<std::string_view>& cols) {
        characters.insert(cols[0]);
        // A row with no third column still counts as a character but brings no decompositions.
        if (cols.size() > 2) pieces += count_pieces(cols[2]);
    });
    std::size_t stroke_rows = 0;
    for_each_tsv_row(*strokes, [&](std::size_t, const std::vector<std::string_view>&) { ++stroke_rows; });
    std::set<std::string_view> components;
    for_each_tsv_row(*aliases, [&](std::size_t, const std::vector<std::string_view>& cols) {
        // 部件 means "component" and is the column's heading, not an alias. A component listed on
        // several rows counts once.
        if (cols[0] != "部件") components.insert(cols[0]);
    });

    // Unlike the tone table, this load gives back a table and no error result, so lost rows can be
    // noticed only through the comparisons below.
    auto table = core::chaizi::Table::load(*decompositions, *strokes, *aliases);
    c.equal(table.entries().size(), characters.size(), "chaizi entries");
    c.at_least(table.entries().size(), min_chaizi_entries, "chaizi entries");
    c.equal(table.decompositions().size(), pieces, "chaizi decompositions kept");
    c.equal(table.strokes_by_index().size(), stroke_rows, "chaizi stroke rows read");
    c.at_least(stroke_rows, min_stroke_rows, "chaizi stroke rows");
    c.equal(table.aliases().size(), components.size(), "chaizi aliases read");
    c.at_least(table.aliases().size(), min_aliases, "chaizi aliases");

    // Entry numbers rank the query's results, so the most used come first.
    c.expect(!table.entries().empty() && table.entries()[0].character == "的", "chaizi does not begin with 的");
    // Holds copies as UTF-8 strings, because the GB2312 list is in code points and each one is
    // encoded before it is looked up.
    std::set<std::string> listed;
    for (const auto& e : table.entries()) listed.emplace(e.character);
    std::size_t gb_listed = std::count_if(gb.begin(), gb.end(), [&](char32_t ch) {
        return listed.count(text::encode_utf8(ch)) > 0;
    });
    c.at_least(gb_listed, min_chaizi_gb2312, "GB2312 characters with a decomposition");
    std::size_t traditional = std::count_if(table.decompositions().begin(), table.decompositions().end(),
                                            [](const auto& d) { return d.traditional; });

    // A character without strokes gives an empty view instead of a dereferenced end iterator. The
    // comparison then fails in the ordinary way, and the message shows nothing after its colon.
    auto strokes_of = [&](std::string_view ch) {
        auto it = table.strokes().find(ch);
        return it == table.strokes().end() ? std::string_view{} : it->second;
    };
    // 林 is 木 twice, and its strokes are those of 木, hspn, written twice.
    c.expect(strokes_of("林") == "hspnhspn", "strokes of 林: " + std::string(strokes_of("林")));
    c.expect(strokes_of("一") == "h", "strokes of 一: " + std::string(strokes_of("一")));
    // Finds the number of the decomposition whose character and components both match exactly, by
    // walking the whole list. dec.entry leads back to the character. The number itself is returned
    // because the first-letter index below files decompositions by it.
    auto decomposed = [&](std::string_view ch, std::string_view parts) {
        for (std::size_t d = 0; d < table.decompositions().size(); ++d) {
            const auto& dec = table.decompositions()[d];
            // The lambda's return type is deduced, so this must be the same type as the empty
            // optional at the end: d is a std::size_t, which makes both
            // std::optional<std::size_t>.
            if (table.entries()[dec.entry].character == ch && dec.components == parts) return std::optional(d);
        }
        return std::optional<std::size_t>();
    };
    for (auto [ch, parts] : {std::pair<std::string_view, std::string_view>{"明", "日月"}, {"林", "木木"},
                             {"你", "亻尔"}, {"的", "白勺"}, {"想", "相心"}}) {
        c.expect(decomposed(ch, parts).has_value(), std::string(ch) + " is not decomposed as " + std::string(parts));
    }
    // One decomposition must be found both by sound and by stroke: m begins mumu and h begins
    // hspnhspn. If 林 was not found at all, the loop above has already reported it.
    if (auto lin = decomposed("林", "木木")) {
        for (char32_t letter : {U'm', U'h'}) {
            auto it = table.first_letters().find(letter);
            bool filed = it != table.first_letters().end() &&
                         std::find(it->second.begin(), it->second.end(), *lin) != it->second.end();
            c.expect(filed, "林 木木 is not filed under " + text::encode_utf8(letter));
        }
    }
    // baishao is the spelling of 白勺, the parts of 的. Its beginnings must match, but one letter
    // more, baishaox, must not, and neither must the empty prefix.
    for (auto [prefix, expected] : {std::pair<std::string_view, bool>{"b", true}, {"bai", true}, {"baishao", true},
                                    {"baishaox", false}, {"mumu", true}, {"", false},
                                    // a-f words must stay free for code points (U+FACE), bad must not
                                    {"bad", true}, {"face", false}, {"cafe", false}, {"beef", false}}) {
        c.expect(table.has_key_prefix(prefix) == expected,
                 "has_key_prefix(\"" + std::string(prefix) + "\") is not " + (expected ? "true" : "false"));
    }
    // The condition is the check itself, so the body reads the iterator only when the alias
    // exists.
    if (auto ng = table.aliases().find("㇆"); c.expect(ng != table.aliases().end(), "no alias for ㇆")) {
        c.expect(ng->second.readings.size() == 3 && ng->second.strokes == std::optional<std::string>("hz"),
                 "alias of ㇆ is not heng zhe gou / hz");
    }
    std::printf("chaizi: %zu entries (%zu of GB2312), %zu decompositions (%zu traditional), %zu keys, "
                "%zu stroke rows, %zu aliases\n",
                table.entries().size(), gb_listed, table.decompositions().size(), traditional, table.keys().size(),
                table.strokes_by_index().size(), table.aliases().size());
}

// Compares the number of rows in the text with the roots that end up on the keys, then checks the
// shape of each key. A root that the parser drops shows as a difference between glyphs and rows.
void check_wubi_roots(Checker& c, const fs::path& gen) {
    auto source = read_file(c, gen / "wubi-roots.tsv");
    if (!source) return;
    std::size_t rows = 0;
    for_each_tsv_row(*source, [&](std::size_t, const std::vector<std::string_view>&) { ++rows; });
    auto chart = core::wubi_roots::parse_glyph_table(*source);
    std::size_t keys = 0, glyphs = 0, regions = 0;
    for (const auto& row : chart.rows) {
        for (const auto& key : row) {
            ++keys;
            glyphs += key.glyphs.size();
            for (const auto& g : key.glyphs) {
                if (g.region) ++regions;
                // Looks only at the two ends of the path: M starts an outline and Z closes it, as
                // in SVG path data. What lies between is not examined.
                c.expect(g.path.starts_with('M') && g.path.ends_with('Z'),
                         "root " + std::string(g.root) + " has no closed outline");
            }
            // Z is among the 26 keys but carries no roots and no zone, while each other key must
            // have both.
            bool z = key.letter == U'Z';
            c.expect(z ? key.glyphs.empty() && !key.zone : !key.glyphs.empty() && key.zone.has_value(),
                     "key " + text::encode_utf8(key.letter) + (z ? " has roots" : " has no roots or no zone"));
        }
    }
    c.equal(keys, 26, "wubi root keys");
    c.equal(glyphs, rows, "wubi root rows read");
    const auto& q = chart.rows[0][0];
    c.expect(!q.glyphs.empty() && q.glyphs.front().root == "金" && q.zone == std::optional<std::uint8_t>(35),
             "key Q does not start with 金 in zone 35");
    std::printf("wubi-roots.tsv: %zu keys, %zu roots (%zu with an exposed region)\n", keys, glyphs, regions);
}

// Gets from the platform's table interface to the dictionary library's own table. The result is
// null when the scheme holds another implementation or no table. Otherwise it points into the
// loaded scheme, so it must not be used after that is gone.
const dictionary::code_table::CodeTable* real_code_table(const platform::code_schemes::LoadedScheme& loaded) {
    auto* real = dynamic_cast<const platform::scheme::RealCodeTable*>(loaded.table.get());
    return real ? &real->get() : nullptr;
}

// The first word that a typed code gives, as the engine's query ranks them.
std::string first_word(const dictionary::code_table::CodeTable& table, std::string_view typed) {
    auto matches = table.lookup(typed, 500);
    // No match gives an empty string, which differs from every expected word and so fails the
    // caller's check. The word is copied, so it does not depend on matches, which ends here.
    return matches.size() == 0 ? std::string() : std::string(matches[0].word);
}

// Tests wubi86 first as a bare container, then all three schemes through the catalogue as the
// platform loads them. If only the second part fails, the fault lies in the catalogue or its
// loading rather than in the container.
void check_schemes(Checker& c, const fs::path& gen) {
    fs::path folder = gen / "schemes";
    auto wubi = dictionary::code_table::CodeTable::open_container(folder / "wubi86.vt");
    if (c.expect(wubi.ok(), "wubi86.vt: " + (wubi.ok() ? std::string() : wubi.error().to_string()))) {
        c.at_least(wubi->size(), min_wubi86, "wubi86 codes");
        c.equal(wubi->full_code_len(), 4, "wubi86 full code length");
        c.expect(first_word(*wubi, "a") == "工", "wubi86 a gives " + first_word(*wubi, "a"));
        // The reverse direction, from character to code. For 工 the single letter a already ranks
        // it first, yet the code reported must be the full aaaa.
        c.expect(wubi->char_code(U'工') == std::optional<std::string_view>("aaaa"), "wubi86 code of 工 is not aaaa");
        c.expect(wubi->char_code(U'林') == std::optional<std::string_view>("ssy"), "wubi86 code of 林 is not ssy");
    }

    struct Expected {
        std::string_view id;
        std::size_t min_entries;
        std::size_t full_code_len;
        bool auto_commit;
        std::string_view typed, word;
    };
    auto entries = platform::code_schemes::load_dir(std::nullopt, folder);
    // The same character, 林, is typed in each scheme: ssy, hspnhspn and dd. A table loaded under
    // the wrong id would therefore miss its word.
    for (const Expected& e : {Expected{"wubi86", min_wubi86, 4, true, "ssy", "林"},
                              Expected{"stroke", min_stroke_codes, 64, false, "hspnhspn", "林"},
                              Expected{"cangjie", min_cangjie, 5, true, "dd", "林"}}) {
        std::string id(e.id);
        auto entry = std::find_if(entries.begin(), entries.end(), [&](const auto& s) { return s.id == e.id; });
        // Moves on to the next scheme, so one that is missing or cannot be loaded does not hide
        // the state of the others.
        if (!c.expect(entry != entries.end(), "the scheme catalogue has no " + id)) continue;
        c.expect(entry->builtin, id + " is not built in");
        auto loaded = platform::code_schemes::entry::load(*entry);
        if (!c.expect(loaded.ok(), id + ": " + (loaded.ok() ? std::string() : loaded.error()))) continue;
        const auto* table = real_code_table(*loaded);
        if (!c.expect(table != nullptr, id + ": not the dictionary library's table")) continue;
        c.at_least(table->size(), e.min_entries, id + " codes");
        c.equal(loaded->full_code_len, e.full_code_len, id + " full code length");
        c.expect(loaded->auto_commit == e.auto_commit, id + ": auto commit is not as its scheme says");
        c.expect(first_word(*table, e.typed) == e.word,
                 id + " " + std::string(e.typed) + " gives " + first_word(*table, e.typed));
        std::size_t longest = 0;
        for (const auto& row : table->entries()) longest = std::max(longest, row.code.size());
        // A stroke code may have up to 64 letters and a cangjie code up to 5. wubi86 is exempt, so
        // its longer codes, if it has them, do not fail the run.
        c.expect(longest <= loaded->full_code_len || id == "wubi86",
                 id + ": a code of " + std::to_string(longest) + " letters is longer than the scheme's");
        std::printf("schemes/%s: %zu codes, full code length %zu, \"%s\"\n", id.c_str(), table->size(),
                    loaded->full_code_len, entry->name.c_str());
    }
}

// Opens the stroke table directly to check its contents, then gets it again through the platform's
// sources, where word rules are added.
void check_aux_codes(Checker& c, const fs::path& gen) {
    fs::path path = gen / "codes" / "stroke.vt";
    auto table = dictionary::aux_code_table::AuxCodeTable::open_mapped(path);
    if (!c.expect(table.ok(), "codes/stroke.vt: " + (table.ok() ? std::string() : table.error().to_string()))) return;
    c.at_least(table->len(), min_stroke_aux, "stroke aux codes");
    // hsp is only the start of the code of 林, and the lookup must give back the whole of it. The
    // result is tested first because there may be no code with that prefix.
    auto lin = table->code_with_prefix("林", "hsp");
    c.expect(lin && lin->text() == "hspnhspn", "stroke aux code of 林 after hsp is not hspnhspn");

    // As the engine gets it: through the aux-code sources, with the default
    // word rules that only the built-in stroke table receives.
    platform::code_tables::AuxFolders folders;
    // Only the built-in folder is set, so whatever table is found below can come only from the
    // generated files.
    folders.builtin_codes = gen / "codes";
    platform::config::AuxCodeConfig config;
    config.enabled = true;
    config.scheme = "stroke";
    auto loaded = platform::code_tables::load_aux_table(folders, config);
    // Exactly one table is expected for the one scheme asked for. Returning here also protects the
    // uses of loaded[0] that follow.
    if (!c.expect(loaded.size() == 1, "the aux-code sources give no stroke table")) return;
    c.expect(!loaded[0]->word_rules().empty(), "the built-in stroke table has no word rules");
    auto* real = dynamic_cast<const platform::scheme::RealAuxCodeTable*>(loaded[0].get());
    if (c.expect(real != nullptr, "stroke: not the dictionary library's table")) {
        // A word of two characters, whose codes must be marked as derived: this shows that the
        // word rules are applied, not merely present.
        auto derived = real->get().codes("树林");
        c.expect(!derived.empty() && derived.derived(), "no derived stroke codes for 树林");
    }
    std::printf("codes/stroke.vt: %zu codes of %zu characters, %zu word rules\n", table->len(), table->word_count(),
                loaded[0]->word_rules().size());
}

// Runs every check even when an earlier one has failed, since all of them record into the same
// checker and the exit code is decided at the end: 1 after any failure, 0 otherwise. The GB2312
// list is built once, first, because both the tone and the chaizi checks measure their coverage
// against it.
int run_check_chars(std::span<const std::string_view> args) {
    if (args.size() != 1) return usage_error("check-chars GEN");
    fs::path gen{std::string(args[0])};
    Checker c{"check-chars"};
    auto gb = gb2312_characters(c);
    check_tones(c, gen, gb);
    check_chaizi(c, gen, gb);
    check_wubi_roots(c, gen);
    check_schemes(c, gen);
    check_aux_codes(c, gen);
    if (c.failures() > 0) {
        std::fprintf(stderr, "check-chars: %d failures\n", c.failures());
        return 1;
    }
    std::printf("check-chars: all good\n");
    return 0;
}

// Constructing this object at program start registers the command with its name, its argument text
// and its handler; run_check_chars is not called directly here.
const CommandRegistration reg{{"check-chars", "GEN", &run_check_chars}};

}  // namespace
}  // namespace veltrana::tools::data
