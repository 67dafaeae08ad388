// Building a dictionary from staged entries, and the small accessors that
// every form of dictionary shares.

#include "veltrana-dictionary/dictionary.hpp"
#include "veltrana-dictionary/dictionary/readings.hpp"

#include "dictionary/internal.hpp"

#include "veltrana-base/log/log.hpp"
#include "veltrana-base/text/utf8.hpp"

#include <algorithm>
#include <limits>
#include <unordered_map>

namespace veltrana::dictionary {

namespace log = base::log;

Dictionary::Dictionary() : polyphones_(std::make_shared<const Polyphones>(PolyphoneTotals{})) {}

Dictionary::Polyphones::Polyphones(const PolyphoneTotals& totals) {
    table_.reserve(totals.size());
    for (const auto& [word, total] : totals) table_.emplace_back(pack(word), total);
    // Words pack apart (one character each); were two to pack alike, the
    // greater total is kept, whatever order the map gave them in.
    std::sort(table_.begin(), table_.end(),
              [](const auto& a, const auto& b) { return a.first != b.first ? a.first < b.first : a.second > b.second; });
    table_.erase(std::unique(table_.begin(), table_.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
                 table_.end());
}

PolyphoneTotals Dictionary::polyphone_totals() const { return readings::polyphone_totals(*this); }

std::optional<ModelFile> Dictionary::marks_model_file() const {
    if (model_words_.empty()) return std::nullopt;
    return marks_model_;
}

void Dictionary::use_marks_for(std::uint64_t model) { marked_model_ = model_words_.empty() ? 0 : model; }

namespace detail {

std::size_t syllable_count(std::string_view key) {
    return static_cast<std::size_t>(std::count(key.begin(), key.end(), ' ')) + 1;
}

}  // namespace detail

Dictionary Dictionary::finish_load(std::string words, std::string keys, std::vector<BuildEntry> entries,
                                   std::vector<std::uint8_t> tones) {
    auto key_of = [&](const BuildEntry& e) { return detail::clamped_slice(keys, e.key_offset, e.key_length); };
    std::stable_sort(entries.begin(), entries.end(), [&](const BuildEntry& a, const BuildEntry& b) {
        int order = key_of(a).compare(key_of(b));
        if (order != 0) return order < 0;
        return a.frequency > b.frequency;
    });

    std::vector<IndexRecord> index;
    std::vector<SlotRecord> slots;
    std::vector<ToneSpillRecord> spills;
    std::string tone_arena;
    slots.reserve(entries.size());
    std::uint64_t total = 0;
    std::string_view last_key;

    for (const BuildEntry& e : entries) {
        std::string_view key = key_of(e);
        if (!index.empty() && key == last_key) {
            ++index.back().slot_count;
        } else {
            index.push_back({static_cast<std::uint32_t>(key.data() - keys.data()),
                             static_cast<std::uint32_t>(slots.size()), 1, static_cast<std::uint16_t>(key.size()),
                             0});
            last_key = key;
        }

        // Tones beyond what the staging buffer holds, or outside 0 to 5 (only
        // a damaged legacy spill run gives those), count as unknown: a larger
        // value would overflow its 3 bits or leave ASCII in the tone arena.
        std::size_t n = detail::syllable_count(key);
        auto tone_at = [&](std::size_t i) -> std::uint8_t {
            std::size_t at = std::size_t{e.tone_offset} + i;
            if (at >= tones.size() || tones[at] > 5) return 0;
            return tones[at];
        };
        bool any = false;
        std::uint32_t packed = 0;
        for (std::size_t i = 0; i < n; ++i) {
            std::uint8_t t = tone_at(i);
            any = any || t != 0;
            if (i < 5) packed |= std::uint32_t{t} << (3 * i);
        }
        std::uint16_t field = 0;
        if (any) {
            if (n <= 5 && packed != tone_spill_mark) {
                field = static_cast<std::uint16_t>(packed);
            } else {
                spills.push_back({static_cast<std::uint32_t>(slots.size()),
                                  static_cast<std::uint32_t>(tone_arena.size()), static_cast<std::uint16_t>(n), 0});
                for (std::size_t i = 0; i < n; ++i) {
                    tone_arena += static_cast<char>('0' + tone_at(i));
                }
                field = tone_spill_mark;
            }
        }

        std::string_view word = detail::clamped_slice(words, e.word_offset, e.word_length);
        slots.push_back({static_cast<std::uint32_t>(word.data() - words.data()), e.frequency,
                         static_cast<std::uint16_t>(word.size()), field});
        total += e.frequency;
    }

    VLOG_DEBUG("veltrana_dictionary::dictionary", "词库加载完成", log::field("entries", slots.size()),
               log::field("keys", index.size()));

    Dictionary dict;
    dict.text_arena_ = Arena(std::move(words));
    dict.key_arena_ = Arena(std::move(keys));
    dict.tone_arena_ = Arena(std::move(tone_arena));
    dict.index_ = format::view::Table<IndexRecord>(std::move(index));
    dict.slots_ = format::view::Table<SlotRecord>(std::move(slots));
    dict.tone_spills_ = format::view::Table<ToneSpillRecord>(std::move(spills));
    dict.total_frequency_ = total;
    dict.attach_polyphone_totals();
    dict.index_first_syllables();
    return dict;
}

void Dictionary::attach_polyphone_totals() {
    auto by_word = std::make_shared<const Polyphones>(readings::polyphone_totals(*this));
    polyphones_ = by_word;
    if (by_word->empty() || slot_count() > std::numeric_limits<std::uint32_t>::max()) return;
    // Each one-syllable key's results as the table by word gives them, kept
    // by slot in a copy that replaces it whole.
    std::vector<Polyphones::SlotTotal> slots;
    std::vector<EntryRef> found;
    for (std::size_t t = 0; t < key_count(); ++t) {
        if (key_at(t).find(' ') != std::string_view::npos) continue;
        found.clear();
        key_entries(t, true, found);
        const std::size_t first = run_at(t).first;
        for (std::size_t i = 0; i < found.size(); ++i) {
            if (found[i].polyphone_total == 0) continue;
            slots.push_back({static_cast<std::uint32_t>(first + i), found[i].polyphone_total});
        }
    }
    // Runs that overlap (a file rewritten under its mapping) give a slot
    // twice, with the same total: its word's.
    std::sort(slots.begin(), slots.end(), [](const auto& a, const auto& b) { return a.slot < b.slot; });
    slots.erase(std::unique(slots.begin(), slots.end(), [](const auto& a, const auto& b) { return a.slot == b.slot; }),
                slots.end());
    slots.shrink_to_fit();
    auto polyphones = std::make_shared<Polyphones>(*by_word);
    polyphones->slots = std::move(slots);
    polyphones->by_slot = true;
    polyphones_ = std::move(polyphones);
}

EntryTones Dictionary::slot_tones(std::size_t slot_index, const SlotRecord& slot) const {
    if ((slot.tone_field & tone_spill_mark) == 0) return EntryTones::packed(slot.tone_field);
    auto spills = tone_spills();
    auto it = std::lower_bound(spills.begin(), spills.end(), slot_index,
                               [](const ToneSpillRecord& r, std::size_t s) { return r.slot_index < s; });
    if (it == spills.end() || it->slot_index != slot_index) return EntryTones::none();
    std::string_view arena = tone_arena();
    if (std::size_t{it->tone_offset} + it->tone_length > arena.size()) return EntryTones::none();
    return EntryTones::text(arena.substr(it->tone_offset, it->tone_length));
}

std::uint32_t Dictionary::polyphone_total(std::string_view key, std::string_view word) const {
    if (key.find(' ') != std::string_view::npos) return 0;
    return polyphones_->find(word);
}

Dictionary::EntryIterator::EntryIterator(const Dictionary* dict, std::size_t record) : dict_(dict), record_(record) {
    skip_empty();
}

void Dictionary::EntryIterator::skip_empty() {
    while (record_ < dict_->key_count()) {
        // The runs of a checked file ascend and are disjoint; those of a file
        // rewritten under its mapping may reach back (the packed form's
        // narrow fields make that likely), and no slot is walked twice.
        const KeyRun run = dict_->run_at(record_);
        if (run.first + offset_ < floor_) offset_ = floor_ - run.first;
        if (offset_ < run.count) return;
        ++record_;
        offset_ = 0;
    }
}

DictionaryEntry Dictionary::EntryIterator::operator*() const {
    const std::size_t slot_index = dict_->run_at(record_).first + offset_;
    return {dict_->key_at(record_), static_cast<std::uint32_t>(slot_index), dict_->slot_at(slot_index)};
}

Dictionary::EntryIterator& Dictionary::EntryIterator::operator++() {
    floor_ = dict_->run_at(record_).first + offset_ + 1;
    ++offset_;
    skip_empty();
    return *this;
}

Dictionary::EntryRange Dictionary::entries() const { return {EntryIterator(this, 0), EntryIterator(this, key_count())}; }

namespace readings {

PolyphoneTotals polyphone_totals(const Dictionary& dictionary) {
    struct SumCount {
        std::uint32_t sum = 0;
        std::uint32_t count = 0;
    };
    // Keyed by views into the word arena: only the words that end up in the
    // result are copied.
    std::unordered_map<std::string_view, SumCount> working;
    const std::size_t key_count = dictionary.key_count();
    for (std::size_t t = 0; t < key_count; ++t) {
        const std::string_view key = dictionary.key_at(t);
        if (const std::size_t space = key.find(' '); space != std::string_view::npos) {
            // The keys are in ascending byte order, so those that begin with
            // this key's first syllable and a space stand together: the
            // search goes on past them rather than through them.
            const std::string_view prefix = key.substr(0, space + 1);
            std::size_t lo = t + 1;
            std::size_t hi = key_count;
            while (lo < hi) {
                const std::size_t mid = lo + (hi - lo) / 2;
                if (dictionary.key_at(mid).starts_with(prefix)) {
                    lo = mid + 1;
                } else {
                    hi = mid;
                }
            }
            t = lo - 1;
            continue;
        }
        const KeyRun run = dictionary.run_at(t);
        for (std::size_t s = run.first; s < run.first + run.count; ++s) {
            const SlotRecord slot = dictionary.slot_at(s);
            std::string_view word = dictionary.word_text(slot);
            // An empty word is no character: reading its first byte would
            // read past it.
            if (word.empty() || base::text::decode_utf8(word, 0).length != word.size()) continue;
            SumCount& sc = working[word];
            std::uint64_t sum = std::uint64_t{sc.sum} + slot.frequency;
            sc.sum = static_cast<std::uint32_t>(std::min<std::uint64_t>(sum, std::numeric_limits<std::uint32_t>::max()));
            if (sc.count < std::numeric_limits<std::uint32_t>::max()) ++sc.count;
        }
    }
    PolyphoneTotals totals;
    for (auto& [word, sc] : working) {
        if (sc.count >= 2) totals.emplace(word, sc.sum);
    }
    return totals;
}

}  // namespace readings
}  // namespace veltrana::dictionary
