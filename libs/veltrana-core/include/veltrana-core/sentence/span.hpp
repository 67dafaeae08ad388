#pragma once
// The dictionary words that a run of one to eight syllables can spell, with
// the weights the sentence search needs, and the engine's cache of those
// lists. Lists depend on the user's counts, so the engine empties the cache
// after every commit and whenever what a syllable run spells may change.

#include "veltrana-core/sentence/viterbi_context.hpp"

#include "veltrana-dictionary/dictionary.hpp"
#include "veltrana-dictionary/text_hash.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace veltrana::core::sentence::span {

using viterbi::SearchContext;
using viterbi::SyllableRow;
using viterbi::ToneMark;

// One word a span offers. It is read through its list (SpanWords): the
// syllables view readings the list holds, one copy for all the words of a
// key, since a list of strings per word was a heap block each.
struct SpanWord {
    std::string text;
    std::span<const std::string> syllables;
    // Summed costs of the syllable alternatives the reading used.
    double cost = 0.0;
    // ln 2 times the tone-mismatch score against the typed tones.
    double tone_penalty = 0.0;
    // −ln(min((count + 1) / (reference + 1), 1)) for a reading with a
    // reference count, else 0.
    double reading_penalty = 0.0;
    std::uint32_t count = 0;
    bool marked = false;

    friend bool operator==(const SpanWord& a, const SpanWord& b) {
        return a.text == b.text && std::ranges::equal(a.syllables, b.syllables) && a.cost == b.cost &&
               a.tone_penalty == b.tone_penalty && a.reading_penalty == b.reading_penalty && a.count == b.count &&
               a.marked == b.marked;
    }
};

// A list of span words, which also keeps alive the readings they view.
using SpanWords = std::shared_ptr<const std::vector<SpanWord>>;

// What a cache miss needs to compute a span's list.
struct SpanRequest {
    const SearchContext& context;
    std::span<const SyllableRow> rows;
    // Position of the span's first syllable in the composition.
    std::size_t start = 0;
    // The span's typed tones, when the composition has tone marks for it.
    std::optional<std::span<const ToneMark>> tones;
    // The search's word limit for the span (6 or 20); a miss keeps kept_words.
    std::size_t limit = 6;
    // The nine-key search: no alternative costs.
    bool nine_key = false;
    // Whether the words past the limit are read, for rescues; without
    // character hints a search reads only the first `limit`, and a miss
    // keeps no more.
    bool window = true;
};

// How many more words than the limit a list keeps, for rescues.
inline constexpr std::size_t window_extra = 24;
// How many words a miss keeps: the limit, and the window when it is read.
inline std::size_t kept_words(const SpanRequest& span) { return span.limit + (span.window ? window_extra : 0); }

// A stored list, and whether it stops at its request's limit where the
// window would have gone on: such a list serves only requests without it.
struct CachedList {
    SpanWords words;
    bool cut = false;

    bool serves(const SpanRequest& span) const { return !(cut && span.window); }
};

// A miss clears a cache holding more keys than this.
inline constexpr std::size_t max_cached_keys = 8191;

namespace detail {

// A dictionary match with the parts of its weight the span word keeps. It
// views the match, which a single syllable has hundreds of: the lookup's
// results stay put until the list is made.
struct WeightedMatch {
    double weight = 0.0;
    double cost = 0.0;
    double tone_penalty = 0.0;
    const dictionary::EntryRef* match = nullptr;
    // Its place in the order of all the span's matches, which breaks ties.
    std::uint32_t place = 0;
};

// A weighted match's place in the order of a list: its weight's IEEE total
// order as an unsigned integer, so that the selection compares plain keys,
// and its place among the matches, which breaks ties; with its index.
struct RankedMatch {
    std::uint64_t key = 0;
    std::uint32_t place = 0;
    std::uint32_t index = 0;
};

// A key the words of a list read, and where its syllables go among the
// list's readings.
struct ChosenKey {
    const dictionary::EntryRef* match = nullptr;
    std::size_t at = 0;
    std::size_t size = 0;
};

// A key a span matches, whose run of slots is read a head at a time: the
// slots after the head weigh no more than its last one, the run being in
// frequency order, with the most anybody can have learned of them.
struct KeyHead {
    const dictionary::Dictionary* dictionary = nullptr;
    std::uint32_t key = 0;
    // The run's slots, and how many of them are read.
    std::uint32_t count = 0;
    std::uint32_t read = 0;
    // The first slot's place in the order of all the span's matches.
    std::uint32_t place = 0;
    std::size_t wanted = 0;
    std::uint32_t last_frequency = std::numeric_limits<std::uint32_t>::max();
    std::optional<double> cost;
    bool cost_known = false;
    // The most an unread slot can weigh.
    double unread = 0.0;
};

// The rows' patterns, one list of alternatives per position.
using Patterns = std::vector<std::vector<dictionary::SyllablePattern>>;

// The alternative costs of the source rows from a span's first position on,
// their spellings brought to canonical form once: every key a span matches
// is costed against the same rows, and a span matches many keys.
class KeyCosts {
public:
    void reset(const SearchContext& context, std::size_t start) {
        context_ = &context;
        start_ = start;
        built_ = 0;
    }
    // The cost of the first alternative of each source position that the
    // key's syllable at that position uses (a key's canonical syllables are
    // joined by single spaces).
    double of(std::string_view key);

private:
    struct Alternative {
        std::string_view text;
        bool prefix = false;
        double cost = 0.0;
    };
    const SearchContext* context_ = nullptr;
    std::size_t start_ = 0;
    // Positions from start_ on whose alternatives are in rows_.
    std::size_t built_ = 0;
    std::vector<std::vector<Alternative>> rows_;
};

}  // namespace detail

