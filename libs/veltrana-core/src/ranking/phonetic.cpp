#include "veltrana-core/ranking/phonetic.hpp"

#include "veltrana-core/composition/text.hpp"
#include "veltrana-core/correction/edit.hpp"
#include "veltrana-core/engine/engine.hpp"
#include "veltrana-lm/trigram/model.hpp"

#include "veltrana-base/numbers/round.hpp"
#include "veltrana-base/thread_borrowed.hpp"
#include "veltrana-base/text/utf8.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <numeric>
#include <optional>
#include <span>
#include <stdexcept>
#include <string_view>
#include <tuple>
#include <type_traits>

namespace veltrana::core::ranking {

namespace {

constexpr std::uint32_t use_count_cap = 20;
constexpr std::size_t top_user_word_count = 5;
constexpr std::uint32_t raw_choice_cap = 1023;
constexpr std::size_t main_limit = 500;
constexpr std::size_t first_syllable_limit = 100;

// How many of `count` records the first selection for a ranking of `limit`
// keeps.
std::size_t first_selection(std::size_t count, std::size_t limit) { return count > 4 * limit ? 2 * limit : count; }

bool exact_regular(const PhoneticCandidate& r) { return r.hit.complete && !r.hit.exact_only; }
bool is_fuzzy(const PhoneticCandidate& r) { return r.fuzzy_penalty > 0.0; }

// One Chinese character in three bytes (a lead E1 to EC, EE or EF and two
// continuation bytes), which decoding takes whole without range checks. Nine
// in ten of a ranking's records hold such a word: told apart in a few
// instructions, where decoding or counting costs a call and a loop.
[[gnu::always_inline]] inline bool one_plain_character(std::string_view word) {
    if (word.size() != 3) return false;
    const auto lead = static_cast<unsigned char>(word[0]);
    return ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) &&
           (static_cast<unsigned char>(word[1]) & 0xC0) == 0x80 && (static_cast<unsigned char>(word[2]) & 0xC0) == 0x80;
}

// The word's length in characters. Inlined, as one_plain_character: the
// ranking takes it of every record.
[[gnu::always_inline]] inline std::size_t chars_of(std::string_view word) {
    if (one_plain_character(word)) return 1;
    // Words of two to four such characters, about half of a short reading's
    // records, are told apart the same way: counting them was a call apiece.
    if (word.size() % 3 == 0 && word.size() <= 12) {
        bool plain = true;
        for (std::size_t at = 0; plain && at < word.size(); at += 3) {
            plain = one_plain_character(std::string_view(word.data() + at, 3));
        }
        if (plain) return word.size() / 3;
    }
    return base::text::count_scalars(word);
}

// No scalar takes more than four bytes: longer words are not decoded.
// Inlined: the split of the lists and the arrangement ask it of every record.
[[gnu::always_inline]] inline bool is_single_char(const PhoneticCandidate& r) {
    return r.hit.word.size() <= 4 &&
           (one_plain_character(r.hit.word) || base::text::single_scalar(r.hit.word).has_value());
}

// The slots a thread keeps its values in, made on its first ranking: in
// thread-local storage itself they would be laid out, and written, in every
// thread the process starts, ranking or not.
// Apart, so that the common path below calls nothing.
template <class Held>
[[gnu::noinline]] std::array<Held, 1024>& made_slots(std::unique_ptr<std::array<Held, 1024>>& slots) {
    slots = std::make_unique<std::array<Held, 1024>>();
    return *slots;
}
template <class Held>
[[gnu::always_inline]] inline std::array<Held, 1024>& held_slots(std::unique_ptr<std::array<Held, 1024>>& slots) {
    return slots ? *slots : made_slots(slots);
}

// The logarithms the thread keeps, in slots a value's hash picks: a
// ranking takes them of a thousand records, nearly all of them holding
// values it took a moment before. A loop over records finds the slots once,
// where each look-up through thread-local storage cost a few instructions.
struct HeldFrequencyLog {
    std::uint64_t n = ~std::uint64_t{0};
    double value = 0.0;
};
struct HeldShareLog {
    // 0 is no pair's key: a total of 0 has no share.
    std::uint64_t key = 0;
    double value = 0.0;
};
struct HeldLogs {
    std::array<HeldFrequencyLog, 1024>* frequency;
    std::array<HeldShareLog, 1024>* share;
};
[[gnu::always_inline]] inline HeldLogs held_logs() {
    thread_local std::unique_ptr<std::array<HeldFrequencyLog, 1024>> frequency;
    thread_local std::unique_ptr<std::array<HeldShareLog, 1024>> share;
    return {&held_slots(frequency), &held_slots(share)};
}

// ln(n + 1) of a dictionary frequency, kept in `logs`.
[[gnu::always_inline]] inline double log_of_frequency(std::uint32_t n, const HeldLogs& logs) {
    HeldFrequencyLog& h = (*logs.frequency)[(n * 0x9E3779B9u) >> 22];
    if (h.n != n) h = HeldFrequencyLog{n, std::log(static_cast<double>(n) + 1.0)};
    return h.value;
}

// ln(min((frequency + 1) / (total + 1), 1)), a reading's share of a
// polyphone's total, kept in `logs`.
[[gnu::always_inline]] inline double log_of_share(std::uint32_t frequency, std::uint32_t total, const HeldLogs& logs) {
    const std::uint64_t key = std::uint64_t{frequency} << 32 | total;
    HeldShareLog& h = (*logs.share)[static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 54)];
    if (h.key != key) {
        const double share = (static_cast<double>(frequency) + 1.0) / (static_cast<double>(total) + 1.0);
        h = HeldShareLog{key, std::log(std::min(share, 1.0))};
    }
    return h.value;
}

std::uint32_t saturating_add(std::uint32_t a, std::uint32_t b) {
    return a > std::numeric_limits<std::uint32_t>::max() - b ? std::numeric_limits<std::uint32_t>::max() : a + b;
}

std::uint64_t path_letters(const parser::SyllablePath& path, std::size_t count) {
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < count && i < path.size(); ++i) sum += path[i].text.size();
    return sum;
}

// The covered length of the first `count` syllables of path `index`: their
// letters, or with several scheme readings the typed-key offset of those
// letters plus their separators.
std::uint64_t covered_by(const PhoneticContext& context, std::size_t index, std::size_t count) {
    const std::uint64_t sum = path_letters(context.paths[index], count);
    if (!context.multi || !context.map_offset) return sum;
    return context.map_offset(index, count == 0 ? sum : sum + count - 1);
}

// The comparison's fields packed into two integers, so that sorting the
// ranking's up to 2000 records compares two integers where ranks_before reads
// eleven fields through an index. The larger pair ranks first; the word's
// text breaks ties, exactly as in ranks_before. Without initial values, so
// that room for a selection's records is made without writing it.
struct PackedRecord {
    std::uint64_t high;
    std::uint64_t low;
    // The word's first eight bytes, the first highest and short words padded
    // with zero bytes, so that most ties between words are broken without
    // comparing their texts.
    std::uint64_t word_prefix;
    std::size_t index;
};
static_assert(std::is_trivially_default_constructible_v<PackedRecord>);

// A packed record's order in one integer: its two halves with the bits
// that are the same in every record of a selection left out, and in the
// bits to spare below them the first bits of the word's prefix, inverted.
// Sixteen bytes, so that the sort moves two thirds of what it moved with
// the whole word prefix and place apart.
struct KeyedRecord {
    std::uint64_t key;
    // The word's first six bytes (as in a packed record's prefix) above the
    // packed record's place among the selection's, in the low 16 bits.
    std::uint64_t prefix_and_place;
};
static_assert(std::is_trivially_default_constructible_v<KeyedRecord>);
constexpr unsigned keyed_place_bits = 16;
constexpr std::uint64_t keyed_place_mask = (std::uint64_t{1} << keyed_place_bits) - 1;

// The lowest `width` bits set.
constexpr std::uint64_t low_bits(unsigned width) {
    return width >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << width) - 1;
}

// Where the bits that differ between the records of a selection lie in
// each half: below and above them every record has the same bits, which
// decide no comparison. Nearly always both stretches fit one integer
// together (nobody's choices and typed tones leave their fields the same),
// and sorting by it compares one integer where the halves take two.
struct KeySpans {
    unsigned high_shift = 0;
    unsigned high_width = 0;
    unsigned low_shift = 0;
    unsigned low_width = 0;
    // low_bits of the widths, so that a key takes no branch: a selection
    // takes the keys of a thousand records.
    std::uint64_t high_mask = 0;
    std::uint64_t low_mask = 0;

    // The key of anything with the two halves, `high` and `low`. A low
    // stretch of all 64 bits leaves the high one empty: its shift is then
    // taken as 0, which a shift by 64 would not be.
    template <class Halves>
    [[gnu::always_inline]] std::uint64_t key(const Halves& p) const {
        return (p.high >> high_shift & high_mask) << (low_width & 63) | (p.low >> low_shift & low_mask);
    }
};

// The bits every one of some records has and those any of them has, in each
// half: gathered as the records are made, where a pass of its own read them
// all again.
struct KeyBits {
    std::uint64_t high_and = ~std::uint64_t{0};
    std::uint64_t high_or = 0;
    std::uint64_t low_and = ~std::uint64_t{0};
    std::uint64_t low_or = 0;

    template <class Halves>
    [[gnu::always_inline]] void add(const Halves& p) {
        high_and &= p.high;
        high_or |= p.high;
        low_and &= p.low;
        low_or |= p.low;
    }

    // The spans of the records added, or none when together they are wider
    // than 64 bits.
    std::optional<KeySpans> spans() const {
        auto span_of = [](std::uint64_t differing, unsigned& shift, unsigned& width) {
            if (differing == 0) return;
            shift = static_cast<unsigned>(std::countr_zero(differing));
            width = static_cast<unsigned>(64 - std::countl_zero(differing)) - shift;
        };
        KeySpans spans;
        span_of(high_and ^ high_or, spans.high_shift, spans.high_width);
        span_of(low_and ^ low_or, spans.low_shift, spans.low_width);
        if (spans.high_width + spans.low_width > 64) return std::nullopt;
        spans.high_mask = low_bits(spans.high_width);
        spans.low_mask = low_bits(spans.low_width);
        return spans;
    }
};

// The spans of `records`, or none when together they are wider than 64 bits.
template <class Halves>
std::optional<KeySpans> key_spans(std::span<const Halves> records) {
    KeyBits bits;
    for (const Halves& p : records) bits.add(p);
    return bits.spans();
}

