/*
 * Builds, opens, queries and writes the table that maps a word to its auxiliary codes. A table is
 * two text arenas, an entry array sorted by word that points into them, and a hash index over the
 * entries. Both text forms end in build, which sorts the rows and creates the parts; open_mapped
 * takes the same parts from a container after checking what the lookups rely on. Queries go
 * through entries_of, and only a word without entries of its own falls back to codes derived from
 * the word rules.
 */
#include "veltrana-dictionary/aux_code_table.hpp"

#include "veltrana-dictionary/supplement.hpp"

#include "tables/containers.hpp"
#include "tables/text_rows.hpp"

#include "veltrana-base/log/log.hpp"
#include "veltrana-base/text/trim.hpp"
#include "veltrana-base/text/utf8.hpp"

#include <algorithm>
#include <limits>

namespace veltrana::dictionary::aux_code_table {
namespace {

using base::err;
using base::Result;
namespace hash_index = format::hash;

// The length limit also lets build store a code's length in eight bits.
bool valid_code(std::string_view code) {
    return !code.empty() && code.size() <= max_code_length && tables::is_lower_ascii(code);
}

// The first line that is neither blank nor a comment, trimmed.
std::optional<std::string_view> first_row(std::string_view text) {
    std::optional<std::string_view> found;
    detail::for_each_line(text, [&](std::size_t, std::string_view raw) {
        std::string_view line = base::text::trim(raw);
        // Returning true asks for the next line; false ends the walk at the first usable one.
        if (line.empty() || line.starts_with('#')) return true;
        found = line;
        return false;
    });
    return found;
}

}  // namespace

Result<AuxCodeTable, DictionaryError> AuxCodeTable::build(std::span<const AuxCodePair> rows) {
    // One bad code rejects the whole table before any sorting or copying.
    for (const auto& row : rows) {
        if (!valid_code(row.code)) return err(DictionaryError::invalid_code(row.code));
    }
    std::vector<AuxCodePair> sorted(rows.begin(), rows.end());
    // Puts all codes of a word next to each other, which entries_of needs to return them as one
    // run. Rows (b, x), (a, y), (a, x), (a, y) become (a, x), (a, y), (b, x) once the repeated
    // pair is erased, so codes come out in byte order and not in row order.
    std::stable_sort(sorted.begin(), sorted.end(), [](const AuxCodePair& a, const AuxCodePair& b) {
        return a.word != b.word ? a.word < b.word : a.code < b.code;
    });
    sorted.erase(std::unique(sorted.begin(), sorted.end(),
                             [](const AuxCodePair& a, const AuxCodePair& b) {
                                 return a.word == b.word && a.code == b.code;
                             }),
                 sorted.end());

    std::string words;
    std::string codes;
    std::vector<AuxCodeEntry> entries;
    entries.reserve(sorted.size());
    std::size_t distinct = 0;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        const auto& row = sorted[i];
        // word_length is a 16-bit field; a longer word would be cut silently by the cast below.
        if (row.word.size() > std::numeric_limits<std::uint16_t>::max()) {
            return err(DictionaryError::corrupt("word too long for a code table"));
        }
        // The word arena is a UTF-8 text section, sliced by character.
        if (!base::text::is_valid_utf8(row.word)) return err(DictionaryError::corrupt("code table word is not UTF-8"));
        // Offsets are u32 and the entry count must fit the hash slots.
        if (words.size() + row.word.size() > std::numeric_limits<std::uint32_t>::max() ||
            codes.size() + row.code.size() > std::numeric_limits<std::uint32_t>::max() ||
            entries.size() >= hash_index::empty_slot) {
            return err(DictionaryError::corrupt("code table exceeds 4 GiB"));
        }
        // Offsets are taken before the text is appended. Each entry stores its own copy of the
        // word: (a, x) and (a, y) give the words "aa" with offsets 0 and 1, and the codes "xy"
        // with offsets 0 and 1.
        AuxCodeEntry e;
        e.word_offset = static_cast<std::uint32_t>(words.size());
        e.code_offset = static_cast<std::uint32_t>(codes.size());
        e.word_length = static_cast<std::uint16_t>(row.word.size());
        e.code_length = static_cast<std::uint8_t>(row.code.size());
        words += row.word;
        codes += row.code;
        entries.push_back(e);
        // Equal words are adjacent after the sort, so comparing with the row before is enough to
        // count distinct words.
        if (i == 0 || row.word != sorted[i - 1].word) ++distinct;
    }
    // The key callback reads words and entries, so the index has to be built before both are moved
    // into the table.
    auto slots = hash_index::build(entries.size(), [&](std::uint32_t i) {
        return std::string_view(words).substr(entries[i].word_offset, entries[i].word_length);
    });

