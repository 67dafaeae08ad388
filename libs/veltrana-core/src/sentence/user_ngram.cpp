/*
 * Keeps counts of the word pairs and triples a user has written and uses them to adjust a base
 * score. The counts live in nested maps, and record, forget and from_maps keep derived totals in
 * step with them: per context, per following word, per triple context and overall. These totals
 * let lattice::bigram_score form its estimate without summing a map. Tab-separated rows carry only
 * the counts in and out, through parse and to_tsv, since from_maps derives the rest. When the
 * entries pass user_ngram_entry_limit, prune halves the counts and rebuilds the model.
 */
#include "veltrana-core/sentence/user_ngram.hpp"

#include "veltrana-base/numbers/parse.hpp"
#include "veltrana-base/text/lines.hpp"
#include "veltrana-base/text/trim.hpp"
#include "veltrana-base/text/utf8.hpp"
#include "veltrana-lm/language_model.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <tuple>

namespace veltrana::core::sentence {

namespace {

constexpr std::uint32_t max_count = std::numeric_limits<std::uint32_t>::max();

// Each step can be undone, a shift-xor as well as a multiplication by an odd number, so different
// inputs give different outputs. NgramHash relies on this for distinct seeds.
std::uint64_t mix(std::uint64_t x) {
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ULL;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBULL;
    x ^= x >> 31;
    return x;
}

std::uint64_t process_seed() {
    static const std::uint64_t seed = [] {
        std::uint64_t s = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        try {
            std::random_device device;
            s ^= (static_cast<std::uint64_t>(device()) << 32) ^ device();
        } catch (...) {
            // Without an entropy source the clock alone still differs per run.
        }
        return mix(s);
    }();
    return seed;
}

template <class V>
V& slot(NgramMap<V>& map, std::string_view key) {
    auto it = map.find(key);
    if (it == map.end()) it = map.emplace(std::string(key), V{}).first;
    return it->second;
}

// Adds up to `times`, stopping at the largest count rather than wrapping to a
// small one; returns what was added. `created` tells whether the entry is new.
std::uint32_t add_count(NgramCounts& counts, std::string_view word, std::uint32_t times, bool& created) {
    auto it = counts.find(word);
    created = it == counts.end();
    if (created) {
        counts.emplace(std::string(word), times);
        return times;
    }
    // With 4294967290 stored and times 10, only 5 fit, so 5 is added and returned. Callers must
    // raise their totals by the returned value, not by times.
    const std::uint32_t added = std::min(times, max_count - it->second);
    it->second += added;
    return added;
}

// Takes back at most `amount` from the entry under `key`, deleting it at 0;
// returns what was taken.
template <class V>
V take_back(NgramMap<V>& map, std::string_view key, V amount) {
    auto it = map.find(key);
    if (it == map.end()) return 0;
    // With 3 stored and an amount of 5, 3 are taken and the entry goes. The totals in forget drop
    // by this result, so they can't lose more than the pair had.
    const V taken = std::min(amount, it->second);
    it->second -= taken;
    if (it->second == 0) map.erase(it);
    return taken;
}

// Every count of 2 or more halved, every count of 1 gone, empty maps gone.
NgramCounts halved(const NgramCounts& counts) {
    NgramCounts out;
    for (const auto& [word, count] : counts) {
        // A count of 5 becomes 2, 3 becomes 1, and 1 disappears.
        if (count >= 2) out.emplace(word, count >> 1);
    }
    return out;
}

BigramMap halved(const BigramMap& bigrams) {
    BigramMap out;
    for (const auto& [prev, next] : bigrams) {
        NgramCounts kept = halved(next);
        if (!kept.empty()) out.emplace(prev, std::move(kept));
    }
    return out;
}

TrigramMap halved(const TrigramMap& trigrams) {
    TrigramMap out;
    for (const auto& [older, pairs] : trigrams) {
        BigramMap kept = halved(pairs);
        if (!kept.empty()) out.emplace(older, std::move(kept));
    }
    return out;
}

std::uint32_t saturating_sum(std::uint32_t a, std::uint32_t b) { return a > max_count - b ? max_count : a + b; }

void add_row(NgramCounts& counts, std::string_view word, std::uint32_t count) {
    std::uint32_t& stored = slot(counts, word);
    stored = saturating_sum(stored, count);
}

// Empty fields are kept: two tabs in a row give an empty field between them, which parse counts
// too. The views point into the text of line and last no longer than it does.
std::vector<std::string_view> split_tabs(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t from = 0;
    while (true) {
        const std::size_t tab = line.find('\t', from);
        if (tab == std::string_view::npos) {
            fields.push_back(line.substr(from));
            return fields;
        }
        fields.push_back(line.substr(from, tab - from));
        from = tab + 1;
    }
}

void append_row(std::string& out, std::initializer_list<std::string_view> words, std::uint32_t count) {
    for (std::string_view word : words) {
        out += word;
        out += '\t';
    }
    out += std::to_string(count);
    out += '\n';
}

}  // namespace

NgramHash::NgramHash() {
    static std::atomic<std::uint64_t> counter{0};
    // The step is odd, so the counter repeats only after 2^64 constructions, and until then each
    // one gets its own seed. Nothing else is published through the counter, so relaxed order is
    // enough.
    seed_ = mix(process_seed() + counter.fetch_add(0x9E3779B97F4A7C15ULL, std::memory_order_relaxed));
}

std::size_t NgramHash::operator()(std::string_view text) const {
    const char* const data = text.data();
    const std::size_t size = text.size();
    std::uint64_t h = seed_ ^ mix(size);
    std::size_t pos = 0;
    for (; pos + 8 <= size; pos += 8) {
        std::uint64_t chunk = 0;
        std::memcpy(&chunk, data + pos, 8);
        h = mix(h ^ chunk);
    }
    // The rest is read in fixed-size pieces rather than by a copy of its
    // length, which costs a call per word: two overlapping four-byte reads
    // cover four to seven bytes, three single bytes one to three. With the
    // length mixed in above, each rest still has its own chunk.
    const std::size_t rest = size - pos;
    if (rest >= 4) {
        std::uint32_t low = 0;
        std::uint32_t high = 0;
        std::memcpy(&low, data + pos, 4);
        std::memcpy(&high, data + pos + rest - 4, 4);
        h = mix(h ^ (std::uint64_t{low} | std::uint64_t{high} << 32) ^ 0xFF);
    } else if (rest > 0) {
        const auto byte = [&](std::size_t at) { return std::uint64_t{static_cast<unsigned char>(data[pos + at])}; };
        // For one byte, all three reads are byte 0; for two, they are bytes 0, 1 and 1; for three,
        // bytes 0, 1 and 2.
        h = mix(h ^ (byte(0) | byte(rest / 2) << 8 | byte(rest - 1) << 16) ^ 0xFF);
    }
    return static_cast<std::size_t>(h);
}

// For 1,000 words the loop doubles 4,096 to 16,384 bits, the first size of at least 16,000. The
// limit becomes 2 * max(1000, 1024) = 2,048 and the shift 64 - 14 = 50, which leaves the top 14
// bits of a fingerprint as an index from 0 to 16,383.
void WordPresence::reset(std::size_t words) {
    // About 16 bits per word, from 4,096 to 1,048,576 bits.
    std::size_t bits = std::size_t{1} << 12;
    while (bits < 16 * words && bits < (std::size_t{1} << 20)) bits <<= 1;
    bits_.assign(bits / 64, 0);
    added_ = 0;
    limit_ = 2 * std::max(words, bits / 16);
    shift_ = static_cast<unsigned>(64 - std::countr_zero(bits));
}

// Sets one bit per word, which different words may share: a clear bit proves that a word was not
// added, a set one proves nothing. A repeated word counts in added_ again. While no bits are
// allocated the call does nothing.
void WordPresence::add(std::string_view word) {
    if (bits_.empty()) return;
    ++added_;
    const std::uint64_t i = fingerprint(word) >> shift_;
    bits_[i >> 6] |= std::uint64_t{1} << (i & 63);
}

std::uint64_t NgramGeneration::next() {
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

// Zero counts and the maps they leave empty go first, so each context that remains has a total
// above 0 and can serve as a divisor. Everything else is then summed from the cleaned maps, so
// callers needn't clean them.
UserNgram UserNgram::from_maps(BigramMap bigrams, TrigramMap trigrams) {
    UserNgram model;
    for (auto outer = bigrams.begin(); outer != bigrams.end();) {
        std::erase_if(outer->second, [](const auto& entry) { return entry.second == 0; });
        outer = outer->second.empty() ? bigrams.erase(outer) : std::next(outer);
    }
    for (auto outer = trigrams.begin(); outer != trigrams.end();) {
        for (auto pair = outer->second.begin(); pair != outer->second.end();) {
            std::erase_if(pair->second, [](const auto& entry) { return entry.second == 0; });
            pair = pair->second.empty() ? outer->second.erase(pair) : std::next(pair);
        }
        outer = outer->second.empty() ? trigrams.erase(outer) : std::next(outer);
    }
    model.bigrams_ = std::move(bigrams);
    model.trigrams_ = std::move(trigrams);
    for (const auto& [prev, next] : model.bigrams_) {
        std::uint64_t& context = slot(model.context_totals_, prev);
        for (const auto& [word, count] : next) {
            context += count;
            std::uint64_t& followers = slot(model.follower_totals_, word);
            followers += count;
            model.most_followers_ = std::max(model.most_followers_, followers);
            model.total_ += count;
            ++model.entries_;
        }
    }
    model.followers_.rebuild(model.follower_totals_);
    for (const auto& [older, pairs] : model.trigrams_) {
        NgramMap<std::uint64_t>& totals = slot(model.trigram_totals_, older);
        for (const auto& [prev, next] : pairs) {
            std::uint64_t sum = 0;
            for (const auto& entry : next) sum += entry.second;
            totals.emplace(prev, sum);
            model.entries_ += next.size();
        }
    }
    model.note_start();
    return model;
}

// Three fields are a pair with its count, four a triple with the oldest word first. A row with
// another number of fields or an unreadable count goes to bad by its line number, while blank
// lines, # lines, empty last words and counts of 0 are skipped without notice. Repeated rows add
// up, to at most max_count.
UserNgram::Parsed UserNgram::parse(std::string_view text) {
    BigramMap bigrams;
    TrigramMap trigrams;
    std::vector<std::size_t> bad;
    base::text::for_each_line(text, [&](std::size_t number, std::string_view raw) {
        const std::string_view line = base::text::trim(raw);
        if (line.empty() || line.front() == '#') return;
        const std::vector<std::string_view> fields = split_tabs(line);
        if (fields.size() != 3 && fields.size() != 4) {
            bad.push_back(number);
            return;
        }
        const auto count = base::numbers::parse_int<std::uint32_t>(base::text::trim(fields.back()),
                                                                   base::numbers::PlusSign::Allowed);
        if (!count.ok()) {
            bad.push_back(number);
            return;
        }
        const std::string_view next = fields[fields.size() - 2];
        if (next.empty() || *count == 0) return;
        if (fields.size() == 3) {
            add_row(slot(bigrams, fields[0]), next, *count);
        } else {
            add_row(slot(slot(trigrams, fields[0]), fields[1]), next, *count);
        }
    });
    Parsed parsed{from_maps(std::move(bigrams), std::move(trigrams)), std::move(bad)};
    // Each round drops every count of 1 and halves the rest, so this ends
    // within 32 rounds whatever the file holds.
    while (parsed.model.entries_ > user_ngram_entry_limit) parsed.model.prune();
    return parsed;
}

// Tabs and line breaks would split a row, and parse trims each line, so whitespace at a word's
// edge could be lost on the way back.
bool UserNgram::storable_word(std::string_view word) {
    if (word.empty() || word.find_first_of("\t\r\n") != std::string_view::npos) return false;
    return base::text::is_valid_utf8(word) && base::text::trim(word).size() == word.size();
}

// All words are checked before anything changes, so a refused call leaves the counts and the
// generation as they were. Without prev, the word counts as the first of a sentence, under
// sentence_start_key. A triple is added only when prev is given, and a missing prev2 then becomes
// the start key.
void UserNgram::record(const NgramContext& context, std::string_view word, std::uint32_t times) {
    if (word.empty() || times == 0 || !storable_word(word)) return;
    if ((context.prev && !storable_word(*context.prev)) || (context.prev2 && !storable_word(*context.prev2))) {
        return;
    }
    generation_.renew();
    const std::string_view p = context.prev.value_or(sentence_start_key);
    bool created = false;
    const std::uint32_t added = add_count(slot(bigrams_, p), word, times, created);
    if (created) ++entries_;
    // Adding times instead would push the total above the sum of its pair counts once a count is
    // full.
    slot(context_totals_, p) += added;
    note_start();
    std::uint64_t& followers = slot(follower_totals_, word);
    followers += added;
    most_followers_ = std::max(most_followers_, followers);
    // Lookups take a word missing from the filter as one without a follower total, so each
    // recorded word has to be added here.
    followers_.add(word);
    if (followers_.needs_rebuild()) followers_.rebuild(follower_totals_);
    total_ += added;
    if (context.prev) {
        const std::string_view q = context.prev2.value_or(sentence_start_key);
        const std::uint32_t added2 = add_count(slot(slot(trigrams_, q), *context.prev), word, times, created);
        if (created) ++entries_;
        slot(slot(trigram_totals_, q), *context.prev) += added2;
    }
    // Comes last because it replaces the maps and totals that the references above point into.
    if (entries_ > user_ngram_entry_limit) prune();
}

// Takes counts back from the pair and, with prev, from the triple. The maximum most_followers_
// isn't lowered and the filter keeps its bits, so both may claim more than is left, but not less.
// The generation is renewed even when nothing is found.
void UserNgram::forget(const NgramContext& context, std::string_view word, std::uint32_t times) {
    generation_.renew();
    const std::string_view p = context.prev.value_or(sentence_start_key);
    if (auto outer = bigrams_.find(p); outer != bigrams_.end()) {
        const std::size_t before = outer->second.size();
        const std::uint32_t removed = take_back(outer->second, word, times);
        // The sizes differ by 1 if the entry reached 0 and was deleted, otherwise by 0.
        entries_ -= before - outer->second.size();
        if (outer->second.empty()) bigrams_.erase(outer);
        take_back<std::uint64_t>(context_totals_, p, removed);
        note_start();
        take_back<std::uint64_t>(follower_totals_, word, removed);
        total_ -= std::min<std::uint64_t>(removed, total_);
    }
    if (!context.prev) return;
    const std::string_view q = context.prev2.value_or(sentence_start_key);
    auto older = trigrams_.find(q);
    if (older == trigrams_.end()) return;
    auto pair = older->second.find(*context.prev);
    if (pair == older->second.end()) return;
    const std::size_t before = pair->second.size();
    const std::uint32_t removed = take_back(pair->second, word, times);
    entries_ -= before - pair->second.size();
    if (pair->second.empty()) older->second.erase(pair);
    if (older->second.empty()) trigrams_.erase(older);
    if (auto totals = trigram_totals_.find(q); totals != trigram_totals_.end()) {
        take_back<std::uint64_t>(totals->second, *context.prev, removed);
        if (totals->second.empty()) trigram_totals_.erase(totals);
    }
}

// Totals are summed anew because halving rounds down: counts of 3 and 3 total 6 but become 1 and
// 1, a total of 2 and not 3. The rebuild also makes most_followers_ exact again.
void UserNgram::prune() { *this = from_maps(halved(bigrams_), halved(trigrams_)); }

// Copies the sentence start's total out of context_totals_, or clears it when that context is
// gone. It has to run after a change to that map, or bigram_score would use an old total for first
// words.
void UserNgram::note_start() {
    const auto it = context_totals_.find(sentence_start_key);
    start_total_ = it == context_totals_.end() ? std::nullopt : std::optional<std::uint64_t>(it->second);
}

std::string UserNgram::to_tsv() const {
    using Bigram = std::tuple<std::string_view, std::string_view, std::uint32_t>;
    using Trigram = std::tuple<std::string_view, std::string_view, std::string_view, std::uint32_t>;
    std::vector<Bigram> pairs;
    std::vector<Trigram> triples;
    for (const auto& [prev, next] : bigrams_) {
        if (!storable_word(prev)) continue;
        for (const auto& [word, count] : next) {
            if (storable_word(word)) pairs.emplace_back(prev, word, count);
        }
    }
    for (const auto& [older, by_prev] : trigrams_) {
        if (!storable_word(older)) continue;
        for (const auto& [prev, next] : by_prev) {
            if (!storable_word(prev)) continue;
            for (const auto& [word, count] : next) {
                if (storable_word(word)) triples.emplace_back(older, prev, word, count);
            }
        }
    }
    // string_view orders byte-wise, a shorter text before its extensions.
    std::sort(pairs.begin(), pairs.end());
    std::sort(triples.begin(), triples.end());
    std::string out;
    for (const auto& [prev, word, count] : pairs) append_row(out, {prev, word}, count);
    for (const auto& [older, prev, word, count] : triples) append_row(out, {older, prev, word}, count);
    return out;
}

std::uint32_t UserNgram::bigram_count(std::optional<std::string_view> prev, std::string_view next) const {
    const auto outer = bigrams_.find(prev.value_or(sentence_start_key));
    if (outer == bigrams_.end()) return 0;
    const auto inner = outer->second.find(next);
    return inner == outer->second.end() ? 0 : inner->second;
}

std::uint32_t UserNgram::follower_count(std::string_view word) const {
    if (!followers_.may_hold(word)) return 0;
    const auto it = follower_totals_.find(word);
    return it == follower_totals_.end() ? 0 : static_cast<std::uint32_t>(std::min<std::uint64_t>(it->second, max_count));
}

// An upper limit for follower_count of any word; after forget it may be higher than the largest
// one until from_maps runs again.
std::uint32_t UserNgram::follower_bound() const {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(most_followers_, max_count));
}

double UserNgram::bigram_score(const NgramContext& context, std::string_view word, double base,
                               const NgramBlend& blend) const {
    return lattice::bigram_score(*this, context, word, base, blend);
}

}  // namespace veltrana::core::sentence