// The `sizeof(Int)` bytes at `at` as a number, the first byte highest.
template <class Int>
Int load_first_highest(const char* at) {
    Int v;
    std::memcpy(&v, at, sizeof v);
    if constexpr (std::endian::native == std::endian::little) {
        if constexpr (sizeof v == 8) {
            v = __builtin_bswap64(v);
        } else {
            v = __builtin_bswap32(v);
        }
    }
    return v;
}

// The word's first eight bytes, the first highest and short words padded
// with zero bytes: read in at most two loads, overlapping where the word is
// shorter than they are, since a byte-by-byte loop or a copy of a length
// known only at run time costs several times as much for the ranking's
// thousand words.
[[gnu::always_inline]] inline std::uint64_t word_prefix_of(std::string_view word) {
    const char* p = word.data();
    const std::size_t n = word.size();
    if (n >= 8) return load_first_highest<std::uint64_t>(p);
    if (n >= 4) {
        const std::uint64_t front = load_first_highest<std::uint32_t>(p);
        const std::uint64_t back = load_first_highest<std::uint32_t>(p + n - 4);
        return front << 32 | back << (8 * (8 - n));
    }
    auto byte_at = [p](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(p[i])} << (56 - 8 * i); };
    // Most words are one character of three bytes: its shifts known here.
    if (n == 3) return byte_at(0) | byte_at(1) | byte_at(2);
    if (n == 0) return 0;
    return byte_at(0) | byte_at(n / 2) | byte_at(n - 1);
}

constexpr unsigned char_bits = 16;
constexpr std::uint64_t char_max = (std::uint64_t{1} << char_bits) - 1;

// The fields the comparison reads, packed into `halves`: those before the
// score in the high half, the score and those after it in the low one.
// False when a value does not fit its bits (never for typed input, whose
// lengths are far below them); the caller then compares the records as they
// are. One test tells all the values fit, where a test for each and an
// optional for each half kept flags on the stack for every record. Inlined, as
// sort_record_of and the word index's insertion are: the selection takes
// them of every record, and left to itself the compiler calls them.
template <class Halves>
[[gnu::always_inline]] inline bool pack(const SortRecord& s, Halves& halves) {
    constexpr unsigned covered_bits = 14;
    constexpr unsigned abbreviation_bits = 7;
    constexpr std::uint64_t abbreviation_max = (std::uint64_t{1} << abbreviation_bits) - 1;
    // The score from the least 32-bit value up: below 2^32 exactly when the
    // score fits 32 bits, since in 64 bits it wraps for no score.
    const std::uint64_t score =
        static_cast<std::uint64_t>(s.score) - static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::min());
    if ((s.covered >> covered_bits | s.abbreviations >> abbreviation_bits | s.chars >> char_bits | score >> 32) != 0) {
        return false;
    }
    halves.high = std::uint64_t{s.exact_regular} << 63 | s.covered << 49 | (abbreviation_max - s.abbreviations) << 42 |
                  std::uint64_t{s.last_exact} << 41 | std::uint64_t{255u - s.tone_agreement} << 33 |
                  std::uint64_t{s.choice} << 1;
    halves.low =
        score << 32 | std::uint64_t{!s.fuzzy} << 31 | (char_max - s.chars) << 15 | std::uint64_t{!s.inferior} << 14;
    return true;
}

// Where entry_sort_key puts the frequency: 32 bits in the low word.
constexpr unsigned frequency_shift = 9;

// entry_sort_key of a record whose word has `chars` characters, given the
// frequency the key counts.
[[gnu::always_inline]] inline engine::query::EntrySortKey entry_sort_key_with(const PhoneticCandidate& record,
                                                                              std::size_t chars,
                                                                              std::uint64_t frequency) {
    auto fit8 = [](std::uint64_t v) -> std::uint64_t { return v >= 255 ? 0 : 255 - v; };
    const std::uint64_t not_inferior = record.inferior ? 0 : 1;
    const std::uint64_t regular = record.hit.complete && !record.hit.exact_only ? 1 : 0;
    const std::uint64_t covered = std::min<std::uint64_t>(record.covered, 255);
    const std::uint64_t abbreviations = fit8(record.abbreviations);
    const std::uint64_t last_exact = record.last_exact ? 1 : 0;
    const std::uint64_t tone_fit = 255u - record.tone_agreement;
    const std::uint64_t uses = record.use_count;
    const std::uint64_t no_fuzzy = record.fuzzy_penalty > 0.0 ? 0 : 1;
    const std::uint64_t short_word = fit8(chars);
    engine::query::EntrySortKey key;
    key.high = not_inferior << 35 | regular << 34 | covered << 26 | abbreviations << 18 | last_exact << 17 |
               tone_fit << 9 | uses >> 23;
    key.low = (uses & ((std::uint64_t{1} << 23) - 1)) << 41 | frequency << frequency_shift | no_fuzzy << 8 | short_word;
    return key;
}

// The key of a fuzzy record, whose frequency is damped by its penalty.
// Apart, so that the key of the many exact records calls nothing and saves
// no registers.
[[gnu::noinline]] engine::query::EntrySortKey fuzzy_entry_sort_key(const PhoneticCandidate& record,
                                                                   std::size_t chars) {
    const double damped = std::exp(-record.fuzzy_penalty) * static_cast<double>(record.hit.frequency);
    return entry_sort_key_with(record, chars,
                               static_cast<std::uint64_t>(std::trunc(std::clamp(damped, 0.0, 4294967295.0))));
}

// entry_sort_key of a record whose word has `chars` characters. Inlined: a
// long list's first selection takes it of every record.
[[gnu::always_inline]] inline engine::query::EntrySortKey entry_sort_key_of(const PhoneticCandidate& record,
                                                                            std::size_t chars) {
    if (record.fuzzy_penalty > 0.0) return fuzzy_entry_sort_key(record, chars);
    return entry_sort_key_with(record, chars, record.hit.frequency);
}

// A word's home in the flat table: its first and last eight bytes and its
// length mixed, which tells the short words of a ranking apart in a few
// instructions where hashing every byte costs several times as many.
// `head` is word_prefix_of(word), when the caller has it already.
std::size_t word_hash(std::string_view word, std::uint64_t head) {
    std::uint64_t tail = 0;
    if (word.size() > 8) std::memcpy(&tail, word.data() + word.size() - 8, 8);
    std::uint64_t h = (head ^ (tail * 0xC2B2AE3D27D4EB4Full) ^ word.size()) * 0x9E3779B97F4A7C15ull;
    // The head's low bytes are zero for a short word: its bits reach the low
    // end only through a second round.
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return static_cast<std::size_t>(h);
}
std::size_t word_hash(std::string_view word) { return word_hash(word, word_prefix_of(word)); }

// Words to small numbers, in one flat table sized for the expected words: a
// node-based map would allocate for every word. A slot holds only the high
// half of the word's hash and where its entry is, so the table a ranking
// clears and probes is a quarter of the size of one holding the words, and a
// probe passing another word's slot compares no text unless the halves agree.
// The table is the thread's, kept with its room between rankings.
class WordIndex {
public:
    // Room for `expected` words and one more.
    explicit WordIndex(std::size_t expected) {
        std::size_t capacity = 16;
        while (capacity < 2 * expected + 2) capacity *= 2;
        room_->slots.assign(capacity, Slot{});
        room_->make_entries(capacity / 2);
        view_room();
        words_room_ = capacity / 2;
    }
    // The number stored under the word, and whether `value` was stored just
    // now because the word was new.
    std::pair<std::size_t, bool> insert(std::string_view word, std::size_t value) {
        return insert(word, word_prefix_of(word), value);
    }
    // The same with word_prefix_of(word) given. Inlined: a ranking inserts
    // every record's word, and the call's own frame cost a fifth of it.
    [[gnu::always_inline]] std::pair<std::size_t, bool> insert(std::string_view word, std::uint64_t prefix,
                                                               std::size_t value) {
        const std::size_t hash = word_hash(word, prefix);
        const std::size_t mask = size_ - 1;
        for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
            Slot& slot = slots_[at];
            if (slot.entry == 0) {
                if (count_ == words_room_) [[unlikely]] full();
                entries_[count_++] = Entry{word.data(), word.size(), value};
                slot = Slot{tag_of(hash), static_cast<std::uint32_t>(count_)};
                return {value, true};
            }
            if (slot.tag == tag_of(hash) && entries_[slot.entry - 1].word() == word) {
                return {entries_[slot.entry - 1].value, false};
            }
        }
    }
    bool contains(std::string_view word) const { return find(word).has_value(); }
    // The number stored under the word, when it is held.
    std::optional<std::size_t> find(std::string_view word) const {
        const std::size_t hash = word_hash(word);
        const std::size_t mask = size_ - 1;
        for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
            const Slot& slot = slots_[at];
            if (slot.entry == 0) return std::nullopt;
            if (slot.tag == tag_of(hash) && entries_[slot.entry - 1].word() == word) {
                return entries_[slot.entry - 1].value;
            }
        }
    }

private:
    struct Slot {
        std::uint32_t tag = 0;
        // One past the entry's place; 0 for an empty slot.
        std::uint32_t entry = 0;
    };
    // Left unset until written: room for the entries is made without
    // touching it.
    struct Entry {
        const char* data;
        std::size_t size;
        std::size_t value;
        std::string_view word() const { return {data, size}; }
    };
    static_assert(std::is_trivially_default_constructible_v<Entry>);

    static std::uint32_t tag_of(std::size_t hash) { return static_cast<std::uint32_t>(std::uint64_t{hash} >> 32); }

    // The table holds the words it was made for and one more: each caller
    // knows how many it can add at most. A word past them is refused with an
    // error, where growing in place kept the table's pointers out of
    // registers in the loops of every caller.
    [[noreturn, gnu::noinline, gnu::cold]] static void full() { throw std::length_error("word index full"); }

    struct Room {
        std::vector<Slot> slots;
        std::unique_ptr<Entry[]> entries;
        std::size_t entry_room = 0;

        // Room for `wanted` entries.
        void make_entries(std::size_t wanted) {
            if (entry_room >= wanted) return;
            entries.reset(new Entry[wanted]);
            entry_room = wanted;
        }
        // A table for the thousand words a ranking keeps, 40 KB, stays;
        // a larger one goes.
        void release() {
            constexpr std::size_t kept_slots = 2048;
            if (slots.size() <= kept_slots) return;
            slots = {};
            entries.reset();
            entry_room = 0;
        }
    };

    // The room's tables, read as the fields of this one.
    void view_room() {
        slots_ = room_->slots.data();
        size_ = room_->slots.size();
        entries_ = room_->entries.get();
    }

    const base::ThreadBorrowed<Room> room_;
    Slot* slots_ = nullptr;
    std::size_t size_ = 0;
    Entry* entries_ = nullptr;
    std::size_t count_ = 0;
    // The entries there is room for, half the slots, so that a probe always
    // meets an empty slot.
    std::size_t words_room_ = 0;
};

}  // namespace

