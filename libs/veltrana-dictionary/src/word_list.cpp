#include "veltrana-dictionary/word_list.hpp"

#include "tables/containers.hpp"
#include "tables/select_best.hpp"
#include "tables/text_rows.hpp"

#include "veltrana-base/log/log.hpp"
#include "veltrana-base/text/case.hpp"
#include "veltrana-base/text/trim.hpp"

#include <algorithm>
#include <limits>
#include <utility>

namespace veltrana::dictionary::word_list {
namespace {

using base::err;
using base::Result;

constexpr std::size_t max_field_length = std::numeric_limits<std::uint16_t>::max();
constexpr std::string_view code_outside = "word list code points outside the text";
constexpr std::string_view word_outside = "word list word points outside the text";
constexpr std::string_view not_sorted = "word list entries are not sorted by code";

bool range_ok(std::string_view text, std::uint32_t offset, std::uint16_t length) {
    return length > 0 && tables::range_on_boundaries(text, offset, length);
}

}  // namespace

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

Result<WordList, DictionaryError> WordList::from_rows(std::vector<WordListRow> rows, std::string_view too_long_message,
                                                      std::string_view kind) {
    std::stable_sort(rows.begin(), rows.end(),
                     [](const WordListRow& a, const WordListRow& b) { return a.code < b.code; });
    rows.erase(std::unique(rows.begin(), rows.end(),
                           [](const WordListRow& a, const WordListRow& b) { return a.code == b.code; }),
               rows.end());

    std::size_t code_bytes = 0;
    for (const auto& row : rows) code_bytes += row.code.size();
    std::string arena;
    arena.reserve(code_bytes);
    std::vector<WordListEntry> entries;
    entries.reserve(rows.size());
    for (const auto& row : rows) {
        if (row.code.size() > max_field_length || row.word.size() > max_field_length) {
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
    VLOG_DEBUG("veltrana_dictionary::word_list", "word list parsed", base::log::field("words", entries.size()),
               base::log::field("kind", kind));
    return WordList(std::move(*text), format::view::Table<WordListEntry>(std::move(entries)));
}

Result<WordList, DictionaryError> WordList::open_mapped(const std::filesystem::path& path) {
    auto container = format::file::Container::open(path, format::file::DataKind::WordList);
    if (!container) return err(DictionaryError::format(std::move(container).error()));
    auto text = container->section(text_tag);
    if (!text) return err(DictionaryError::format(std::move(text).error()));
    auto entries = container->table<WordListEntry>(entries_tag);
    if (!entries) return err(DictionaryError::format(std::move(entries).error()));

    std::string_view arena = text->as_slice();
    std::string_view previous;
    bool first = true;
    for (const WordListEntry& e : entries->records()) {
        if (!range_ok(arena, e.code_offset, e.code_length)) return err(DictionaryError::corrupt(code_outside));
        if (!range_ok(arena, e.word_offset, e.word_length)) return err(DictionaryError::corrupt(word_outside));
        std::string_view code = arena.substr(e.code_offset, e.code_length);
        if (!first && code <= previous) return err(DictionaryError::corrupt(not_sorted));
        previous = code;
        first = false;
    }

    VLOG_DEBUG("veltrana_dictionary::word_list", "词表已映射", base::log::field("words", entries->size()),
               base::log::field("name", std::string_view(container->metadata().name)));
    return WordList(std::move(*text), std::move(*entries));
}

Result<WordList, DictionaryError> WordList::load_file(const std::filesystem::path& path, TextForm form) {
    return tables::load_table_file(
        path, [](const std::filesystem::path& p) { return open_mapped(p); },
        [form](std::string_view text) {
            return form == TextForm::Frequency ? english_words::parse(text) : parse_text(text);
        });
}

std::size_t WordList::lower_bound(std::string_view code) const {
    auto all = entries();
    auto it = std::partition_point(all.begin(), all.end(),
                                   [&](const WordListEntry& e) { return entry_code(e) < code; });
    return static_cast<std::size_t>(it - all.begin());
}

const WordListEntry* WordList::find_entry(std::string_view code) const {
    std::size_t i = lower_bound(code);
    if (i == entry_count() || entry_code(entries_[i]) != code) return nullptr;
    return &entries_[i];
}

std::optional<std::string_view> WordList::word_text(std::string_view code) const {
    if (const WordListEntry* e = find_entry(code)) return entry_word(*e);
    return std::nullopt;
}

std::optional<std::uint32_t> WordList::frequency_of(std::string_view code) const {
    if (const WordListEntry* e = find_entry(code)) return e->frequency;
    return std::nullopt;
}

EntryRefs WordList::collect_extensions(std::string_view prefix) const {
    EntryRefs out;
    for (std::size_t i = lower_bound(prefix); i < entry_count(); ++i) {
        const WordListEntry& e = entries_[i];
        std::string_view code = entry_code(e);
        if (!code.starts_with(prefix)) break;
        if (code.size() > prefix.size()) out.push_back(&e);
    }
    return out;
}

Completions WordList::lookup_code(std::string_view prefix, std::size_t limit) const {
    Completions out;
    if (prefix.empty() || limit == 0) return out;
    // The run of codes that start with the prefix; the entry equal to the
    // prefix, if any, is its first and is no completion.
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

Result<void, DictionaryError> WordList::write_container(const std::filesystem::path& path,
                                                        format::file::Metadata metadata) const {
    metadata.entries = entry_count();
    return tables::write_container(path, format::file::DataKind::WordList, metadata, [&](auto& writer) {
        writer.add_section(text_tag, text()).add_records(entries_tag, entries());
    });
}

}  // namespace veltrana::dictionary::word_list

namespace veltrana::dictionary::english_words {

using base::err;
using base::Result;
using word_list::WordList;
using word_list::WordListRow;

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
