#pragma once
// The user's own word-transition statistics, learned from committed text:
// how often one word followed another (bigrams) and how often a word followed
// a pair of words (trigrams). The sentence start is the word "<s>". The
// frequency learner owns the one model of the process, saves it as
// "user-ngram.tsv" and reads it back at start-up; the sentence search blends
// it into the language model's transition scores through lattice::bigram_score.
//
// Every key is a word's exact text compared byte for byte. The model is used
// only on the thread that owns the engine; it holds no lock.

#include "veltrana-core/sentence/viterbi_context.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace veltrana::core::sentence {

// The key of an absent previous word (or word two back).
inline constexpr std::string_view sentence_start_key = "<s>";
// Bigram pairs plus trigram triples the model keeps; a record that goes
// beyond prunes at once.
inline constexpr std::uint64_t user_ngram_entry_limit = 200'000;

// A fast non-cryptographic text hash with a seed drawn per map, so that
// crafted words cannot pile into one bucket across users. Transparent, so
// that lookups by view copy nothing.
class NgramHash {
public:
    using is_transparent = void;
    NgramHash();
    std::size_t operator()(std::string_view text) const;

private:
    std::uint64_t seed_;
};

template <class V>
using NgramMap = std::unordered_map<std::string, V, NgramHash, std::equal_to<>>;

// Which words a map may hold, in one bit per cheap fingerprint of a word:
// most words asked for on a keystroke were never learned, and this tells so
// without hashing the word for the map. Every key the map gains must be
// added; keys it loses may stay (the answer is then only "maybe"). Crafted
// words can at worst set every bit, which leaves the map's own look-up.
class WordPresence {
public:
    // Room for about `words` words, all bits clear.
    void reset(std::size_t words);
    void add(std::string_view word);
    // False: no key added since the last reset is `word`.
    bool may_hold(std::string_view word) const {
        if (bits_.empty()) return true;
        const std::uint64_t i = fingerprint(word) >> shift_;
        return (bits_[i >> 6] >> (i & 63) & 1) != 0;
    }

    // Whether it should be rebuilt from the map: never reset, or twice the
    // words it has room for (or was reset for) added since, so that a map
    // that grows is rebuilt ever more rarely.
    bool needs_rebuild() const { return bits_.empty() || added_ > limit_; }
    // Reset for the map's size, then every key added.
    template <class Map>
    void rebuild(const Map& map) {
        reset(map.size());
        for (const auto& entry : map) add(entry.first);
    }

    // The first and last four bytes (a short word's bytes one by one) and
    // the length, spread by one multiplication: its top bits index.
    static std::uint64_t fingerprint(std::string_view word) {
        const char* const data = word.data();
        const std::size_t size = word.size();
        std::uint64_t x = size;
        if (size >= 4) {
            std::uint32_t first = 0;
            std::uint32_t last = 0;
            std::memcpy(&first, data, 4);
            std::memcpy(&last, data + size - 4, 4);
            x ^= std::uint64_t{first} << 8 ^ std::uint64_t{last} << 32;
        } else if (size > 0) {
            const auto byte = [&](std::size_t at) { return std::uint64_t{static_cast<unsigned char>(data[at])}; };
            x ^= byte(0) << 8 | byte(size / 2) << 16 | byte(size - 1) << 24;
        }
        return (x ^ x >> 29) * 0x9E3779B97F4A7C15ULL;
    }

private:

    std::vector<std::uint64_t> bits_;
    unsigned shift_ = 64;
    std::size_t added_ = 0;
    std::size_t limit_ = 0;
};
// The generation of a model's counts, unique in the process: a copy keeps
// the number of the counts it copied, a new model and every change take a
// new one, and the counts a model was moved from a new one too.
class NgramGeneration {
public:
    NgramGeneration() : value_(next()) {}
    NgramGeneration(const NgramGeneration&) = default;
    NgramGeneration& operator=(const NgramGeneration&) = default;
    NgramGeneration(NgramGeneration&& other) noexcept : value_(other.value_) { other.renew(); }
    NgramGeneration& operator=(NgramGeneration&& other) noexcept {
        value_ = other.value_;
        other.renew();
        return *this;
    }
    ~NgramGeneration() = default;

    void renew() { value_ = next(); }
    std::uint64_t value() const { return value_; }

private:
    // From 1 on; models may live on several threads.
    static std::uint64_t next();

    std::uint64_t value_;
};