// A miss also clears a cache whose lists take more heap than this: a long
// composition of short syllables fills the key bound with lists of forty
// words each, tens of megabytes that stay with the process once freed.
inline constexpr std::size_t max_cached_bytes = std::size_t{3} << 20;

// The heap a stored list and its key take, roughly: the vectors' and the
// strings' buffers and a map node. Readings count once for the words that
// view them, as a list lays them out in the order its words first use them.
std::size_t held_bytes(const std::string& key, const std::vector<SpanWord>& words);

class SpanCache {
public:
    // The list under `key`, computed and stored on a miss (empty lists too).
    SpanWords get_or_compute(const std::string& key, const SpanRequest& span);
    // The lists of several spans at once, each under its key. Misses that
    // are leading runs of one row sequence (same context, first row, start
    // and kind) share one dictionary walk; the lists are the ones
    // get_or_compute would give.
    std::vector<SpanWords> get_or_compute_run(std::span<const std::string> keys, std::span<const SpanRequest> spans);
    // The same over `out`, whose storage is kept: the search asks at every
    // position of every lattice.
    void get_or_compute_run_into(std::span<const std::string> keys, std::span<const SpanRequest> spans,
                                 std::vector<SpanWords>& out);

    void clear() { clear_keeping_lone_rows_of({}); }
    // clear(), but for the walks of lone rows in the `unchanged`
    // dictionaries, which the caller knows to be as they were walked: a
    // commit changes what the user learned, not the ground data, and the
    // next line walks the same syllables from their roots again.
    void clear_keeping_lone_rows_of(std::span<const dictionary::Dictionary* const> unchanged) {
        lists_.clear();
        bytes_ = 0;
        extendable_.clear();
        frontiers_.clear();
        frontier_bytes_ = 0;
        forget_lone_rows_but(unchanged);
    }
    struct Contents;
    // What clear_keeping_lone_rows_of(unchanged) frees, handed over
    // instead: the cache is left as that leaves it, and the lists go
    // whenever the caller drops them.
    Contents take_contents(std::span<const dictionary::Dictionary* const> unchanged = {});
    // How many lone rows' walks are kept, in all dictionaries, and the heap
    // they take.
    std::size_t lone_rows() const;
    std::size_t lone_row_bytes() const { return lone_row_bytes_; }
    std::size_t size() const { return lists_.size(); }
    // held_bytes summed over the stored lists.
    std::size_t bytes() const { return bytes_; }
    bool contains(const std::string& key) const { return lists_.find(key) != lists_.end(); }

private:
    // Stores or replaces the list of `key`.
    SpanWords store(const std::string& key, SpanWords words, bool cut = false);
    // Stores the list computed for `span`, marked cut when it may lack
    // words of the window.
    SpanWords store_kept(const std::string& key, const SpanRequest& span, SpanWords words);
    // Computes and stores the lists of spans[i] for i in `missing`, which
    // are leading runs of one row sequence, in one dictionary walk.
    void compute_run(std::span<const std::string> keys, std::span<const SpanRequest> spans,
                     std::span<const std::size_t> missing, std::vector<SpanWords>& out);
    // The list of `span` from the keys in heads_, which have `total` slots.
    SpanWords run_words(const SpanRequest& span, std::uint32_t total);

