/*
 * Builds, opens, searches and writes a sorted code-to-word table whose text sits in one arena and
 * whose entries refer to it by offset. Rows parsed from text pass through from_rows, which sorts,
 * removes repeated codes and lays out the arena, while open_mapped checks a container's stored
 * entries instead. Entries take one of two forms, plain records or packed blocks, and a lookup
 * finds the lower bound of a code in whichever form the list holds. The searches and prefix runs
 * depend on strictly ascending codes, so both ways of building a list establish that order before
 * returning it.
 */
#include "veltrana-dictionary/word_list.hpp"

#include "tables/containers.hpp"
#include "tables/select_best.hpp"
#include "tables/text_rows.hpp"

#include "veltrana-base/log/log.hpp"
#include "veltrana-base/text/case.hpp"
#include "veltrana-base/text/trim.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <utility>

namespace veltrana::dictionary::word_list {
namespace {

using base::err;
using base::Result;

// Entries store code and word lengths as 16-bit values, so from_rows refuses a longer field rather
// than let the cast cut it down.
constexpr std::size_t max_field_length = std::numeric_limits<std::uint16_t>::max();
constexpr std::string_view code_outside = "word list code points outside the text";
constexpr std::string_view word_outside = "word list word points outside the text";
constexpr std::string_view not_sorted = "word list entries are not sorted by code";

constexpr std::string_view packed_outside = "packed word list entries do not fit their section";
constexpr std::string_view packed_blocks = "packed word list blocks do not start where their entries do";

// An empty field counts as out of range, so a stored entry must have both a code and a word. In
// the packed form this matters twice, because there a word length of 0 means the word equals the
// code.
bool range_ok(std::string_view text, std::uint32_t offset, std::uint16_t length) {
    return length > 0 && tables::range_on_boundaries(text, offset, length);
}

// Checks the entries in order as open_mapped reads them: each code and word
// inside the text on character boundaries, the codes strictly ascending.
class EntryChecker {
public:
    explicit EntryChecker(std::string_view arena) : arena_(arena) {}