std::vector<UserWord> top_user_words(std::span<const UserWord> words, const WordScoring& scoring) {
    std::vector<std::pair<std::uint32_t, const UserWord*>> ranked;
    ranked.reserve(words.size());
    for (const UserWord& w : words) ranked.emplace_back(scoring.use_count(w.word), &w);
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first > b.first;
        return std::tie(a.second->word, a.second->reading) < std::tie(b.second->word, b.second->reading);
    });
    std::vector<UserWord> out;
    for (const auto& [count, word] : ranked) {
        if (out.size() == top_user_word_count) break;
        if (std::find(out.begin(), out.end(), *word) == out.end()) out.push_back(*word);
    }
    return out;
}

ChoiceScorer::ChoiceScorer(const PhoneticContext& context)
    : context_(&context),
      top_user_words_(context.scoring != nullptr ? top_user_words(context.user_words, *context.scoring)
                                                 : std::vector<UserWord>{}),
      stripped_(text::strip_apostrophes(context.multi ? context.typed_text : context.query_text)),
      raw_keys_("^" + stripped_) {
    for (const UserWord& w : top_user_words_) top_lengths_ |= std::uint64_t{1} << (w.word.size() & 63);
    // Typed input is ASCII, but a prefix inside a character would be no
    // input anyone typed.
    valid_prefix_.reserve(stripped_.size() + 1);
    for (std::size_t p = 0; p <= stripped_.size(); ++p) {
        valid_prefix_.push_back(base::text::is_valid_utf8(std::string_view(stripped_).substr(0, p)));
    }
    if (context.multi) {
        std::size_t kept = 0;
        position_map_.push_back(0);
        for (char32_t c : base::text::scalars(context.typed_text)) {
            if (c != U'\'') ++kept;
            position_map_.push_back(kept);
        }
    }
}

ChoiceScorer ChoiceScorer::for_one_ranking(const PhoneticContext& context) {
    ChoiceScorer scorer(context);
    scorer.all_zero_at_start_ = scorer.all_zero();
    if (!*scorer.all_zero_at_start_) {
        const WordScoring& scoring = *context.scoring;
        const std::string_view stripped = scorer.stripped_;
        const std::string_view raw_keys = scorer.raw_keys_;
        scorer.chosen_under_.reserve(stripped.size() + 1);
        for (std::size_t p = 0; p <= stripped.size(); ++p) {
            const bool under_prefix = scorer.valid_prefix_[p] && scoring.has_choices_under(stripped.substr(0, p));
            const bool under_raw = scoring.has_choices_under(raw_keys.substr(0, p + 1));
            scorer.chosen_under_.push_back(static_cast<std::uint8_t>((under_prefix ? 1 : 0) | (under_raw ? 2 : 0)));
        }
        scorer.nothing_chosen_ = std::all_of(scorer.chosen_under_.begin(), scorer.chosen_under_.end(),
                                             [](std::uint8_t chosen) { return chosen == 0; });
    }
    return scorer;
}

std::uint32_t ChoiceScorer::matched_top_mark(const PhoneticCandidate& record) const {
    const std::string_view word = record.hit.word;
    if (!record.hit.complete || record.inferior) return 0;
    for (const UserWord& w : top_user_words_) {
        if (w.word == word && w.reading == record.hit.key) return 1;
    }
    return 0;
}

std::uint32_t ChoiceScorer::score(const PhoneticCandidate& record) const {
    if (all_zero()) return 0;
    // Without choices the score below is the mark alone.
    if (nothing_chosen_) return top_mark(record);
    const WordScoring& scoring = *context_->scoring;
    std::uint64_t p = record.covered;
    if (context_->correction != nullptr) {
        const correction::EditOp& edit = context_->correction->edit;
        if (edit.kind == correction::EditKind::Delete && p >= edit.position) {
            ++p;
        } else if (edit.kind == correction::EditKind::Insert && p > edit.position) {
            --p;
        }
    }
    if (context_->multi) {
        // Past the table's end lies the whole input, apostrophes left out.
        p = p < position_map_.size() ? position_map_[p] : position_map_.back();
    }
    const std::string_view word = record.hit.word;
    const std::string_view stripped = stripped_;
    std::uint32_t a = 0;
    std::uint32_t c = top_mark(record);
    if (p <= stripped.size()) {
        const std::uint8_t chosen = chosen_under_.empty() ? 3 : chosen_under_[p];
        // Nothing chosen under the prefix or its raw key, as for nearly
        // every record: the mark alone.
        if (chosen == 0) return c;
        if (valid_prefix_[p] && (chosen & 1) != 0) a = scoring.count_under_input(stripped.substr(0, p), word);
        const std::string_view raw_key = std::string_view(raw_keys_).substr(0, p + 1);
        const std::uint32_t raw = (chosen & 2) != 0 ? scoring.count_under_input(raw_key, word) : 0;
        c = std::min(std::max(raw, c), raw_choice_cap);
    }
    const std::uint32_t scaled = a > 4194303u ? std::numeric_limits<std::uint32_t>::max() : a * 1024u;
    return saturating_add(scaled, c);
}

namespace {

[[gnu::always_inline]] inline SortRecord sort_record_of(const PhoneticCandidate& record, std::uint32_t choice,
                                                       std::int64_t score, std::size_t chars) {
    SortRecord s;
    s.exact_regular = exact_regular(record);
    s.covered = record.covered;
    s.abbreviations = record.abbreviations;
    s.last_exact = record.last_exact;
    s.tone_agreement = record.tone_agreement;
    s.choice = choice;
    s.score = score;
    s.fuzzy = is_fuzzy(record);
    s.chars = chars;
    s.inferior = record.inferior;
    s.word = record.hit.word;
    return s;
}

}  // namespace

SortRecord sort_record(const PhoneticCandidate& record, std::uint32_t choice, std::int64_t score) {
    return sort_record_of(record, choice, score, chars_of(record.hit.word));
}

bool ranks_before(const SortRecord& a, const SortRecord& b) {
    if (a.exact_regular != b.exact_regular) return a.exact_regular;
    if (a.covered != b.covered) return a.covered > b.covered;
    if (a.abbreviations != b.abbreviations) return a.abbreviations < b.abbreviations;
    if (a.last_exact != b.last_exact) return a.last_exact;
    if (a.tone_agreement != b.tone_agreement) return a.tone_agreement < b.tone_agreement;
    if (a.choice != b.choice) return a.choice > b.choice;
    if (a.score != b.score) return a.score > b.score;
    if (a.fuzzy != b.fuzzy) return !a.fuzzy;
    if (a.chars != b.chars) return a.chars < b.chars;
    if (a.inferior != b.inferior) return !a.inferior;
    return a.word < b.word;
}

namespace {

// round_to_int<std::int64_t>(x), half away from zero, without calling the
// library's round for each of a ranking's thousand scores: below 2^52 the
// integer part converts exactly and the rest, also exact, decides the half.
[[gnu::always_inline]] inline std::int64_t rounded_score(double x) {
    if (!(std::fabs(x) < 0x1p52)) return base::numbers::round_to_int<std::int64_t>(x);
    auto whole = static_cast<std::int64_t>(x);
    const double rest = x - static_cast<double>(whole);
    if (rest >= 0.5) {
        ++whole;
    } else if (rest <= -0.5) {
        --whole;
    }
    return whole;
}

}  // namespace

namespace {

// score_of, inlined into the selection, which takes it of every record.
[[gnu::always_inline]] inline std::int64_t score_from(const PhoneticCandidate& record, double log_probability) {
    // ln 1 is exactly 0: most words were never chosen.
    const double bonus = record.use_count == 0
                             ? 0.0
                             : 0.5 * std::log(static_cast<double>(std::min(record.use_count, use_count_cap)) + 1.0);
    const double value = log_probability + bonus - record.fuzzy_penalty;
    return rounded_score(value * 1000.0);
}

// candidate_log_probability given the model's score, inlined as score_from;
// without `adjusted` the scoring's adjustment is known to change nothing.
// `logs` are held_logs().
[[gnu::always_inline]] inline double log_probability_from(const PhoneticCandidate& record, std::optional<double> known,
                                                          const WordScoring& scoring, double total,
                                                          const HeldLogs& logs, bool adjusted = true) {
    double l = 0.0;
    if (known) {
        l = *known;
    } else {
        l = log_of_frequency(record.hit.frequency, logs) - total - 4.0;
        if (record.hit.exact_only) l -= 2.0;
    }
    if (adjusted) l = scoring.adjust(record.hit.word, l);
    if (const std::uint32_t weight = record.hit.polyphone_total; weight != 0) {
        l += log_of_share(record.hit.frequency, weight, logs);
    }
    return l;
}

}  // namespace

std::int64_t score_of(const PhoneticCandidate& record, double log_probability) {
    return score_from(record, log_probability);
}

namespace {

// select_best with the choice scores from `choice_of`, for callers that
// already know them.
template <class ChoiceOf>
std::vector<PhoneticCandidate> select_best_by(std::vector<PhoneticCandidate> records, std::size_t limit,
                                              const PhoneticContext& context, ChoiceOf choice_of);

}  // namespace

std::size_t main_first_selection(std::size_t count) { return first_selection(count, main_limit); }

namespace {

// The choice score of a record by the scorer. Choice scores are asked with
// the record and its place in the records.
struct ScoredChoice {
    const ChoiceScorer* choices = nullptr;
    std::uint32_t operator()(const PhoneticCandidate& r, std::size_t) const { return choices->score(r); }
};

// The choice scores taken once for every record, by place in the records.
struct KnownChoice {
    std::span<const std::uint32_t> scores;
    std::uint32_t operator()(const PhoneticCandidate&, std::size_t place) const { return scores[place]; }
};

}  // namespace