    AuxCodeTable table;
    table.word_arena_ = *format::view::SectionBytes::owned(std::move(words));
    table.code_arena_ = *format::view::SectionBytes::owned(std::move(codes));
    table.entries_ = format::view::Table<AuxCodeEntry>(std::move(entries));
    table.slots_ = format::view::Table<std::uint32_t>(std::move(slots));
    table.words_ = distinct;
    VLOG_DEBUG("veltrana_dictionary::aux_code_table::table", "码表已建立", base::log::field("entries", table.len()),
               base::log::field("words", distinct));
    return table;
}

Result<AuxCodeTable, DictionaryError> AuxCodeTable::parse_text(std::string_view text) {
    std::vector<AuxCodePair> rows;
    auto status = tables::for_each_row(text, [&](std::size_t line, std::string_view row) -> tables::RowStatus {
        auto fields = tables::split_fields<2>(row);
        std::string_view word = base::text::trim(fields[0]);
        if (word.empty()) return err(DictionaryError::parse(line, tables::missing_word_message));
        // A row without a second field and one with a blank second field fail alike, with the line
        // number.
        std::string_view code = fields.has(1) ? base::text::trim(fields[1]) : std::string_view();
        if (code.empty()) return err(DictionaryError::parse(line, tables::missing_code_message));
        if (!valid_code(code)) return err(DictionaryError::invalid_code(code));
        rows.push_back({word, code});
        return {};
    });
    if (!status) return err(std::move(status).error());
    return build(rows);
}

Result<AuxCodeTable, DictionaryError> AuxCodeTable::load(std::string_view text) {
    std::string_view body = tables::strip_byte_order_mark(text);
    auto first = first_row(body);
    // The first usable line decides the form: after comments and blank lines, "---" or "name: x"
    // selects the headed reader, and anything else the plain rows of word and code.
    if (first && (*first == "---" || (first->size() >= 5 && first->starts_with("name:")))) {
        if (auto utf8 = tables::require_utf8(body); !utf8) return err(std::move(utf8).error());
        auto headed = supplement::parse(body);
        // supplement::parse never fails and merely counts or skips rows it cannot use, so an empty
        // result is the sign of a useless table. Codes it does return are still checked by build,
        // where a single invalid one fails the load.
        if (headed.entries.empty()) return err(DictionaryError::no_code_entries());
        std::vector<AuxCodePair> rows;
        rows.reserve(headed.entries.size());
        for (const auto& e : headed.entries) rows.push_back({e.text, e.code});
        return build(rows);
    }
    return parse_text(text);
}

Result<AuxCodeTable, DictionaryError> AuxCodeTable::open_mapped(const std::filesystem::path& path) {
    auto container = format::file::Container::open(path, format::file::DataKind::AuxCodeTable);
    if (!container) return err(DictionaryError::format(std::move(container).error()));
    auto words = container->section(text_tag);
    if (!words) return err(DictionaryError::format(std::move(words).error()));
    auto codes = container->section(code_tag);
    if (!codes) return err(DictionaryError::format(std::move(codes).error()));
    auto entries = container->table<AuxCodeEntry>(entries_tag);
    if (!entries) return err(DictionaryError::format(std::move(entries).error()));
    auto slots = container->table<std::uint32_t>(hash_tag);
    if (!slots) return err(DictionaryError::format(std::move(slots).error()));

    // Checked against the entry count before the table is put together, because lookups use slot
    // values as entry indices.
    if (!hash_index::validate(slots->records(), entries->size())) {
        return err(DictionaryError::corrupt("code table hash index is malformed"));
    }
    std::string_view word_arena = words->as_slice();
    std::string_view code_arena = codes->as_slice();
    std::string_view previous;
    std::size_t distinct = 0;
    for (const AuxCodeEntry& e : entries->records()) {
        // Both range checks must precede the substr calls, which throw when an offset lies past
        // the end of the arena.
        if (!tables::range_on_boundaries(word_arena, e.word_offset, e.word_length)) {
            return err(DictionaryError::corrupt("code entry points outside the word arena"));
        }
        if (!tables::range_on_boundaries(code_arena, e.code_offset, e.code_length)) {
            return err(DictionaryError::corrupt("code entry points outside the code arena"));
        }
        if (!valid_code(code_arena.substr(e.code_offset, e.code_length))) {
            return err(DictionaryError::corrupt("code is not a-z of length 1-8"));
        }
        std::string_view word = word_arena.substr(e.word_offset, e.word_length);
        // entries_of searches by partition, which is valid only on sorted words. Words a, a, b
        // count as 1, 1, 2, while a, b, a fails at the third. Testing distinct instead of previous
        // lets the first word pass whatever it is.
        if (distinct > 0 && word < previous) return err(DictionaryError::corrupt("code entries are not sorted by word"));
        if (distinct == 0 || word > previous) ++distinct;
        previous = word;
    }

    // The sections are moved in only after every entry has passed, so a failed check never yields
    // a partly filled table. rules_ is not set here or in build; with_word_rules supplies it.
    AuxCodeTable table;
    table.word_arena_ = std::move(*words);
    table.code_arena_ = std::move(*codes);
    table.entries_ = std::move(*entries);
    table.slots_ = std::move(*slots);
    table.metadata_ = container->metadata();
    table.words_ = distinct;
    VLOG_DEBUG("veltrana_dictionary::aux_code_table::table", "码表已映射", base::log::field("entries", table.len()),
               base::log::field("words", distinct), base::log::field("name", std::string_view(table.metadata_->name)));
    return table;
}

