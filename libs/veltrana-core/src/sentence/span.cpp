#include "veltrana-core/sentence/span.hpp"

#include "veltrana-core/zhuyin/tone.hpp"

#include "veltrana-dictionary/dictionary.hpp"
#include "veltrana-dictionary/spelling.hpp"

#include "veltrana-base/text/utf8.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace veltrana::core::sentence::span {

namespace {

namespace pinyin = dictionary::pinyin;

constexpr double ln2 = 0.6931471805599453;
constexpr double marked_penalty = 2.0;

using detail::Patterns;
using detail::KeyCosts;
using detail::KeyHead;
using detail::RankedMatch;
using detail::ChosenKey;
using detail::WeightedMatch;

bool is_ambiguous(std::span<const SyllableRow> rows) {
    return std::any_of(rows.begin(), rows.end(), [](const SyllableRow& row) { return row.size() >= 2; });
}


std::vector<std::string> reading_of(const dictionary::EntryRef& match) {
    std::vector<std::string> out;
    // Sized once: every kept word of every span gets its reading.
    out.reserve(static_cast<std::size_t>(std::count(match.key.begin(), match.key.end(), ' ')) + 1);
    for (std::string_view syllable : match.syllables()) out.emplace_back(syllable);
    return out;
}

// e^-penalty. The words of one key share their penalty, unless a tone or a
// mark sets one apart, so the last value is kept.
class PenaltyFactor {
public:
    double operator()(double penalty) {
        // Most matches carry no cost at all, and e^0 is exactly 1.
        if (penalty == 0.0) return 1.0;
        if (penalty != last_penalty_) {
            last_penalty_ = penalty;
            last_factor_ = std::exp(-penalty);
        }
        return last_factor_;
    }

private:
    double last_penalty_ = 0.0;
    double last_factor_ = 1.0;
};

// Out of line, so that the weight of a word, which every match of a span
// asks for, stays small enough to be inlined.
[[gnu::noinline]] double tone_penalty_of(const dictionary::EntryRef& match, std::span<const ToneMark> tones) {
    return ln2 * static_cast<double>(tone_mismatch(match.word, reading_of(match), tones));
}

// query::word_weight_by_syllables (with the alternatives' cost) and
// query::word_weight (nine-key, without): none when neither the user nor
// the dictionary ever saw the word.
std::optional<WeightedMatch> word_weight(const SearchContext& context, const dictionary::EntryRef& match,
                                         std::optional<double> cost,
                                         std::optional<std::span<const ToneMark>> tones, PenaltyFactor& factor) {
    const bool learned = context.learned_bound != std::uint64_t{0};
    const std::uint64_t d = learned ? context.decayed(match.word) : 0;
    const std::uint64_t e = learned && context.ngram_blend.model != nullptr
                                ? context.ngram_blend.model->follower_count(match.word)
                                : 0;
    const std::uint64_t f = match.frequency;
    if (d + e == 0 && f == 0) return std::nullopt;
    WeightedMatch out;
    out.match = &match;
    if (cost) out.cost = *cost;
    if (tones && !tones->empty()) out.tone_penalty = tone_penalty_of(match, *tones);
    const double m = match.exact_only ? marked_penalty : 0.0;
    const double penalty = out.cost + out.tone_penalty + m;
    out.weight = factor(penalty) * static_cast<double>(d + e + 1) * static_cast<double>(std::max<std::uint64_t>(f, 1));
    return out;
}

// Larger key, later in the total order: -NaN < -inf < ... < -0 < +0 < ... < +inf < +NaN.
std::uint64_t total_order_key(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    return (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
}

double reading_penalty(std::uint32_t count, std::uint32_t reference) {
    if (reference == 0) return 0.0;
    const double ratio = (static_cast<double>(count) + 1.0) / (static_cast<double>(reference) + 1.0);
    return -std::log(std::min(ratio, 1.0));
}

// The rows' patterns over `patterns`, whose rows keep their storage; rows
// it has beyond these wait in `spare` for a longer span, when given.
void patterns_into(std::span<const SyllableRow> rows, Patterns& patterns, Patterns* spare = nullptr) {
    if (spare != nullptr) {
        for (; patterns.size() > rows.size(); patterns.pop_back()) spare->push_back(std::move(patterns.back()));
        for (; patterns.size() < rows.size() && !spare->empty(); spare->pop_back()) {
            patterns.push_back(std::move(spare->back()));
        }
    }
    patterns.resize(rows.size());
    for (std::size_t p = 0; p < rows.size(); ++p) {
        auto& position = patterns[p];
        position.clear();
        for (const auto& alternative : rows[p]) position.push_back({alternative.text, alternative.complete});
    }
}

Patterns patterns_of(std::span<const SyllableRow> rows) {
    Patterns patterns;
    patterns_into(rows, patterns);
    return patterns;
}

// A walk sets up its normalised patterns before it looks at a single key;
// the supplement and the user's own table are often empty, and nothing in
// them can match.
bool has_keys(const dictionary::Dictionary* dictionary) { return dictionary != nullptr && dictionary->key_count() > 0; }

bool has_empty_row(std::span<const SyllableRow> rows) {
    return std::any_of(rows.begin(), rows.end(), [](const SyllableRow& row) { return row.empty(); });
}

// What the words of one span are weighed with.
struct Weighing {
    const SearchContext& context;
    std::size_t start = 0;
    std::optional<std::span<const ToneMark>> tones;
    // A lone spelling costs nothing, whatever the parser charged for it.
    bool costs = false;
    // Set up for the context and start by whoever makes the span.
    KeyCosts& key_costs;

    Weighing(const SearchContext& context, std::span<const SyllableRow> rows, std::size_t start,
             std::optional<std::span<const ToneMark>> tones, bool with_costs, KeyCosts& key_costs)
        : context(context), start(start), tones(tones), costs(with_costs && is_ambiguous(rows)),
          key_costs(key_costs) {}

    // The cost of a key's alternatives, for any match of the key.
    std::optional<double> key_cost(std::string_view key) const {
        return costs ? std::optional<double>(key_costs.of(key)) : std::nullopt;
    }
};

// Appends the matches in [begin, end), all of one key, that anybody ever
// saw, weighted, each with its place in the order of all the span's
// matches (from `place` on); they view the matches.
void weigh_slots(const Weighing& how, const dictionary::EntryRef* begin, const dictionary::EntryRef* end,
                 std::optional<double> key_cost, std::uint32_t place, PenaltyFactor& factor,
                 std::vector<WeightedMatch>& weighted) {
    for (const dictionary::EntryRef* match = begin; match != end; ++match, ++place) {
        if (auto w = word_weight(how.context, *match, key_cost, how.tones, factor)) {
            w->place = place;
            weighted.push_back(*w);
        }
    }
}

// Appends the matches of one dictionary that anybody ever saw, weighted;
// they view `matches`, and their places follow `place` on.
void weigh(const Weighing& how, const std::vector<dictionary::EntryRef>& matches, std::uint32_t& place,
           std::vector<WeightedMatch>& weighted) {
    // The words of one key come together and share their syllables, so
    // the alternatives are matched once a key: a single syllable has
    // hundreds of characters.
    std::string_view costed_key;
    std::optional<double> key_cost;
    bool have_key_cost = false;
    PenaltyFactor factor;
    for (const auto& match : matches) {
        if (how.costs && (!have_key_cost || match.key.data() != costed_key.data() ||
                          match.key.size() != costed_key.size())) {
            key_cost = how.key_cost(match.key);
            costed_key = match.key;
            have_key_cost = true;
        }
        if (auto w = word_weight(how.context, match, key_cost, how.tones, factor)) {
            w->place = place;
            weighted.push_back(*w);
        }
        ++place;
    }
}

// Heavier first, equal weights in the order of the span's matches.
constexpr auto ranks_before = [](const RankedMatch& a, const RankedMatch& b) {
    return a.key != b.key ? a.key > b.key : a.place < b.place;
};

// The first `max` words of the weighted matches, best weight first, equal
// weights in match order, as indexes into `weighted`; a word equal to the
// one before it is left out. A single syllable matches hundreds of
// characters and only the first `max` words are kept, so only a head of
// that order is sorted, unless dropped repeats use it up before `max`
// words are out. `order` is scratch, passed in so that a run of spans
// reuses its storage.
void select_words(const std::vector<WeightedMatch>& weighted, std::size_t max, std::vector<RankedMatch>& order,
                  std::vector<std::uint32_t>& chosen) {
    chosen.clear();
    order.resize(weighted.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = {total_order_key(weighted[i].weight), weighted[i].place, i};
    constexpr auto better = ranks_before;
    std::size_t head = std::min(order.size(), max + 4);
    const auto head_end = order.begin() + static_cast<std::ptrdiff_t>(head);
    if (head < order.size()) std::nth_element(order.begin(), head_end, order.end(), better);
    std::sort(order.begin(), head_end, better);

    std::string_view previous;
    bool have_previous = false;
    for (std::size_t k = 0; k < order.size(); ++k) {
        if (chosen.size() >= max) break;
        if (k == head) {
            std::sort(order.begin() + static_cast<std::ptrdiff_t>(head), order.end(), better);
            head = order.size();
        }
        // Only neighbours after sorting collapse: the same word from two
        // dictionaries with far apart weights stays twice.
        const dictionary::EntryRef& match = *weighted[order[k].index].match;
        if (have_previous && match.word == previous) continue;
        previous = match.word;
        have_previous = true;
        chosen.push_back(order[k].index);
    }
}

// A list and the readings its words view, in one block that the list's
// pointer keeps alive.
struct HeldList {
    std::vector<std::string> readings;
    std::vector<SpanWord> words;
};

SpanWords words_of(const std::vector<WeightedMatch>& weighted, std::span<const std::uint32_t> chosen,
                   std::vector<ChosenKey>& keys, std::vector<std::uint32_t>& key_of) {
    // The words of a list come from a handful of keys: each key's reading
    // is written once, after the readings are sized for all of them, so
    // that the words' views stay put. The matches of a key view one place
    // of its dictionary, which tells them apart without reading the keys.
    keys.clear();
    key_of.clear();
    std::size_t readings = 0;
    auto same_key = [](std::string_view a, std::string_view b) { return a.data() == b.data() && a.size() == b.size(); };
    for (std::uint32_t i : chosen) {
        const dictionary::EntryRef& match = *weighted[i].match;
        std::uint32_t k = 0;
        while (k < keys.size() && !same_key(keys[k].match->key, match.key)) ++k;
        if (k == keys.size()) {
            const auto size = static_cast<std::size_t>(std::count(match.key.begin(), match.key.end(), ' ')) + 1;
            keys.push_back({&match, readings, size});
            readings += size;
        }
        key_of.push_back(k);
    }
    auto held = std::make_shared<HeldList>();
    held->readings.reserve(readings);
    for (const ChosenKey& key : keys) {
        for (std::string_view syllable : key.match->syllables()) held->readings.emplace_back(syllable);
    }
    std::vector<SpanWord>& out = held->words;
    out.reserve(chosen.size());
    for (std::size_t c = 0; c < chosen.size(); ++c) {
        const WeightedMatch& w = weighted[chosen[c]];
        const dictionary::EntryRef& match = *w.match;
        const ChosenKey& key = keys[key_of[c]];
        SpanWord& word = out.emplace_back();
        // Appended to the fresh text: assigning a temporary copies it twice.
        word.text.append(match.word);
        word.syllables = std::span<const std::string>(held->readings).subspan(key.at, key.size);
        word.cost = w.cost;
        word.tone_penalty = w.tone_penalty;
        word.reading_penalty = reading_penalty(match.frequency, match.polyphone_total);
        word.count = match.frequency;
        word.marked = match.exact_only;
    }
    return SpanWords(held, &held->words);
}

// A span's list from each dictionary's matches, in the dictionaries' order.
// `weighted`, `order`, `chosen`, `keys` and `key_of` are scratch, passed in
// so that a run of spans reuses their storage.
SpanWords span_words(const Weighing& how, std::span<const std::vector<dictionary::EntryRef>* const> found,
                     std::size_t max, std::vector<WeightedMatch>& weighted, std::vector<RankedMatch>& order,
                     std::vector<std::uint32_t>& chosen, std::vector<ChosenKey>& keys,
                     std::vector<std::uint32_t>& key_of) {
    std::size_t total = 0;
    for (const auto* matches : found) total += matches->size();
    weighted.clear();
    weighted.reserve(total);
    std::uint32_t place = 0;
    for (const auto* matches : found) weigh(how, *matches, place, weighted);
    select_words(weighted, max, order, chosen);
    return words_of(weighted, chosen, keys, key_of);
}

// One empty list for every span that finds nothing: a third of the spans a
// walk goes on to find no key, and each made its own.
SpanWords no_words() {
    static const SpanWords none = std::make_shared<const std::vector<SpanWord>>();
    return none;
}

SpanWords collect(const SearchContext& context, std::span<const SyllableRow> rows, std::size_t start,
                  std::optional<std::span<const ToneMark>> tones, std::size_t max, bool with_costs) {
    if (rows.empty() || max == 0 || has_empty_row(rows)) return no_words();
    const Patterns patterns = patterns_of(rows);
    std::vector<std::vector<dictionary::EntryRef>> matches(context.dictionaries.size());
    std::vector<const std::vector<dictionary::EntryRef>*> found;
    for (std::size_t d = 0; d < context.dictionaries.size(); ++d) {
        if (has_keys(context.dictionaries[d])) context.dictionaries[d]->lookup_into(patterns, true, matches[d]);
        found.push_back(&matches[d]);
    }
    std::vector<WeightedMatch> weighted;
    std::vector<RankedMatch> order;
    std::vector<std::uint32_t> chosen;
    std::vector<ChosenKey> keys;
    std::vector<std::uint32_t> key_of;
    KeyCosts key_costs;
    key_costs.reset(context, start);
    return span_words(Weighing(context, rows, start, tones, with_costs, key_costs), found, max, weighted, order,
                      chosen, keys, key_of);
}

}  // namespace

namespace detail {

double KeyCosts::of(std::string_view key) {
    const auto& source = context_->source_rows;
    double cost = 0.0;
    std::size_t p = 0;
    for (std::string_view syllable : dictionary::SyllableRange(key)) {
        const std::size_t position = start_ + p;
        if (position >= source.size()) break;
        if (p == built_) {
            if (rows_.size() <= p) rows_.resize(p + 1);
            const auto& row = source[position];
            auto& alternatives = rows_[p];
            alternatives.clear();
            for (const auto& alternative : row.alternatives) {
                alternatives.push_back({pinyin::normalize_syllable(alternative.text), !row.complete, alternative.cost});
            }
            ++built_;
        }
        const std::string_view have = pinyin::normalize_syllable(syllable);
        for (const Alternative& alternative : rows_[p]) {
            if (pinyin::canonical_match(alternative.text, !alternative.prefix, have)) {
                cost += alternative.cost;
                break;
            }
        }
        ++p;
    }
    return cost;
}

}  // namespace detail

std::uint8_t tone_mismatch(std::string_view text, std::span<const std::string> syllables,
                           std::span<const ToneMark> tones) {
    if (std::none_of(tones.begin(), tones.end(), [](const ToneMark& t) { return t.present; })) return 0;
    if (base::text::count_scalars(text) != syllables.size()) return 0;
    const auto table = zhuyin::tone::shared_table();
    unsigned sum = 0;
    std::size_t i = 0;
    for (char32_t ch : base::text::scalars(text)) {
        const std::size_t index = i++;
        if (index >= tones.size()) break;
        const ToneMark mark = tones[index];
        if (!mark.present || (mark.tone == 5 && index > 0)) continue;
        const std::string_view syllable = pinyin::normalize_syllable(syllables[index]);
        const auto* entry = table ? table->find(ch) : nullptr;
        unsigned score = 1;
        if (entry != nullptr) {
            if (pinyin::normalize_syllable(entry->first_syllable) == syllable && entry->first_tone == mark.tone) {
                score = 0;
            } else {
                for (const auto& [reading, mask] : entry->readings) {
                    if (pinyin::normalize_syllable(reading) != syllable) continue;
                    const bool allowed = mark.tone < 8 && (mask & (1u << mark.tone)) != 0;
                    score = allowed ? 1 : 16;
                    break;
                }
            }
        }
        sum = std::min(sum + score, 255u);
    }
    return static_cast<std::uint8_t>(sum);
}

namespace {

constexpr std::string_view unfinished = "\u2026";

// The size of one row's part of a key.
std::size_t row_key_size(const SyllableRow& row) {
    std::size_t size = row.empty() ? 0 : row.size() - 1;
    for (const auto& alternative : row) size += alternative.text.size() + (alternative.complete ? 0 : unfinished.size());
    return size;
}

void rows_key_into(std::span<const SyllableRow> rows, std::string& key) {
    // Built for every span of every lattice, whose rows hold the typo
    // readings too: measured first and written in place, not appended a
    // piece at a time.
    std::size_t size = rows.empty() ? 0 : rows.size() - 1;
    for (const SyllableRow& row : rows) size += row_key_size(row);
    key.resize(size);
    char* out = key.data();
    auto put = [&out](std::string_view text) {
        std::memcpy(out, text.data(), text.size());
        out += text.size();
    };
    for (std::size_t p = 0; p < rows.size(); ++p) {
        if (p > 0) *out++ = ' ';
        for (std::size_t a = 0; a < rows[p].size(); ++a) {
            if (a > 0) *out++ = '|';
            put(rows[p][a].text);
            if (!rows[p][a].complete) put(unfinished);
        }
    }
}

}  // namespace

std::string cache_key(std::span<const SyllableRow> rows) {
    std::string key;
    rows_key_into(rows, key);
    return key;
}

void cache_key_into(std::span<const SyllableRow> rows, std::optional<std::span<const ToneMark>> tones,
                    std::string& key) {
    rows_key_into(rows, key);
    if (!tones || std::none_of(tones->begin(), tones->end(), [](const ToneMark& t) { return t.present; })) return;
    key += '#';
    for (std::size_t i = 0; i < tones->size(); ++i) {
        if (i > 0) key += ' ';
        const ToneMark mark = (*tones)[i];
        key += mark.present ? std::to_string(mark.tone) : std::string("0");
    }
}

void RowsKeys::assign(std::span<const SyllableRow> rows, std::size_t first) {
    first_ = first;
    rows_key_into(rows, text_);
    starts_.clear();
    std::size_t at = 0;
    for (const SyllableRow& row : rows) {
        starts_.push_back(at);
        at += row_key_size(row) + 1;
    }
    starts_.push_back(at);
}

std::string_view RowsKeys::of(std::size_t begin, std::size_t end) const {
    if (end <= begin) return {};
    const std::size_t from = starts_[begin - first_];
    return std::string_view(text_).substr(from, starts_[end - first_] - 1 - from);
}

std::string cache_key(std::span<const SyllableRow> rows, std::optional<std::span<const ToneMark>> tones) {
    std::string key;
    cache_key_into(rows, tones, key);
    return key;
}

SpanWords collect_words(const SearchContext& context, std::span<const SyllableRow> rows, std::size_t start,
                        std::optional<std::span<const ToneMark>> tones, std::size_t max) {
    return collect(context, rows, start, tones, max, true);
}

SpanWords collect_words_nine_key(const SearchContext& context, std::span<const SyllableRow> rows, std::size_t start,
                                 std::optional<std::span<const ToneMark>> tones, std::size_t max) {
    return collect(context, rows, start, tones, max, false);
}

SpanWords SpanCache::get_or_compute(const std::string& key, const SpanRequest& span) {
    if (auto it = lists_.find(key); it != lists_.end() && it->second.serves(span)) return it->second.words;
    if (span.rows.empty()) return store(key, no_words());
    std::vector<SpanWords> out(1);
    const std::size_t only[] = {0};
    compute_run(std::span<const std::string>(&key, 1), std::span<const SpanRequest>(&span, 1), only, out);
    return out.front();
}

namespace {

// A string's own buffer, none while the text fits inside the object.
std::size_t string_heap(const std::string& s) { return s.capacity() > std::string().capacity() ? s.capacity() + 1 : 0; }

// A hash map node with its key, value and bucket pointer.
constexpr std::size_t map_node_bytes = 2 * sizeof(void*) + sizeof(std::string) + sizeof(SpanWords);

}  // namespace

std::size_t held_bytes(const std::string& key, const std::vector<SpanWord>& words) {
    std::size_t bytes = map_node_bytes + string_heap(key) + 2 * sizeof(void*) + sizeof(words) +
                        sizeof(std::vector<std::string>) + words.capacity() * sizeof(SpanWord);
    // The readings counted so far lie before `counted`.
    const std::string* counted = nullptr;
    for (const SpanWord& word : words) {
        bytes += string_heap(word.text);
        if (word.syllables.empty() || (counted != nullptr && word.syllables.data() < counted)) continue;
        bytes += word.syllables.size() * sizeof(std::string);
        for (const std::string& syllable : word.syllables) bytes += string_heap(syllable);
        counted = word.syllables.data() + word.syllables.size();
    }
    return bytes;
}

SpanWords SpanCache::store_kept(const std::string& key, const SpanRequest& span, SpanWords words) {
    const bool cut = !span.window && words->size() >= span.limit;
    return store(key, std::move(words), cut);
}

SpanWords SpanCache::store(const std::string& key, SpanWords words, bool cut) {
    const std::size_t bytes = held_bytes(key, *words);
    if (lists_.size() > max_cached_keys || bytes_ + bytes > max_cached_bytes) clear();
    const auto [it, added] = lists_.try_emplace(key, CachedList{words, cut});
    if (!added) {
        // A cut list the window now wants is computed again in its place.
        bytes_ -= std::min(bytes_, held_bytes(key, *it->second.words));
        it->second = CachedList{words, cut};
    }
    bytes_ += bytes;
    return words;
}

std::vector<SpanWords> SpanCache::get_or_compute_run(std::span<const std::string> keys,
                                                     std::span<const SpanRequest> spans) {
    std::vector<SpanWords> out;
    get_or_compute_run_into(keys, spans, out);
    return out;
}

void SpanCache::get_or_compute_run_into(std::span<const std::string> keys, std::span<const SpanRequest> spans,
                                        std::vector<SpanWords>& out) {
    out.assign(spans.size(), nullptr);
    std::vector<std::size_t>& missing = missing_;
    missing.clear();
    for (std::size_t i = 0; i < spans.size(); ++i) {
        if (auto it = lists_.find(keys[i]); it != lists_.end()) {
            if (it->second.serves(spans[i])) {
                out[i] = it->second.words;
            } else {
                missing.push_back(i);
            }
        } else if (ends_dead(keys[i], spans[i])) {
            out[i] = store(keys[i], no_words());
        } else {
            missing.push_back(i);
        }
    }
    if (missing.empty()) return;
    const SpanRequest& first = spans[missing.front()];
    bool one_run = true;
    for (std::size_t i : missing) {
        const SpanRequest& span = spans[i];
        one_run = one_run && &span.context == &first.context && span.rows.data() == first.rows.data() &&
                  span.start == first.start && span.nine_key == first.nine_key && !span.rows.empty();
    }
    if (one_run) {
        compute_run(keys, spans, missing, out);
    } else {
        for (std::size_t i : missing) out[i] = get_or_compute(keys[i], spans[i]);
    }
}

namespace {

// Leading rows shorter than this are not asked about: most short runs of
// syllables go on in some longer word, and their extensions are many.
constexpr std::size_t min_dead_rows = 3;

// Stands for any syllable.
constexpr dictionary::SyllablePattern any_syllable{"", false};

// How many slots of each key's run a span reads at first beyond its share
// of the words its list keeps, when it may stop early; a key whose unread
// slots could reach the list reads four times as many next time.
constexpr std::size_t head_extra = 8;
constexpr std::size_t all_slots = std::numeric_limits<std::size_t>::max();

std::size_t more_slots(std::size_t read) { return read >= 1024 ? all_slots : std::max<std::size_t>(read * 4, 16); }

// A key whose run holds at most this many slots is weighed by its best slot
// before any of it is read: finding the best goes through every slot.
constexpr std::size_t bounded_run = 64;

// How many words' worth of slots, for each word the list keeps, the first
// reading takes from the keys that can weigh the most.
constexpr std::size_t first_slots_per_word = 2;

// The cost of the head's key (`key`, its text), found once.
void cost_key(const Weighing& how, KeyHead& head, std::string_view key) {
    head.cost = how.key_cost(key);
    head.cost_known = true;
}

// Leaves out of the first reading of a list that may stop early the keys
// of short runs whose best slot weighs least, once the keys that can weigh
// more give enough slots to fill the list: a partial last syllable matches
// dozens of keys, most of them of rare words. A key left out holds its
// bound as what it has unread, so that it is read after all unless every
// word of the list outweighs it. `ranked` is scratch.
void defer_light_heads(const Weighing& how, std::vector<KeyHead>& heads, std::size_t max, double learned,
                       PenaltyFactor& factor, std::vector<RankedMatch>& ranked) {
    std::size_t reading = 0;
    ranked.clear();
    for (std::uint32_t i = 0; i < heads.size(); ++i) {
        KeyHead& head = heads[i];
        if (head.count > bounded_run) {
            reading += std::min<std::size_t>(head.wanted, head.count);
            continue;
        }
        const dictionary::Dictionary& dictionary = *head.dictionary;
        cost_key(how, head, dictionary.key_at(head.key));
        const std::uint32_t best = dictionary.best_frequency(dictionary.run_at(head.key));
        // Neither a mark nor a tone (the list would not stop early) lowers
        // the bound below any slot's weight: they only add to the penalty.
        head.unread =
            factor(head.cost.value_or(0.0)) * learned * static_cast<double>(std::max<std::uint32_t>(best, 1));
        ranked.push_back({total_order_key(head.unread), head.place, i});
    }
    if (ranked.empty()) return;
    const std::size_t wanted = max * first_slots_per_word;
    std::sort(ranked.begin(), ranked.end(), ranks_before);
    std::size_t k = 0;
    for (; k < ranked.size() && reading < wanted; ++k) {
        const KeyHead& head = heads[ranked[k].index];
        reading += std::min<std::size_t>(head.wanted, head.count);
    }
    for (; k < ranked.size(); ++k) heads[ranked[k].index].wanted = 0;
}

}  // namespace

bool SpanCache::ends_dead(const std::string& key, const SpanRequest& span) {
    const std::size_t length = span.rows.size();
    if (length <= min_dead_rows || length > viterbi::max_span || has_empty_row(span.rows)) return false;
    // The rows' part of the key, one space between positions; the tones
    // after it do not change what the rows spell.
    const std::string_view rows_key = std::string_view(key).substr(0, key.find('#'));
    // Nothing known yet and nothing to ask: the common case of a search
    // that walks every span from here at once.
    if (extendable_.empty() && !lists_.contains(std::string(rows_key.substr(0, rows_key.rfind(' '))))) return false;
    std::size_t at = 0;
    for (std::size_t k = 1; k < length; ++k) {
        at = rows_key.find(' ', at + 1);
        if (at == std::string_view::npos) return false;
        if (k < min_dead_rows) continue;
        const std::string_view leading = rows_key.substr(0, at);
        auto it = extendable_.find(leading);
        if (it == extendable_.end()) {
            // Asked once for the rows before the last, and only when an
            // earlier key spanned them: later keys reach past them with
            // other last rows. A search that walks the spans from here all
            // at once asks nothing.
            if (k + 1 < length || lists_.find(key.substr(0, at)) == lists_.end()) continue;
            const bool goes_on = extendable(span.context, span.rows.first(k), leading);
            it = extendable_.emplace(std::string(leading), goes_on).first;
        }
        if (!it->second) return true;
    }
    return false;
}

bool SpanCache::extendable(const SearchContext& context, std::span<const SyllableRow> rows,
                           std::string_view rows_key) {
    // A walk that kept its frontier after these rows knows: the frontier
    // holds every key that goes on from them. A key going on past the
    // longest span counts there too, which only costs the walk that then
    // finds the span empty.
    if (const auto it = frontiers_.find(rows_key);
        it != frontiers_.end() && it->second.dictionaries == context.dictionaries) {
        const auto& frontiers = it->second.frontiers;
        if (std::none_of(frontiers.begin(), frontiers.end(), [](const auto& f) { return f.overflowed; })) {
            return std::any_of(frontiers.begin(), frontiers.end(), [](const auto& f) { return !f.steps.empty(); });
        }
    }
    Patterns patterns = patterns_of(rows);
    const std::size_t known = patterns.size();
    if (known >= viterbi::max_span) return false;
    // Else the rows are walked from the deepest frontier kept before them,
    // keeping the one after them: it answers, and the span's own walk goes
    // on from it. One that overflows says nothing.
    if (!frontiers_.contains(rows_key)) {
        const KeptFrontiers* from = nullptr;
        const std::size_t from_depth = deepest_frontier(context, rows.first(known - 1), from);
        KeptFrontiers kept{context.dictionaries, std::vector<dictionary::RunsFrontier>(context.dictionaries.size())};
        std::vector<dictionary::RunsFrontier*> keep(known, nullptr);
        for (std::size_t d = 0; d < context.dictionaries.size(); ++d) {
            if (!has_keys(context.dictionaries[d])) continue;
            keep.back() = &kept.frontiers[d];
            const dictionary::RunsFrontier* start = from != nullptr ? from->start(d, from_depth) : nullptr;
            context.dictionaries[d]->lookup_run_keys_into(patterns, {}, start, keep);
        }
        const auto& frontiers = kept.frontiers;
        if (std::none_of(frontiers.begin(), frontiers.end(), [](const auto& f) { return f.overflowed; })) {
            const bool goes_on =
                std::any_of(frontiers.begin(), frontiers.end(), [](const auto& f) { return !f.steps.empty(); });
            keep_frontiers(std::string(rows_key), std::move(kept));
            return goes_on;
        }
    }
    patterns.resize(viterbi::max_span, {any_syllable});
    std::vector<std::vector<dictionary::KeyMatch>> found(viterbi::max_span - known);
    std::vector<std::vector<dictionary::KeyMatch>*> outs(viterbi::max_span, nullptr);
    for (std::size_t i = 0; i < found.size(); ++i) outs[known + i] = &found[i];
    for (const dictionary::Dictionary* dictionary : context.dictionaries) {
        if (!has_keys(dictionary)) continue;
        dictionary->lookup_run_keys_into(patterns, outs, nullptr, {});
        if (std::any_of(found.begin(), found.end(), [](const auto& hits) { return !hits.empty(); })) return true;
    }
    return false;
}

std::size_t SpanCache::deepest_frontier(const SearchContext& context, std::span<const SyllableRow> rows,
                                        const KeptFrontiers*& found) {
    found = nullptr;
    if (frontiers_.empty() || rows.empty()) return 0;
    // The key of the first d rows is the head of the key of all of them.
    rows_key_into(rows, leading_);
    std::size_t end = leading_.size();
    for (std::size_t depth = rows.size(); depth > 0; --depth) {
        const auto it = frontiers_.find(std::string_view(leading_).substr(0, end));
        if (it != frontiers_.end() && it->second.dictionaries == context.dictionaries) {
            found = &it->second;
            return depth;
        }
        end -= std::min(end, row_key_size(rows[depth - 1]) + 1);
    }
    return 0;
}

void SpanCache::keep_frontiers(std::string key, KeptFrontiers kept) {
    std::size_t bytes = map_node_bytes + string_heap(key) + kept.dictionaries.capacity() * sizeof(void*);
    for (auto& frontier : kept.frontiers) {
        if (frontier.overflowed) return;
        // Kept for the rest of the line: no room for growth.
        frontier.steps.shrink_to_fit();
        frontier.texts.shrink_to_fit();
        bytes += frontier.bytes();
    }
    if (frontier_bytes_ + bytes > max_frontier_bytes) {
        frontiers_.clear();
        frontier_bytes_ = 0;
    }
    if (frontiers_.emplace(std::move(key), std::move(kept)).second) frontier_bytes_ += bytes;
}

void SpanCache::compute_run(std::span<const std::string> keys, std::span<const SpanRequest> spans,
                            std::span<const std::size_t> missing, std::vector<SpanWords>& out) {
    std::size_t longest = missing.front();
    std::size_t shortest = spans[missing.front()].rows.size();
    for (std::size_t i : missing) {
        if (spans[i].rows.size() > spans[longest].rows.size()) longest = i;
        shortest = std::min(shortest, spans[i].rows.size());
    }
    // keys_[d × n + L − 1] (or runs_): dictionary d's keys (or matches) of
    // the first L rows.
    const SearchContext& context = spans[longest].context;
    const std::span<const SyllableRow> rows = spans[longest].rows;
    Patterns& patterns = patterns_;
    std::vector<std::vector<dictionary::KeyMatch>*>& outs = outs_;
    patterns_into(rows, patterns, &spare_patterns_);
    const std::size_t n = patterns.size();
    const std::size_t dictionaries = context.dictionaries.size();
    // Every span of the run starts at the same position.
    key_costs_.reset(context, spans[longest].start);

    // The walk goes on from the deepest frontier an earlier walk kept over
    // the rows every missing span begins with. It keeps the frontiers the
    // next keys are likely to go on from: before the last row, which the
    // next letter may change, and after it when it is whole, for the next
    // syllable; and after the rows the missing spans share, when it started
    // before them.
    const std::size_t leading = shortest - 1;
    const KeptFrontiers* from = nullptr;
    const std::size_t from_depth = deepest_frontier(context, rows.first(leading), from);
    const bool last_whole = std::all_of(rows.back().begin(), rows.back().end(),
                                        [](const viterbi::SyllableAlternative& a) { return a.complete; });
    struct Keeping {
        std::string key;
        std::size_t depth = 0;
        KeptFrontiers frontiers;
    };
    std::vector<Keeping> kept;
    auto keep_at = [&](std::size_t depth) {
        if (depth == 0 || depth > n || (from != nullptr && depth <= from_depth)) return;
        if (std::any_of(kept.begin(), kept.end(), [&](const Keeping& k) { return k.depth == depth; })) return;
        std::string key;
        rows_key_into(rows.first(depth), key);
        if (frontiers_.contains(std::string_view(key))) return;
        kept.push_back({std::move(key), depth,
                        KeptFrontiers{context.dictionaries, std::vector<dictionary::RunsFrontier>(dictionaries)}});
    };
    keep_at(leading);
    keep_at(n - 1);
    if (last_whole && n < viterbi::max_span) keep_at(n);

    // Unless what was learned is bounded every slot is weighed anyway, and
    // the walk hands over the entries themselves; else their keys, whose
    // runs are then read a head at a time.
    const bool by_keys = context.learned_bound.has_value();
    if (keys_.size() < dictionaries * n) keys_.resize(dictionaries * n);
    if (runs_.size() < dictionaries * n) runs_.resize(dictionaries * n);
    for (auto& run : keys_) run.clear();
    for (auto& run : runs_) run.clear();
    outs.resize(n);
    entry_outs_.resize(n);
    for (std::size_t d = 0; d < dictionaries; ++d) {
        if (!has_keys(context.dictionaries[d])) continue;
        std::fill(outs.begin(), outs.end(), nullptr);
        std::fill(entry_outs_.begin(), entry_outs_.end(), nullptr);
        for (std::size_t i : missing) {
            const std::size_t at = d * n + spans[i].rows.size() - 1;
            if (by_keys) {
                outs[spans[i].rows.size() - 1] = &keys_[at];
            } else {
                entry_outs_[spans[i].rows.size() - 1] = &runs_[at];
            }
        }
        keep_.assign(n, nullptr);
        for (Keeping& k : kept) keep_[k.depth - 1] = &k.frontiers.frontiers[d];
        const dictionary::RunsFrontier* start = from != nullptr ? from->start(d, from_depth) : nullptr;
        if (by_keys && n == 1) {
            // Walked from the root, as in every line that spells the row.
            walk_lone_row(*context.dictionaries[d], rows, patterns, keys_[d], keep_[0]);
        } else if (by_keys) {
            context.dictionaries[d]->lookup_run_keys_into(patterns, outs, start, keep_);
        } else {
            context.dictionaries[d]->lookup_runs_into(patterns, entry_outs_, start, keep_);
        }
    }
    for (Keeping& k : kept) keep_frontiers(std::move(k.key), std::move(k.frontiers));
    found_.resize(dictionaries);
    for (std::size_t i : missing) {
        const SpanRequest& span = spans[i];
        const std::size_t length = span.rows.size();
        if (!by_keys) {
            for (std::size_t d = 0; d < dictionaries; ++d) found_[d] = &runs_[d * n + length - 1];
            const Weighing how(context, span.rows, span.start, span.tones, !span.nine_key, key_costs_);
            out[i] = store_kept(keys[i], span,
                                span_words(how, found_, kept_words(span), weighted_, order_, chosen_, chosen_keys_,
                                           key_of_));
            continue;
        }
        heads_.clear();
        std::uint32_t total = 0;
        for (std::size_t d = 0; d < dictionaries; ++d) {
            for (const dictionary::KeyMatch& key : keys_[d * n + length - 1]) {
                const auto count = static_cast<std::uint32_t>(context.dictionaries[d]->run_at(key.key).count);
                KeyHead& head = heads_.emplace_back();
                head.dictionary = context.dictionaries[d];
                head.key = key.key;
                head.count = count;
                head.place = total;
                total += count;
            }
        }
        // A third of the spans a walk goes on to find no key at all.
        out[i] = heads_.empty() ? store(keys[i], no_words()) : store_kept(keys[i], span, run_words(span, total));
    }
}

std::size_t SpanCache::lone_rows() const {
    std::size_t rows = 0;
    for (const LoneRows& kept : lone_rows_) rows += kept.walks.size();
    return rows;
}

void SpanCache::forget_lone_rows_but(std::span<const dictionary::Dictionary* const> unchanged) {
    std::erase_if(lone_rows_, [&](const LoneRows& kept) {
        if (std::find(unchanged.begin(), unchanged.end(), kept.dictionary) != unchanged.end()) return false;
        lone_row_bytes_ -= std::min(lone_row_bytes_, kept.bytes);
        return true;
    });
}

void SpanCache::walk_lone_row(const dictionary::Dictionary& dictionary, std::span<const SyllableRow> rows,
                              const Patterns& patterns, std::vector<dictionary::KeyMatch>& keys,
                              dictionary::RunsFrontier* keep) {
    auto in = std::find_if(lone_rows_.begin(), lone_rows_.end(),
                           [&](const LoneRows& kept) { return kept.dictionary == &dictionary; });
    if (in == lone_rows_.end()) {
        if (lone_rows_.size() >= max_lone_row_dictionaries) forget_lone_rows_but({});
        in = lone_rows_.insert(lone_rows_.end(), LoneRows{&dictionary, {}, 0});
    }
    rows_key_into(rows, leading_);
    auto it = in->walks.find(std::string_view(leading_));
    // A walk that keeps no frontier narrows a small dictionary's ranges
    // where one that keeps it scans them: the frontier is walked for when
    // a span first wants it, and kept from then on.
    if (it == in->walks.end() || (keep != nullptr && !it->second.frontier)) {
        LoneRowWalk walk;
        if (keep != nullptr) walk.frontier.emplace();
        std::vector<dictionary::KeyMatch>* outs[] = {&walk.keys};
        dictionary::RunsFrontier* after[] = {walk.frontier ? &*walk.frontier : nullptr};
        dictionary.lookup_run_keys_into(patterns, outs, nullptr, after);
        walk.keys.shrink_to_fit();
        std::size_t bytes = map_node_bytes + leading_.size() + 1 + walk.keys.capacity() * sizeof(dictionary::KeyMatch);
        if (walk.frontier) {
            walk.frontier->steps.shrink_to_fit();
            walk.frontier->texts.shrink_to_fit();
            bytes += walk.frontier->bytes();
        }
        if (it != in->walks.end()) {
            in->bytes -= std::min(in->bytes, it->second.bytes);
            lone_row_bytes_ -= std::min(lone_row_bytes_, it->second.bytes);
            in->walks.erase(it);
        }
        walk.bytes = bytes;
        if (in->walks.size() >= max_lone_rows || lone_row_bytes_ + bytes > max_lone_row_bytes) {
            for (LoneRows& kept : lone_rows_) {
                kept.walks.clear();
                kept.bytes = 0;
            }
            lone_row_bytes_ = 0;
        }
        it = in->walks.emplace(leading_, std::move(walk)).first;
        in->bytes += bytes;
        lone_row_bytes_ += bytes;
    }
    const LoneRowWalk& walk = it->second;
    keys.insert(keys.end(), walk.keys.begin(), walk.keys.end());
    if (keep != nullptr) *keep = *walk.frontier;
}

SpanWords SpanCache::run_words(const SpanRequest& span, std::uint32_t total) {
    const SearchContext& context = span.context;
    const std::size_t max = kept_words(span);
    const Weighing how(context, span.rows, span.start, span.tones, !span.nine_key, key_costs_);
    // A tone sets a word's weight apart from its key's, so that a run's
    // order says nothing of its words' weights then.
    const bool cut = context.learned_bound.has_value() && !(span.tones && !span.tones->empty()) && !heads_.empty();
    const double learned = static_cast<double>(context.learned_bound.value_or(0)) + 1.0;
    // Sized for every slot at once, so that the weighted matches' views
    // stay put while heads grow.
    entries_.clear();
    entries_.reserve(total);
    weighted_.clear();
    PenaltyFactor factor;
    const std::size_t first = cut ? max / heads_.size() + head_extra : all_slots;
    for (KeyHead& head : heads_) head.wanted = first;
    if (cut) defer_light_heads(how, heads_, max, learned, factor, order_);
    for (;;) {
        for (KeyHead& head : heads_) {
            if (head.read >= head.count || head.wanted <= head.read) continue;
            const std::size_t begin = entries_.size();
            const std::size_t asked = std::min<std::size_t>(head.wanted, head.count) - head.read;
            head.dictionary->key_entries(head.key, true, head.read, asked, entries_);
            std::size_t got = entries_.size() - begin;
            const bool falling =
                got == 0 || (entries_[begin].frequency <= head.last_frequency &&
                             std::is_sorted(entries_.begin() + static_cast<std::ptrdiff_t>(begin), entries_.end(),
                                            [](const dictionary::EntryRef& a, const dictionary::EntryRef& b) {
                                                return a.frequency > b.frequency;
                                            }));
            // Out of frequency order, the unread say nothing: read them all.
            if (!falling && head.read + got < head.count) {
                head.dictionary->key_entries(head.key, true, head.read + got, all_slots, entries_);
                got = entries_.size() - begin;
            }
            const std::uint32_t place = head.place + head.read;
            // Fewer than asked: the dictionary gives no more of this key.
            head.read = got < asked && falling ? head.count : head.read + static_cast<std::uint32_t>(got);
            if (got == 0) continue;
            const dictionary::EntryRef& last = entries_.back();
            if (!head.cost_known) cost_key(how, head, entries_[begin].key);
            head.last_frequency = last.frequency;
            weigh_slots(how, entries_.data() + begin, entries_.data() + entries_.size(), head.cost, place, factor,
                        weighted_);
            if (head.read < head.count) {
                const double penalty = head.cost.value_or(0.0) + (last.exact_only ? marked_penalty : 0.0);
                head.unread = factor(penalty) * learned * static_cast<double>(std::max<std::uint32_t>(last.frequency, 1));
            }
        }
        select_words(weighted_, max, order_, chosen_);
        // The list is whole when every word it has outweighs what was left
        // unread: the unread come after all of them, ties included, and
        // change neither the words nor their order.
        const double last = chosen_.empty() ? 0.0 : weighted_[chosen_.back()].weight;
        bool whole = true;
        for (KeyHead& head : heads_) {
            if (head.read >= head.count || (chosen_.size() >= max && last > head.unread)) continue;
            head.wanted = more_slots(head.read);
            whole = false;
        }
        if (whole) break;
    }
    return words_of(weighted_, chosen_, chosen_keys_, key_of_);
}

}  // namespace veltrana::core::sentence::span

namespace veltrana::core::sentence::span::kept {

std::vector<KeptWord> keep_words(const std::vector<SpanWord>& list, std::size_t limit, std::size_t start,
                                 const viterbi::CharMatchScorer& char_match) {
    std::vector<KeptWord> out;
    keep_words_into(list, limit, start, char_match, out);
    return out;
}

void keep_words_into(const std::vector<SpanWord>& list, std::size_t limit, std::size_t start,
                     const viterbi::CharMatchScorer& char_match, std::vector<KeptWord>& out) {
    const std::size_t n = std::min(limit, list.size());
    out.clear();
    out.reserve(n + 3);
    for (std::size_t i = 0; i < n; ++i) out.emplace_back(i, &list[i]);
    if (list.size() <= limit) return;
    // An empty scorer answers 0.0 for every word, which can only beat the
    // −infinity of an empty kept list.
    if (!char_match && n > 0) return;

    auto score = [&](const SpanWord& w) { return char_match ? char_match(start, w.text, w.syllables) : 0.0; };
    double best = -std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < n; ++i) {
        const double s = score(list[i]);
        if (!std::isnan(s) && s > best) best = s;
    }
    std::vector<std::pair<double, std::size_t>> rescues;
    const std::size_t window_end = std::min(limit + window_extra, list.size());
    for (std::size_t i = n; i < window_end; ++i) {
        const double s = score(list[i]);
        if (s > best) rescues.emplace_back(s, i);
    }
    std::stable_sort(rescues.begin(), rescues.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (std::size_t r = 0; r < rescues.size() && r < 3; ++r) out.emplace_back(rescues[r].second, &list[rescues[r].second]);
}

}  // namespace veltrana::core::sentence::span::kept
