/*
 * Counts how often the user typed each English word and turns the counts into a weighted word
 * list. Entries are keyed by the ASCII-lowercase form, so spellings that differ in case share one
 * count, and the caller's weigh function sets each entry's weight. record(), remove() and
 * merge_from() rebuild the list after a change. The two loaders only fill entries_, and load_tsv()
 * has to run before load_days_tsv(), which updates days of words already present.
 */
#include "veltrana-learning/user_tables/english_table.hpp"

#include "merge.hpp"
#include "user_tables/rebuild.hpp"
#include "veltrana-learning/tsv_text.hpp"

#include "veltrana-base/text/case.hpp"

#include <algorithm>
#include <limits>
#include <vector>

namespace veltrana::learning::user_tables {

std::string EnglishTable::key_of(std::string_view word) { return base::text::to_ascii_lower(word); }

// Returns the word's new count, or nothing when the word cannot be stored as a TSV field.
std::optional<std::uint32_t> EnglishTable::record(std::string_view word, std::uint64_t today, Weigh weigh) {
    if (!tsv_text::storable(word)) return std::nullopt;
    auto [it, created] = entries_.try_emplace(key_of(word));
    EnglishEntry& entry = it->second;
    if (created) entry.last_day = today;
    // The latest spelling wins: "Hello" followed by "hello" leaves one entry with count 2, shown
    // as "hello".
    entry.word = std::string(word);
    if (entry.count < std::numeric_limits<std::uint32_t>::max()) ++entry.count;
    // The day does not move backwards if the clock does.
    entry.last_day = std::max(entry.last_day, today);
    const std::uint32_t count = entry.count;
    rebuild(weigh);
    return count;
}

bool EnglishTable::remove(std::string_view word, Weigh weigh) {
    auto it = entries_.find(key_of(word));
    if (it == entries_.end()) return false;
    entries_.erase(it);
    rebuild(weigh);
    return true;
}

std::uint64_t EnglishTable::load_tsv(std::string_view text, std::uint64_t default_day) {
    std::uint64_t bad = 0;
    tsv_text::for_each_record(text, [&](std::size_t, std::string_view line) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos || tab == 0) {
            ++bad;
            return;
        }
        const std::string_view word = line.substr(0, tab);
        auto count = tsv_text::parse_number<std::uint32_t>(line.substr(tab + 1));
        if (!count) {
            ++bad;
            return;
        }
        // A zero count is well formed but says nothing, so it is passed over without being
        // reported as bad.
        if (*count == 0) return;
        // Two lines whose words differ only in case meet on one key, and the later line replaces
        // the earlier count instead of adding to it.
        entries_.insert_or_assign(key_of(word), EnglishEntry{std::string(word), default_day, *count});
    });
    return bad;
}

std::uint64_t EnglishTable::load_days_tsv(std::string_view text) {
    std::uint64_t bad = 0;
    tsv_text::for_each_record(text, [&](std::size_t, std::string_view line) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos) {
            ++bad;
            return;
        }
        auto day = tsv_text::parse_number<std::uint64_t>(line.substr(tab + 1));
        if (!day) {
            ++bad;
            return;
        }
        auto it = entries_.find(key_of(line.substr(0, tab)));
        // A day for a word that has no entry is ignored and not counted as bad.
        if (it != entries_.end()) it->second.last_day = *day;
    });
    return bad;
}

// Applies to our counts the change theirs made since base, so uses counted on both sides survive;
// a plain overwrite would lose ours.
bool EnglishTable::merge_from(const EnglishTable& theirs, const EnglishTable& base, Weigh weigh) {
    bool changed = false;
    learning::detail::each_key(theirs.entries_, base.entries_, [&](const std::string& key, const EnglishEntry* t,
                                                         const EnglishEntry* b) {
        const std::uint32_t tc = t ? t->count : 0, bc = b ? b->count : 0;
        const std::int64_t delta = learning::detail::count_delta(&tc, &bc);
        auto it = entries_.find(key);
        if (delta != 0) {
            changed = true;
            const std::uint32_t v = learning::detail::moved_count(it == entries_.end() ? 0 : it->second.count, delta);
            if (v == 0) {
                // A count brought down to zero removes the entry, which is how a word deleted on
                // the other side disappears here.
                if (it != entries_.end()) entries_.erase(it);
                return;
            }
            // The day starts at 0 so that the check below can take over theirs.
            if (it == entries_.end()) it = entries_.emplace(key, EnglishEntry{t ? t->word : b->word, 0, 0}).first;
            it->second.count = v;
        }
        // Runs even when the count did not change, so a newer day on its own still reaches our
        // entry and triggers the rebuild.
        if (t && it != entries_.end() && t->last_day > it->second.last_day) {
            it->second.last_day = t->last_day;
            changed = true;
        }
    });
    if (changed) rebuild(weigh);
    return changed;
}

namespace {

std::string list_line(const std::string& key, const EnglishEntry& entry, Weigh weigh) {
    // Weights are raised to at least 1, so a word that weigh() values at 0 is still written with a
    // positive weight.
    const std::uint32_t weight = std::max<std::uint32_t>(weigh(entry), 1);
    return entry.word + '\t' + key + '\t' + std::to_string(weight) + '\n';
}

}  // namespace

void EnglishTable::rebuild(Weigh weigh) {
    // With no entries left the old list has to go; otherwise a removed last word would still be
    // offered.
    if (entries_.empty()) {
        list_.reset();
        return;
    }
    std::vector<detail::RenderedRow> rows;
    rows.reserve(entries_.size());
    for (const auto& [key, entry] : entries_) rows.push_back({entry.word, list_line(key, entry, weigh)});
    auto built = detail::build_or_warn<WordList>(
        rows, [](std::string_view t) { return dictionary::english_words::parse(t); },
        "个人英文词里有一个词放不进词表，已跳过", "个人英文词表重建失败");
    // A failed build keeps the previous list.
    if (built) list_ = std::move(*built);
}

std::string EnglishTable::list_text(Weigh weigh) const {
    std::string out;
    for (const auto& [key, entry] : entries_) out += list_line(key, entry, weigh);
    return out;
}

const EnglishEntry* EnglishTable::find(std::string_view word) const {
    auto it = entries_.find(key_of(word));
    return it == entries_.end() ? nullptr : &it->second;
}

}  // namespace veltrana::learning::user_tables
