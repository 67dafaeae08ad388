/*
 * Holds words and their typing codes in one vector sorted by code and answers prefix lookups on it
 * by binary search. Text rows, given directly or taken out of a container, all go through
 * parse_text, which sorts them and derives the frequency total, the usual code length and a map
 * from single characters to codes. Merging and inserting have to keep the sort order, since the
 * searches rely on it, and keep the derived values in step. The scheme header is read from a
 * file's first line alone, without parsing a table.
 */
#include "veltrana-dictionary/code_table.hpp"

#include "tables/containers.hpp"
#include "tables/select_best.hpp"
#include "tables/text_rows.hpp"

#include "veltrana-base/file/read.hpp"
#include "veltrana-base/log/log.hpp"
#include "veltrana-base/text/case.hpp"
#include "veltrana-base/text/trim.hpp"
#include "veltrana-base/text/utf8.hpp"

#include <algorithm>
#include <utility>

namespace veltrana::dictionary::code_table {
namespace {

using base::err;
using base::Result;

// Entry order: code ascending (bytewise), frequency descending, word ascending.
bool entry_before(const CodeEntry& a, const CodeEntry& b) {
    if (a.code != b.code) return a.code < b.code;
    if (a.frequency != b.frequency) return a.frequency > b.frequency;
    return a.word < b.word;
}

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Gives 0 for no entries. Code lengths 2, 2, 3, 4, 4 are counted as 2:2, 3:1, 4:2, so best becomes
// 2, stays 2 at length 3 and ends as 4.
std::size_t most_common_length(const std::vector<CodeEntry>& entries) {
    std::map<std::size_t, std::size_t> counts;
    for (const auto& e : entries) ++counts[e.code.size()];
    std::size_t best = 0;
    std::size_t best_count = 0;
    // Ascending lengths with >=, so the longest of equally common ones wins.
    for (const auto& [length, count] : counts) {
        if (count >= best_count) {
            best = length;
            best_count = count;
        }
    }
    return best;
}

// The run of entries whose code starts with `prefix`.
std::pair<std::size_t, std::size_t> prefix_run(const std::vector<CodeEntry>& entries, std::string_view prefix) {
    // Both searches need the entries sorted by code, which puts codes with a common prefix side by
    // side. For codes a, ab, abc, b and prefix ab, first stops at 1 and last at 3, giving the
    // half-open run [1, 3). Without a match the two are equal.
    auto first = std::partition_point(entries.begin(), entries.end(),
                                      [&](const CodeEntry& e) { return std::string_view(e.code) < prefix; });
    auto last = std::partition_point(first, entries.end(),
                                     [&](const CodeEntry& e) { return std::string_view(e.code).starts_with(prefix); });
    return {static_cast<std::size_t>(first - entries.begin()), static_cast<std::size_t>(last - entries.begin())};
}

}  // namespace

// A missing word, a missing code or a bad frequency fails the whole parse with its line number. A
// code holding a non-letter only drops its own row, and such rows are counted for a single warning
// at the end.
Result<CodeTable, DictionaryError> CodeTable::parse_text(std::string_view text) {
    CodeTable table;
    std::size_t untypable = 0;
    auto status = tables::for_each_row(text, [&](std::size_t line, std::string_view row) -> tables::RowStatus {
        auto fields = tables::split_fields<3>(row);
        if (fields[0].empty()) return err(DictionaryError::parse(line, tables::missing_word_message));
        if (!fields.has(1) || fields[1].empty()) return err(DictionaryError::parse(line, tables::missing_code_message));
        std::uint32_t frequency = 1;
        if (fields.has(2)) {
            auto value = tables::parse_frequency(fields[2]);
            if (!value) return err(DictionaryError::parse(line, tables::bad_frequency_message));
            frequency = *value;
        }
        std::string_view code = fields[1];
        // Tested after the frequency, so a bad frequency is an error even on a row that would be
        // skipped here.
        if (!std::all_of(code.begin(), code.end(), is_ascii_letter)) {
            ++untypable;
            return {};
        }
        // The order keeps the row's place in the text, which sorting loses and lookup needs for
        // ranking one-letter codes. Skipped rows leave gaps in it.
        table.entries_.push_back({base::text::to_ascii_lower(code), std::string(fields[0]), line - 1, frequency});
        return {};
    });
    if (!status) return err(std::move(status).error());

    // Comes first because dropped duplicates must not count towards the code length, and because
    // rebuild_char_codes depends on the sorted order.
    table.normalise();
    table.full_code_len_ = most_common_length(table.entries_);
    // Kept one past the greatest order in use, so that entries inserted or merged later rank after
    // the present ones.
    for (const auto& e : table.entries_) table.next_order_ = std::max(table.next_order_, e.order + 1);
    if (untypable > 0) {
        VLOG_WARN("veltrana_dictionary::code_table", "code table rows with non-letter codes skipped",
                  base::log::field("untypable", untypable));
    }
    VLOG_DEBUG("veltrana_dictionary::code_table", "code table loaded", base::log::field("entries", table.size()),
               base::log::field("full_code_len", table.full_code_len_));
    table.rebuild_char_codes();
    return table;
}

Result<CodeTable, DictionaryError> CodeTable::open_container(const std::filesystem::path& path) {
    auto container = format::file::Container::open(path, format::file::DataKind::CodeTable);
    if (!container) return err(DictionaryError::format(std::move(container).error()));
    auto text = container->section(text_tag);
    if (!text) return err(DictionaryError::format(std::move(text).error()));
    return parse_text(text->as_slice());
}

Result<CodeTable, DictionaryError> CodeTable::load_file(const std::filesystem::path& path) {
    return tables::load_table_file(
        path, [](const std::filesystem::path& p) { return open_container(p); },
        [](std::string_view text) { return parse_text(text); });
}

// Sorts in entry order, drops each entry equal in code and word to the one
// before it, and sums the frequencies.
void CodeTable::normalise() {
    // Being stable, the sort leaves entries equal in code, frequency and word as they were added,
    // so the earliest survives the erase with its order.
    std::stable_sort(entries_.begin(), entries_.end(), entry_before);
    entries_.erase(std::unique(entries_.begin(), entries_.end(),
                               [](const CodeEntry& a, const CodeEntry& b) {
                                   return a.code == b.code && a.word == b.word;
                               }),
                   entries_.end());
    total_frequency_ = 0;
    for (const auto& e : entries_) total_frequency_ += e.frequency;
}

// Maps each one-character word to its longest code. Among codes of equal length the first in entry
// order stays: a character under ab, abcd and abce ends up with abcd.
void CodeTable::rebuild_char_codes() {
    char_codes_.clear();
    for (const auto& e : entries_) {
        auto c = base::text::single_scalar(e.word);
        if (!c) continue;
        auto [it, added] = char_codes_.try_emplace(*c, e.code);
        if (!added && it->second.size() < e.code.size()) it->second = e.code;
    }
}

void CodeTable::merge(CodeTable other) {
    // Tested before anything is appended: an empty table takes over the other's code length, while
    // a filled one keeps its own.
    if (entries_.empty()) full_code_len_ = other.full_code_len_;
    entries_.reserve(entries_.size() + other.entries_.size());
    for (auto& e : other.entries_) {
        // The other table's orders are below its own next_order_, so shifting them by ours places
        // them after our entries without overlap, and the sum below is again one past the
        // greatest.
        e.order += next_order_;
        entries_.push_back(std::move(e));
    }
    next_order_ += other.next_order_;
    normalise();
    rebuild_char_codes();
}

// Returns false and changes nothing when the code, the word or its length is not accepted, or when
// the word already has this code. Unlike parse_text, it does not lower the case of the code.
bool CodeTable::insert(std::string_view word, std::string_view code, std::uint32_t frequency) {
    if (code.empty() || !tables::is_lower_ascii(code)) return false;
    if (!base::text::is_valid_utf8(word)) return false;
    std::size_t chars = base::text::count_scalars(word);
    // Words of one character are refused, so char_codes_ needs no rebuilding after an insert.
    if (chars < 2 || chars > 10) return false;

    auto first = std::partition_point(entries_.begin(), entries_.end(),
                                      [&](const CodeEntry& e) { return std::string_view(e.code) < code; });
    auto last = std::partition_point(first, entries_.end(),
                                     [&](const CodeEntry& e) { return std::string_view(e.code) == code; });
    if (std::any_of(first, last, [&](const CodeEntry& e) { return e.word == word; })) return false;

    CodeEntry entry{std::string(code), std::string(word), next_order_, frequency};
    // Finds the place by frequency and then word within the run of equal codes. When no entry
    // there ranks after the new one, this is the end of the run, so the vector stays sorted
    // without a new sort.
    auto at = std::find_if(first, last, [&](const CodeEntry& e) { return entry_before(entry, e); });
    entries_.insert(at, std::move(entry));
    ++next_order_;
    total_frequency_ += frequency;
    return true;
}

// Codes are stored in lower case and `typed` is compared as it is, so input in capitals finds
// nothing.
CodeMatches CodeTable::lookup(std::string_view typed, std::size_t limit) const {
    CodeMatches out;
    if (typed.empty() || limit == 0) return out;
    auto [first, last] = prefix_run(entries_, typed);

    // Every entry of the run starts with `typed`, so it is exact when it is
    // as long. Exact entries come first; two exact one-letter codes rank by
    // order, everything else by frequency; then code, then word.
    const std::size_t typed_length = typed.size();
    // Smaller keys rank first, so this top bit puts inexact entries behind exact ones whatever
    // their frequency. For typed a, the entry a with order 5 has key 5, while ab has a key of at
    // least 2^63.
    constexpr std::uint64_t inexact = std::uint64_t{1} << 63;
    auto key_of = [typed_length](const CodeEntry& e) -> std::uint64_t {
        if (e.code.size() != typed_length) return inexact | tables::frequency_key(e.frequency);
        // Capped below the top bit, so that a huge order cannot make an exact entry look inexact.
        if (typed_length == 1) return std::min(e.order, inexact - 1);
        return tables::frequency_key(e.frequency);
    };
    auto tie = [](const CodeEntry& a, const CodeEntry& b) {
        return a.code != b.code ? a.code < b.code : a.word < b.word;
    };
    const CodeEntry* all = entries_.data();
    auto best = tables::select_best<32>(all + first, all + last, limit, key_of, tie);

    out.reserve(best.size());
    for (const auto& [key, e] : best) {
        CodeMatch m;
        m.word = e->word;
        m.code = e->code;
        m.frequency = e->frequency;
        m.exact = e->code.size() == typed_length;
        out.push_back(m);
    }
    return out;
}

// The view points into char_codes_, so a merge, which clears and refills that map, invalidates it.
std::optional<std::string_view> CodeTable::char_code(char32_t c) const {
    auto it = char_codes_.find(c);
    if (it == char_codes_.end()) return std::nullopt;
    return std::string_view(it->second);
}

namespace {

// The first line of a file without its LF (the whole file when it has none);
// none when it cannot be opened or read, is not a regular file, or when no
// LF comes within `limit` bytes of a longer file.
std::optional<std::string> read_first_line(const std::filesystem::path& path, std::size_t limit) {
    // The one byte beyond the limit tells a file of exactly `limit` bytes without an LF, which is
    // accepted whole, from a longer one.
    auto head = base::file::read_prefix(path, limit + 1);
    if (!head) return std::nullopt;
    const auto lf = head->find('\n');
    if (lf == std::string::npos) {
        if (head->size() > limit) return std::nullopt;
        return std::move(*head);
    }
    head->resize(lf);
    return std::move(*head);
}

}  // namespace

// None means the first line could not be had or is not valid UTF-8. A readable line without the
// marker, even an empty one, gives the default name, and a marker with nothing after it gives an
// empty string.
std::optional<std::string> read_scheme_header(const std::filesystem::path& path) {
    auto line = read_first_line(path, scheme_header_line_limit);
    if (!line || !base::text::is_valid_utf8(*line)) return std::nullopt;
    std::string_view trimmed = base::text::trim(*line);
    constexpr std::string_view marker = "# scheme:";
    if (!trimmed.starts_with(marker)) return std::string("wubi86");
    return std::string(base::text::trim(trimmed.substr(marker.size())));
}

// Stores the text unparsed under the tag that open_container reads, so bad rows show up only when
// the container is opened.
Result<void, DictionaryError> write_container(const std::filesystem::path& path, std::string_view text,
                                              const format::file::Metadata& metadata) {
    return tables::write_container(path, format::file::DataKind::CodeTable, metadata,
                                   [&](auto& writer) { writer.add_section(text_tag, text); });
}

}  // namespace veltrana::dictionary::code_table