    // Ranges are tested before substr, which would throw on an offset past the end. The order test
    // uses <=, so a repeated code is refused along with a descending one. State carries over
    // between calls: one checker serves one pass over the entries, first to last.
    base::Result<void, DictionaryError> check(const WordListEntry& e) {
        if (!range_ok(arena_, e.code_offset, e.code_length)) return err(DictionaryError::corrupt(code_outside));
        if (!range_ok(arena_, e.word_offset, e.word_length)) return err(DictionaryError::corrupt(word_outside));
        std::string_view code = arena_.substr(e.code_offset, e.code_length);
        if (!first_ && code <= previous_) return err(DictionaryError::corrupt(not_sorted));
        previous_ = code;
        first_ = false;
        return {};
    }

private:
    std::string_view arena_;
    // The code of the last entry that passed, a view into the arena. It means nothing until first_
    // is false.
    std::string_view previous_;
    bool first_ = true;
};

// Copies the bytes instead of casting the pointer, so the address needs no 4-byte alignment. The
// value is read in the machine's own byte order, as packed_bytes writes it.
std::uint32_t load_u32(const std::byte* p) {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Rounds up, so a last block that is only partly filled still counts: one entry more than a full
// block gives 2, and no entries give 0.
std::size_t block_count(std::uint64_t entries) {
    return static_cast<std::size_t>((entries + packed_block_entries - 1) / packed_block_entries);
}

// Where a packed section's records begin: after the count and the block
// offsets, at a multiple of 8.
std::size_t packed_records_at(std::uint64_t entries) { return 8 + (4 * block_count(entries) + 7) / 8 * 8; }

}  // namespace

// The lowercased word becomes the code and the pronunciation becomes the word, so lookups go from
// a word to how it is said. Both fields must be non-empty after trimming, and the first bad row
// ends the parse with its line number. Frequency is 0 throughout, which leaves completions in code
// order.
Result<WordList, DictionaryError> WordList::parse_text(std::string_view text) {
    std::vector<WordListRow> rows;
    auto status = tables::for_each_row(text, [&](std::size_t line, std::string_view row) -> tables::RowStatus {
        auto fields = tables::split_fields<2>(row);
        std::string_view word = base::text::trim(fields[0]);
        std::string_view pronunciation = fields.has(1) ? base::text::trim(fields[1]) : std::string_view();
        if (word.empty() || pronunciation.empty()) {
            return err(DictionaryError::parse(line, "expected `word\\tpronunciation`"));
        }
        rows.push_back({base::text::to_ascii_lower(word), std::string(pronunciation), 0});
        return {};
    });
    if (!status) return err(std::move(status).error());
    return from_rows(std::move(rows), "pronunciation longer than 65535 bytes", "pronunciations");
}

// Takes rows in any order. The sort must be stable and come before unique: equal codes then stand
// together in input order, and unique keeps the earliest row of each.
Result<WordList, DictionaryError> WordList::from_rows(std::vector<WordListRow> rows, std::string_view too_long_message,
                                                      std::string_view kind) {
    std::stable_sort(rows.begin(), rows.end(),
                     [](const WordListRow& a, const WordListRow& b) { return a.code < b.code; });
    rows.erase(std::unique(rows.begin(), rows.end(),
                           [](const WordListRow& a, const WordListRow& b) { return a.code == b.code; }),
               rows.end());

    // Counts codes only, as a word equal to its code adds no text. Words that differ make the
    // arena grow past this reservation.
    std::size_t code_bytes = 0;
    for (const auto& row : rows) code_bytes += row.code.size();
    std::string arena;
    arena.reserve(code_bytes);
    std::vector<WordListEntry> entries;
    entries.reserve(rows.size());
    for (const auto& row : rows) {
        if (row.code.size() > max_field_length || row.word.size() > max_field_length) {
            // The line is given as 0 because sorting has already separated the rows from their
            // source lines.
            return err(DictionaryError::parse(0, too_long_message));
        }
        // Offsets are u32: a list whose text passes 4 GiB cannot be laid out.
        if (arena.size() + row.code.size() + row.word.size() > std::numeric_limits<std::uint32_t>::max()) {
            return err(DictionaryError::corrupt("word list text exceeds 4 GiB"));
        }
        WordListEntry e;
        e.code_offset = static_cast<std::uint32_t>(arena.size());
        e.code_length = static_cast<std::uint16_t>(row.code.size());
        e.word_length = static_cast<std::uint16_t>(row.word.size());
        e.frequency = row.frequency;
        arena += row.code;
        // Identical code and word share one copy of the text. For code "hello" and word "hello"
        // the arena grows by 5 bytes and both offsets are equal; for "usa" and "USA" it grows by 6
        // and the word starts 3 bytes after the code.
        if (row.word == row.code) {
            e.word_offset = e.code_offset;
        } else {
            e.word_offset = static_cast<std::uint32_t>(arena.size());
            arena += row.word;
        }
        entries.push_back(e);
    }
    arena.shrink_to_fit();

    auto text = format::view::SectionBytes::owned(std::move(arena));
    if (!text) return err(DictionaryError::corrupt("word list text is not valid UTF-8"));
    // Logged before the return statement, which moves entries away and would leave no size to
    // report.
    VLOG_DEBUG("veltrana_dictionary::word_list", "word list parsed", base::log::field("words", entries.size()),
               base::log::field("kind", kind));
    return WordList(std::move(*text), format::view::Table<WordListEntry>(std::move(entries)));
}

// Reads a container in either entry form, and packed entries are preferred if their section is
// present. Every entry goes through the checker before the list is returned, so a corrupt file
// fails here and not during a lookup.
Result<WordList, DictionaryError> WordList::open_mapped(const std::filesystem::path& path) {
    auto container = format::file::Container::open(path, format::file::DataKind::WordList);
    if (!container) return err(DictionaryError::format(std::move(container).error()));
    auto text = container->section(text_tag);
    if (!text) return err(DictionaryError::format(std::move(text).error()));
    EntryChecker checker(text->as_slice());
    const auto log_mapped = [&](std::size_t words) {
        VLOG_DEBUG("veltrana_dictionary::word_list", "词表已映射", base::log::field("words", words),
                   base::log::field("name", std::string_view(container->metadata().name)));
    };

    if (container->has_section(packed_entries_tag)) {
        auto section = container->section_view(packed_entries_tag);
        if (!section) return err(DictionaryError::format(std::move(section).error()));
        std::uint64_t count = 0;
        if (section->size() < sizeof count) return err(DictionaryError::corrupt(packed_outside));
        // The count is the first 8 bytes of the section, which the size test above has shown to be
        // there.
        std::memcpy(&count, section->data(), sizeof count);
        // Bounded by the section before any size is computed from it.
        if (count == 0 || count > section->size() / packed_record_bytes ||
            packed_records_at(count) + packed_record_bytes * count > section->size()) {
            // A count of 0 is refused too, since packed_bytes never packs an empty list. The
            // division in the test comes first so that a huge count is rejected before the
            // multiplication or the block rounding could wrap around.
            return err(DictionaryError::corrupt(packed_outside));
        }
        // Both pointers are taken from section before it is moved into packed, which then holds
        // the view they point into.
        PackedEntries packed;
        packed.block_offsets = section->data() + 8;
        // The records start at a multiple of 8 inside the section, itself
        // at one in the file.
        packed.records = reinterpret_cast<const PackedRecord*>(section->data() + packed_records_at(count));
        packed.count = static_cast<std::size_t>(count);
        packed.section = std::move(*section);
        // The list is assembled ahead of the checks so that they decode through packed_entry, the
        // same path lookups use.
        WordList list(std::move(*text), std::move(packed));
        // Decoding sums lengths from each block's offset, so the offsets
        // must be where the entries before them end.
        std::uint64_t next = 0;
        for (std::size_t i = 0; i < list.packed_.count; ++i) {
            const WordListEntry e = list.packed_entry(i);
            // Entry 0 is exempt because the first offset may be any position inside the text.
            // Later blocks must begin exactly where the previous entry's text ended.
            if (i % packed_block_entries == 0 && i > 0 && e.code_offset != next) {
                return err(DictionaryError::corrupt(packed_blocks));
            }
            if (auto checked = checker.check(e); !checked) return err(std::move(checked).error());
            // Computed in 64 bits so that the sum cannot wrap. A code at 100 of length 5 with a
            // word of length 3 ends at 108; if the word shares the code's text, the end is 105.
            next = std::uint64_t{e.code_offset} + e.code_length + (e.word_offset == e.code_offset ? 0 : e.word_length);
        }
        log_mapped(list.packed_.count);
        return list;
    }

    auto entries = container->table<WordListEntry>(entries_tag);
    if (!entries) return err(DictionaryError::format(std::move(entries).error()));
    for (const WordListEntry& e : entries->records()) {
        if (auto checked = checker.check(e); !checked) return err(std::move(checked).error());
    }
    log_mapped(entries->size());
    return WordList(std::move(*text), std::move(*entries));
}

// Needs i below the packed count. Only each block's start is stored, so the offset is that start
// plus the lengths of the records before i in the block. From a start of 100, records with lengths
// 5 and 0, then 3 and 3, put the next entry at 111.
WordListEntry WordList::packed_entry(std::size_t i) const {
    const std::size_t block = i / packed_block_entries;
    std::uint32_t offset = load_u32(packed_.block_offsets + 4 * block);
    const PackedRecord* const at = packed_.records + i;
    for (const PackedRecord* r = packed_.records + block * packed_block_entries; r != at; ++r) {
        offset += std::uint32_t{r->code_length} + r->word_length;
    }
    return unpacked(offset, *at);
}

// A word length of 0 means the word is the code's own text. At offset 40, lengths 3 and 0 give a
// word at 40 of length 3, while lengths 3 and 4 give a word at 43 of length 4.
WordListEntry WordList::unpacked(std::uint32_t offset, const PackedRecord& r) {
    WordListEntry e;
    e.code_offset = offset;
    e.code_length = r.code_length;
    e.word_offset = r.word_length == 0 ? offset : offset + r.code_length;
    e.word_length = r.word_length == 0 ? r.code_length : r.word_length;
    e.frequency = r.frequency;
    return e;
}

// Returns the packed section, or nullopt when the list does not fit the form: no entries, text
// that does not run on without gaps, a length above 255 or a frequency above 65535. One such entry
// rules out packing for the whole list.
std::optional<std::string> WordList::packed_bytes() const {
    const std::size_t n = entry_count();
    if (n == 0) return std::nullopt;
    // The zero fill also supplies the padding between offsets and records. With 3 blocks, the
    // count and offsets take 8 + 12 = 20 bytes and the records start at 24.
    std::string out(packed_records_at(n) + packed_record_bytes * n, '\0');
    const std::uint64_t count = n;
    std::memcpy(out.data(), &count, sizeof count);
    std::uint64_t next = entry(0).code_offset;
    for (std::size_t i = 0; i < n; ++i) {
        const WordListEntry e = entry(i);
        // Equal offsets are not enough: a word that is only a part of its code starts at the same
        // place, and a word length of 0 would bring back the whole code.
        const bool same = e.word_offset == e.code_offset && e.word_length == e.code_length;
        const std::uint64_t word_length = same ? 0 : e.word_length;
        const bool follows = same || e.word_offset == std::uint64_t{e.code_offset} + e.code_length;
        if (e.code_offset != next || !follows || e.code_length == 0 || e.code_length > 0xFF || word_length > 0xFF ||
            e.frequency > 0xFFFF) {
            return std::nullopt;
        }
        // Only the first entry of a block has its offset written; packed_entry sums the others
        // from the record lengths.
        if (i % packed_block_entries == 0) {
            const std::uint32_t offset = e.code_offset;
            std::memcpy(out.data() + 8 + 4 * (i / packed_block_entries), &offset, sizeof offset);
        }
        char* r = out.data() + packed_records_at(n) + packed_record_bytes * i;
        r[0] = static_cast<char>(e.code_length);
        r[1] = static_cast<char>(word_length);
        const auto frequency = static_cast<std::uint16_t>(e.frequency);
        std::memcpy(r + 2, &frequency, sizeof frequency);
        next = std::uint64_t{e.code_offset} + e.code_length + word_length;
    }
    return out;
}

// The form matters only when the file is read as text. A container goes to open_mapped, which
// finds the entry form by itself.
Result<WordList, DictionaryError> WordList::load_file(const std::filesystem::path& path, TextForm form) {
    return tables::load_table_file(
        path, [](const std::filesystem::path& p) { return open_mapped(p); },
        [form](std::string_view text) {
            return form == TextForm::Frequency ? english_words::parse(text) : parse_text(text);
        });
}

// Index of the first entry whose code is not below the given one, or entry_count() if there is
// none.
std::size_t WordList::lower_bound(std::string_view code) const {
    if (!is_packed()) {
        auto all = entries_.records();
        auto it = std::partition_point(all.begin(), all.end(),
                                       [&](const WordListEntry& e) { return entry_code(e) < code; });
        return static_cast<std::size_t>(it - all.begin());
    }
    return packed_lower_bound(code).index;
}

// Returns the bound's index together with its decoded entry, which spares find_entry a second sum
// over the block. The entry is nullopt exactly when the index equals the count.
WordList::Bound WordList::packed_lower_bound(std::string_view code) const {
    // The first entry of a block needs no sum: the blocks are searched by
    // it, then the one block whose codes may hold the bound.
    const std::size_t n = packed_.count;
    const PackedRecord* records = packed_.records;
    // After the loop, lo is the first block whose first code is not below the searched one, or the
    // block count if every block starts below it.
    std::size_t lo = 0;
    std::size_t hi = block_count(n);
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        const std::uint32_t at = load_u32(packed_.block_offsets + 4 * mid);
        if (text_.slice(at, records[mid * packed_block_entries].code_length) < code) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    if (lo == 0) return {0, n == 0 ? std::nullopt : std::optional(packed_entry(0))};
    // Entry first of block lo - 1 is below the code; the block's others
    // are searched by their offsets, summed once.
    const std::size_t first = (lo - 1) * packed_block_entries;
    // The last block may be short. If blocks held 16 entries, a list of 35 with lo = 3 would give
    // first = 32 and count = min(35, 48) - 32 = 3. Only that many offsets are filled in and read.
    const std::size_t count = std::min(n, lo * packed_block_entries) - first;
    std::array<std::uint32_t, packed_block_entries> offsets;
    offsets[0] = load_u32(packed_.block_offsets + 4 * (lo - 1));
    for (std::size_t k = 1; k < count; ++k) {
        const PackedRecord& before = records[first + k - 1];
        offsets[k] = offsets[k - 1] + before.code_length + before.word_length;
    }
    // Starts at 1 because the block search has already shown entry first to be below the code.
    std::size_t a = 1;
    std::size_t b = count;
    while (a < b) {
        const std::size_t mid = a + (b - a) / 2;
        if (text_.slice(offsets[mid], records[first + mid].code_length) < code) {
            a = mid + 1;
        } else {
            b = mid;
        }
    }
    // Every entry of the block is below the code, so the bound is the first entry of the next
    // block, or the end of the list after the last block.
    if (a == count) return {first + count, first + count < n ? std::optional(packed_entry(first + count)) : std::nullopt};
    return {first + a, unpacked(offsets[a], records[first + a])};
}

// The lower bound is only a candidate: for a missing code it is the next larger one, hence the
// comparison before returning.
std::optional<WordListEntry> WordList::find_entry(std::string_view code) const {
    std::optional<WordListEntry> e;
    if (is_packed()) {
        e = packed_lower_bound(code).entry;
    } else if (const std::size_t i = lower_bound(code); i < entry_count()) {
        e = entries_[i];
    }
    if (!e || entry_code(*e) != code) return std::nullopt;
    return e;
}

std::optional<std::string_view> WordList::word_text(std::string_view code) const {
    if (const auto e = find_entry(code)) return entry_word(*e);
    return std::nullopt;
}

std::optional<std::uint32_t> WordList::frequency_of(std::string_view code) const {
    if (const auto e = find_entry(code)) return e->frequency;
    return std::nullopt;
}

// Returns entries whose code is longer than the prefix, in code order. A prefix sorts directly
// before its extensions, so the first code that does not match ends the run. With codes ab, abc,
// abd and b, the prefix ab gives abc and abd; an empty prefix gives the whole list.
EntryCopies WordList::collect_extensions(std::string_view prefix) const {
    EntryCopies out;
    for (std::size_t i = lower_bound(prefix); i < entry_count(); ++i) {
        const WordListEntry e = entry(i);
        std::string_view code = entry_code(e);
        if (!code.starts_with(prefix)) break;
        if (code.size() > prefix.size()) out.push_back(e);
    }
    return out;
}

Completions WordList::lookup_code(std::string_view prefix, std::size_t limit) const {
    Completions out;
    if (prefix.empty() || limit == 0) return out;
    // The run of codes that start with the prefix; the entry equal to the
    // prefix, if any, is its first and is no completion.
    if (is_packed()) return packed_completions(prefix, limit);
    // Works on pointers into the stored records, not on copies, because the tie-break below
    // compares addresses.
    const WordListEntry* first = entries_.data() + lower_bound(prefix);
    const WordListEntry* end = entries_.end();
    if (first != end && entry_code(*first) == prefix) ++first;
    const WordListEntry* last = std::partition_point(
        first, end, [&](const WordListEntry& e) { return entry_code(e).starts_with(prefix); });
    // Entries sit in code order, so their addresses break frequency ties by
    // code: the order is total, and the best `limit` are those a stable sort
    // of every match by frequency would put first.
    auto best = tables::select_best<16>(
        first, last, limit, [](const WordListEntry& e) { return tables::frequency_key(e.frequency); },
        [](const WordListEntry& a, const WordListEntry& b) { return &a < &b; });
    out.reserve(best.size());
    for (const auto& ranked : best) out.push_back(entry_word(*ranked.entry));
    return out;
}

// Called by lookup_code, which has already turned away an empty prefix and a zero limit.
Completions WordList::packed_completions(std::string_view prefix, std::size_t limit) const {
    Completions out;
    std::size_t first = lower_bound(prefix);
    const std::size_t n = packed_.count;
    if (first != n && entry_code(entry(first)) == prefix) ++first;
    // Finds the end of the matching run by index, since packed entries have no array of decoded
    // entries to run partition_point over. Each probe sums lengths within one block at most.
    std::size_t lo = first;
    std::size_t hi = n;
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (entry_code(entry(mid)).starts_with(prefix)) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    // As above, with the records in code order: their addresses break ties.
    const PackedRecord* records = packed_.records;
    auto best = tables::select_best<16>(
        records + first, records + lo, limit, [](const PackedRecord& r) { return tables::frequency_key(r.frequency); },
        [](const PackedRecord& a, const PackedRecord& b) { return &a < &b; });
    out.reserve(best.size());
    // Ranking reads frequencies straight from the records; only the winners are decoded, with the
    // index recovered from the record's address.
    for (const auto& ranked : best) out.push_back(entry_word(entry(static_cast<std::size_t>(ranked.entry - records))));
    return out;
}

// Packed is a request, not a guarantee: if packed_bytes returns nullopt, plain records are written
// instead. The entry count is set on the by-value metadata, so the caller's copy keeps its own.
Result<void, DictionaryError> WordList::write_container(const std::filesystem::path& path,
                                                        format::file::Metadata metadata, EntryForm form) const {
    metadata.entries = entry_count();
    const std::optional<std::string> packed = form == EntryForm::Packed ? packed_bytes() : std::nullopt;
    // A packed list written in plain form has to be decoded first. The vector is declared out here
    // because plain may point into it until the writer has run.
    std::vector<WordListEntry> unpacked;
    std::span<const WordListEntry> plain = entries_.records();
    if (!packed && is_packed()) {
        unpacked.reserve(entry_count());
        for (const WordListEntry e : entries()) unpacked.push_back(e);
        plain = unpacked;
    }
    return tables::write_container(path, format::file::DataKind::WordList, metadata, [&](auto& writer) {
        writer.add_section(text_tag, text());
        if (packed) {
            writer.add_section(packed_entries_tag, *packed);
        } else {
            writer.add_records(entries_tag, plain);
        }
    });
}

}  // namespace veltrana::dictionary::word_list

namespace veltrana::dictionary::english_words {

using base::err;
using base::Result;
using word_list::WordList;
using word_list::WordListRow;

// Each row is a word, an optional key and an optional frequency. A missing or empty key falls back
// to the word, and only the key is lowercased: "Paris", an empty key and 120 give code "paris",
// word "Paris" and frequency 120. Unlike parse_text, nothing is trimmed here.
Result<WordList, DictionaryError> parse(std::string_view text) {
    // A repeated code is left to from_rows, whose stable sort keeps the first
    // line of each code: the same rows survive as with a set of seen codes.
    std::vector<WordListRow> rows;
    auto status = tables::for_each_row(text, [&](std::size_t line, std::string_view row) -> tables::RowStatus {
        auto fields = tables::split_fields<3>(row);
        std::string_view word = fields[0];
        if (word.empty()) return err(DictionaryError::parse(line, tables::missing_word_message));
        std::string_view key = fields.has(1) && !fields[1].empty() ? fields[1] : word;
        std::uint32_t frequency = 0;
        if (fields.has(2)) {
            auto value = tables::parse_frequency(fields[2]);
            if (!value) return err(DictionaryError::parse(line, tables::bad_frequency_message));
            frequency = *value;
        }
        rows.push_back({base::text::to_ascii_lower(key), std::string(word), frequency});
        return {};
    });
    if (!status) return err(std::move(status).error());
    return WordList::from_rows(std::move(rows), "word longer than 65535 bytes", "english words");
}

}  // namespace veltrana::dictionary::english_words