std::vector<PhoneticCandidate> select_best(std::vector<PhoneticCandidate> records, std::size_t limit,
                                           const PhoneticContext& context, const ChoiceScorer& choices) {
    return select_best_by(std::move(records), limit, context, ScoredChoice{&choices});
}

namespace {

// The choice score of records nobody chose: one type for every such
// selection, so that the selection is made once in the code.
struct NoChoice {
    std::uint32_t operator()(const PhoneticCandidate&, std::size_t) const { return 0; }
};

// select_best of records whose choice scores are all 0.
std::vector<PhoneticCandidate> select_best_unchosen(std::vector<PhoneticCandidate> records, std::size_t limit,
                                                    const PhoneticContext& context) {
    return select_best_by(std::move(records), limit, context, NoChoice{});
}

// The places of the first `limit` records, each word once, by ranks_before
// itself: for records whose fields do not pack. `sorted` runs parallel to
// `compared`, the places in `records` of the records compared, in list order.
std::vector<std::size_t> select_by_comparison(const std::vector<PhoneticCandidate>& records,
                                              std::span<const std::size_t> compared,
                                              std::span<const SortRecord> sorted, std::size_t limit) {
    std::vector<std::size_t> out;
    out.reserve(std::min(limit, compared.size()));
    std::vector<std::size_t> order(compared.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return ranks_before(sorted[a], sorted[b]); });
    WordIndex seen(std::min(limit, compared.size()));
    for (std::size_t i : order) {
        if (out.size() >= limit) break;
        if (seen.insert(records[compared[i]].hit.word, 0).second) out.push_back(compared[i]);
    }
    return out;
}

// Unequal prefixes (a word's first bytes, the first highest, padded with
// zero bytes) order the words as their texts do: a zero byte pads only
// where the shorter word has ended. Equal prefixes leave it to the texts (a
// word longer than its prefix, or one holding zero bytes). The words are
// those of the records at places `a` and `b`; two records of one word go in
// list order, so that the earlier of equals comes first.
[[gnu::always_inline]] inline bool words_before(const std::vector<PhoneticCandidate>& records, std::uint64_t a_prefix,
                                               std::size_t a, std::uint64_t b_prefix, std::size_t b) {
    if (a_prefix != b_prefix) return a_prefix < b_prefix;
    const int order = records[a].hit.word.compare(records[b].hit.word);
    return order != 0 ? order < 0 : a < b;
}

// The order of the selections' packed records, the best first.
[[gnu::always_inline]] inline bool packed_before(const std::vector<PhoneticCandidate>& records, const PackedRecord& a,
                                                const PackedRecord& b) {
    if (a.high != b.high) return a.high > b.high;
    if (a.low != b.low) return a.low > b.low;
    return words_before(records, a.word_prefix, a.index, b.word_prefix, b.index);
}

// Whether `a` packs above `b`, word texts aside.
[[gnu::always_inline]] inline bool packs_above(const PackedRecord& a, const PackedRecord& b) {
    return a.high > b.high || (a.high == b.high && a.low > b.low);
}

// Puts the best of [from, end) by `before`, a total order, into [from, to)
// in order, as nth_element and sort by `before` would. `key` orders the
// items as `before` does wherever two keys differ, the larger first: the
// items are ordered by their keys alone, where `before` cost a branch more
// for every comparison, and then those of equal keys (one in five) by
// `before` among themselves.
template <class It, class Key, class Before>
void order_best_by_key(It from, It to, It end, Key key, Before before) {
    auto larger = [&key](const auto& a, const auto& b) { return key(a) > key(b); };
    if (to != end) {
        std::nth_element(from, to, end, larger);
        // Items of the key at `to` in the head vie with those after it for
        // the head's last places.
        const auto boundary = key(*to);
        const It tied = std::partition(from, to, [&](const auto& x) { return key(x) != boundary; });
        if (tied != to) {
            const It tied_end = std::partition(to + 1, end, [&](const auto& x) { return key(x) == boundary; });
            std::nth_element(tied, to, tied_end, before);
        }
    }
    std::sort(from, to, larger);
    for (It run = from; run != to;) {
        It next = run + 1;
        while (next != to && key(*next) == key(*run)) ++next;
        if (next - run > 1) std::sort(run, next, before);
        run = next;
    }
}

// Each word's best packed record among the records at `compared` (in list
// order), put into `best` (room for all of them) in the order the words
// first come, and the number of words; `index_of` holds each word's place
// in `best`. Without `index_of`, every record's packed record, by place in
// `compared`, words seen twice kept twice, and `bits` gathers the bits of
// them all. None when a record's fields do not pack: `sorted` then holds
// every record's sort record, by place in `compared`.
template <class ChoiceOf>
std::optional<std::size_t> packed_bests(const std::vector<PhoneticCandidate>& records,
                                        std::span<const std::size_t> compared, const PhoneticContext& context,
                                        ChoiceOf choice_of, WordIndex* index_of, PackedRecord* best,
                                        std::vector<SortRecord>& sorted, KeyBits* bits = nullptr) {
    // The model's scores of the compared words, asked all at once, by place
    // in `compared`, in buffers the thread keeps: a ranking asks for
    // hundreds, twice on every key, and every one is written before it is
    // read.
    thread_local std::vector<std::string_view> words;
    thread_local std::vector<std::optional<double>> known;
    const bool adjusted = context.scoring != nullptr && context.scoring->adjusts();
    // With the model's marks only the words it holds are asked, and their
    // scores are read in turn as the records come in order: spreading them
    // back to every record's place first cost a pass of its own.
    bool marked = false;
    if (context.scoring != nullptr) {
        // Grown only: the two lists of a ranking differ in size tenfold,
        // and each resize would set every record it added.
        const std::size_t m = compared.size();
        if (words.size() < m) {
            words.resize(m);
            known.resize(m);
        }
        // The words' texts lie in the dictionaries, and the look-up that
        // made the records read few of them: fetched while the words are
        // gathered (a fetch is only a hint, and faults on no address), they
        // are at hand when the score table and the loop below compare and
        // count them, where each was a wait of its own.
        if (!context.scoring->takes_model_marks()) {
            for (std::size_t k = 0; k < m; ++k) {
                words[k] = records[compared[k]].hit.word;
                __builtin_prefetch(words[k].data());
            }
            context.scoring->context_scores(std::span(words).first(m), std::span(known).first(m));
        } else {
            // Most words at short readings are ones the model lacks: only the
            // others are asked, their scores in the order they come.
            std::size_t asked = 0;
            for (std::size_t k = 0; k < m; ++k) {
                const auto& hit = records[compared[k]].hit;
                __builtin_prefetch(hit.word.data());
                if (!hit.model_lacks) words[asked++] = hit.word;
            }
            context.scoring->context_scores(std::span(words).first(asked), std::span(known).first(asked));
            marked = true;
        }
    }
    // The scores of the asked words before the record at the place taken next.
    std::size_t asked_before = 0;
    const std::optional<double>* const scores = known.data();
    const HeldLogs logs = held_logs();
    // Inlined into the loop below, which takes it of every record: called,
    // its frame cost a sixth of it. Places are taken in order from the first.
    auto sort_record_at = [&](std::size_t place) __attribute__((always_inline)) {
        const PhoneticCandidate& r = records[compared[place]];
        double l = 0.0;
        if (context.scoring != nullptr) {
            const std::optional<double> score =
                !marked ? scores[place] : r.hit.model_lacks ? std::nullopt : scores[asked_before++];
            l = log_probability_from(r, score, *context.scoring, context.total, logs, adjusted);
        }
        return sort_record_of(r, choice_of(r, compared[place]), score_from(r, l), chars_of(r.hit.word));
    };
    // Only the first record of a word in the order is taken, and that is the
    // word's best one by the packed integers (the earliest in the list among
    // equals, as the stable sort kept them): the others go before the sort,
    // which then sees each word once, so no two records compare equal and
    // neither a stable sort nor more than the first `limit` are needed.
    std::size_t bests = 0;
    for (std::size_t place = 0; place < compared.size(); ++place) {
        const std::size_t i = compared[place];
        const SortRecord s = sort_record_at(place);
        PackedRecord p;
        if (!pack(s, p)) {
            sorted.reserve(compared.size());
            asked_before = 0;
            for (std::size_t c = 0; c < compared.size(); ++c) sorted.push_back(sort_record_at(c));
            return std::nullopt;
        }
        p.word_prefix = word_prefix_of(s.word);
        p.index = i;
        if (index_of == nullptr) {
            best[bests++] = p;
            bits->add(p);
            continue;
        }
        const auto [at, added] = index_of->insert(s.word, p.word_prefix, bests);
        if (added) {
            best[bests++] = p;
        } else if (packs_above(p, best[at])) {
            best[at] = p;
        }
    }
    return bests;
}

// What one selection of records nobody chose was given and what it gave,
// for the next key: once the first syllable is settled, the next keys rank
// its characters under the same context again, and the packing, the model's
// scores and the sorts cost several hundred instructions per record where
// telling that nothing changed costs a few dozen. Every field the
// selection reads is kept and compared, the words' bytes too (a view may
// point at freed text that another word now holds), so that a list is
// reused only for input it would come out of alike.
class RememberedSelection {
public:
    // Selections of more records are not kept (what a thread keeps stays
    // within a quarter of a megabyte), nor those holding a word longer than
    // two integers hold.
    static constexpr std::size_t max_records = std::size_t{1} << 12;
    static constexpr std::size_t max_word_bytes = 16;

    // What the selection reads besides the records, as one value.
    struct Setting {
        std::size_t limit = 0;
        bool scored = false;
        std::uint64_t ticket = 0;
        AdjustTicket adjusted;
        bool adjusts = false;
        bool marks = false;
        std::uint64_t total_bits = 0;

        friend bool operator==(const Setting&, const Setting&) = default;
    };

    // The setting of a selection, or none when its scores have no ticket.
    static std::optional<Setting> setting_of(std::size_t limit, const PhoneticContext& context) {
        Setting setting;
        setting.limit = limit;
        setting.scored = context.scoring != nullptr;
        setting.total_bits = std::bit_cast<std::uint64_t>(context.total);
        if (context.scoring != nullptr) {
            const std::optional<std::uint64_t> ticket = context.scoring->scores_ticket();
            if (!ticket) return std::nullopt;
            const std::optional<AdjustTicket> adjusted = context.scoring->adjust_ticket();
            if (!adjusted) return std::nullopt;
            setting.ticket = *ticket;
            setting.adjusted = *adjusted;
            setting.adjusts = context.scoring->adjusts();
            setting.marks = context.scoring->takes_model_marks();
        }
        return setting;
    }

