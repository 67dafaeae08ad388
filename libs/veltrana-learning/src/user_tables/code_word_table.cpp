/*
 * Keeps the user's own words with their typing codes, grouped by scheme, and derives a lookup
 * table for each scheme. rows_ is the source and tables_ is built from it, so each change to rows_
 * is followed by an insert into the scheme's table or by rebuild_scheme(). add(), remove_word()
 * and merge_from() set changed_ when they alter a row, while load_tsv() leaves it alone. Within a
 * scheme a word has one code, and a later code replaces the earlier one.
 */
#include "veltrana-learning/user_tables/code_word_table.hpp"

#include "merge.hpp"
#include "user_tables/rebuild.hpp"
#include "veltrana-learning/tsv_text.hpp"

#include "veltrana-base/text/utf8.hpp"

#include <string>

namespace veltrana::learning::user_tables {

namespace {

constexpr std::size_t min_word_chars = 2;
constexpr std::size_t max_word_chars = 10;
constexpr std::size_t max_code_bytes = 10;

bool is_lower_letter(char c) { return c >= 'a' && c <= 'z'; }

bool is_scheme_char(char c) { return is_lower_letter(c) || (c >= '0' && c <= '9') || c == '_' || c == '-'; }

// Covers the controls below space as well as DEL and the range up to 0x9F, which a test against
// 0x20 alone would let through.
bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

bool valid_scheme(std::string_view scheme) {
    if (scheme.empty()) return false;
    for (char c : scheme) {
        if (!is_scheme_char(c)) return false;
    }
    return true;
}

bool valid_word(std::string_view word) {
    // The word is the first field of the rebuilt table's lines, whose reader
    // trims them and skips "#" lines: such a word would silently go missing.
    if (!tsv_text::storable(word)) return false;
    // Length is counted in characters, not bytes: a four-character Chinese word takes 12 bytes in
    // UTF-8 but counts as 4 and passes.
    std::size_t chars = 0;
    for (char32_t c : base::text::scalars(word)) {
        if (is_control(c)) return false;
        ++chars;
    }
    return chars >= min_word_chars && chars <= max_word_chars;
}

bool valid_code(std::string_view code) {
    // Only a to z get through below, so here bytes and letters are the same number.
    if (code.empty() || code.size() > max_code_bytes) return false;
    for (char c : code) {
        if (!is_lower_letter(c)) return false;
    }
    return true;
}

}  // namespace

bool CodeWordTable::is_valid_row(std::string_view scheme, std::string_view word, std::string_view code) {
    return valid_scheme(scheme) && valid_word(word) && valid_code(code);
}

void CodeWordTable::add(std::string_view scheme, std::string_view word, std::string_view code) {
    if (!is_valid_row(scheme, word, code)) return;
    auto scheme_it = rows_.find(scheme);
    if (scheme_it == rows_.end()) scheme_it = rows_.emplace(std::string(scheme), SchemeRows{}).first;
    SchemeRows& scheme_rows = scheme_it->second;

    auto row = scheme_rows.find(word);
    if (row != scheme_rows.end()) {
        // Adding an identical row again leaves changed_ untouched and costs no rebuild.
        if (row->second == code) return;
        row->second = std::string(code);
        changed_ = true;
        // The table still lists the word under its old code and an insert would merely add the new
        // one, so the scheme is built afresh from its rows.
        rebuild_scheme(scheme);
        return;
    }
    scheme_rows.emplace(std::string(word), std::string(code));
    changed_ = true;
    auto table = tables_.find(scheme);
    if (table == tables_.end()) table = tables_.emplace(std::string(scheme), CodeTable{}).first;
    // The row rules are at least as strict as the table's, so the insert
    // only declines a (code, word) pair the table already lists.
    table->second.insert(word, code, user_word_frequency);
}

bool CodeWordTable::remove_word(std::string_view word) {
    // Names are copied and the work is put off to a second loop, because erasing a scheme from
    // rows_ inside the first would invalidate its iteration. The copies also outlive the erased
    // keys.
    std::vector<std::string> touched;
    for (auto& [scheme, scheme_rows] : rows_) {
        auto row = scheme_rows.find(word);
        if (row == scheme_rows.end()) continue;
        scheme_rows.erase(row);
        touched.push_back(scheme);
    }
    for (const std::string& scheme : touched) {
        auto it = rows_.find(scheme);
        if (it != rows_.end() && it->second.empty()) rows_.erase(it);
        rebuild_scheme(scheme);
    }
    if (!touched.empty()) changed_ = true;
    return !touched.empty();
}

void CodeWordTable::rebuild_scheme(std::string_view scheme) {
    const std::string text = scheme_rows_text(scheme);
    if (text.empty()) {
        // A scheme without rows has no table at all, so table_for() returns null for it instead of
        // an empty table.
        if (auto it = tables_.find(scheme); it != tables_.end()) tables_.erase(it);
        return;
    }
    auto parsed = CodeTable::parse_text(text);
    // A failed build keeps the scheme's previous table; the rows and their
    // file are unaffected.
    if (!parsed) return;
    auto it = tables_.find(scheme);
    if (it == tables_.end()) {
        tables_.emplace(std::string(scheme), std::move(parsed).value());
    } else {
        it->second = std::move(parsed).value();
    }
}

std::vector<std::string> CodeWordTable::schemes() const {
    std::vector<std::string> out;
    out.reserve(rows_.size());
    for (const auto& [scheme, scheme_rows] : rows_) {
        if (!scheme_rows.empty()) out.push_back(scheme);
    }
    return out;
}

std::string CodeWordTable::scheme_rows_text(std::string_view scheme) const {
    std::string text;
    auto it = rows_.find(scheme);
    if (it == rows_.end()) return text;
    const std::string frequency = std::to_string(user_word_frequency);
    for (const auto& [word, code] : it->second) detail::append_dictionary_line(text, word, code, frequency);
    return text;
}

// The pointer borrows from tables_: a later rebuild of the scheme may overwrite or erase what it
// points to, so fetch it again after a change.
const CodeWordTable::CodeTable* CodeWordTable::table_for(std::string_view scheme) const {
    auto it = tables_.find(scheme);
    return it == tables_.end() ? nullptr : &it->second;
}

// Adds to the rows already held and returns the number of refused lines. When a scheme lists a
// word twice, the later line wins.
std::uint64_t CodeWordTable::load_tsv(std::string_view text) {
    std::uint64_t bad = 0;
    tsv_text::for_each_record(text, [&](std::size_t, std::string_view line) {
        const auto fields = tsv_text::split_fields(line);
        if (fields.size() != 3 || !is_valid_row(fields[0], fields[1], fields[2])) {
            ++bad;
            return;
        }
        rows_[std::string(fields[0])].insert_or_assign(std::string(fields[1]), std::string(fields[2]));
    });
    // Tables are built once per scheme after all lines are in, not once per line.
    for (const std::string& scheme : schemes()) rebuild_scheme(scheme);
    return bad;
}

// A word stored under two schemes counts twice.
std::size_t CodeWordTable::row_count() const {
    std::size_t n = 0;
    for (const auto& [scheme, scheme_rows] : rows_) n += scheme_rows.size();
    return n;
}

// Brings in what theirs changed since base while keeping our own rows, then rebuilds just the
// schemes that were altered. Returns whether anything changed.
bool CodeWordTable::merge_from(const CodeWordTable& theirs, const CodeWordTable& base) {
    std::vector<std::string> touched;
    // Stands in for a side that lacks the scheme, so a scheme missing from theirs is compared as
    // one with no rows.
    const SchemeRows none;
    learning::detail::each_key(theirs.rows_, base.rows_, [&](const std::string& scheme, const SchemeRows* t, const SchemeRows* b) {
        auto it = rows_.find(scheme);
        if (it == rows_.end()) it = rows_.emplace(scheme, SchemeRows{}).first;
        if (learning::detail::take_their_changes(it->second, t ? *t : none, b ? *b : none)) touched.push_back(scheme);
        // Drops the scheme if the merge emptied it, or if it was created above merely to receive
        // rows and none came.
        if (it->second.empty()) rows_.erase(it);
    });
    for (const std::string& scheme : touched) rebuild_scheme(scheme);
    if (!touched.empty()) changed_ = true;
    return !touched.empty();
}

}  // namespace veltrana::learning::user_tables