    // A span that goes on from leading rows no dictionary key goes on from
    // is empty whatever its last rows are, so it needs no walk. Typing
    // changes only the last row or two: the spans that reach it from far
    // back begin with the same rows key after key, and most of them (all
    // typo readings of every syllable on the way) spell nothing.
    bool ends_dead(const std::string& key, const SpanRequest& span);
    // Whether a key of some dictionary begins with the syllables of `rows`
    // (keyed `rows_key`) and has more of them, up to the longest span.
    bool extendable(const SearchContext& context, std::span<const SyllableRow> rows, std::string_view rows_key);

    // Each dictionary's walk frontier after some leading rows, keyed as
    // cache_key writes the rows: the spans a new syllable adds reach it
    // over rows an earlier key walked already. A kept frontier belongs to
    // the dictionaries it was walked in.
    struct KeptFrontiers {
        std::vector<const dictionary::Dictionary*> dictionaries;
        std::vector<dictionary::RunsFrontier> frontiers;

        // Where dictionary `d`'s walk goes on from: its frontier, if it
        // stands `depth` rows in and did not overflow.
        const dictionary::RunsFrontier* start(std::size_t d, std::size_t depth) const {
            const dictionary::RunsFrontier& f = frontiers[d];
            return f.depth == depth && !f.overflowed ? &f : nullptr;
        }
    };
    // The deepest frontiers kept for the context's dictionaries after some
    // of the first rows of `rows` (all of them, or fewer), into `found`,
    // and how many rows they stand after; none and 0 when none is kept.
    std::size_t deepest_frontier(const SearchContext& context, std::span<const SyllableRow> rows,
                                 const KeptFrontiers*& found);
    void keep_frontiers(std::string key, KeptFrontiers kept);

    // A lone row's walk in one dictionary: the keys of one syllable it
    // finds, and the frontier after it when the row is whole.
    struct LoneRowWalk {
        std::vector<dictionary::KeyMatch> keys;
        std::optional<dictionary::RunsFrontier> frontier;
        // The heap the walk and its row take.
        std::size_t bytes = 0;
    };
    // One dictionary's lone rows' walks, keyed as cache_key writes the row.
    struct LoneRows {
        const dictionary::Dictionary* dictionary = nullptr;
        dictionary::TextMap<LoneRowWalk> walks;
        // The heap the walks take.
        std::size_t bytes = 0;
    };
    // What the walk of a lone row from `dictionary`'s root gives: its keys
    // appended to `keys`, and its frontier into `keep` when not null. Every
    // line of typing walks the same syllables again, and a kept walk
    // outlasts the lists.
    void walk_lone_row(const dictionary::Dictionary& dictionary, std::span<const SyllableRow> rows,
                       const detail::Patterns& patterns, std::vector<dictionary::KeyMatch>& keys,
                       dictionary::RunsFrontier* keep);
    void forget_lone_rows_but(std::span<const dictionary::Dictionary* const> unchanged);

    std::unordered_map<std::string, CachedList> lists_;
    std::size_t bytes_ = 0;
    // Leading rows, keyed as cache_key writes them, and whether extendable.
    dictionary::TextMap<bool> extendable_;
    // The entries of the span being made and its keys' heads, kept between
    // runs with their storage: a single syllable finds hundreds of words,
    // and growing fresh vectors to that size each time moved them again and
    // again. With them each dictionary's keys of every run the walk found.
    std::vector<dictionary::EntryRef> entries_;
    std::vector<detail::KeyHead> heads_;
    std::vector<std::uint32_t> chosen_;
    std::vector<std::vector<dictionary::KeyMatch>> keys_;
    // The same walk's entries of every run, when it hands them over.
    std::vector<std::vector<dictionary::EntryRef>> runs_;
    std::vector<std::vector<dictionary::EntryRef>*> entry_outs_;
    std::vector<const std::vector<dictionary::EntryRef>*> found_;
    // The spans a run of them misses, kept with the storage as entries_ is.
    std::vector<std::size_t> missing_;
    // The rest of what a run of spans is made with, kept with the storage
    // as entries_ is: the longest span's patterns, where each dictionary's
    // walk puts the runs' matches, each span's matches, their weights and
    // their order.
    detail::Patterns patterns_;
    // Rows of patterns_ a shorter span left, at most viterbi::max_span.
    detail::Patterns spare_patterns_;
    detail::KeyCosts key_costs_;
    std::vector<std::vector<dictionary::KeyMatch>*> outs_;
    std::vector<detail::WeightedMatch> weighted_;
    std::vector<detail::RankedMatch> order_;
    // The keys the chosen words read, and each word's among them.
    std::vector<detail::ChosenKey> chosen_keys_;
    std::vector<std::uint32_t> key_of_;
    dictionary::TextMap<KeptFrontiers> frontiers_;
    std::size_t frontier_bytes_ = 0;
    // Scratch of a walk that keeps frontiers, kept with the storage as entries_ is.
    std::string leading_;
    std::vector<dictionary::RunsFrontier*> keep_;
    // The lone rows' walks of each dictionary that has some, and the heap
    // they take in all.
    std::vector<LoneRows> lone_rows_;
    std::size_t lone_row_bytes_ = 0;
};