    // The winners' places held for these very records at `places` (in list
    // order) under `setting`, moved onto their places now. None if anything
    // differs: what is held then describes these records, and keep() takes
    // the winners that their selection gives.
    std::optional<std::vector<std::size_t>> winners(const std::vector<PhoneticCandidate>& records,
                                                    std::span<const std::size_t> places, const Setting& setting) {
        const std::size_t n = places.size();
        bool same = held_ && setting == setting_ && n == held_records_.size();
        held_ = false;
        holdable_ = false;
        setting_ = setting;
        if (n > max_records) return std::nullopt;
        held_records_.resize(n);
        held_places_.resize(n);
        for (std::size_t k = 0; k < n; ++k) {
            // Places that do not rise would tie differently.
            if (k > 0 && places[k] <= places[k - 1]) return std::nullopt;
            const PhoneticCandidate& r = records[places[k]];
            if (r.hit.word.size() > max_word_bytes) return std::nullopt;
            const HeldRecord h = held_of(r);
            held_places_[k] = places[k];
            if (same && differs(h, held_records_[k])) same = false;
            if (!same) held_records_[k] = h;
        }
        holdable_ = true;
        if (!same) return std::nullopt;
        held_ = true;
        std::vector<std::size_t> out(taken_.size());
        for (std::size_t j = 0; j < taken_.size(); ++j) out[j] = places[taken_[j]];
        return out;
    }

    // Keeps `out`, the places of the winners of the records winners() was
    // last given and found changed.
    void keep(std::span<const std::size_t> out) {
        if (!holdable_) return;
        taken_.resize(out.size());
        for (std::size_t j = 0; j < out.size(); ++j) {
            const auto at = std::lower_bound(held_places_.begin(), held_places_.end(), out[j]);
            if (at == held_places_.end() || *at != out[j]) return;
            taken_[j] = static_cast<std::uint32_t>(at - held_places_.begin());
        }
        held_ = true;
    }

private:
    // A record's fields the selection reads, in integers: its word's bytes
    // (its first eight, and its last eight when it is longer) and size, the
    // penalty's bits, so that only the same value is equal.
    using HeldRecord = std::array<std::uint64_t, 7>;
    [[gnu::always_inline]] static HeldRecord held_of(const PhoneticCandidate& r) {
        const std::string_view word = r.hit.word;
        std::uint64_t tail = 0;
        if (word.size() > 8) tail = load_first_highest<std::uint64_t>(word.data() + word.size() - 8);
        const std::uint64_t flags = std::uint64_t{r.hit.exact_only} | std::uint64_t{r.hit.complete} << 1 |
                                    std::uint64_t{r.hit.model_lacks} << 2 | std::uint64_t{r.last_exact} << 3 |
                                    std::uint64_t{r.inferior} << 4;
        return HeldRecord{r.covered,
                          r.abbreviations,
                          std::bit_cast<std::uint64_t>(r.fuzzy_penalty),
                          word_prefix_of(word),
                          tail,
                          std::uint64_t{r.hit.frequency} | std::uint64_t{r.hit.polyphone_total} << 32,
                          std::uint64_t{r.use_count} | std::uint64_t{word.size()} << 32 |
                              std::uint64_t{r.tone_agreement} << 40 | flags << 48};
    }
    [[gnu::always_inline]] static bool differs(const HeldRecord& a, const HeldRecord& b) {
        std::uint64_t any = 0;
        for (std::size_t w = 0; w < a.size(); ++w) any |= a[w] ^ b[w];
        return any != 0;
    }

    // The winners below are those of the records held under the setting.
    bool held_ = false;
    // The records held are those winners() was last given.
    bool holdable_ = false;
    Setting setting_;
    std::vector<HeldRecord> held_records_;
    // The winners by place among the records.
    std::vector<std::uint32_t> taken_;
    // The places in the list of the records last given, rising.
    std::vector<std::size_t> held_places_;
};

// The places of select_best_by's winners among the records at `places` (in
// list order) alone, best first; the records stay as they are.
// Without `preselect` every record is compared, however many there are.
// `taken_records`, if given, receives the winners' packed records in the
// same order, or is left empty when the records did not pack.
template <class ChoiceOf>
std::vector<std::size_t> select_places(const std::vector<PhoneticCandidate>& records,
                                       std::span<const std::size_t> places, std::size_t limit,
                                       const PhoneticContext& context, ChoiceOf choice_of, bool preselect = true,
                                       std::vector<PackedRecord>* taken_records = nullptr) {
    if (limit == 0) return {};
    // The places of the records compared, in list order, so that equal sort
    // records still compare in the order they came. Records stay where they
    // are until the winners move out.
    std::span<const std::size_t> compared = places;
    std::vector<std::size_t> preselected;
    if (const std::size_t keep = preselect ? first_selection(places.size(), limit) : places.size();
        keep < places.size()) {
        const std::size_t n = places.size();
        thread_local std::vector<engine::query::EntrySortKey> entry_keys;
        if (entry_keys.size() < n) entry_keys.resize(n);
        for (std::size_t k = 0; k < n; ++k) {
            const PhoneticCandidate& r = records[places[k]];
            entry_keys[k] = entry_sort_key_of(r, chars_of(r.hit.word));
        }
        const std::span<const engine::query::EntrySortKey> entries(entry_keys.data(), n);
        std::vector<bool> kept(n, false);
        const auto place_bits = static_cast<unsigned>(std::bit_width(n - 1));
        const std::optional<KeySpans> spans = key_spans(entries);
        if (spans && spans->high_width + spans->low_width + place_bits <= 64) {
            // A record's key bits that differ above its place counted from
            // the end, in one integer: the earlier of equal keys is the
            // larger, as EntryKeyFirst orders them, and one comparison of
            // integers decides where two halves and a place took three.
            thread_local std::vector<std::uint64_t> ranked;
            if (ranked.size() < n) ranked.resize(n);
            for (std::size_t k = 0; k < n; ++k) ranked[k] = spans->key(entries[k]) << place_bits | (n - 1 - k);
            const auto first = ranked.begin();
            std::nth_element(first, first + static_cast<std::ptrdiff_t>(keep - 1), first + static_cast<std::ptrdiff_t>(n),
                             std::greater<>{});
            const std::uint64_t place_mask = (std::uint64_t{1} << place_bits) - 1;
            for (std::size_t j = 0; j < keep; ++j) kept[n - 1 - (ranked[j] & place_mask)] = true;
        } else {
            std::vector<std::pair<engine::query::EntrySortKey, std::size_t>> keys;
            keys.reserve(n);
            for (std::size_t k = 0; k < n; ++k) keys.emplace_back(entries[k], k);
            std::nth_element(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(keep - 1), keys.end(),
                             EntryKeyFirst{});
            for (std::size_t j = 0; j < keep; ++j) kept[keys[j].second] = true;
        }
        preselected.resize(keep);
        std::size_t at = 0;
        for (std::size_t k = 0; k < places.size(); ++k) {
            if (kept[k]) preselected[at++] = places[k];
        }
        compared = preselected;
    }
    // Every record packed, a word seen twice kept twice: in the order below
    // a word's first record is its best one (the earliest of equals), and
    // only the records taken need their words looked up to tell a word seen
    // again. Words come twice seldom, so that hashing the words of the
    // records left behind, half of them or more, cost more than the rare
    // second round that fills in for a word taken twice.
    const std::unique_ptr<PackedRecord[]> best_room(new PackedRecord[compared.size()]);
    std::vector<SortRecord> sorted;
    KeyBits bits;
    const std::optional<std::size_t> packed =
        packed_bests(records, compared, context, choice_of, nullptr, best_room.get(), sorted, &bits);
    if (!packed) return select_by_comparison(records, compared, sorted, limit);
    const std::span<PackedRecord> best(best_room.get(), *packed);
    // Made at its largest size and written by place, then cut to the
    // places taken: appending tested the room for each of them.
    std::vector<std::size_t> out(std::min(limit, best.size()));
    std::size_t taken = 0;
    if (taken_records != nullptr) taken_records->clear();
    // `place_of` gives an item's place in the records, `packed_of` its
    // packed record. The items are taken in order, best first, a round at a
    // time: each round orders as many more as are still wanted and takes
    // those whose words were not taken before.
    // `order(from, to, end)` puts the best of [from, end) into [from, to),
    // in order.
    auto take = [&](auto& items, auto order, auto place_of, auto packed_of) {
        WordIndex taken_words(std::min(limit, items.size()));
        for (auto from = items.begin(); taken < limit && from != items.end();) {
            const auto wanted = static_cast<std::ptrdiff_t>(
                std::min<std::size_t>(limit - taken, static_cast<std::size_t>(items.end() - from)));
            const auto to = from + wanted;
            order(from, to, items.end());
            for (; from != to; ++from) {
                const PackedRecord& p = packed_of(*from);
                if (!taken_words.insert(records[p.index].hit.word, p.word_prefix, 0).second) continue;
                out[taken++] = place_of(*from);
                if (taken_records != nullptr) taken_records->push_back(p);
            }
        }
        out.resize(taken);
    };
    const std::optional<KeySpans> spans = bits.spans();
    if (spans && best.size() <= keyed_place_mask + 1) {
        const std::unique_ptr<KeyedRecord[]> keyed_room(new KeyedRecord[best.size()]);
        const std::span<KeyedRecord> keyed(keyed_room.get(), best.size());
        // The key's bits left over take the first bits of the word's prefix,
        // inverted, so that the first of words whose records tie comes first:
        // ties are common (words of equal frequency the model lacks), and
        // each one compared the prefixes after loading the places.
        const unsigned tie_bits = std::min(64 - (spans->high_width + spans->low_width), 64 - keyed_place_bits);
        // The prefix's first `tie_bits` bits, inverted: shifted by one
        // first, so that none are left for no bits at all.
        const unsigned tie_shift = 63 - tie_bits;
        for (std::size_t k = 0; k < best.size(); ++k) {
            const std::uint64_t tie = (~best[k].word_prefix >> 1) >> tie_shift;
            keyed[k] = KeyedRecord{spans->key(best[k]) << tie_bits | tie,
                                   (best[k].word_prefix & ~keyed_place_mask) | k};
        }
        auto packed_of = [&best](const KeyedRecord& k) -> const PackedRecord& {
            return best[k.prefix_and_place & keyed_place_mask];
        };
        auto before = [&](const KeyedRecord& a, const KeyedRecord& b) {
            if (a.key != b.key) return a.key > b.key;
            return words_before(records, a.prefix_and_place >> keyed_place_bits, packed_of(a).index,
                                b.prefix_and_place >> keyed_place_bits, packed_of(b).index);
        };
        take(
            keyed,
            [&](auto from, auto to, auto end) {
                order_best_by_key(from, to, end, [](const KeyedRecord& k) { return k.key; }, before);
            },
            [&](const KeyedRecord& k) { return packed_of(k).index; }, packed_of);
        return out;
    }
    auto before = [&records](const PackedRecord& a, const PackedRecord& b) { return packed_before(records, a, b); };
    take(
        best,
        [&](auto from, auto to, auto end) {
            if (to != end) std::nth_element(from, to, end, before);
            std::sort(from, to, before);
        },
        [](const PackedRecord& p) { return p.index; }, [](const PackedRecord& p) { return p; });
    return out;
}