Result<AuxCodeTable, DictionaryError> AuxCodeTable::load_file(const std::filesystem::path& path) {
    return tables::load_table_file(
        path, [](const std::filesystem::path& p) { return open_mapped(p); },
        [](std::string_view text) { return load(text); });
}

// Callable only on an rvalue, so the table is moved through and not copied. The rules should be in
// ascending length, as rule_list returns them, because derive_codes takes the last one that is
// short enough.
AuxCodeTable AuxCodeTable::with_word_rules(std::vector<word_rules::WordRule> rules) && {
    rules_ = std::move(rules);
    return std::move(*this);
}

EntryRun AuxCodeTable::entries_of(std::string_view word) const {
    auto all = entries();
    auto found = hash_index::lookup(slots(), word, [&](std::uint32_t i) {
        // An index past the entries yields an empty key instead of an out-of-range read.
        return i < all.size() ? entry_word(all[i]) : std::string_view();
    });
    if (!found) return {};
    auto first = all.begin() + *found;
    // The index found is taken as the start of the word's run, and a binary search finds its end.
    // With entries a/x, a/y, b/z, looking up "a" starts at 0 and ends at 2. The run views this
    // table's entries and codes and must not outlive them.
    auto last = std::partition_point(first, all.end(), [&](const AuxCodeEntry& e) { return entry_word(e) == word; });
    return EntryRun(std::span<const AuxCodeEntry>(first, last), code_arena());
}

// Length is counted in Unicode scalars, not bytes: 你 takes three bytes but is one character, so
// nothing is derived for it.
bool AuxCodeTable::derives(std::string_view word) const {
    return !rules_.empty() && base::text::count_scalars(word) > 1;
}

std::optional<AuxCode> AuxCodeTable::code_with_prefix(std::string_view word, std::string_view typed) const {
    EntryRun run = entries_of(word);
    if (!run.empty()) {
        for (std::string_view code : run) {
            if (code.starts_with(typed)) return AuxCode::view(code);
        }
        // Listed codes settle the answer. With "ab" and "cd" listed, typing "c" gives "cd" and
        // typing "x" gives none, even if a rule would derive a code starting with x. An empty
        // typed text matches the first code.
        return std::nullopt;
    }
    if (!derives(word)) return std::nullopt;
    for (std::string& code : word_rules::derive_codes(rules_, word, *this)) {
        // Derived codes live in a temporary vector, so the match is moved out as an owned string;
        // a listed code is returned as a view into the table.
        if (std::string_view(code).starts_with(typed)) return AuxCode::owned(std::move(code));
    }
    return std::nullopt;
}

AuxCodeList AuxCodeTable::codes(std::string_view word) const {
    EntryRun run = entries_of(word);
    // The same precedence as in code_with_prefix: derivation is tried only when the table lists no
    // code for the word, and the list is empty when neither source applies.
    if (!run.empty()) return AuxCodeList(run);
    if (!derives(word)) return {};
    return AuxCodeList(word_rules::derive_codes(rules_, word, *this));
}

Result<void, DictionaryError> AuxCodeTable::write_container(const std::filesystem::path& path,
                                                            format::file::Metadata metadata) const {
    // metadata is a by-value copy, so the count the caller passed is replaced without touching the
    // caller's object.
    metadata.entries = len();
    return tables::write_container(path, format::file::DataKind::AuxCodeTable, metadata, [&](auto& writer) {
        // The tags are those open_mapped asks for. The hash slots are stored as well, so opening
        // validates the index and need not rebuild it.
        writer.add_section(text_tag, word_arena())
            .add_section(code_tag, code_arena())
            .add_records(entries_tag, entries())
            .add_records(hash_tag, slots());
    });
}

}  // namespace veltrana::dictionary::aux_code_table