struct SpanCache::Contents {
    std::unordered_map<std::string, CachedList> lists;
    dictionary::TextMap<bool> extendable;
    dictionary::TextMap<KeptFrontiers> frontiers;
};

inline SpanCache::Contents SpanCache::take_contents(std::span<const dictionary::Dictionary* const> unchanged) {
    Contents out{std::exchange(lists_, {}), std::exchange(extendable_, {}), std::exchange(frontiers_, {})};
    bytes_ = 0;
    frontier_bytes_ = 0;
    forget_lone_rows_but(unchanged);
    return out;
}

// The kept frontiers are let go of when they take more heap than this.
inline constexpr std::size_t max_frontier_bytes = std::size_t{1} << 18;
// The lone rows' walks are let go of when they take more heap than this,
// or are more than max_lone_rows in one dictionary or in more dictionaries
// than max_lone_row_dictionaries: a frontier after a common syllable holds
// hundreds of ranges. Typing two thousand lines fills a megabyte; with
// half of it the peak heap is a third of a megabyte lower, and the walks
// made again cost 0.6 % more instructions and no time that showed.
inline constexpr std::size_t max_lone_row_bytes = std::size_t{1} << 19;
inline constexpr std::size_t max_lone_rows = 1024;
inline constexpr std::size_t max_lone_row_dictionaries = 16;

// Positions separated by one space, alternatives by "|", an incomplete one
// followed by "…".
std::string cache_key(std::span<const SyllableRow> rows);
// cache_key plus, when some syllable has a tone, "#" and one digit per
// syllable ("0" for none) separated by spaces.
std::string cache_key(std::span<const SyllableRow> rows, std::optional<std::span<const ToneMark>> tones);
// The same written over `out`, whose buffer is kept: the search makes a key
// for every span of every position.
void cache_key_into(std::span<const SyllableRow> rows, std::optional<std::span<const ToneMark>> tones,
                    std::string& out);
// The cache_key (without tones) of every run of some rows: rows' keys are
// their positions' parts joined by spaces, so the key of each run is one
// part of the key of all of them. A lattice asks for every span from each
// position, and writing each one's key afresh took longer than finding it.
class RowsKeys {
public:
    // The rows are the composition's from position `first` on.
    void assign(std::span<const SyllableRow> rows, std::size_t first);
    // The key of the composition's rows [begin, end), inside the assigned ones.
    std::string_view of(std::size_t begin, std::size_t end) const;

private:
    std::string text_;
    // Where each row's part begins, and one more past the end.
    std::vector<std::size_t> starts_;
    std::size_t first_ = 0;
};

// The span's words from every dictionary, best weight first, at most `max`.
SpanWords collect_words(const SearchContext& context, std::span<const SyllableRow> rows, std::size_t start,
                        std::optional<std::span<const ToneMark>> tones, std::size_t max);
// The same without alternative costs, for nine-key input.
SpanWords collect_words_nine_key(const SearchContext& context, std::span<const SyllableRow> rows, std::size_t start,
                                 std::optional<std::span<const ToneMark>> tones, std::size_t max);

// The tone-mismatch score of a word against typed tones: per character 0 when
// the tone fits its main reading, 1 for a weak misfit, 16 for a tone its
// reading cannot take; capped at 255; 0 without marks or when the character
// and syllable counts differ.
std::uint8_t tone_mismatch(std::string_view text, std::span<const std::string> syllables,
                           std::span<const ToneMark> tones);

}  // namespace veltrana::core::sentence::span

namespace veltrana::core::sentence::span::kept {

// A kept word with its index in the span's list.
using KeptWord = std::pair<std::size_t, const SpanWord*>;

// The first `limit` words, then up to three words of the window after them
// whose character match beats every kept word's. The pointers view `list`.
// An empty scorer scores 0.0.
std::vector<KeptWord> keep_words(const std::vector<SpanWord>& list, std::size_t limit, std::size_t start,
                                 const viterbi::CharMatchScorer& char_match);
// The same into `out`, which is emptied first: the search asks for every
// span of every position and keeps one buffer for all of them.
void keep_words_into(const std::vector<SpanWord>& list, std::size_t limit, std::size_t start,
                     const viterbi::CharMatchScorer& char_match, std::vector<KeptWord>& out);

}  // namespace veltrana::core::sentence::span::kept