// select_places of records nobody chose, given from the thread's remembered
// selection while its records and setting stay the same: for the first
// syllable's characters, which every key after the syllable ranks again.
// The main list changes with most keys, and comparing it cost more than
// the lists found unchanged saved.
std::vector<std::size_t> remembered_places(const std::vector<PhoneticCandidate>& records,
                                           std::span<const std::size_t> places, std::size_t limit,
                                           const PhoneticContext& context) {
    const std::optional<RememberedSelection::Setting> setting = RememberedSelection::setting_of(limit, context);
    if (!setting) return select_places(records, places, limit, context, NoChoice{});
    thread_local RememberedSelection remembered;
    if (std::optional<std::vector<std::size_t>> out = remembered.winners(records, places, *setting)) {
        return std::move(*out);
    }
    std::vector<std::size_t> out = select_places(records, places, limit, context, NoChoice{});
    remembered.keep(out);
    return out;
}

// The records at `chosen` moved out of `records`, in that order.
std::vector<PhoneticCandidate> move_out(std::vector<PhoneticCandidate>& records, std::span<const std::size_t> chosen) {
    // Assigned into place: appending a record this size is a call apiece.
    std::vector<PhoneticCandidate> out(chosen.size());
    for (std::size_t k = 0; k < chosen.size(); ++k) out[k] = std::move(records[chosen[k]]);
    return out;
}

// select_best_by of the records at `places` (in list order) alone: the
// winners move out of `records`, the others stay where they are.
template <class ChoiceOf>
std::vector<PhoneticCandidate> select_among(std::vector<PhoneticCandidate>& records,
                                            std::span<const std::size_t> places, std::size_t limit,
                                            const PhoneticContext& context, ChoiceOf choice_of, bool preselect = true) {
    return move_out(records, select_places(records, places, limit, context, choice_of, preselect));
}

// What comparing the winners nobody chose, `kept` (packed, best first),
// together with the chosen records at `chosen` (in list order) gives: the
// winners keep their order, so each word's best chosen record is merged
// into it, where comparing them all again asked the model for every winner
// a second time. None when a chosen record's fields do not pack.
std::optional<std::vector<std::size_t>> merged_with_chosen(const std::vector<PhoneticCandidate>& records,
                                                           std::span<const PackedRecord> kept,
                                                           std::span<const std::size_t> chosen,
                                                           std::span<const std::uint32_t> choice, std::size_t limit,
                                                           const PhoneticContext& context) {
    std::vector<PackedRecord> best(chosen.size());
    WordIndex index_of(chosen.size());
    std::vector<SortRecord> sorted;
    const std::optional<std::size_t> bests =
        packed_bests(records, chosen, context, KnownChoice{choice}, &index_of, best.data(), sorted);
    if (!bests) return std::nullopt;
    best.resize(*bests);
    // A word both lists hold stays with the better record, the winner's
    // among equals: it came first.
    std::vector<bool> beaten(best.size(), false);
    std::vector<PackedRecord> winners;
    winners.reserve(kept.size());
    for (const PackedRecord& k : kept) {
        if (const std::optional<std::size_t> at = index_of.find(records[k.index].hit.word)) {
            if (packs_above(best[*at], k)) continue;
            beaten[*at] = true;
        }
        winners.push_back(k);
    }
    std::size_t left = 0;
    for (std::size_t c = 0; c < best.size(); ++c) {
        if (!beaten[c]) best[left++] = best[c];
    }
    best.resize(left);
    auto before = [&records](const PackedRecord& a, const PackedRecord& b) { return packed_before(records, a, b); };
    std::sort(best.begin(), best.end(), before);
    std::vector<PackedRecord> order(winners.size() + best.size());
    std::merge(winners.begin(), winners.end(), best.begin(), best.end(), order.begin(), before);
    std::vector<std::size_t> out(std::min(limit, order.size()));
    for (std::size_t k = 0; k < out.size(); ++k) out[k] = order[k].index;
    return out;
}

// The places keep_best keeps of the records at `places` (in list order),
// best first, given every record's choice score by place: the records
// nobody chose go through the first selection, the chosen ones (cleared of
// their secondary flag) join its winners, and all of them are compared.
std::vector<std::size_t> kept_places(std::vector<PhoneticCandidate>& records, std::span<const std::size_t> places,
                                     std::span<const std::uint32_t> choice, std::size_t limit,
                                     const PhoneticContext& context) {
    // Nearly all are unchosen: their places are written into a buffer sized
    // for all of them, the few chosen ones appended.
    const std::unique_ptr<std::size_t[]> unchosen_buffer(new std::size_t[places.size()]);
    std::size_t unchosen = 0;
    std::vector<std::size_t> chosen;
    for (const std::size_t i : places) {
        if (choice[i] != 0) {
            chosen.push_back(i);
        } else {
            unchosen_buffer[unchosen++] = i;
        }
    }
    std::vector<PackedRecord> kept_records;
    std::vector<std::size_t> kept =
        select_places(records, std::span<const std::size_t>(unchosen_buffer.get(), unchosen), limit, context,
                      NoChoice{}, true, chosen.empty() ? nullptr : &kept_records);
    if (chosen.empty()) return kept;
    for (const std::size_t i : chosen) records[i].hit.exact_only = false;
    if (kept_records.size() == kept.size()) {
        if (std::optional<std::vector<std::size_t>> merged =
                merged_with_chosen(records, kept_records, chosen, choice, limit, context)) {
            return std::move(*merged);
        }
    }
    kept.insert(kept.end(), chosen.begin(), chosen.end());
    // Every one compared, none cut first by the entry sort key: that key
    // counts how often a word was used, not how often it was chosen under
    // this input, and would drop a word the user chose here but seldom uses
    // elsewhere. More than three times the limit chosen: still none cut
    // unseen.
    return select_places(records, kept, limit, context, KnownChoice{choice}, false);
}

template <class ChoiceOf>
std::vector<PhoneticCandidate> select_best_by(std::vector<PhoneticCandidate> records, std::size_t limit,
                                              const PhoneticContext& context, ChoiceOf choice_of) {
    std::vector<std::size_t> places(records.size());
    std::iota(places.begin(), places.end(), std::size_t{0});
    return select_among(records, places, limit, context, choice_of);
}

}  // namespace

namespace {

// One record of an arrangement and its choice score.
struct ArrangedItem {
    PhoneticCandidate* record = nullptr;
    std::uint32_t choice = 0;
};

// A group of an arrangement: items appended in place, in a stretch of the
// thread's scratch long enough for every item. The arrangement runs on every
// key over several hundred records, and growing a vector per group cost more
// than the grouping itself.
class ItemGroup {
public:
    explicit ItemGroup(ArrangedItem** first) : first_(first), end_(first) {}
    void push(ArrangedItem* item) { *end_++ = item; }
    ArrangedItem** begin() const { return first_; }
    ArrangedItem** end() const { return end_; }
    std::size_t size() const { return static_cast<std::size_t>(end_ - first_); }
    // The first `n` items (at most all).
    ArrangedItem** at(std::size_t n) const { return first_ + std::min(n, size()); }

private:
    ArrangedItem** first_;
    ArrangedItem** end_;
};

}  // namespace

namespace {

// The display order of the `n` records `record_at(0)`, `record_at(1)`, …
// whose choice scores are `choices`, as items of the thread's scratch,
// valid until the next arrangement.
template <class RecordAt>
ItemGroup arranged_order(std::size_t n, RecordAt record_at, std::span<const std::uint32_t> choices,
                         const Arrangement& arrangement) {
    // The records stay where they are until they move out in their places:
    // the groups below shuffle only these.
    // Grown only, and written by place: appended, each item cost a test of
    // the room and a store of the new end.
    thread_local std::vector<ArrangedItem> item_room;
    thread_local std::vector<ArrangedItem> held;
    held.clear();
    if (item_room.size() < n) item_room.resize(n);
    const std::span<ArrangedItem> items(item_room.data(), n);
    for (std::size_t i = 0; i < n; ++i) items[i] = {record_at(i), i < choices.size() ? choices[i] : 0};
    const std::uint64_t whole = arrangement.max_covered;
    const std::uint64_t complete = arrangement.complete_covered;
    const bool multi_syllable = arrangement.first_length < whole;

    // Fuzzy single characters nobody chose wait behind the ninth exact one:
    // closed up in place, the waiting ones put back where the ninth stands.
    if (!multi_syllable) {
        std::size_t placed = 0;
        std::size_t exact_singles = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const ArrangedItem item = items[i];
            if (exact_singles < 9 && is_single_char(*item.record)) {
                if (is_fuzzy(*item.record) && item.choice == 0) {
                    held.push_back(item);
                    continue;
                }
                items[placed++] = item;
                if (!is_fuzzy(*item.record) && ++exact_singles == 9) {
                    // Every waiting one came before this item: the places
                    // they left are free up to it.
                    for (const ArrangedItem& h : held) items[placed++] = h;
                    held.clear();
                }
                continue;
            }
            items[placed++] = item;
        }
        for (const ArrangedItem& h : held) items[placed++] = h;
    }