namespace veltrana::core::sentence::lattice {

// Takes base as a natural logarithm, mixes probabilities and returns a logarithm again. A model
// without counts, or a context it has not seen, leaves base unchanged.
double bigram_score(const UserNgram& model, const NgramContext& context, std::string_view word, double base,
                    const NgramBlend& blend) {
    const auto& contexts = model.context_totals();
    if (contexts.empty() || model.total() == 0) return base;
    const std::string_view p = context.prev.value_or(sentence_start_key);
    // The sentence start, the context of every first word, is kept aside.
    std::optional<std::uint64_t> seen = model.start_total();
    if (context.prev) {
        const auto found = contexts.find(p);
        seen = found == contexts.end() ? std::nullopt : std::optional<std::uint64_t>(found->second);
    }
    if (!seen) return base;
    const double c = static_cast<double>(*seen);
    const double n = static_cast<double>(model.total());
    // Most words never followed anything the user wrote, and a word's
    // follower total is the sum of its pair counts: without one it has none.
    const auto& followers = model.follower_totals();
    const auto follower = model.followers().may_hold(word) ? followers.find(word) : followers.end();
    const bool follows = follower != followers.end();
    const double b = follows ? model.bigram_count(p, word) : 0.0;
    const double f = follows ? static_cast<double>(follower->second) : 0.0;
    const double lambda = blend.bigram_weight;
    // With a weight of 0.75, b = 4, c = 8, f = 10 and n = 100 this gives 0.375 + 0.025 = 0.4. The
    // second term gives a share to a word that has followed other contexts but not this one.
    double estimate = lambda * b / c + (1.0 - lambda) * f / n;

    if (context.prev) {
        const std::string_view q = context.prev2.value_or(sentence_start_key);
        const auto older = model.trigrams().find(q);
        const auto older_totals = model.trigram_totals().find(q);
        if (older != model.trigrams().end() && older_totals != model.trigram_totals().end()) {
            const auto pair = older->second.find(*context.prev);
            const auto pair_total = older_totals->second.find(*context.prev);
            if (pair != older->second.end() && pair_total != older_totals->second.end() && pair_total->second != 0) {
                const double t = static_cast<double>(pair_total->second);
                const auto hit = pair->second.find(word);
                const double count = hit == pair->second.end() ? 0.0 : static_cast<double>(hit->second);
                const double distinct = static_cast<double>(pair->second.size());
                const double d = blend.trigram_discount;
                // Absolute discounting that backs off to the bigram estimate.
                estimate = std::max(count - d, 0.0) / t + (d * distinct / t) * estimate;
            }
        }
    }

    // The user's share grows with the evidence for the context: at c equal to confidence_scale the
    // weight is 0.5, unless max_weight is lower. The triple total t plays no part in it.
    const double weight = std::min(c / (blend.confidence_scale + c), blend.max_weight);
    const double mixed = (1.0 - weight) * std::exp(base) + weight * estimate;
    // A mix below min_probability is raised to it, so a word that both sides rate near 0 doesn't
    // run towards minus infinity.
    return std::log(std::max(mixed, lm::min_probability));
}

}  // namespace veltrana::core::sentence::lattice