// Next word → count.
using NgramCounts = NgramMap<std::uint32_t>;
// Previous word → next word → count.
using BigramMap = NgramMap<NgramCounts>;
// Word two back → previous word → next word → count.
using TrigramMap = NgramMap<BigramMap>;

class UserNgram final : public PersonalNgram {
public:
    // What parse gives: the model and the 1-based numbers of the lines that
    // break the format, ascending.
    struct Parsed;

    UserNgram() = default;

    // Takes the two primary maps and computes the totals from them. Zero
    // counts and empty inner maps are dropped so the invariants hold.
    static UserNgram from_maps(BigramMap bigrams, TrigramMap trigrams);

    // Builds a model from the body of "user-ngram.tsv" (the header is a
    // comment line). Never fails. A file holding more than the entry limit
    // is pruned until it fits, so a huge file cannot keep a huge model.
    static Parsed parse(std::string_view text);

    // Whether a word (or a context word) may be learned: not empty, valid
    // UTF-8, without TAB, CR or LF and without white space at either end.
    // Anything else could not be written to the file and read back as the
    // same rows, or could smuggle extra rows into it.
    static bool storable_word(std::string_view word);

    // Adds `times` observations of `word` after `context`. Nothing when the
    // word is empty, times is 0, or the word or a context word is not
    // storable. May prune.
    void record(const NgramContext& context, std::string_view word, std::uint32_t times);
    // Takes back up to `times` observations of `word` after `context`.
    void forget(const NgramContext& context, std::string_view word, std::uint32_t times);

    // All bigram rows sorted by previous word, next word and count, then all
    // trigram rows sorted the same way; each row's fields joined by TAB and
    // ended by LF. Empty for an empty model. Rows holding a word that is not
    // storable are left out, so the text always reads back as written.
    std::string to_tsv() const;

    // Bigram pairs plus trigram triples.
    std::uint64_t entry_count() const { return entries_; }
    // The count of `next` after `prev` (none: "<s>"); 0 when absent.
    std::uint32_t bigram_count(std::optional<std::string_view> prev, std::string_view next) const;
    // How often `word` followed any word; 0 when absent.
    std::uint32_t follower_count(std::string_view word) const override;
    // The largest follower total there ever was since the model was made:
    // forgetting lowers totals but not this.
    std::uint32_t follower_bound() const override;
    // lattice::bigram_score of this model.
    double bigram_score(const NgramContext& context, std::string_view word, double base,
                        const NgramBlend& blend) const override;
    std::optional<std::uint64_t> generation() const override { return generation_.value(); }

    // The sum of all bigram counts.
    std::uint64_t total() const { return total_; }
    const BigramMap& bigrams() const { return bigrams_; }
    const TrigramMap& trigrams() const { return trigrams_; }
    // Totals are kept 64 bits wide so that many 32-bit counts never wrap.
    const NgramMap<std::uint64_t>& context_totals() const { return context_totals_; }
    const NgramMap<std::uint64_t>& follower_totals() const { return follower_totals_; }
    const NgramMap<NgramMap<std::uint64_t>>& trigram_totals() const { return trigram_totals_; }
    // Which words may have a follower total.
    const WordPresence& followers() const { return followers_; }
    // The context total of the sentence start; none when it was never seen.
    std::optional<std::uint64_t> start_total() const { return start_total_; }

private:
    void prune();
    // Sets start_total_ after the context totals changed.
    void note_start();

    BigramMap bigrams_;
    NgramMap<std::uint64_t> context_totals_;
    NgramMap<std::uint64_t> follower_totals_;
    WordPresence followers_;
    TrigramMap trigrams_;
    NgramMap<NgramMap<std::uint64_t>> trigram_totals_;
    std::optional<std::uint64_t> start_total_;
    std::uint64_t total_ = 0;
    std::uint64_t entries_ = 0;
    std::uint64_t most_followers_ = 0;
    NgramGeneration generation_;
};

struct UserNgram::Parsed {
    UserNgram model;
    std::vector<std::size_t> bad_lines;
};

}  // namespace veltrana::core::sentence

namespace veltrana::core::sentence::lattice {

// The blended natural-log score of `word` after `context`, given the language
// model's score `base`: the personal bigram estimate (refined by the trigram
// counts when `context.prev` is present) mixed in probability space with a
// weight that grows with how often the context was seen. base unchanged when
// the context was never seen. blend.model is not read; callers call this only
// when it is present.
double bigram_score(const UserNgram& model, const NgramContext& context, std::string_view word, double base,
                    const NgramBlend& blend);

}  // namespace veltrana::core::sentence::lattice