    const bool whole_exists = std::any_of(items.begin(), items.end(), [&](const ArrangedItem& item) {
        return !item.record->inferior && item.record->covered >= whole;
    });
    // Thirteen groups, each with room for every item.
    thread_local std::vector<ArrangedItem*> scratch;
    if (scratch.size() < 13 * n) scratch.resize(13 * n);
    std::size_t next_group = 0;
    auto group = [&] { return ItemGroup(scratch.data() + n * next_group++); };
    ItemGroup main = group(), main_secondary = group(), inferior = group(), first = group(), shorts = group(),
              short_secondary = group(), full = group();
    for (ArrangedItem& item : items) {
        const PhoneticCandidate& r = *item.record;
        const bool chosen = item.choice != 0;
        const bool set_apart = multi_syllable && !chosen && r.hit.exact_only;
        if (chosen) {
            main.push(&item);
        } else if (whole_exists && r.inferior) {
            inferior.push(&item);
        } else if (multi_syllable && r.covered == arrangement.first_length && is_single_char(r)) {
            first.push(&item);
        } else if (r.covered < whole && r.covered < complete) {
            (set_apart ? short_secondary : shorts).push(&item);
        } else if (r.covered < whole) {
            (set_apart ? main_secondary : main).push(&item);
        } else if (arrangement.any_complete && !(r.hit.complete && r.last_exact)) {
            full.push(&item);
        } else {
            (set_apart ? main_secondary : main).push(&item);
        }
    }

    // The main run: the main items, the secondary ones, three of the full
    // ones, the short ones.
    ItemGroup head = group(), long_overflow = group(), short_overflow = group();
    std::size_t unchosen = 0;
    auto take_head = [&](ArrangedItem** begin, ArrangedItem** end) {
        for (ArrangedItem** it = begin; it != end; ++it) {
            ArrangedItem* item = *it;
            if (!multi_syllable || item->choice != 0 || unchosen++ < 6) {
                head.push(item);
            } else {
                (item->record->covered >= complete ? long_overflow : short_overflow).push(item);
            }
        }
    };
    take_head(main.begin(), main.end());
    take_head(main_secondary.begin(), main_secondary.end());
    take_head(full.begin(), full.at(3));
    take_head(shorts.begin(), shorts.end());

    ItemGroup near = group(), far = group();
    thread_local std::string letters;
    // The last readings told and whether each was near: an input's inferior
    // records share a few readings among many words, and telling one (its
    // letters, the cut, the edit distance) cost a hundred and fifty
    // instructions. Views of the dictionaries' keys, alike for one reading.
    // A reading's first bytes (as word_prefix_of reads them) tell most others
    // apart without comparing texts, and a reading no longer than them whole.
    struct ToldReading {
        std::string_view key;
        std::uint64_t prefix = 0;
        bool near = false;
    };
    std::array<ToldReading, 8> told;
    std::size_t told_count = 0;
    auto told_before = [&](std::string_view key, std::uint64_t prefix) -> const ToldReading* {
        for (std::size_t t = 0; t < std::min(told_count, told.size()); ++t) {
            const ToldReading& held = told[t];
            if (held.prefix == prefix && held.key.size() == key.size() &&
                (key.size() <= sizeof prefix || held.key.data() == key.data() || held.key == key)) {
                return &held;
            }
        }
        return nullptr;
    };
    for (ArrangedItem* item : inferior) {
        const std::string_view key = item->record->hit.key;
        const std::uint64_t prefix = word_prefix_of(key);
        if (const ToldReading* known = told_before(key, prefix)) {
            (known->near ? near : far).push(item);
            continue;
        }
        letters.clear();
        for (char c : key) {
            if (c != ' ') letters.push_back(c);
        }
        std::string_view joined = arrangement.joined;
        // A cut inside a character would compare half a character; the
        // whole reading text is the fairer measure then.
        if (letters.size() < joined.size() && base::text::is_valid_utf8(joined.substr(0, letters.size()))) {
            joined = joined.substr(0, letters.size());
        }
        const bool is_near = correction::within_one_edit(letters, joined);
        told[told_count++ % told.size()] = ToldReading{key, prefix, is_near};
        (is_near ? near : far).push(item);
    }
    const std::size_t near_kept = std::min<std::size_t>(3, near.size());

    // The chain: the long overflow, three near inferior items, the short
    // overflow.
    const std::size_t chain_size = long_overflow.size() + near_kept + short_overflow.size();
    const std::size_t chain_head = std::min(chain_size, head.size() >= 30 ? std::size_t{0} : 30 - head.size());
    const std::size_t first_kept = std::min<std::size_t>(9, first.size());

    // The display order first; the records move only if it differs from
    // theirs.
    ItemGroup order = group();
    auto put = [&order](ArrangedItem** begin, ArrangedItem** end) {
        for (ArrangedItem** it = begin; it != end; ++it) order.push(*it);
    };
    // The chain's items from `from` to `to`, counted along the chain.
    auto put_chain = [&](std::size_t from, std::size_t to) {
        const std::pair<ItemGroup, std::size_t> parts[] = {
            {long_overflow, long_overflow.size()}, {near, near_kept}, {short_overflow, short_overflow.size()}};
        std::size_t start = 0;
        for (const auto& [part, count] : parts) {
            const std::size_t lo = std::clamp(from, start, start + count) - start;
            const std::size_t hi = std::clamp(to, start, start + count) - start;
            put(part.begin() + lo, part.begin() + hi);
            start += count;
        }
    };
    put(head.begin(), head.end());
    put(first.begin(), first.at(first_kept));
    put_chain(0, chain_head);
    put(first.at(first_kept), first.end());
    put_chain(chain_head, chain_size);
    if (full.size() > 3) put(full.at(3), full.end());
    put(short_secondary.begin(), short_secondary.end());
    put(near.at(near_kept), near.end());
    put(far.begin(), far.end());
    return order;
}

// The records of `order` moved out, in that order.
std::vector<PhoneticCandidate> moved_in_order(const ItemGroup& order) {
    // Reserved and moved into, not made at its size and assigned: that set
    // every record first.
    std::vector<PhoneticCandidate> out;
    out.reserve(order.size());
    for (ArrangedItem* const item : order) out.push_back(std::move(*item->record));
    return out;
}

}  // namespace

std::vector<PhoneticCandidate> arrange_phonetic(std::vector<PhoneticCandidate> records,
                                                std::span<const std::uint32_t> choices,
                                                const Arrangement& arrangement) {
    const std::size_t n = records.size();
    const ItemGroup order =
        arranged_order(n, [&records](std::size_t i) { return &records[i]; }, choices, arrangement);
    bool in_place = order.size() == n;
    for (std::size_t k = 0; in_place && k < n; ++k) in_place = order.begin()[k]->record == &records[k];
    if (in_place) return records;
    return moved_in_order(order);
}

PhoneticArranger& phonetic_arranger() {
    static PhoneticArranger arranger = &arrange_phonetic;
    return arranger;
}

namespace {

// The places of `records` written into `places` (room for all): those of
// the single characters covering `first_length` from its back, the last
// first, and the others from its front, in list order; the number of the
// others. Apart from the ranking, whose loop kept reloading what this one
// holds in registers.
[[gnu::noinline]] std::size_t split_places(const std::vector<PhoneticCandidate>& records, std::uint64_t first_length,
                                           std::size_t* places) {
    const std::size_t n = records.size();
    std::size_t others = 0;
    std::size_t* last = places + n;
    for (std::size_t i = 0; i < n; ++i) {
        const PhoneticCandidate& r = records[i];
        if (r.covered == first_length && is_single_char(r)) {
            *--last = i;
        } else {
            places[others++] = i;
        }
    }
    return others;
}

// Every place of `n` records written into `places`, in list order; `n`.
std::size_t all_places(std::size_t n, std::size_t* places) {
    std::iota(places, places + n, std::size_t{0});
    return n;
}

}  // namespace

std::vector<PhoneticCandidate> rank_phonetic(std::vector<PhoneticCandidate> records, const PhoneticContext& context) {
    const ChoiceScorer choices = ChoiceScorer::for_one_ranking(context);
    Arrangement arrangement;
    arrangement.any_complete = context.any_complete;
    if (!context.paths.empty()) {
        arrangement.first_length = covered_by(context, 0, std::min<std::size_t>(1, context.paths[0].size()));
        for (std::size_t i = 0; i < context.paths.size(); ++i) {
            arrangement.max_covered = std::max(arrangement.max_covered, covered_by(context, i, context.paths[i].size()));
        }
        const parser::SyllablePath& first_path = context.paths[0];
        if (context.any_complete) {
            arrangement.complete_covered = arrangement.max_covered;
        } else {
            std::size_t count = first_path.size();
            if (count > 0 && !first_path.back().complete) --count;
            arrangement.complete_covered = covered_by(context, 0, count);
        }
        for (const parser::Syllable& s : first_path) arrangement.joined += s.text;
    }

    // Both lists are selected where the records lie, by place: moving the
    // records apart, and again for each step, moved nearly all of them.
    const bool all_zero = choices.all_zero();
    // With a history, every record's choice score, taken once, by place.
    std::vector<std::uint32_t> choice;
    if (!all_zero) {
        choice.resize(records.size());
        for (std::size_t i = 0; i < records.size(); ++i) choice[i] = choices.score(records[i]);
    }
    // The places of both lists in one buffer left unset until written: the
    // others from its front, the first syllable's characters from its back.
    const std::size_t n = records.size();
    const std::unique_ptr<std::size_t[]> place_buffer(new std::size_t[n]);
    const std::size_t others = arrangement.first_length < arrangement.max_covered
                                   ? split_places(records, arrangement.first_length, place_buffer.get())
                                   : all_places(n, place_buffer.get());
    const std::size_t firsts = n - others;
    const std::span<std::size_t> first_places(place_buffer.get() + (n - firsts), firsts);
    std::reverse(first_places.begin(), first_places.end());
    const std::span<const std::size_t> other_places(place_buffer.get(), others);
    std::vector<std::size_t> single_at;
    std::vector<std::size_t> kept_at;
    if (all_zero) {
        single_at = remembered_places(records, first_places, first_syllable_limit, context);
        kept_at = select_places(records, other_places, main_limit, context, NoChoice{});
    } else {
        kept_at = kept_places(records, other_places, choice, main_limit, context);
        single_at = kept_places(records, first_places, choice, first_syllable_limit, context);
    }
    if (!single_at.empty()) {
        // A short word's last two bytes' low six bits, twelve bits that tell
        // most characters apart: the main list's characters are nearly all
        // others than the first syllable's, and a mark not set needs no
        // look-up of the word.
        auto mark_of = [](std::string_view word) -> unsigned {
            if (word.empty()) return 0;
            const unsigned last = static_cast<unsigned char>(word.back()) & 0x3F;
            return word.size() < 2 ? last : (static_cast<unsigned char>(word[word.size() - 2]) & 0x3F) << 6 | last;
        };
        std::array<std::uint64_t, 64> marks{};
        WordIndex single_words(single_at.size());
        for (const std::size_t i : single_at) {
            const std::string_view word = records[i].hit.word;
            single_words.insert(word, word_prefix_of(word), 0);
            const unsigned mark = mark_of(word);
            marks[mark >> 6] |= std::uint64_t{1} << (mark & 63);
        }
        // Only single characters are among them: a longer word is not looked
        // for, and a short one found is a single character itself. Closed up
        // in a loop of its own, where erasing by a predicate called it for
        // each of the main list's records.
        std::size_t left = 0;
        for (const std::size_t i : kept_at) {
            const std::string_view word = records[i].hit.word;
            kept_at[left] = i;
            if (word.size() > 4) {
                ++left;
                continue;
            }
            const unsigned mark = mark_of(word);
            if ((marks[mark >> 6] >> (mark & 63) & 1) == 0 || !single_words.contains(word)) ++left;
        }
        kept_at.resize(left);
        kept_at.insert(kept_at.end(), single_at.begin(), single_at.end());
    }

    std::vector<std::uint32_t> scores(kept_at.size(), 0);
    if (!all_zero) {
        for (std::size_t k = 0; k < kept_at.size(); ++k) scores[k] = choice[kept_at[k]];
    }
    const PhoneticArranger& arranger = phonetic_arranger();
    using Plain = std::vector<PhoneticCandidate> (*)(std::vector<PhoneticCandidate>, std::span<const std::uint32_t>,
                                                     const Arrangement&);
    if (const Plain* plain = arranger.target<Plain>(); plain != nullptr && *plain == &arrange_phonetic) {
        // Arranged where the kept records lie, so that they move once, not
        // out of the list and then again into their display order.
        return moved_in_order(arranged_order(
            kept_at.size(), [&](std::size_t k) { return &records[kept_at[k]]; }, scores, arrangement));
    }
    records = move_out(records, kept_at);
    return arranger ? arranger(std::move(records), scores, arrangement) : records;
}

}  // namespace veltrana::core::ranking

namespace veltrana::core::engine::query {

EntrySortKey entry_sort_key(const PhoneticCandidate& record) {
    return ranking::entry_sort_key_of(record, ranking::chars_of(record.hit.word));
}

EntrySortKey with_frequency(EntrySortKey key, std::uint32_t frequency) {
    constexpr std::uint64_t field = std::uint64_t{0xFFFFFFFF} << ranking::frequency_shift;
    key.low = (key.low & ~field) | std::uint64_t{frequency} << ranking::frequency_shift;
    return key;
}

EntrySortKey with_word(EntrySortKey key, std::string_view word) {
    const std::size_t chars = ranking::chars_of(word);
    key.low = (key.low & ~std::uint64_t{0xFF}) | (chars >= 255 ? 0 : 255 - chars);
    return key;
}

double candidate_log_probability(const PhoneticCandidate& record, const ranking::WordScoring& scoring, double total) {
    const std::optional<double> known = record.hit.model_lacks && scoring.takes_model_marks()
                                            ? std::nullopt
                                            : scoring.context_score(record.hit.word);
    return candidate_log_probability(record, known, scoring, total);
}

double candidate_log_probability(const PhoneticCandidate& record, std::optional<double> known,
                                 const ranking::WordScoring& scoring, double total) {
    return ranking::log_probability_from(record, known, scoring, total, ranking::held_logs());
}

namespace {

sentence::NgramContext committed_context(const Engine& engine) {
    sentence::NgramContext context;
    if (engine.commit_chain.previous) context.prev = engine.commit_chain.previous->text;
    if (engine.commit_chain.before_previous) context.prev2 = *engine.commit_chain.before_previous;
    return context;
}

}  // namespace

EngineScoring::EngineScoring(const Engine& engine)
    : engine_(&engine),
      context_(committed_context(engine)),
      personal_(engine.user_data != nullptr ? engine.user_data->user_words() : nullptr) {
    const lm::LanguageModel* model = engine.language_model.get();
    if (model != nullptr && !model->is_empty()) model_ = model;
    const lm::trigram::TrigramModel* numbered = model_ != nullptr ? model_->numbered() : nullptr;
    takes_marks_ = numbered != nullptr && engine.main_dictionary.marked_model() == numbered->identity();
    if (personal_ != nullptr) {
        blend_ = engine.search_tuning().ngram_blend;
        blend_.model = personal_;
    }
}

std::uint32_t EngineScoring::use_count(std::string_view word) const { return engine_->user_data->use_count(word); }

std::uint32_t EngineScoring::count_under_input(std::string_view input, std::string_view word) const {
    return engine_->user_data->count_under_input(input, word);
}

bool EngineScoring::has_input_choices() const { return engine_->user_data->has_input_choices(); }

bool EngineScoring::has_choices_under(std::string_view input) const {
    return engine_->user_data->has_choices_under(input);
}

std::optional<double> EngineScoring::context_score(std::string_view word) const {
    if (model_ == nullptr) return std::nullopt;
    return engine_->context_scores.borrow()->score(*model_, context_.prev2, context_.prev, word, context_ticket_);
}

void EngineScoring::context_scores(std::span<const std::string_view> words,
                                   std::span<std::optional<double>> scores) const {
    const std::size_t n = std::min(words.size(), scores.size());
    if (model_ == nullptr) {
        std::fill_n(scores.begin(), n, std::nullopt);
        return;
    }
    engine_->context_scores.borrow()->scores_into(*model_, context_.prev2, context_.prev, words.first(n),
                                                  scores.first(n), context_ticket_);
}

bool EngineScoring::adjusts() const { return personal_ != nullptr; }

std::optional<std::uint64_t> EngineScoring::scores_ticket() const {
    // Tickets start at 1: without a model no word has a score. The user's
    // n-gram data reads the context, which no ticket then stands for.
    if (model_ == nullptr) return personal_ != nullptr ? std::nullopt : std::optional<std::uint64_t>(0);
    return engine_->context_scores.borrow()->ticket_of(*model_, context_.prev2, context_.prev, context_ticket_);
}

std::optional<ranking::AdjustTicket> EngineScoring::adjust_ticket() const {
    if (personal_ == nullptr) return ranking::AdjustTicket{};
    const std::optional<std::uint64_t> generation = personal_->generation();
    if (!generation) return std::nullopt;
    auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
    return ranking::AdjustTicket{*generation,
                                 {bits(blend_.bigram_weight), bits(blend_.confidence_scale), bits(blend_.max_weight),
                                  bits(blend_.trigram_discount)}};
}

double EngineScoring::adjust(std::string_view word, double log_probability) const {
    if (personal_ == nullptr) return log_probability;
    return personal_->bigram_score(context_, word, log_probability, blend_);
}

double total_log_frequency(const Engine& engine) {
    std::uint64_t total = 0;
    bool any = false;
    for (const DictionaryRef& ref : engine.dictionaries()) {
        if (ref.dictionary == nullptr) continue;
        any = true;
        if (ref.dictionary->exact_only()) continue;
        const std::uint64_t add = ref.dictionary->total_frequency();
        total = total > std::numeric_limits<std::uint64_t>::max() - add ? std::numeric_limits<std::uint64_t>::max()
                                                                         : total + add;
    }
    if (!any) return 0.0;
    return std::log(static_cast<double>(std::max<std::uint64_t>(1, total)));
}

}  // namespace veltrana::core::engine::query

namespace veltrana::core::engine::query::phonetic {

std::vector<PhoneticCandidate> keep_best(std::vector<PhoneticCandidate> records, std::size_t limit,
                                         const ranking::PhoneticContext& context,
                                         const ranking::ChoiceScorer& choices) {
    if (choices.all_zero()) return ranking::select_best_unchosen(std::move(records), limit, context);
    std::vector<std::uint32_t> choice(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) choice[i] = choices.score(records[i]);
    std::vector<std::size_t> places(records.size());
    std::iota(places.begin(), places.end(), std::size_t{0});
    const std::vector<std::size_t> kept = ranking::kept_places(records, places, choice, limit, context);
    return ranking::move_out(records, kept);
}

}  // namespace veltrana::core::engine::query::phonetic

namespace veltrana::core::engine::query {

void trim_and_rank(std::vector<PhoneticEntry>& entries, std::size_t limit, const ranking::PhoneticContext& context,
                   const ranking::ChoiceScorer& choices) {
    entries = ranking::select_best(std::move(entries), limit, context, choices);
}

std::vector<ranking::UserWord> user_phrase_pairs(std::span<const PhoneticEntry> entries) {
    std::vector<ranking::UserWord> out;
    for (const PhoneticEntry& e : entries) {
        if (!e.hit.complete) continue;
        ranking::UserWord pair{std::string(e.hit.word), std::string(e.hit.key)};
        if (std::find(out.begin(), out.end(), pair) == out.end()) out.push_back(std::move(pair));
    }
    return out;
}

}  // namespace veltrana::core::engine::query

namespace veltrana::core::engine::query::phonetic {

std::uint32_t learned_score(const ranking::ChoiceScorer& context, const PhoneticEntry& entry) {
    return context.score(entry);
}

void arrange_entries(std::vector<PhoneticEntry>& entries, std::uint64_t whole, std::uint64_t complete,
                     std::uint64_t first, bool complete_flag, const ranking::ChoiceScorer& context,
                     std::string_view reading_text) {
    std::vector<std::uint32_t> scores;
    scores.reserve(entries.size());
    for (const PhoneticEntry& e : entries) scores.push_back(context.score(e));
    ranking::Arrangement arrangement;
    arrangement.max_covered = whole;
    arrangement.complete_covered = complete;
    arrangement.first_length = first;
    arrangement.any_complete = complete_flag;
    arrangement.joined = std::string(reading_text);
    entries = ranking::arrange_phonetic(std::move(entries), scores, arrangement);
}

void aux_code_order(std::vector<std::pair<std::size_t, std::string>>& answers, std::string_view typed) {
    const std::size_t length = typed.size();
    std::stable_sort(answers.begin(), answers.end(), [length](const auto& a, const auto& b) {
        const bool a_full = a.second.size() == length;
        const bool b_full = b.second.size() == length;
        if (a_full != b_full) return a_full;
        return !a_full && a.second.size() > b.second.size();
    });
}

}  // namespace veltrana::core::engine::query::phonetic
