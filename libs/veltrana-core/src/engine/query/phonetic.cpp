#include "veltrana-core/engine/query/phonetic.hpp"

#include "veltrana-base/function_ref.hpp"
#include "veltrana-base/thread_borrowed.hpp"

#include "veltrana-core/composition/text.hpp"
#include "veltrana-core/engine/correcting.hpp"
#include "veltrana-core/engine/engine.hpp"
#include "veltrana-core/engine/query/converting.hpp"
#include "veltrana-core/engine/query/converting_core.hpp"
#include "veltrana-core/engine/query/nine_key.hpp"
#include "veltrana-core/engine/query/pending_words.hpp"
#include "veltrana-core/engine/query/query.hpp"
#include "veltrana-core/engine/query/seams.hpp"
#include "veltrana-core/english/extras.hpp"
#include "veltrana-core/fuzzy/fuzzy.hpp"
#include "veltrana-core/parser/trie.hpp"
#include "veltrana-core/ranking/phonetic.hpp"
#include "veltrana-core/sentence/user_ngram.hpp"
#include "veltrana-core/shuangpin/mixed.hpp"

#include "veltrana-dictionary/spelling.hpp"

#include "veltrana-base/algorithm/best_n.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <numeric>
#include <unordered_set>
#include <utility>

namespace veltrana::core::engine::query {

namespace reading_view {

namespace {

// Calls `each(keys, syllable, complete)` for every syllable segment of the
// reading and `separator(keys)` for every apostrophe segment.
template <class Each, class Separator>
void walk(const SchemeReading& reading, Each each, Separator separator) {
    if (const auto* s = std::get_if<shuangpin::Segmentation>(&reading)) {
        for (const shuangpin::KeySegment& seg : s->segments) {
            if (seg.syllable.empty()) {
                separator(std::string_view(seg.keys));
            } else {
                each(std::string_view(seg.keys), std::string_view(seg.syllable), seg.complete);
            }
        }
        return;
    }
    const auto& z = std::get<zhuyin::ZhuyinParse>(reading);
    const auto& trie = parser::trie::SyllableTrie::shared();
    for (const zhuyin::ZhuyinSegment& seg : z.segments) {
        if (seg.is_separator() || seg.pinyin.empty()) {
            separator(std::string_view(seg.keys));
        } else {
            // A lone initial reads as the start of a syllable.
            each(std::string_view(seg.keys), std::string_view(seg.pinyin), trie.is_syllable(seg.pinyin));
        }
    }
}

}  // namespace

const std::string& rest(const SchemeReading& reading) {
    return std::visit([](const auto& r) -> const std::string& { return r.rest; }, reading);
}

std::optional<parser::SyllablePath> syllables(const SchemeReading& reading) {
    parser::SyllablePath path;
    walk(
        reading,
        [&](std::string_view, std::string_view syllable, bool complete) {
            path.push_back({std::string(syllable), complete});
        },
        [](std::string_view) {});
    if (path.empty()) return std::nullopt;
    return path;
}

std::size_t byte_offset_of_syllable(const SchemeReading& reading, std::size_t count) {
    if (count == 0) return 0;
    std::size_t offset = 0;
    std::size_t letters = 0;
    bool first = true;
    bool done = false;
    walk(
        reading,
        [&](std::string_view keys, std::string_view syllable, bool) {
            if (done) return;
            letters += (first ? 0 : 1) + syllable.size();
            first = false;
            offset += keys.size();
            if (letters >= count) done = true;
        },
        [&](std::string_view keys) {
            if (!done) offset += keys.size();
        });
    return offset;
}

std::vector<sentence::viterbi::ToneMark> typed_tones(const SchemeReading& reading) {
    std::vector<sentence::viterbi::ToneMark> tones;
    if (const auto* z = std::get_if<zhuyin::ZhuyinParse>(&reading)) {
        for (const zhuyin::ZhuyinSegment& seg : z->segments) {
            if (seg.is_separator() || seg.pinyin.empty()) continue;
            tones.push_back({seg.toned, seg.toned ? seg.tone : std::uint8_t{0}});
        }
    }
    return tones;
}

std::string display(const SchemeReading& reading) {
    if (const auto* z = std::get_if<zhuyin::ZhuyinParse>(&reading)) return z->preedit();
    const auto& s = std::get<shuangpin::Segmentation>(reading);
    std::string out;
    std::size_t start = 0;
    const std::string_view pinyin = s.pinyin;
    while (start <= pinyin.size()) {
        const std::size_t end = std::min(pinyin.find('\'', start), pinyin.size());
        if (end > start) {
            if (!out.empty()) out.push_back('\'');
            out.append(pinyin.substr(start, end - start));
        }
        start = end + 1;
    }
    if (!s.rest.empty()) {
        if (!out.empty()) out.push_back('\'');
        out.append(s.rest);
    }
    return out;
}

}  // namespace reading_view

namespace {

using Positions = std::vector<std::vector<dictionary::SyllablePattern>>;

// Hits a batched lookup hands over at a time: large enough that the walk is
// not cut up needlessly, small against the tens of thousands a lone initial
// finds.
constexpr std::size_t lookup_batch = 512;

// The user's words and the contacts change while typing: what a walk of
// them found is not kept for the next keystroke.
bool changes_while_typing(const Engine& engine, const Dictionary& dict) {
    return &dict == engine.user_data->user_word_list() || (engine.contacts && &dict == &engine.contacts->dictionary);
}

// The dictionary's patterns for the keys; they view the key texts.
Positions positions_of(std::span<const std::vector<nine_key::LookupKey>> keys) {
    Positions positions;
    positions.reserve(keys.size());
    for (const std::vector<nine_key::LookupKey>& row : keys) {
        std::vector<dictionary::SyllablePattern>& out = positions.emplace_back();
        for (const nine_key::LookupKey& k : row) out.push_back({k.text, k.complete});
    }
    return positions;
}

}  // namespace

namespace nine_key {

namespace {

template <class Rows>
bool lookable(const Rows& keys) {
    return !keys.empty() && std::none_of(keys.begin(), keys.end(), [](const auto& row) { return row.empty(); });
}

// Each dictionary in order, with whether only keys as long as the input
// count: the main one finds longer words too. One without keys (the
// supplement when the word list adds nothing) finds nothing and is skipped.
// `each(place, dictionary, exact_length)`, `place` the dictionary's in the
// engine's list.
template <class Each>
void for_each_dictionary(const Engine& engine, Each each) {
    bool main = true;
    std::size_t place = 0;
    for (const DictionaryRef& ref : engine.dictionaries()) {
        ++place;
        if (ref.dictionary == nullptr) continue;
        const bool exact_length = !main && ref.dictionary->exact_only();
        main = false;
        if (ref.dictionary->key_count() != 0) each(place - 1, *ref.dictionary, exact_length);
    }
}

// The key PathFrontiers keeps the frontier after the first `rows` rows of
// `positions` under, its first byte left for the dictionary's place: each
// row's count of alternatives and each alternative's length, text and
// exactness. `before_last`, when given, receives the length of the key of
// the rows before the last of them. False when a row or a text is too long
// to be counted in a byte.
bool frontier_key(const Positions& positions, std::size_t rows, std::string& key, std::size_t* before_last = nullptr) {
    std::size_t size = 1;
    for (std::size_t k = 0; k < rows; ++k) {
        if (positions[k].size() > 255) return false;
        if (before_last != nullptr && k + 1 == rows) *before_last = size;
        size += 1;
        for (const dictionary::SyllablePattern& p : positions[k]) {
            if (p.syllable.size() > 255) return false;
            size += p.syllable.size() + 2;
        }
    }
    // Written in place: the key of a long path grows to tens of bytes.
    key.resize(size);
    char* out = key.data();
    *out++ = '\0';
    for (std::size_t k = 0; k < rows; ++k) {
        *out++ = static_cast<char>(positions[k].size());
        for (const dictionary::SyllablePattern& p : positions[k]) {
            *out++ = static_cast<char>(p.syllable.size());
            if (!p.syllable.empty()) std::memcpy(out, p.syllable.data(), p.syllable.size());
            out += p.syllable.size();
            *out++ = p.exact ? '=' : '<';
        }
    }
    return true;
}

// The walks of one lookup of rows in each dictionary, `walk(from, keep)`:
// each goes on from the frontier an earlier key's walk in the dictionary
// kept before its last row, when the rows begin with the rows it was kept
// over (all but the last one or two of them: the last letter changed the
// last row or began one after it), and keeps the frontier before their own
// last row for the next. The user's words and the contacts, which change
// while typing, are walked from the start.
// The text of a PathWalks key, kept by the thread with its room: every
// lookup of a path writes one.
struct WalkKey {
    std::string text;

    void release() {
        constexpr std::size_t kept_bytes = 1024;
        if (text.capacity() > kept_bytes) text = std::string();
    }
};

class PathWalks {
public:
    PathWalks(const Engine& engine, const Positions& positions) : engine_(engine) {
        const std::size_t m = positions.size();
        if (m < 2 || !frontier_key(positions, m - 1, key_, m >= 3 ? &shorter_ : nullptr)) return;
        rows_ = m;
    }

    // Dictionary `place` of the engine's list. `Held`: the walk only reads
    // the dictionary, so the cache stays borrowed while it runs and the
    // frontier it goes on from is read where the cache keeps it, not taken
    // out and put back.
    template <bool Held = false, class Walk>
    void walk(std::size_t place, const Dictionary& dict, Walk walk) {
        if (rows_ < 2 || place > 255 || changes_while_typing(engine_, dict)) {
            walk(nullptr, std::span<dictionary::RunsFrontier* const>());
            return;
        }
        key_[0] = static_cast<char>(place);
        const SeenDictionary seen = SeenDictionary::of(dict);
        if constexpr (Held) {
            auto cache = engine_.path_frontiers.borrow();
            auto at = kept_at(*cache, place, seen);
            const dictionary::RunsFrontier* start =
                at != cache->frontiers.end() && !at->second.overflowed ? &at->second : nullptr;
            dictionary::RunsFrontier kept;
            const bool keeping = walk_from(start, kept, walk);
            if (keeping && !kept.overflowed) cache->store(key_, std::move(kept));
            return;
        }
        // Taken out of the cache while the walk runs: the walk's receiver
        // may look up as it likes meanwhile.
        decltype(PathFrontiers::frontiers)::node_type from;
        {
            auto cache = engine_.path_frontiers.borrow();
            auto at = kept_at(*cache, place, seen);
            if (at != cache->frontiers.end()) from = cache->frontiers.extract(at);
        }
        const dictionary::RunsFrontier* start = from && !from.mapped().overflowed ? &from.mapped() : nullptr;
        dictionary::RunsFrontier kept;
        const bool keeping = walk_from(start, kept, walk);
        auto cache = engine_.path_frontiers.borrow();
        if (cache->dictionaries[place] != seen) return;
        if (from) cache->frontiers.insert(std::move(from));
        if (keeping && !kept.overflowed) cache->store(key_, std::move(kept));
    }

private:
    // The frontier kept for these rows in the dictionary at `place`, or for
    // all but their last row; another dictionary now in that place first
    // drops every frontier (the others' may go with them).
    auto kept_at(PathFrontiers& cache, std::size_t place, const SeenDictionary& seen) {
        if (cache.dictionaries.size() <= place) cache.dictionaries.resize(place + 1);
        if (cache.dictionaries[place] != seen) {
            cache.frontiers.clear();
            cache.bytes = 0;
            cache.dictionaries[place] = seen;
        }
        auto at = cache.frontiers.find(std::string_view(key_));
        if (at == cache.frontiers.end() && shorter_ != 0) {
            at = cache.frontiers.find(std::string_view(key_).substr(0, shorter_));
        }
        return at;
    }

    // The walk from `start` (none: from the first row), keeping the frontier
    // before the last row in `kept`; whether it is one to keep.
    template <class Walk>
    bool walk_from(const dictionary::RunsFrontier* start, dictionary::RunsFrontier& kept, Walk& walk) {
        const bool keeping = start == nullptr || start->depth < rows_ - 1;
        if (start != nullptr && start->steps.empty()) {
            // Nothing goes on past the frontier: the rows find nothing, and
            // nothing goes on before their last row either.
            kept.depth = rows_ - 1;
        } else {
            keep_.assign(keeping ? rows_ - 1 : 0, nullptr);
            if (keeping) keep_.back() = &kept;
            walk(start, std::span<dictionary::RunsFrontier* const>(keep_));
        }
        return keeping;
    }

    const Engine& engine_;
    // The rows' count; 0 when no frontier serves them.
    std::size_t rows_ = 0;
    // The key of all rows but the last, and the length of its part before
    // the row that precedes the last one (0 for none).
    const base::ThreadBorrowed<WalkKey> key_text_;
    std::string& key_ = key_text_->text;
    std::size_t shorter_ = 0;
    std::vector<dictionary::RunsFrontier*> keep_;
};

// The hits of rows already made into the dictionary's patterns.
std::vector<DictionaryHit> lookup_rows(const Engine& engine, const Positions& positions) {
    std::vector<DictionaryHit> hits;
    if (!lookable(positions)) return hits;
    PathWalks walks(engine, positions);
    for_each_dictionary(engine, [&](std::size_t place, const Dictionary& dict, bool exact_length) {
        walks.walk<true>(place, dict, [&](const dictionary::RunsFrontier* from, auto keep) {
            dict.lookup_into(positions, exact_length, hits, from, keep);
        });
    });
    return hits;
}

void lookup_rows_in_batches(const Engine& engine, const Positions& positions,
                            base::FunctionRef<void(std::span<const DictionaryHit>)> take) {
    if (!lookable(positions)) return;
    std::vector<DictionaryHit> buffer;
    buffer.reserve(lookup_batch + 64);
    PathWalks walks(engine, positions);
    for_each_dictionary(engine, [&](std::size_t place, const Dictionary& dict, bool exact_length) {
        walks.walk(place, dict, [&](const dictionary::RunsFrontier* from, auto keep) {
            dict.lookup_in_batches(positions, exact_length, lookup_batch, buffer, take, from, keep);
        });
    });
}

}  // namespace

std::vector<DictionaryHit> lookup(const Engine& engine, std::span<const std::vector<LookupKey>> keys) {
    if (!lookable(keys)) return {};
    return lookup_rows(engine, positions_of(keys));
}

}  // namespace nine_key

namespace phonetic {

namespace {

using parser::PinyinParseError;
using parser::SyllablePath;
using Spelling = std::pair<std::string, bool>;
using nine_key::LookupKey;

constexpr double ln2 = 0.6931471805599453;

std::vector<SchemeReading> default_scheme_readings(const Engine& engine, std::string_view text) {
    std::vector<SchemeReading> readings;
    if (engine.zhuyin) {
        readings.emplace_back(zhuyin::parse_keys(text, text.size()));
    } else if (engine.shuangpin_layout) {
        if (engine.shuangpin_full_pinyin) {
            for (shuangpin::Segmentation& s : shuangpin::parse_mixed(*engine.shuangpin_layout, text, engine.fuzzy_rules)) {
                readings.emplace_back(std::move(s));
            }
        } else {
            readings.emplace_back(engine.shuangpin_layout->expand(text, engine.fuzzy_rules));
        }
    }
    return readings;
}

bool all_complete(const SyllablePath& path) {
    return std::all_of(path.begin(), path.end(), [](const parser::Syllable& s) { return s.complete; });
}

// Refills `out` (a buffer reused across hits) with the reading's syllables.
void split_reading(std::string_view reading, std::vector<std::string_view>& out) {
    out.clear();
    for (std::string_view s : dictionary::SyllableRange(reading)) out.push_back(s);
}

// The reading's syllable at `index`; none past its last.
std::optional<std::string_view> syllable_at(std::string_view reading, std::size_t index) {
    for (std::string_view s : dictionary::SyllableRange(reading)) {
        if (index-- == 0) return s;
    }
    return std::nullopt;
}

std::uint64_t spelling_bytes(std::span<const Spelling> spellings, std::size_t count) {
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < count && i < spellings.size(); ++i) sum += spellings[i].first.size();
    return sum;
}

std::size_t incomplete_before(std::span<const Spelling> spellings, std::size_t end) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < end && i < spellings.size(); ++i) n += spellings[i].second ? 0 : 1;
    return n;
}

// The cost of the fuzzy alternatives a reading used: per reading syllable
// with a row, the penalty of the first alternative of the row that matches.
struct PenaltyParts {
    double sum = 0.0;
    // The last row matched nothing, or its first match cost nothing.
    bool last_unpenalised = true;
};

PenaltyParts fuzzy_cost(const converting::SyllableAlternatives& alternatives,
                        std::span<const std::string_view> reading, std::size_t last) {
    PenaltyParts parts;
    for (std::size_t j = 0; j < reading.size() && j < alternatives.rows.size(); ++j) {
        const sentence::viterbi::SourceRow& row = alternatives.rows[j];
        const dictionary::pinyin::MatchMode mode =
            row.complete ? dictionary::pinyin::MatchMode::Exact : dictionary::pinyin::MatchMode::Prefix;
        for (const sentence::viterbi::SourceAlternative& alt : row.alternatives) {
            if (!dictionary::pinyin::syllable_eq({alt.text, mode}, reading[j])) continue;
            parts.sum += alt.cost;
            if (j == last) parts.last_unpenalised = alt.cost == 0.0;
            break;
        }
    }
    return parts;
}

struct UserWordHash {
    std::size_t operator()(const ranking::UserWord& w) const {
        return std::hash<std::string>{}(w.word) * 31 + std::hash<std::string>{}(w.reading);
    }
};
using UserWordSet = std::unordered_set<ranking::UserWord, UserWordHash>;

// A dictionary's words of each run of leading rows whose length is in
// `lengths` (the first m rows of `positions`), in the order of `lengths`,
// found in one walk, into `out`: its lists are emptied, their room kept.
// It goes on from `from` when given, a frontier the dictionary kept over
// rows equal to fewer of the first rows than any of the lengths.
void leading_runs_into(const Dictionary& dict, const Positions& positions, std::span<const std::size_t> lengths,
                       std::vector<std::vector<DictionaryHit>>& out, const dictionary::RunsFrontier* from = nullptr) {
    // The walk fills the lists where they are returned: most walks of the
    // smaller dictionaries find nothing, and the lists of every row and the
    // moves out of them cost more than the walk. A length asked twice gets
    // its words once, at its first place.
    out.resize(lengths.size());
    for (std::vector<DictionaryHit>& list : out) list.clear();
    // Pointers alone, one a row, kept for the rows of a composition typed
    // by hand.
    constexpr std::size_t kept_rows = 256;
    thread_local std::vector<std::vector<DictionaryHit>*> outs;
    outs.assign(positions.size(), nullptr);
    for (std::size_t i = lengths.size(); i-- > 0;) outs[lengths[i] - 1] = &out[i];
    dict.lookup_runs_into(positions, outs, from, {});
    if (outs.capacity() > kept_rows) outs = {};
}

// nine_key::frontier_key's key of a path's first rows, made once for the
// walks of every dictionary that go on from a frontier kept after them.
// Forgotten (`forget`) whenever the path's positions are made anew.
class FrontierKey {
public:
    // The key of the first `rows` rows of `positions`, the path's; none
    // when they cannot be keyed.
    std::string* of(const Positions& positions, std::size_t rows) {
        if (rows != rows_) {
            if (!nine_key::frontier_key(positions, rows, key_)) key_.clear();
            rows_ = rows;
        }
        return key_.empty() ? nullptr : &key_;
    }
    void forget() { rows_ = 0; }

private:
    std::string key_;
    // 0: none made.
    std::size_t rows_ = 0;
};

// The frontier a whole-path lookup (nine_key::PathWalks) kept after the
// first `depth` rows of a path's positions in `dict`, at `place` of the
// engine's list; none when no frontier serves them. `key` is FrontierKey's
// key of those rows, its first byte the caller's to set.
const dictionary::RunsFrontier* kept_frontier(const PathFrontiers& cache, std::size_t place, const Dictionary& dict,
                                              std::size_t depth, std::string& key) {
    if (place > 255 || place >= cache.dictionaries.size() || cache.dictionaries[place] != SeenDictionary::of(dict)) {
        return nullptr;
    }
    key[0] = static_cast<char>(place);
    const auto at = cache.frontiers.find(std::string_view(key));
    if (at == cache.frontiers.end() || at->second.overflowed || at->second.depth != depth) return nullptr;
    return &at->second;
}

// Lists of hits kept for their room let it go once they hold room for more
// than a few thousand hits together.
void bound_lists(std::vector<std::vector<DictionaryHit>>& lists) {
    constexpr std::size_t kept_words = 2048;
    std::size_t words = 0;
    for (const std::vector<DictionaryHit>& list : lists) words += list.capacity();
    if (words > kept_words) lists = {};
}

// cached_leading_words_into's buffers, kept by the thread: the runs it
// walks leave their words to the cache and their lists empty.
struct LeadingWalkBuffers {
    std::vector<std::size_t> missing;
    std::vector<std::size_t> missing_lengths;
    std::vector<std::vector<DictionaryHit>> found;
    std::vector<std::vector<DictionaryHit>> more;

    void release() {
        constexpr std::size_t kept_runs = 256;
        if (missing.capacity() > kept_runs) *this = LeadingWalkBuffers();
        bound_lists(found);
        bound_lists(more);
    }
};

using SharedHits = LeadingWordsCache::List;

// The keys of the leading words' cache for the runs of `positions`: the key
// of a run of m rows is the first ends[m] bytes of `key`, whose first byte
// cached_leading_words sets to its dictionaries'. Sized before it is
// written, and written in place, as frontier_key's: appended, every byte
// asked whether the text had room for it.
void leading_keys_into(const Positions& positions, std::string& key, std::vector<std::size_t>& ends) {
    std::size_t size = 1;
    for (const std::vector<dictionary::SyllablePattern>& row : positions) {
        size += 1;
        for (const dictionary::SyllablePattern& p : row) size += p.syllable.size() + 1;
    }
    key.resize(size);
    char* const first = key.data();
    char* out = first;
    *out++ = '\0';
    ends.clear();
    ends.reserve(positions.size() + 1);
    ends.push_back(1);
    for (const std::vector<dictionary::SyllablePattern>& row : positions) {
        for (const dictionary::SyllablePattern& p : row) {
            if (!p.syllable.empty()) std::memcpy(out, p.syllable.data(), p.syllable.size());
            out += p.syllable.size();
            *out++ = p.exact ? '\x01' : '\x02';
        }
        *out++ = '\x03';
        ends.push_back(static_cast<std::size_t>(out - first));
    }
}

// The first byte of a leading words' key: the main dictionary's lists by
// whether its base is disabled, and those of the other dictionaries that do
// not change while typing, as one list a run, of which the cache keeps the
// empty ones.
constexpr char main_enabled = 'E';
constexpr char main_disabled = 'D';
constexpr char other_dictionaries = 'O';

// leading_runs of the dictionaries of `group` (ones that do not change while
// typing, in the order of the engine's list, no other between them), each
// run's words of them all in one list in that order, through the engine's
// cache under `tag`: while typing, each keystroke asks again for the runs
// the keystrokes before it already looked up. `places`: theirs in that
// list. `key` and `ends` are leading_keys_into's of `positions`,
// `frontier_key` the path's. The lists go into `out`, resized to `lengths`.
void cached_leading_words_into(const Engine& engine, std::span<const Dictionary* const> group,
                               std::span<const std::size_t> places, char tag, const Positions& positions,
                               std::span<const std::size_t> lengths, std::string& key,
                               std::span<const std::size_t> ends, FrontierKey& frontier_key,
                               std::vector<SharedHits>& out) {
    key[0] = tag;
    out.assign(lengths.size(), nullptr);
    const base::ThreadBorrowed<LeadingWalkBuffers> lent;
    auto& [missing, missing_lengths, found, more] = *lent;
    missing.clear();
    missing_lengths.clear();
    // The other dictionaries' walks nearly always find nothing: their empty
    // lists share one, and only their keys are kept.
    static const SharedHits none = std::make_shared<const std::vector<DictionaryHit>>();
    auto cache = engine.leading_words.borrow();
    const bool other = tag == other_dictionaries;
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        const std::string_view run_key = std::string_view(key).substr(0, ends[lengths[i]]);
        if (other && cache->empty_others.contains(run_key)) {
            out[i] = none;
        } else if (auto hit = other ? cache->lists.end() : cache->lists.find(run_key); hit != cache->lists.end()) {
            out[i] = hit->second;
        } else {
            missing.push_back(i);
            missing_lengths.push_back(lengths[i]);
        }
    }
    if (missing.empty() || group.empty()) return;
    // The runs a keystroke misses are nearly always one row longer than the
    // rows before the last one of the keystroke before, whose whole-path
    // lookup kept where its walk stood after them: the walks go on from
    // there, when the engine still keeps it.
    const std::size_t depth = *std::min_element(missing_lengths.begin(), missing_lengths.end()) - 1;
    std::optional<decltype(engine.path_frontiers.borrow())> frontiers;
    std::string* frontier_at = nullptr;
    if (depth >= 1 && !engine.path_frontiers.is_borrowed()) {
        frontier_at = frontier_key.of(positions, depth);
        if (frontier_at != nullptr) frontiers.emplace(engine.path_frontiers.borrow());
    }
    auto walk = [&](std::size_t g, std::vector<std::vector<DictionaryHit>>& into) {
        const dictionary::RunsFrontier* from =
            frontiers ? kept_frontier(**frontiers, places[g], *group[g], depth, *frontier_at) : nullptr;
        leading_runs_into(*group[g], positions, missing_lengths, into, from);
    };
    walk(0, found);
    for (std::size_t g = 1; g < group.size(); ++g) {
        walk(g, more);
        for (std::size_t j = 0; j < missing.size(); ++j) found[j].insert(found[j].end(), more[j].begin(), more[j].end());
    }
    frontiers.reset();
    for (std::size_t j = 0; j < missing.size(); ++j) {
        const std::string_view run_key = std::string_view(key).substr(0, ends[lengths[missing[j]]]);
        if (other) {
            // The few runs they find words for are walked again.
            if (found[j].empty()) {
                out[missing[j]] = none;
                cache->empty_others.insert(run_key);
            } else {
                out[missing[j]] = std::make_shared<const std::vector<DictionaryHit>>(std::move(found[j]));
            }
            continue;
        }
        out[missing[j]] = std::make_shared<const std::vector<DictionaryHit>>(std::move(found[j]));
        cache->store(std::string(run_key), out[missing[j]]);
    }
}

// cached_leading_words_into of the main dictionary alone, at `place` of the
// engine's list.
void main_leading_words_into(const Engine& engine, std::size_t place, const Positions& positions,
                             std::span<const std::size_t> lengths, std::string& key,
                             std::span<const std::size_t> ends, FrontierKey& frontier_key,
                             std::vector<SharedHits>& out) {
    const Dictionary* main[] = {&engine.main_dictionary};
    const std::size_t places[] = {place};
    cached_leading_words_into(engine, main, places,
                              engine.main_dictionary.base_disabled() ? main_disabled : main_enabled, positions,
                              lengths, key, ends, frontier_key, out);
}

std::vector<SharedHits> main_leading_words(const Engine& engine, std::size_t place, const Positions& positions,
                                           std::span<const std::size_t> lengths, std::string& key,
                                           std::span<const std::size_t> ends, FrontierKey& frontier_key) {
    std::vector<SharedHits> out;
    main_leading_words_into(engine, place, positions, lengths, key, ends, frontier_key, out);
    return out;
}

bool has_user_word(const UserWordSet& set, std::string_view word, std::string_view reading) {
    // Without user words nothing is copied and hashed for each record.
    return !set.empty() && set.contains(ranking::UserWord{std::string(word), std::string(reading)});
}

// Where a record of a lone letter's lookup comes: the dictionary's place in
// the engine's list, the key's index, the slot's index.
struct Arrival {
    std::size_t dictionary = 0;
    std::size_t key = 0;
    std::size_t slot = 0;

    friend auto operator<=>(const Arrival&, const Arrival&) = default;
};

struct ArrivedRecord {
    Arrival arrival;
    PhoneticCandidate record;
};

// The dictionary place of the arrivals of records that come after every
// record of the path being looked up.
constexpr std::size_t later_arrival = std::numeric_limits<std::size_t>::max();

// A slot's hit in the order it came; arrivals are unique, so the order
// never reads the hit.
struct ArrivedHit {
    Arrival arrival;
    DictionaryHit hit;

    friend bool operator<(const ArrivedHit& a, const ArrivedHit& b) { return a.arrival < b.arrival; }
};

// Keeps the `n` best of `records` (in the order they came), the earlier
// first among equals, in that order.
void keep_best_in_order(std::vector<ArrivedRecord>& records, std::size_t n) {
    if (records.size() <= n) return;
    std::vector<std::pair<EntrySortKey, std::size_t>> ranked;
    ranked.reserve(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) ranked.emplace_back(entry_sort_key(records[i].record), i);
    if (n != 0) {
        std::nth_element(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(n - 1), ranked.end(),
                         ranking::EntryKeyFirst{});
    }
    std::vector<bool> kept(records.size(), false);
    for (std::size_t j = 0; j < n; ++j) kept[ranked[j].second] = true;
    std::size_t to = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (kept[i]) records[to++] = std::move(records[i]);
    }
    records.resize(to);
}

// Whether a slot of key `key` that came at `at` ranks above another: the
// higher key, the earlier among equals.
bool ranks_above(const EntrySortKey& key, const Arrival& at, const EntrySortKey& other_key, const Arrival& other_at) {
    return key != other_key ? key > other_key : at < other_at;
}

// The `n` best of the hits `kept` (in any order) and the records
// `in_order` (best first, of keys `in_order_keys`), in the order they came;
// `make_record` makes a hit's record. Out of line, so that look_up_path,
// whose records are built inline, keeps its size.
template <class MakeRecord>
[[gnu::noinline]] std::vector<ArrivedRecord> merged_best(std::vector<std::pair<EntrySortKey, ArrivedHit>>& kept,
                                                         std::vector<ArrivedRecord>& in_order,
                                                         const std::vector<EntrySortKey>& in_order_keys,
                                                         std::size_t n, MakeRecord make_record) {
    std::sort(kept.begin(), kept.end(), ranking::EntryKeyFirst{});
    // The picks first, each its arrival and where its record is (the top
    // bit for `kept`), in two integers: a thousand are sorted, and three
    // fields read through the records cost several times the comparison.
    // Key and slot indexes fit 32 bits, as the cached orders hold them.
    constexpr std::uint32_t from_kept_bit = std::uint32_t{1} << 31;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> picks(std::min(n, kept.size() + in_order.size()));
    std::size_t from_kept = 0;
    std::size_t from_order = 0;
    for (auto& pick : picks) {
        const Arrival* at = nullptr;
        std::uint32_t where = 0;
        if (from_order == in_order.size() ||
            (from_kept < kept.size() && ranks_above(kept[from_kept].first, kept[from_kept].second.arrival,
                                                    in_order_keys[from_order], in_order[from_order].arrival))) {
            at = &kept[from_kept].second.arrival;
            where = static_cast<std::uint32_t>(from_kept++) | from_kept_bit;
        } else {
            at = &in_order[from_order].arrival;
            where = static_cast<std::uint32_t>(from_order++);
        }
        pick = {std::uint64_t{at->dictionary} << 32 | static_cast<std::uint32_t>(at->key),
                std::uint64_t{static_cast<std::uint32_t>(at->slot)} << 32 | where};
    }
    std::sort(picks.begin(), picks.end());
    // Filled by place: appended, a record this size is a call apiece.
    std::vector<ArrivedRecord> out(picks.size());
    for (std::size_t i = 0; i < picks.size(); ++i) {
        const auto where = static_cast<std::uint32_t>(picks[i].second);
        if ((where & from_kept_bit) != 0) {
            const ArrivedHit& item = kept[where & ~from_kept_bit].second;
            out[i].arrival = item.arrival;
            out[i].record = make_record(item);
        } else {
            out[i] = std::move(in_order[where]);
        }
    }
    return out;
}

// The records of a long list that can still reach the ranking: every one
// the user chose, and of the others the `keep` best by entry_sort_key, the
// earlier first among equals, as the ranking's first selection orders them.
// A lone letter begins tens of thousands of words, of which the ranking's
// first selection keeps a thousand; holding all of them until then took
// several megabytes per keystroke. Nothing is dropped until more than
// `keep` unchosen records have come, so a list the ranking would take
// whole stays whole; a list longer than that ends as the ranking's first
// selection would leave it. Records keep the order they came in.
class BoundedRecords {
public:
    // `user_words`: every user word the paths find, by the time more than
    // `keep` records have come (the choice scores read them).
    BoundedRecords(std::vector<PhoneticCandidate>& out, const ranking::PhoneticContext& context,
                   const UserWordSet& user_words, std::size_t keep)
        : out_(out), context_(context), user_words_(user_words), keep_(keep), first_(out.size()),
          selection_(ranking::main_first_selection(keep)) {}

    [[gnu::always_inline]] void add(PhoneticCandidate record) {
        const std::size_t arrival = arrived_++;
        // A short list is left as it is: nothing is scored for it here.
        if (!choices_) {
            out_.push_back(std::move(record));
            note_arrival(arrival);
            if (out_.size() - first_ >= 2 * keep_) start_dropping();
            return;
        }
        if (choices_->score(record) != 0) {
            keys_.emplace_back();
            out_.push_back(std::move(record));
            note_arrival(arrival);
            return;
        }
        ++unchosen_seen_;
        // A later record needs a larger key to pass one kept before it. Most
        // records of a long list fail by their key without their word, which
        // counts only by its length, and an empty word ranks at least as well
        // as any other.
        if (lowest_kept_) {
            const std::string_view word = std::exchange(record.hit.word, std::string_view());
            const EntrySortKey bound = entry_sort_key(record);
            record.hit.word = word;
            if (bound <= *lowest_kept_) return;
        }
        const EntrySortKey key = entry_sort_key(record);
        if (lowest_kept_ && key <= *lowest_kept_) return;
        keys_.emplace_back(key);
        out_.push_back(std::move(record));
        note_arrival(arrival);
        if (++unchosen_ >= 2 * keep_) drop_beyond(keep_);
    }

    const UserWordSet& user_words() const { return user_words_; }

    // Records of other paths will come after those of the first, each
    // either inferior to all of the first path's (a syllable typed whole,
    // beside its letters split) or given to add_selected_unchosen with them.
    // Once the first path alone is long enough for the ranking's first
    // selection to leave some of it out, and nobody can have chosen
    // anything, that selection takes none of the inferior ones: they need
    // not come. Only add_selected_unchosen can take such a list. At least
    // `least` inferior records will come, which can make the list long
    // enough for that although the first path alone is not.
    void expect_later(std::size_t least) {
        later_ = true;
        later_least_ = least;
    }
    bool expects_later() const { return later_; }
    // Whether the list was taken whole, other paths' records still to come.
    bool taken_before_later() const { return selected_ && later_; }

    // Whether runs may come deferred (not once the list was taken whole by
    // add_selected).
    bool can_defer() const { return !selected_; }
    // Whether the list, with `more` records still to come, is long enough to
    // drop some: a shorter one takes every deferred record its end does not
    // leave to the ranking's first selection (see is_selected_from).
    bool is_long(std::size_t more) const { return arrived_ + deferred_records_ + more >= 2 * keep_; }
    // Whether the list, with `more` records still to come, is long, or long
    // enough for the ranking's first selection to leave some of it out: runs
    // deferred then need not all be built. Shorter, deferring them would
    // only cost.
    bool is_selected_from(std::size_t more) const {
        const std::size_t total = arrived_ + deferred_records_ + more;
        return total >= 2 * keep_ || ranking::main_first_selection(total) < total;
    }
    // Counts `count` records of runs that come deferred next, before they
    // come: each run then comes through defer() or, when beneath() says it
    // can, not at all.
    void defer_records(std::size_t count) { deferred_records_ += count; }
    // Of the records counted by defer_records, `count` have keys of at
    // least `least`.
    void count_least(const EntrySortKey& least, std::size_t count) {
        classes_.emplace_back(least, count);
        std::sort(classes_.begin(), classes_.end(),
                  [](const auto& a, const auto& b) { return below(b.first, a.first); });
        std::size_t total = 0;
        for (const auto& [key, n] : classes_) {
            total += n;
            if (total < selection_ || selection_ == 0) continue;
            if (!floor_ || below(*floor_, key)) floor_ = key;
            break;
        }
    }
    // Whether a run whose keys are at most `bound` can be left out: the
    // list will be long, and at least as many records as it hands the
    // ranking have larger keys.
    bool beneath(const EntrySortKey& bound) const {
        return floor_ && below(bound, *floor_) && deferred_records_ >= 2 * keep_;
    }
    // The records of `key` of `dictionary` with `complete`, counted by
    // defer_records, each `model` with the slot's hit put in (`last_exact`
    // set as given), come here now; their keys are at most `bound`, and
    // nobody chose any of them. They are built only if the list takes some
    // of them: when it is taken whole, or when `bound` is not below the
    // records it keeps otherwise. With `counts`, each record's use count is
    // asked of it when built.
    void defer(const Dictionary& dictionary, std::size_t key, bool complete, bool last_exact, std::size_t count,
               std::uint32_t model, EntrySortKey bound, const UserDataStore* counts = nullptr) {
        if (count == 0 || beneath(bound)) return;
        start_arrivals();
        deferred_.push_back({&dictionary, static_cast<std::uint32_t>(key), model, arrived_, count, bound, complete,
                             last_exact, no_list, counts});
    }
    // The records of `fetch`'s hits, none of them complete, each `model`
    // with the hit put in, come here now, their keys at most `bound`, and
    // nobody chose any of them. Fetched only if the list can take some of
    // them or needs to know how many they are. With `counts` as for defer().
    void defer_list(std::function<SharedHits()> fetch, std::uint32_t model, EntrySortKey bound,
                    const UserDataStore* counts = nullptr) {
        start_arrivals();
        lists_.push_back({std::move(fetch), nullptr});
        deferred_.push_back({nullptr, 0, model, arrived_, 0, bound, false, models_[model].last_exact,
                             static_cast<std::uint32_t>(lists_.size() - 1), counts});
    }
    // defer_list for hits at hand, which are counted at once.
    void defer_hits(SharedHits hits, std::uint32_t model, EntrySortKey bound, const UserDataStore* counts = nullptr) {
        const std::size_t count = hits->size();
        deferred_records_ += count;
        if (count == 0 || beneath(bound)) return;
        start_arrivals();
        lists_.push_back({nullptr, std::move(hits)});
        deferred_.push_back({nullptr, 0, model, arrived_, count, bound, false, models_[model].last_exact,
                             static_cast<std::uint32_t>(lists_.size() - 1), counts});
    }
    // The fields a deferred run's records share; its index for defer().
    std::uint32_t add_model(PhoneticCandidate model) {
        models_.push_back(std::move(model));
        return static_cast<std::uint32_t>(models_.size() - 1);
    }

    // Drops what can no longer be kept; the list is then final.
    void finish() {
        if (deferred_.empty()) {
            if (unchosen_ > keep_) drop_beyond(keep_);
            // The ranking's first selection, made here where the keys are at
            // hand: the ranking then compares all it is given.
            if (choices_ && ranking::main_first_selection(unchosen_) < unchosen_) {
                drop_beyond(ranking::main_first_selection(unchosen_));
            }
            return;
        }
        // What the list would be had every deferred record come as it came:
        // whole while short or while no more than `keep` came unchosen, else
        // the chosen and the `keep` best others. The records dropped so far
        // are not among those: each had `keep` better ones before it.
        // A list deferred unfetched counts only once its size can matter.
        if (arrived_ + deferred_records_ < 2 * keep_) fetch_lists();
        if (const std::size_t total = arrived_ + deferred_records_; total < 2 * keep_) {
            // Kept whole, the list would lose all but the best `selected` to
            // the ranking's first selection: those, unless someone chose a
            // record, when the ranking weighs the choices itself.
            const std::size_t selected = ranking::main_first_selection(total);
            if (selected >= total) return take_all_deferred();
            if (!choices_) score_kept();
            if (unchosen_ != out_.size() - first_) return take_all_deferred();
            return take_best_deferred(selected);
        }
        if (!choices_) score_kept();
        if (unchosen_seen_ + deferred_records_ <= keep_) fetch_lists();
        if (unchosen_seen_ + deferred_records_ <= keep_) return take_all_deferred();
        take_best_deferred(selection_);
    }

    // For a list of which only `shorter` has come yet, the records of the
    // words of one syllable, while `longer` more (counted up to twice
    // `keep`) would follow that nobody chose and that the entry sort key puts
    // behind every regular one: when the ranking's first selection would
    // take regular records of `shorter` and, if those are too few, the best
    // of the others, those it takes and the chosen ones become the list, in
    // the order they came, and the others need not come at all. The ranking
    // then compares the same records as it would after dropping from the
    // whole list. `best_longer(n)` gives the n best of the longer ones by
    // the key, the earlier first among equals. False, and nothing taken,
    // otherwise.
    template <class BestLonger>
    bool add_selected(std::vector<ArrivedRecord>& shorter, std::size_t longer, BestLonger best_longer) {
        // A later record someone chose would have to be kept.
        if (out_.size() != first_ || choices_ || !deferred_.empty() || later_) return false;
        set_up_choices();
        std::vector<std::pair<EntrySortKey, std::size_t>> ranked;
        ranked.reserve(shorter.size());
        std::vector<bool> taken(shorter.size(), false);
        std::size_t regular = 0;
        for (std::size_t i = 0; i < shorter.size(); ++i) {
            const PhoneticCandidate& r = shorter[i].record;
            if (choices_->score(r) != 0) {
                taken[i] = true;
                continue;
            }
            regular += r.hit.complete && !r.hit.exact_only ? 1 : 0;
            ranked.emplace_back(entry_sort_key(r), i);
        }
        const std::size_t unchosen = ranked.size() + longer;
        // What this list would hand the ranking: all of a short one, the
        // `keep` best of a long one.
        const std::size_t passed = shorter.size() + longer >= 2 * keep_ ? std::min(keep_, unchosen) : unchosen;
        const std::size_t selected = ranking::main_first_selection(passed);
        // Too few regular records beside others of `shorter`, which would
        // vie with the longer ones in the order they came, are left to the
        // whole list.
        if (selected >= passed || (regular < selected && regular != ranked.size())) {
            choices_.reset();
            return false;
        }
        std::vector<ArrivedRecord> more;
        if (regular < selected) {
            more = best_longer(selected - regular);
            for (std::size_t i = 0; i < shorter.size(); ++i) taken[i] = true;
        } else {
            std::nth_element(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(selected - 1), ranked.end(),
                             ranking::EntryKeyFirst{});
            for (std::size_t j = 0; j < selected; ++j) taken[ranked[j].second] = true;
        }
        merge_selected(shorter, [&](std::size_t i) { return taken[i]; }, more);
        return true;
    }

    // add_selected for `count` records of words of one syllable (`regular`
    // of them regular) when nobody can have chosen any: they need not all
    // be built to be selected. `shorter(n)` gives the n best of them by the
    // key, the earlier first among equals, in the order they came (all of
    // them for n = count). False, and nothing taken, where add_selected
    // would decline, or when the choice scores may not all be 0.
    template <class Shorter, class BestLonger>
    bool add_selected_unchosen(std::size_t count, std::size_t regular, std::size_t longer, Shorter shorter,
                               BestLonger best_longer) {
        if (out_.size() != first_ || choices_ || !deferred_.empty()) return false;
        set_up_choices();
        const std::size_t own = count + longer;
        const std::size_t least = own + (later_ ? later_least_ : 0);
        const std::size_t passed = least >= 2 * keep_ ? std::min(keep_, least) : least;
        const std::size_t selected = ranking::main_first_selection(passed);
        // With inferior records to come, the ranking's first selection must
        // take as many however many come (a list that grows long hands it
        // `keep`), and all of them of this list's own, which rank above.
        const bool grows_alike = !later_ || passed == keep_ || ranking::main_first_selection(keep_) == selected;
        if (!choices_->all_zero() || selected >= passed || selected > own || (regular < selected && regular != count) ||
            !grows_alike) {
            choices_.reset();
            return false;
        }
        std::vector<ArrivedRecord> taken = shorter(regular < selected ? count : selected);
        std::vector<ArrivedRecord> more;
        if (regular < selected) more = best_longer(selected - regular);
        merge_selected(taken, [](std::size_t) { return true; }, more);
        return true;
    }

private:
    // The records of `shorter` that `taken(i)` keeps and those of `more`,
    // both in the order they came, merged into the list.
    template <class Taken>
    void merge_selected(std::vector<ArrivedRecord>& shorter, Taken taken, std::vector<ArrivedRecord>& more) {
        // Filled by place in room made once: appended record by record, the
        // list would grow, and move its records, again and again.
        std::size_t count = more.size();
        for (std::size_t i = 0; i < shorter.size(); ++i) count += taken(i) ? 1 : 0;
        std::size_t at = out_.size();
        out_.resize(at + count);
        std::size_t next = 0;
        for (std::size_t i = 0; i < shorter.size(); ++i) {
            if (!taken(i)) continue;
            while (next < more.size() && more[next].arrival < shorter[i].arrival) {
                out_[at++] = std::move(more[next++].record);
            }
            out_[at++] = std::move(shorter[i].record);
        }
        for (; next < more.size(); ++next) out_[at++] = std::move(more[next].record);
        selected_ = true;
    }

    // Inlined: the keys' own comparison is a call.
    static bool below(const EntrySortKey& a, const EntrySortKey& b) {
        return a.high != b.high ? a.high < b.high : a.low < b.low;
    }

    void set_up_choices() {
        choice_words_.assign(user_words_.begin(), user_words_.end());
        choice_context_ = context_;
        choice_context_->user_words = choice_words_;
        choices_.emplace(ranking::ChoiceScorer::for_one_ranking(*choice_context_));
    }

    // Arrivals are told apart only once some run waits: the records before
    // it all came before every deferred run and keep their order, so they
    // need no more than a place before it.
    void start_arrivals() {
        if (deferred_.empty()) arrivals_.assign(out_.size() - first_, 0);
    }
    void note_arrival(std::size_t arrival) {
        if (!deferred_.empty()) arrivals_.push_back(arrival);
    }

    void start_dropping() {
        score_kept();
        if (unchosen_ >= 2 * keep_) drop_beyond(keep_);
    }

    // The choice scores and the keys of the records come so far, none
    // dropped yet.
    void score_kept() {
        set_up_choices();
        keys_.reserve(out_.size() - first_);
        for (std::size_t i = first_; i < out_.size(); ++i) {
            const bool chosen = choices_->score(out_[i]) != 0;
            keys_.push_back(chosen ? std::nullopt : std::optional<EntrySortKey>(entry_sort_key(out_[i])));
            unchosen_ += chosen ? 0 : 1;
        }
        unchosen_seen_ = unchosen_;
    }

    // Keeps the chosen records and the `keep` best others.
    void drop_beyond(std::size_t keep) {
        std::vector<std::pair<EntrySortKey, std::size_t>> ranked;
        ranked.reserve(unchosen_);
        for (std::size_t i = 0; i < keys_.size(); ++i) {
            if (keys_[i]) ranked.emplace_back(*keys_[i], i);
        }
        const auto end = ranked.begin() + static_cast<std::ptrdiff_t>(keep);
        std::nth_element(ranked.begin(), end - 1, ranked.end(), ranking::EntryKeyFirst{});
        lowest_kept_ = (end - 1)->first;
        std::vector<bool> dropped(keys_.size(), false);
        for (auto it = end; it != ranked.end(); ++it) dropped[it->second] = true;
        std::size_t to = 0;
        for (std::size_t i = 0; i < keys_.size(); ++i) {
            if (dropped[i]) continue;
            if (to != i) {
                out_[first_ + to] = std::move(out_[first_ + i]);
                keys_[to] = keys_[i];
                if (!arrivals_.empty()) arrivals_[to] = arrivals_[i];
            }
            ++to;
        }
        out_.resize(first_ + to);
        keys_.resize(to);
        if (!arrivals_.empty()) arrivals_.resize(to);
        unchosen_ = keep;
    }

    // What a built record keeps until the list is made: its hit, completeness
    // set as its run gives it, and its use count; the rest is its run's model.
    struct BuiltHit {
        DictionaryHit hit;
        std::uint32_t use_count = 0;
    };

    // Where a candidate for the `keep` best came, in the order of the list:
    // a kept record at 2 * its arrival + 1 and by its place among the kept
    // ones, a record of run r at 2 * the records added before the run and by
    // r << 32 | its place among the run's built ones (which keep the order
    // of its slots).
    using Came = std::pair<std::size_t, std::size_t>;
    using Ranked = std::pair<EntrySortKey, Came>;
    using Span = std::pair<std::size_t, std::size_t>;

    // The buffers of finish(), kept by the thread from list to list: a long
    // list builds hundreds of runs into them.
    struct Buffers {
        std::vector<Ranked> ranked;
        // The runs not built yet, by bound, the highest on top.
        std::vector<std::pair<EntrySortKey, std::size_t>> runs;
        std::vector<BuiltHit> built;
        std::vector<Span> built_at;
        std::vector<std::uint8_t> taken;
        std::vector<std::uint8_t> taken_built;
        std::vector<PhoneticCandidate> list;

        // What a list far longer than usual grew them to is not kept: bounded
        // by bytes, as a thread keeps them all day, and a list of whole
        // records held by item count would keep megabytes resident.
        void release() {
            constexpr std::size_t kept_bytes = std::size_t{1} << 16;
            auto trim = [](auto& v) {
                if (v.capacity() * sizeof(typename std::decay_t<decltype(v)>::value_type) > kept_bytes) {
                    std::decay_t<decltype(v)>().swap(v);
                }
            };
            trim(ranked);
            trim(runs);
            trim(built);
            trim(built_at);
            trim(taken);
            trim(taken_built);
            trim(list);
        }
    };

    // The hits of deferred run r, in the order its slots come.
    const std::vector<DictionaryHit>& run_hits(std::size_t r) {
        const auto& run = deferred_[r];
        if (run.list != no_list) return fetched(run.list);
        found_.clear();
        run.dictionary->key_entries(run.key, run.complete, found_);
        return found_;
    }

    // The hit of a record of run r as the record holds it.
    void put_hit(std::size_t r, const DictionaryHit& hit, PhoneticCandidate& record) const {
        const auto& run = deferred_[r];
        record.hit = hit;
        record.hit.complete = run.list != no_list ? false : hit.complete;
        if (run.counts != nullptr) record.use_count = run.counts->use_count(hit.word);
    }

    // The record of run r a built one stands for.
    PhoneticCandidate built_record(std::size_t r, const BuiltHit& built) const {
        const auto& run = deferred_[r];
        PhoneticCandidate record = models_[run.model];
        record.hit = built.hit;
        record.last_exact = run.last_exact;
        record.use_count = built.use_count;
        return record;
    }

    const std::vector<DictionaryHit>& fetched(std::size_t list) {
        LazyList& l = lists_[list];
        if (!l.hits) l.hits = l.fetch();
        static const std::vector<DictionaryHit> none;
        return l.hits ? *l.hits : none;
    }

    // Fetches the deferred lists whose sizes were left unknown and counts
    // their records.
    void fetch_lists() {
        for (DeferredRun& run : deferred_) {
            if (run.list == no_list || lists_[run.list].hits) continue;
            run.count = fetched(run.list).size();
            deferred_records_ += run.count;
        }
    }

    // The list becomes the kept records with `taken` (parallel to them) set
    // and the records of `b.built` with `b.taken_built` set, in the order
    // they came: run r's records in `b.built` at [b.built_at[r].first,
    // .second), the runs in the order they were deferred (that they came
    // in), each after the records added before it. `count` records are set.
    void merge_into_list(Buffers& b, std::size_t count) {
        // Filled by place, not appended: more sites appending records would
        // leave the compiler calling where add() appends them.
        std::vector<PhoneticCandidate>& list = b.list;
        list.clear();
        list.resize(count);
        std::size_t n = 0;
        std::size_t i = 0;
        const std::size_t kept = out_.size() - first_;
        auto kept_until = [&](std::size_t arrival) {
            for (; i < kept && arrivals_[i] < arrival; ++i) {
                if (b.taken[i] != 0) list[n++] = std::move(out_[first_ + i]);
            }
        };
        for (std::size_t r = 0; r < deferred_.size(); ++r) {
            kept_until(deferred_[r].after);
            for (std::size_t j = b.built_at[r].first; j < b.built_at[r].second; ++j) {
                if (b.taken_built[j] != 0) list[n++] = built_record(r, b.built[j]);
            }
        }
        kept_until(std::numeric_limits<std::size_t>::max());
        if (first_ == 0) {
            // The list's buffer is kept for the next list.
            out_.swap(list);
        } else {
            out_.resize(first_ + list.size());
            std::move(list.begin(), list.end(), out_.begin() + static_cast<std::ptrdiff_t>(first_));
        }
        keys_.clear();
        arrivals_.clear();
        deferred_.clear();
    }

    void take_all_deferred() {
        const base::ThreadBorrowed<Buffers> borrowed;
        Buffers& b = *borrowed;
        b.built.clear();
        b.built.reserve(deferred_records_);
        b.built_at.resize(deferred_.size());
        for (std::size_t r = 0; r < deferred_.size(); ++r) {
            b.built_at[r].first = b.built.size();
            PhoneticCandidate record = models_[deferred_[r].model];
            for (const DictionaryHit& hit : run_hits(r)) {
                put_hit(r, hit, record);
                b.built.push_back({record.hit, record.use_count});
            }
            b.built_at[r].second = b.built.size();
        }
        b.taken.assign(out_.size() - first_, 1);
        b.taken_built.assign(b.built.size(), 1);
        merge_into_list(b, b.taken.size() + b.built.size());
    }

    // The chosen kept records and, of the `keep` best of the unchosen ones
    // and the deferred ones, those the ranking's first selection takes: the
    // `n` best. Runs are built from the highest bound down, once `n` records
    // are at hand only while their bound is not below the `n`-th best of
    // those: a run below it has nothing to keep. Until the list is made, a
    // built record is kept as no more than its hit.
    void take_best_deferred(std::size_t n) {
        const base::ThreadBorrowed<Buffers> borrowed;
        Buffers& b = *borrowed;
        std::vector<Ranked>& ranked = b.ranked;
        ranked.clear();
        const std::size_t kept = out_.size() - first_;
        b.taken.assign(kept, 0);
        std::size_t chosen = 0;
        for (std::size_t i = 0; i < kept; ++i) {
            if (keys_[i]) {
                ranked.push_back({*keys_[i], {2 * arrivals_[i] + 1, i}});
            } else {
                b.taken[i] = 1;
                ++chosen;
            }
        }
        constexpr ranking::EntryKeyFirst better{};
        const auto nth = static_cast<std::ptrdiff_t>(n - 1);
        // The `n`-th best key of `ranked`, worked out again whenever a
        // quarter of `n` more candidates have come.
        std::optional<EntrySortKey> floor;
        std::size_t next_floor = n;
        auto raise_floor = [&] {
            std::nth_element(ranked.begin(), ranked.begin() + nth, ranked.end(), better);
            ranked.resize(n);
            floor = ranked.back().first;
            next_floor = n + n / 4;
        };
        // The highest bound on top; the bound beside the run, so that the
        // heap reads no run. A run below the floor the kept records give
        // has nothing to keep and is not among them.
        if (ranked.size() >= next_floor) raise_floor();
        auto& runs = b.runs;
        runs.clear();
        for (std::size_t r = 0; r < deferred_.size(); ++r) {
            if (!floor || !below(deferred_[r].bound, *floor)) runs.emplace_back(deferred_[r].bound, r);
        }
        auto lower_bound_first = [](const auto& x, const auto& y) { return below(x.first, y.first); };
        std::make_heap(runs.begin(), runs.end(), lower_bound_first);
        b.built.clear();
        b.built_at.assign(deferred_.size(), Span{0, 0});
        while (!runs.empty()) {
            if (ranked.size() >= next_floor) raise_floor();
            const std::size_t r = runs.front().second;
            if (floor && below(runs.front().first, *floor)) break;
            std::pop_heap(runs.begin(), runs.end(), lower_bound_first);
            runs.pop_back();
            const std::size_t from = b.built.size();
            build_run(b, r, floor);
            b.built_at[r] = {from, b.built.size()};
        }
        if (ranked.size() > n) {
            std::nth_element(ranked.begin(), ranked.begin() + nth, ranked.end(), better);
            ranked.resize(n);
        }
        b.taken_built.assign(b.built.size(), 0);
        for (const auto& [key, came] : ranked) {
            if (came.first % 2 == 1) {
                b.taken[came.second] = 1;
            } else {
                b.taken_built[b.built_at[came.second >> 32].first + (came.second & 0xFFFFFFFF)] = 1;
            }
        }
        merge_into_list(b, chosen + ranked.size());
    }

    // Builds into `b.built` the records of deferred run r whose keys are not
    // below `floor`, each ranked in `b.ranked`; the others are passed
    // unbuilt, as they cannot be among the best.
    void build_run(Buffers& b, std::size_t r, const std::optional<EntrySortKey>& floor) {
        const DeferredRun& run = deferred_[r];
        const PhoneticCandidate& model = models_[run.model];
        const std::size_t from = b.built.size();
        auto keep = [&](const EntrySortKey& key, const DictionaryHit& hit, std::uint32_t use_count) {
            if (floor && below(key, *floor)) return;
            b.ranked.push_back({key, {2 * run.after, r << 32 | (b.built.size() - from)}});
            b.built.push_back({hit, use_count});
            b.built.back().hit.complete = run.list != no_list ? false : hit.complete;
        };
        if (model.fuzzy_penalty > 0.0 || run.counts != nullptr) {
            PhoneticCandidate record = model;
            record.last_exact = run.last_exact;
            for (const DictionaryHit& hit : run_hits(r)) {
                put_hit(r, hit, record);
                keep(entry_sort_key(record), hit, record.use_count);
            }
            return;
        }
        // Without a use count or fuzzy penalty of their own the run's
        // records differ in their keys only by frequency and word length:
        // the key of an empty word gives them all, and a slot whose
        // frequency cannot lift even that above the floor is not read.
        const std::array<EntrySortKey, 2>& unworded = unworded_keys(run.model, run.last_exact);
        auto take = [&](const DictionaryHit& hit) {
            const bool complete = run.list == no_list && hit.complete;
            const EntrySortKey most = with_frequency(unworded[complete && !hit.exact_only], hit.frequency);
            if (floor && below(most, *floor)) return;
            keep(with_word(most, hit.word), hit, model.use_count);
        };
        if (!floor || run.list != no_list || run.dictionary->base_disabled()) {
            for (const DictionaryHit& hit : run_hits(r)) take(hit);
            return;
        }
        const Dictionary& dictionary = *run.dictionary;
        const dictionary::KeyRun slots = dictionary.run_at(run.key);
        const EntrySortKey& most = unworded[run.complete && !dictionary.exact_only()];
        // The slots that may pass, read in stretches of neighbours.
        std::size_t stretch = 0;
        auto read = [&](std::size_t end) {
            if (stretch == end) return;
            found_.clear();
            dictionary.key_entries(run.key, run.complete, stretch, end - stretch, found_);
            for (const DictionaryHit& hit : found_) take(hit);
        };
        for (std::size_t i = 0; i < slots.count; ++i) {
            if (!below(with_frequency(most, dictionary.slot_at(slots.first + i).frequency), *floor)) continue;
            read(i);
            stretch = i + 1;
        }
        read(slots.count);
    }

    // The keys of model m's records of an empty word with `last_exact`, of
    // a hit not regular and of a regular one, made once for all its runs.
    const std::array<EntrySortKey, 2>& unworded_keys(std::uint32_t m, bool last_exact) {
        if (unworded_.size() < models_.size()) unworded_.resize(models_.size());
        std::optional<std::array<EntrySortKey, 2>>& keys = unworded_[m][last_exact];
        if (!keys) {
            PhoneticCandidate record = models_[m];
            record.last_exact = last_exact;
            record.hit.word = {};
            record.hit.exact_only = false;
            keys.emplace();
            for (const bool regular : {false, true}) {
                record.hit.complete = regular;
                (*keys)[regular] = entry_sort_key(record);
            }
        }
        return *keys;
    }

    std::vector<PhoneticCandidate>& out_;
    const ranking::PhoneticContext& context_;
    const UserWordSet& user_words_;
    std::size_t keep_;
    // Where this list's records begin in `out_`.
    std::size_t first_;
    // From the first drop on: the ranking's choice scores.
    std::vector<ranking::UserWord> choice_words_;
    std::optional<ranking::PhoneticContext> choice_context_;
    std::optional<ranking::ChoiceScorer> choices_;
    // Parallel to the records from `first_` once scored: the sort key of an
    // unchosen one.
    std::vector<std::optional<EntrySortKey>> keys_;
    std::size_t unchosen_ = 0;
    // Once records were dropped: the key of the last of the `keep` best.
    std::optional<EntrySortKey> lowest_kept_;
    // Parallel to the records from `first_` once a run waits: the place
    // each came in among the records added one by one, 0 for those before
    // the first run deferred.
    std::vector<std::size_t> arrivals_;
    std::size_t arrived_ = 0;
    // The unchosen records come one by one, dropped ones included, once
    // scored.
    std::size_t unchosen_seen_ = 0;
    // The list was taken whole by add_selected.
    bool selected_ = false;
    bool later_ = false;
    std::size_t later_least_ = 0;

    struct DeferredRun {
        const Dictionary* dictionary = nullptr;
        std::uint32_t key = 0;
        std::uint32_t model = 0;
        // The records added one by one before it.
        std::size_t after = 0;
        std::size_t count = 0;
        EntrySortKey bound;
        bool complete = false;
        bool last_exact = false;
        // For a list's records instead of a key's, its index in lists_; its
        // records are none of them complete.
        std::uint32_t list = no_list;
        // Where its records' use counts come from; none for records of none.
        const UserDataStore* counts = nullptr;
    };
    static constexpr std::uint32_t no_list = std::numeric_limits<std::uint32_t>::max();
    // A deferred list of records whose hits come from `fetch`, asked once.
    struct LazyList {
        std::function<SharedHits()> fetch;
        SharedHits hits;
    };
    std::vector<LazyList> lists_;
    std::vector<DeferredRun> deferred_;
    std::size_t deferred_records_ = 0;
    // The records a long list hands the ranking: those its first selection
    // takes of the `keep` best.
    std::size_t selection_;
    // The least keys of kinds of deferred records, highest first, with
    // their numbers, and the floor they give once selection_ records count.
    std::vector<std::pair<EntrySortKey, std::size_t>> classes_;
    std::optional<EntrySortKey> floor_;
    std::vector<PhoneticCandidate> models_;
    // By model, unworded_keys' keys once made.
    std::vector<std::array<std::optional<std::array<EntrySortKey, 2>>, 2>> unworded_;
    // A buffer the runs are built in.
    std::vector<DictionaryHit> found_;
};

// What the lookup of every path shares.
struct LookupState {
    Engine& engine;
    std::span<const SchemeReading> readings;
    std::span<const std::size_t> reading_of;
    bool multi = false;
    bool any_complete = false;
    std::vector<sentence::viterbi::ToneMark> tones;
    // Whether any syllable carries a typed tone; without one every record's
    // agreement is 0 and is not worked out per record.
    bool any_tone = false;
    // The key of all the leading runs of each path looked up so far.
    std::vector<std::string> prefix_keys;
    UserWordSet user_words;
    std::vector<PhoneticCandidate> records;
    // Set when the ranking takes the records as one list: they pass through
    // it instead of going to `records` whole.
    BoundedRecords* bounded = nullptr;
    // For the only path of a plain pinyin input of one syllable, uncorrected,
    // or the first beside other readings of its letters: the typed letters
    // the choice scores read, apostrophes left out.
    std::optional<std::string> lone_input;
    // For that first path: the records of the later paths that were looked
    // up before it, which come after all of its own.
    std::span<const PhoneticCandidate> later_records;
    // The ranking's context, whose choice scores the lookup may need to
    // know are all 0.
    const ranking::PhoneticContext* context = nullptr;

    // Inlined where records are built: a call would copy each of them.
    [[gnu::always_inline]] void add(PhoneticCandidate record) {
        if (bounded != nullptr) {
            bounded->add(std::move(record));
        } else {
            records.push_back(std::move(record));
        }
    }

    std::uint64_t covered(std::size_t path, std::uint64_t sum, std::size_t count) const {
        if (!multi || count == 0) return sum;
        return reading_view::byte_offset_of_syllable(readings[reading_of[path]], sum + count - 1);
    }
};

// The lists of a path's leading runs, by the dictionary's place in the
// engine's list: leading[d][i] views dictionary d's words of the i-th run
// asked for, which `held` (shared with the cache) or `walked_lists` (of
// dictionaries that change while typing) hold.
struct LeadingLists {
    // Where each run's key ends in the key of them all, and the lengths of
    // the runs looked up.
    std::vector<std::size_t> ends;
    std::vector<std::size_t> lengths;
    struct Lists {
        std::vector<std::vector<std::span<const DictionaryHit>>> leading;
        std::vector<std::vector<SharedHits>> held;
        // The main dictionary's walked lists by run, none for a deferred one.
        std::vector<SharedHits> main_held;
        std::vector<std::vector<std::vector<DictionaryHit>>> walked_lists;
        // The dictionaries cached as one list a run.
        std::vector<const Dictionary*> group;
        // Their places in the engine's list.
        std::vector<std::size_t> group_places;
        // The runs whose main dictionary's words wait in the bounded
        // records, and the lengths of the others.
        std::vector<bool> deferred;
        std::vector<std::size_t> walked;
    } lists;

    // Ready for a path of `runs` runs over `dictionaries` dictionaries.
    void start(std::size_t dictionaries, std::size_t runs) {
        lists.leading.resize(dictionaries);
        for (std::vector<std::span<const DictionaryHit>>& each : lists.leading) each.clear();
        lists.held.resize(dictionaries);
        for (std::vector<SharedHits>& each : lists.held) each.clear();
        lists.main_held.clear();
        // Refilled by leading_runs_into, which keeps the lists' room.
        lists.walked_lists.resize(dictionaries);
        lists.group.clear();
        lists.group_places.clear();
        lists.deferred.assign(runs, false);
        lists.walked.clear();
    }

    // Lets go of the lists shared with the cache, which it may have dropped
    // meanwhile, and of much room for walked words.
    void release() {
        for (std::vector<SharedHits>& each : lists.held) each.clear();
        lists.main_held.clear();
        for (std::vector<std::vector<DictionaryHit>>& each : lists.walked_lists) bound_lists(each);
    }
};

// What a path is looked up with: its spellings, the alternatives of each
// and the dictionary's patterns, which view the alternatives' texts.
struct PathSetup {
    std::vector<Spelling> spellings;
    // The alternatives of the spellings as looked up: a typed complete last
    // syllable that others begin is looked up as a prefix.
    converting::SyllableAlternatives alternatives;
    Positions keys;
    // The leading words' cache keys of the path's runs (leading_keys_into).
    std::string leading_key;
    std::vector<std::size_t> leading_ends;
    FrontierKey frontier_key;
    // The lists of the path's leading runs, by dictionary (look_up_path).
    LeadingLists leading;
    // The spellings a complete last syllable stands for (look_up_path).
    std::vector<std::string> last_alternatives;

    // Rows beyond a long composition's are not kept for the next path.
    void release() {
        constexpr std::size_t kept_rows = 64;
        leading.release();
        if (keys.size() > kept_rows) *this = PathSetup();
    }
};

// Builds `setup` for `path`, reusing its buffers: a path no longer than
// the last one set up in them allocates nothing.
void set_up_path(const LookupState& state, const SyllablePath& path, PathSetup& setup) {
    parser::syllable_spellings_into(path, setup.spellings);
    // Typed xi also finds xian, xiang and the others it begins: the last
    // spelling is looked up as a prefix, and set back after, rather than
    // every spelling copied to be looked up.
    const bool as_prefix = state.readings.empty() && !path.empty() && path.back().complete &&
                           parser::trie::SyllableTrie::shared().prefix_ends(setup.spellings.back().first).continues;
    const bool typed_complete = !setup.spellings.empty() && setup.spellings.back().second;
    if (as_prefix) setup.spellings.back().second = false;
    converting::SyllableAlternatives::from_spellings_into(setup.alternatives, setup.spellings,
                                                         state.engine.fuzzy_rules);
    if (as_prefix) setup.spellings.back().second = typed_complete;
    // Made once per path: every lookup of the path reads them.
    setup.frontier_key.forget();
    Positions& keys = setup.keys;
    keys.resize(setup.alternatives.rows.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const sentence::viterbi::SourceRow& row = setup.alternatives.rows[i];
        keys[i].clear();
        for (const sentence::viterbi::SourceAlternative& alt : row.alternatives) {
            keys[i].push_back({alt.text, row.complete});
        }
    }
}

// A thread's PathSetup for one path at a time.
using BorrowedSetup = base::ThreadBorrowed<PathSetup>;

// The user's own words a path finds, unless it is inferior.
void add_user_words(const LookupState& state, const SyllablePath& path, const Positions& positions,
                    UserWordSet& out) {
    if (state.any_complete && !all_complete(path)) return;
    if (const Dictionary* table = state.engine.user_data->user_word_list(); table != nullptr) {
        for (const DictionaryHit& hit : table->lookup(positions, false)) {
            if (hit.complete) out.insert({std::string(hit.word), std::string(hit.key)});
        }
    }
}

// The keys of one dictionary that nine_key::lookup walks for one row of one
// syllable beginning with given letters: they lie together in the index.
struct LetterKeys {
    const Dictionary* dictionary = nullptr;
    std::size_t lo = 0;
    std::size_t hi = 0;
    // Whether its keys of more than one syllable give records too (not for
    // a dictionary asked for exact lengths, nor with the base disabled).
    bool longer = false;
};

std::vector<LetterKeys> letter_keys(const Engine& engine, std::string_view prefix) {
    const std::string_view letters = dictionary::pinyin::normalize_syllable(prefix);
    std::vector<LetterKeys> out;
    bool main = true;
    for (const DictionaryRef& ref : engine.dictionaries()) {
        const Dictionary* dict = ref.dictionary;
        if (dict == nullptr) continue;
        const bool exact_length = !main && dict->exact_only();
        main = false;
        const auto [lo, hi] = dict->prefix_range_sharing(letters, 0, 0, dict->key_count());
        out.push_back({dict, lo, hi, !exact_length && !dict->base_disabled()});
    }
    return out;
}

bool one_syllable(std::string_view key) { return key.find(' ') == std::string_view::npos; }

// The keys of [lo, hi) that are one syllable, in index order, and the
// slots of those and of the others.
struct KeyKinds {
    std::vector<std::uint32_t> one_syllable;
    std::size_t one_syllable_slots = 0;
    std::size_t longer_slots = 0;
};

// KeyKinds of a range whose keys all begin with the same first `shared`
// bytes. A key of one syllable comes first of those beginning with it, and
// the sorted index holds the others right after it: each first syllable's
// keys are passed in one search rather than read one by one.
KeyKinds key_kinds(const Dictionary& dict, std::size_t lo, std::size_t hi, std::size_t shared) {
    KeyKinds out;
    std::string longer;
    for (std::size_t t = lo; t < hi;) {
        const std::string_view key = dict.key_at(t);
        const std::size_t space = key.find(' ');
        std::size_t from = t;
        if (space == std::string_view::npos) {
            out.one_syllable.push_back(static_cast<std::uint32_t>(t));
            out.one_syllable_slots += dict.run_at(t).count;
            ++from;
        }
        longer.assign(key.substr(0, space));
        longer += ' ';
        const auto [begin, end] = dict.prefix_range_sharing(longer, shared, from, hi);
        t = begin == from ? std::max(from, end) : from;
    }
    const std::size_t slots = dict.run_slots(lo, hi);
    out.longer_slots = slots > out.one_syllable_slots ? slots - out.one_syllable_slots : 0;
    return out;
}

// The cached keys of the letter's range of the main dictionary, found on
// the range's first lone letter. A range asked for while the cache holds
// `max_ranges` takes the place of the one asked for least recently: no
// reference into the cache may be held across the call then.
LoneLetterKeys& lone_letter_keys(LoneLetterCache& cache, const LetterKeys& range,
                                 std::size_t max_ranges) {
    const Dictionary& dict = *range.dictionary;
    const LoneLetterCache::Seen seen = SeenDictionary::of(dict);
    if (cache.dictionary != seen) {
        cache.clear();
        cache.dictionary = seen;
    }
    const std::pair<std::size_t, std::size_t> place{range.lo, range.hi};
    if (cache.ranges.size() >= max_ranges && !cache.ranges.contains(place)) {
        cache.ranges.erase(std::min_element(cache.ranges.begin(), cache.ranges.end(), [](const auto& a, const auto& b) {
            return a.second.used < b.second.used;
        }));
    }
    auto [at, fresh] = cache.ranges.try_emplace(place);
    LoneLetterKeys& out = at->second;
    out.used = ++cache.clock;
    if (!fresh) return out;
    KeyKinds kinds = key_kinds(dict, range.lo, range.hi, 0);
    out.one_syllable = std::move(kinds.one_syllable);
    out.one_syllable_slots = kinds.one_syllable_slots;
    out.longer_slots = kinds.longer_slots;
    return out;
}

// The (key index, slot index) of the `n` best slots of the keys `each_key`
// visits (it calls its argument with each key index, ascending) by `key_of`
// their hits, best first, the earlier first among equals. `key_of` must
// read of a hit only its key, word, frequency, completeness and form, and
// tell the hits of one key apart only by frequency and then word length,
// without fuzzy penalty; `uniform` when it does not read the key either,
// when a slot's key is that of no word at frequency 0 given the slot's
// frequency (with_frequency) and word (with_word), and key_of is asked once.
// A letter's first query ranks thousands of slots of which it keeps a few
// hundred, so no slot's hit is built but for those fields, and once `n`
// are kept a slot whose frequency cannot lift even a word of no characters
// above the worst kept is passed by its frequency alone. Unless
// `best_first`, `out` comes by slot index, ascending.
template <class EachKey, class KeyOf>
void rank_slots(const Dictionary& dict, bool complete, std::size_t n, bool uniform, bool best_first,
                EachKey each_key, KeyOf key_of, std::vector<std::pair<std::uint32_t, std::uint32_t>>& out) {
    using Ranked = std::pair<EntrySortKey, std::pair<std::uint32_t, std::uint32_t>>;
    constexpr ranking::EntryKeyFirst better{};
    out.clear();
    if (n == 0) return;
    // Up to twice `n` kept, then cut to the `n` best, whose worst then bars
    // what cannot pass it: fewer steps than a heap of `n` for each slot.
    std::vector<Ranked> kept;
    kept.reserve(2 * n);
    std::optional<Ranked> worst;
    auto cut = [&] {
        std::nth_element(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(n - 1), kept.end(), better);
        kept.resize(n);
        worst = kept.back();
    };
    DictionaryHit hit;
    hit.complete = complete;
    hit.exact_only = dict.exact_only();
    // The key of a slot of no word, to which with_frequency gives each
    // slot's frequency: no word of its run keys above it.
    std::optional<EntrySortKey> unworded;
    each_key([&](std::size_t t) {
        const dictionary::KeyRun run = dict.run_at(t);
        if (run.count == 0) return;
        // Thousands of keys: one that no key_of reads is not looked up.
        if (!uniform || dict.base_disabled()) hit.key = dict.key_at(t);
        // As key_entries, which gives such a key nothing.
        if (dict.base_disabled() && !one_syllable(hit.key)) return;
        if (!uniform) unworded.reset();
        for (std::size_t s = run.first; s < run.first + run.count; ++s) {
            const dictionary::SlotRecord slot = dict.slot_at(s);
            const std::pair<std::uint32_t, std::uint32_t> place{static_cast<std::uint32_t>(t),
                                                                static_cast<std::uint32_t>(s)};
            if (!unworded && (worst || uniform)) {
                hit.word = {};
                hit.frequency = 0;
                unworded = key_of(hit);
            }
            if (worst) {
                if (!better(Ranked{with_frequency(*unworded, slot.frequency), place}, *worst)) continue;
            }
            hit.word = dict.word_text(slot);
            hit.frequency = slot.frequency;
            Ranked item{uniform ? with_word(with_frequency(*unworded, slot.frequency), hit.word) : key_of(hit), place};
            if (worst && !better(item, *worst)) continue;
            kept.push_back(item);
            if (kept.size() == 2 * n) {
                cut();
            } else if (!worst && kept.size() == n) {
                worst = *std::max_element(kept.begin(), kept.end(), better);
            }
        }
    });
    if (kept.size() > n) cut();
    if (best_first) {
        std::sort(kept.begin(), kept.end(), better);
    } else {
        std::sort(kept.begin(), kept.end(),
                  [](const Ranked& a, const Ranked& b) { return a.second.second < b.second.second; });
    }
    out.reserve(kept.size());
    for (const Ranked& item : kept) out.push_back(item.second);
}

// The `n` best of the longer slots of the keys `each_key` visits by the
// keys their records have while their words have no use count and their
// last syllables are all exact or all not, best first.
template <class EachKey>
void rank_longer(const Dictionary& dict, std::size_t n, EachKey each_key,
                 std::vector<std::pair<std::uint32_t, std::uint32_t>>& out) {
    PhoneticCandidate probe;
    rank_slots(
        dict, false, n, true, true, each_key,
        [&](const DictionaryHit& hit) {
            probe.hit = hit;
            return entry_sort_key(probe);
        },
        out);
}

// The first `n` of the range's longer slots in the order their keys have
// while their words have no use count (fewer when there are fewer), ranked
// on the first query that needs that many. Slots of the same dictionary
// differ in their keys then only by frequency and word length: a record of
// nothing else stands for them all.
const std::vector<std::pair<std::uint32_t, std::uint32_t>>& longer_ranked(const Dictionary& dict,
                                                                           const LetterKeys& range,
                                                                           LoneLetterKeys& keys, std::size_t n) {
    auto& ranked = keys.longer_ranked;
    if (ranked.size() >= std::min(n, keys.longer_slots)) return ranked;
    rank_longer(
        dict, n,
        [&](auto visit) {
            // The keys between those of one syllable.
            std::size_t next = 0;
            for (std::size_t t = range.lo; t < range.hi; ++t) {
                if (next < keys.one_syllable.size() && keys.one_syllable[next] == t) {
                    ++next;
                    continue;
                }
                visit(t);
            }
        },
        ranked);
    return ranked;
}

// The slots of the `n` best of the range's one-syllable slots by `key_of`
// their hits, the earlier first among equals (fewer when there are fewer),
// ascending; ranked anew when the last query asked for another number or
// under another `made_under`.
template <class KeyOf>
const std::vector<std::uint32_t>& shorter_taken(const Dictionary& dict, LoneLetterKeys& keys,
                                                const std::string& made_under, std::size_t n, KeyOf key_of) {
    if (keys.shorter_taken_count == n && keys.shorter_taken_for == made_under) return keys.shorter_taken;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ranked;
    rank_slots(
        dict, true, n, false, false,
        [&](auto visit) {
            for (const std::uint32_t t : keys.one_syllable) visit(t);
        },
        key_of, ranked);
    keys.shorter_taken.clear();
    keys.shorter_taken.reserve(ranked.size());
    for (const auto& at : ranked) keys.shorter_taken.push_back(at.second);
    keys.shorter_taken_count = n;
    keys.shorter_taken_for = made_under;
    return keys.shorter_taken;
}

// A word's mark among the range's slot marks: made for every slot of a
// letter's range, so of the cheap fingerprint.
std::uint16_t word_mark(std::string_view word) {
    return static_cast<std::uint16_t>(sentence::WordPresence::fingerprint(word) >> 48);
}

// The range's slot marks, made on the first query that needs them; empty
// when the runs of its keys do not follow each other in the slots.
const std::vector<std::uint16_t>& slot_marks(const Dictionary& dict, const LetterKeys& range, LoneLetterKeys& keys) {
    if (keys.marks_made) return keys.slot_marks;
    keys.marks_made = true;
    if (range.lo >= range.hi) return keys.slot_marks;
    keys.first_slot = dict.run_at(range.lo).first;
    std::size_t next = keys.first_slot;
    for (std::size_t t = range.lo; t < range.hi; ++t) {
        const dictionary::KeyRun run = dict.run_at(t);
        if (run.first != next) {
            keys.slot_marks.clear();
            keys.slot_marks.shrink_to_fit();
            return keys.slot_marks;
        }
        for (std::size_t s = run.first; s < run.first + run.count; ++s) {
            keys.slot_marks.push_back(word_mark(dict.word_text(dict.slot_at(s))));
        }
        next = run.first + run.count;
    }
    keys.slot_marks.shrink_to_fit();
    return keys.slot_marks;
}

// Marks of the words the store counted, in a table of 2^16 bits; false,
// with the table empty, when the store cannot tell which words it counted.
bool counted_marks(const UserDataStore& store, std::vector<std::uint64_t>& out) {
    out.assign(std::size_t{1} << 10, 0);
    const bool told = store.visit_counted_words([&](std::string_view word) {
        const std::uint16_t m = word_mark(word);
        out[m >> 6] |= std::uint64_t{1} << (m & 63);
    });
    if (!told) out.clear();
    return told;
}

bool has_mark(std::span<const std::uint64_t> counted, std::uint16_t m) {
    return (counted[m >> 6] >> (m & 63) & 1) != 0;
}

// Readies `runs` for the store's present counts; false when the store cannot
// tell when they rise.
bool ready_counted_runs(const Engine& engine, CountedRuns& runs) {
    const std::optional<std::uint64_t> generation = engine.user_data->use_count_generation();
    if (!generation) return false;
    const SeenDictionary seen = SeenDictionary::of(engine.main_dictionary);
    if (runs.generation != generation || runs.dictionary != seen) {
        runs.generation = generation;
        runs.dictionary = seen;
        const std::size_t words = (engine.main_dictionary.key_count() + 63) / 64;
        runs.looked.assign(words, 0);
        runs.counted.assign(words, 0);
    }
    return true;
}

// Whether the main dictionary's run of `key` holds a word with a use count,
// of ready `runs`; its words are asked for only the first time.
bool holds_counted(const Engine& engine, CountedRuns& runs, std::size_t key, std::vector<DictionaryHit>& found) {
    const std::size_t at = key >> 6;
    const std::uint64_t bit = std::uint64_t{1} << (key & 63);
    if ((runs.looked[at] & bit) != 0) return (runs.counted[at] & bit) != 0;
    found.clear();
    engine.main_dictionary.key_entries(key, true, found);
    const UserDataStore& store = *engine.user_data;
    const bool counted =
        std::any_of(found.begin(), found.end(), [&](const DictionaryHit& hit) { return store.use_count(hit.word) != 0; });
    runs.looked[at] |= bit;
    if (counted) runs.counted[at] |= bit;
    return counted;
}

// The range's slots (key index, slot index) whose marks are among the
// counted marks of the cache's current generation, ascending, found once
// per generation from the range's slot marks.
const std::vector<std::pair<std::uint32_t, std::uint32_t>>& marked_slots(const LetterKeys& range,
                                                                         LoneLetterKeys& keys,
                                                                         const LoneLetterCache& cache) {
    if (keys.marked_under == cache.counted_generation) return keys.marked;
    const Dictionary& dict = *range.dictionary;
    keys.marked.clear();
    const std::vector<std::uint16_t>& marks = keys.slot_marks;
    for (std::size_t i = 0; i < marks.size(); ++i) {
        if (!has_mark(cache.counted, marks[i])) continue;
        const std::size_t s = keys.first_slot + i;
        // The key whose run holds the slot: the last one beginning at or
        // before it (the runs follow each other).
        std::size_t lo = range.lo;
        std::size_t hi = range.hi;
        while (hi - lo > 1) {
            const std::size_t mid = lo + (hi - lo) / 2;
            (dict.run_at(mid).first <= s ? lo : hi) = mid;
        }
        keys.marked.emplace_back(static_cast<std::uint32_t>(lo), static_cast<std::uint32_t>(s));
    }
    keys.marked_under = cache.counted_generation;
    return keys.marked;
}

// The (key index, slot index) of the range's slots whose words have a use
// count, ascending: those of more than one syllable when `longer`, else
// those of one. Given the range's slot marks.
void learned_slots(const UserDataStore& store, const LetterKeys& range, LoneLetterKeys& keys,
                   const LoneLetterCache& cache, bool longer,
                   std::vector<std::pair<std::uint32_t, std::uint32_t>>& out) {
    const Dictionary& dict = *range.dictionary;
    for (const auto& at : marked_slots(range, keys, cache)) {
        if (one_syllable(dict.key_at(at.first)) == longer) continue;
        if (store.use_count(dict.word_text(dict.slot_at(at.second))) != 0) out.push_back(at);
    }
}

// Whether the ranking's choice scores are 0 for every record covering
// `covered` typed bytes, but for the user's words (of which the scores see
// the complete ones): nothing was chosen under any input, or under neither
// the typed letters they cover nor their raw key.
bool none_chosen_under(const LookupState& state, std::uint64_t covered) {
    const UserDataStore& store = *state.engine.user_data;
    if (!store.has_input_choices()) return true;
    const ranking::PhoneticContext* context = state.context;
    if (context == nullptr || context->multi || context->correction != nullptr) return false;
    const std::string stripped = text::strip_apostrophes(context->query_text);
    if (covered > stripped.size()) return true;
    const std::string input = stripped.substr(0, covered);
    return !store.has_choices_under(input) && !store.has_choices_under("^" + input);
}

// Whether two syllables are the same text. Compared bytewise in place: the
// library's comparison, once the unit holds many callers of it, is left a
// call, and a lookup tests the last syllable of every record it builds.
bool same_text(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::char_traits<char>::compare(a.data(), b.data(), a.size()) == 0;
}

// Room for `more` records, grown as push_back grows it: reserved exactly,
// the records of every path before would move again with each path.
void make_room(std::vector<PhoneticCandidate>& records, std::size_t more) {
    const std::size_t need = records.size() + more;
    if (need > records.capacity()) records.reserve(std::max(need, 2 * records.capacity()));
}

bool is_among(std::string_view syllable, const std::vector<std::string>& texts) {
    return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return same_text(t, syllable); });
}

void look_up_path(LookupState& state, std::size_t index, const SyllablePath& path) {
    if (path.empty()) return;
    Engine& engine = state.engine;
    const BorrowedSetup borrowed;
    PathSetup& setup = *borrowed;
    set_up_path(state, path, setup);
    const std::vector<Spelling>& spellings = setup.spellings;
    const std::size_t last = spellings.size() - 1;
    const bool last_complete = path.back().complete;
    const converting::SyllableAlternatives& alternatives = setup.alternatives;
    const bool any_alternative = std::any_of(alternatives.rows.begin(), alternatives.rows.end(),
                                             [](const auto& row) { return row.alternatives.size() >= 2; });
    const Positions& keys = setup.keys;
    const std::uint64_t abbreviations = incomplete_before(spellings, last);

    const bool inferior = state.any_complete && !all_complete(path);
    add_user_words(state, path, keys, state.user_words);
    std::vector<std::string>& last_alternatives = setup.last_alternatives;
    last_alternatives.clear();
    if (last_complete) fuzzy::expand_syllable_into(engine.fuzzy_rules, spellings[last].first, true, last_alternatives);

    const std::uint64_t letters = spelling_bytes(spellings, spellings.size());
    const std::uint64_t covered = state.covered(index, letters, spellings.size());
    std::vector<std::string_view> reading;
    // Nothing chosen yet: no word has a use count to ask for.
    const bool any_counted = engine.user_data->has_use_counts();
    // `uncounted`: the word is known to have no use count.
    auto record_of = [&](const DictionaryHit& hit, bool uncounted = false) {
        // The fuzzy costs read every syllable, the last syllable's test one.
        std::optional<std::string_view> at_last;
        if (any_alternative) {
            split_reading(hit.key, reading);
            if (last < reading.size()) at_last = reading[last];
        } else if (last_complete) {
            at_last = syllable_at(hit.key, last);
        }
        bool last_exact = false;
        bool via_alternative = false;
        if (last_complete && at_last) {
            if (same_text(*at_last, spellings[last].first)) {
                last_exact = true;
            } else if (is_among(*at_last, last_alternatives)) {
                last_exact = true;
                via_alternative = true;
            }
        }
        double penalty = 0.0;
        if (any_alternative) {
            const PenaltyParts parts = fuzzy_cost(alternatives, reading, last);
            penalty = parts.sum;
            if (via_alternative && parts.last_unpenalised) penalty += ln2;
        }
        PhoneticCandidate record;
        record.hit = hit;
        record.covered = covered;
        record.abbreviations = abbreviations;
        record.fuzzy_penalty = penalty;
        record.use_count = uncounted || !any_counted ? 0 : engine.user_data->use_count(hit.word);
        if (record.use_count == 0 && hit.complete && !inferior && has_user_word(state.user_words, hit.word, hit.key)) {
            record.use_count = 1;
        }
        record.last_exact = last_exact;
        record.inferior = inferior;
        record.tone_agreement = state.any_tone ? tone_agreement(hit.word, hit.key, state.tones) : 0;
        return record;
    };
    // A lone letter begins tens of thousands of words, nearly all of more
    // than one syllable, of which the ranking can take only a few: those
    // are counted, and only the best few become records.
    bool selected = false;
    if (state.lone_input && state.bounded != nullptr && spellings.size() == 1 && !any_alternative &&
        keys.size() == 1 && keys.front().size() == 1 && (!keys.front().front().exact || last_complete)) {
        const std::string input = state.lone_input->substr(0, std::min<std::size_t>(covered, state.lone_input->size()));
        const UserDataStore& store = *engine.user_data;
        if (!store.has_choices_under(input) && !store.has_choices_under("^" + input)) {
            // A syllable typed whole that begins no other (its key is
            // exact) is a range of its own: the keys its letters begin are
            // those whose first syllable it is.
            const bool syllable_range = keys.front().front().exact;
            const std::vector<LetterKeys> ranges = letter_keys(engine, keys.front().front().syllable);
            const std::size_t cap = 2 * kept_records();
            // The main dictionary's keys of the letter come from the cache;
            // the others (the user's words among them, which change while
            // typing) are few and walked.
            const bool letter = !last_complete || spellings[last].first.size() == 1;
            auto cache = letter ? engine.lone_letters.borrow() : engine.lone_syllables.borrow();
            const std::size_t max_ranges = letter ? LoneLetterCache::max_letters : LoneLetterCache::max_syllables;
            LoneLetterKeys* cached = nullptr;
            if (!ranges.empty() && ranges.front().dictionary == &engine.main_dictionary) {
                cached = &lone_letter_keys(*cache, ranges.front(), max_ranges);
            }
            // With use counts: the marks of the words the store counted,
            // when it can tell them and the range's slots have marks. A slot
            // of the range whose mark is not among them has no use count,
            // which is then not asked for.
            std::vector<std::uint64_t> counted;
            const std::vector<std::uint16_t>* marks = nullptr;
            if (cached != nullptr && store.has_use_counts() && counted_marks(store, counted)) {
                marks = &slot_marks(*ranges.front().dictionary, ranges.front(), *cached);
                if (marks->empty()) marks = nullptr;
                if (cache->counted != counted) {
                    cache->counted = std::move(counted);
                    ++cache->counted_generation;
                }
            }
            const std::vector<std::uint64_t>& counted_now = cache->counted;
            auto uncounted = [&](std::size_t d, std::size_t s) {
                return d == 0 && marks != nullptr && !has_mark(counted_now, (*marks)[s - cached->first_slot]);
            };
            // While no word has a use count and the user has no words, a
            // record of the main dictionary's one-syllable slots is what the
            // typed letters make of its slot alone: the cached order of them
            // selects them before they are built.
            const bool unlearned = cached != nullptr && !store.has_use_counts() && !state.any_tone &&
                                   state.user_words.empty() && state.bounded->user_words().empty();
            // With use counts whose words the marks tell: the slots of none
            // are as without counts, and each learned one ranks above them
            // all (a use count weighs above any frequency), so the cached
            // order still selects, among the learned ones and its own best.
            const bool learned_static = cached != nullptr && marks != nullptr && !state.any_tone &&
                                        state.user_words.empty() && state.bounded->user_words().empty();
            const bool static_shorter = unlearned || learned_static;
            std::vector<ArrivedRecord> shorter;
            std::vector<DictionaryHit> found;
            std::size_t longer = 0;
            auto add_shorter = [&](std::vector<ArrivedRecord>& into, std::size_t d, std::size_t t) {
                const Dictionary& dict = *ranges[d].dictionary;
                found.clear();
                dict.key_entries(t, true, found);
                const std::size_t first = dict.run_at(t).first;
                for (std::size_t i = 0; i < found.size(); ++i) {
                    into.push_back({{d, t, first + i}, record_of(found[i], unlearned || uncounted(d, first + i))});
                }
            };
            for (std::size_t d = 0; d < ranges.size(); ++d) {
                const LetterKeys& r = ranges[d];
                if (d == 0 && cached != nullptr) {
                    if (!static_shorter) {
                        for (const std::uint32_t t : cached->one_syllable) add_shorter(shorter, d, t);
                    }
                    if (r.longer) longer = std::min(cap, longer + cached->longer_slots);
                    continue;
                }
                for (std::size_t t = r.lo; t < r.hi; ++t) {
                    if (one_syllable(r.dictionary->key_at(t))) {
                        add_shorter(shorter, d, t);
                    } else if (r.longer && longer < cap) {
                        longer = std::min(cap, longer + r.dictionary->run_at(t).count);
                    }
                }
            }
            // The main dictionary's longer slots of learned words, when the
            // store can tell which words it counted: beside them the cached
            // order of the others is still the order of their keys.
            std::vector<std::pair<std::uint32_t, std::uint32_t>> learned;
            bool learned_known = !store.has_use_counts();
            if (!learned_known && marks != nullptr && !state.any_tone && ranges.front().longer) {
                learned_slots(store, ranges.front(), *cached, *cache, true, learned);
                learned_known = true;
            }
            // A fuzzy spelling of a complete last syllable would make keys
            // of other first syllables exact too.
            const bool exact_alone =
                std::all_of(last_alternatives.begin(), last_alternatives.end(),
                            [&](const std::string& alternative) { return same_text(alternative, spellings[last].first); });
            const bool in_static_order = cached != nullptr && !state.any_tone && learned_known && exact_alone;
            // The main dictionary's longer slots, unlearned, that can be
            // among the `n` best of them, in the order of their keys while
            // nothing is learned: those beginning with a complete last
            // syllable, which it puts above the letter's others and which
            // the cached order does not tell apart, are ranked apart; the
            // cached order's first `n` hold the best of the others.
            auto static_order = [&](std::size_t n) {
                const LetterKeys& r = ranges.front();
                std::pair<std::size_t, std::size_t> exact{0, 0};
                std::vector<std::pair<std::uint32_t, std::uint32_t>> order;
                // The slots beginning with the last syllable that were ranked.
                std::size_t exact_ranked = 0;
                auto take = [&](const std::vector<std::pair<std::uint32_t, std::uint32_t>>& ranked, bool skip_exact) {
                    if (!skip_exact) exact_ranked = ranked.size();
                    for (std::size_t j = 0; j < std::min(n, ranked.size()); ++j) {
                        const std::uint32_t t = ranked[j].first;
                        if (skip_exact && t >= exact.first && t < exact.second) continue;
                        if (std::binary_search(learned.begin(), learned.end(), ranked[j])) continue;
                        order.push_back(ranked[j]);
                    }
                };
                // A syllable's own range: every longer key begins with the
                // syllable, and the range's order is theirs.
                if (syllable_range) {
                    take(longer_ranked(*r.dictionary, r, *cached, n), false);
                    return order;
                }
                if (last_complete) {
                    exact = r.dictionary->prefix_range_sharing(std::string(spellings[last].first) + ' ', 0, r.lo, r.hi);
                }
                if (exact.first < exact.second) {
                    // Kept as a range of its own while the cache has room
                    // (it is not made room for: `cached` lives in it).
                    const LetterKeys whole{r.dictionary, exact.first, exact.second, r.longer};
                    if (cache->ranges.size() < max_ranges || cache->ranges.contains({exact.first, exact.second})) {
                        take(longer_ranked(*r.dictionary, whole, lone_letter_keys(*cache, whole, max_ranges), n),
                             false);
                    } else {
                        std::vector<std::pair<std::uint32_t, std::uint32_t>> ranked;
                        rank_longer(
                            *r.dictionary, n,
                            [&](auto visit) {
                                for (std::size_t t = exact.first; t < exact.second; ++t) visit(t);
                            },
                            ranked);
                        take(ranked, false);
                    }
                }
                // `n` of those rank above every other slot of the letter: the
                // letter's whole range, a pass over them again, gives none.
                if (exact_ranked < n) take(longer_ranked(*r.dictionary, r, *cached, n), true);
                return order;
            };
            // The best `n` longer records by the key, the earlier first among
            // equals, in the order they came. Their keys differ from record
            // to record only by the word's use count, frequency and length.
            auto best_longer = [&](std::size_t n) {
                // The worst kept on top: the lower key, the later among
                // equals. Each kept one carries its slot's hit, so that no
                // run is read twice.
                using Ranked = std::pair<EntrySortKey, ArrivedHit>;
                constexpr ranking::EntryKeyFirst better{};
                std::vector<DictionaryHit> slots;
                // The main dictionary's slots in the cached order that are
                // not learned have no use count.
                auto known_uncounted = [&](const Arrival& at) {
                    return at.dictionary == 0 && in_static_order &&
                           !std::binary_search(learned.begin(), learned.end(),
                                               std::pair<std::uint32_t, std::uint32_t>(at.key, at.slot));
                };
                // The cached order comes best first by the records' keys as
                // well: those differ from slot to slot only by frequency and
                // word length, and the slots beginning with a complete last
                // syllable, which come first, rank above all the others.
                // Past its first `n` none of the main dictionary's other
                // slots can be among the `n` best, so those are read first,
                // in that order, and need no heap. A letter such as "e"
                // takes nearly a thousand; offered to the heap, twice as
                // many were read and each cost more to offer than to read.
                // Only the slot is read: a run may hold hundreds.
                auto read_slot = [&](std::size_t d, std::size_t t, std::size_t s) -> const DictionaryHit* {
                    const Dictionary& dict = *ranges[d].dictionary;
                    const std::size_t first = dict.run_at(t).first;
                    if (s < first) return nullptr;
                    slots.clear();
                    dict.key_entries(t, false, s - first, 1, slots);
                    return slots.empty() ? nullptr : &slots.front();
                };
                std::vector<ArrivedRecord> in_order;
                std::vector<EntrySortKey> in_order_keys;
                if (in_static_order && ranges.front().longer) {
                    for (const auto& [t, s] : static_order(n)) {
                        if (in_order.size() == n) break;
                        const DictionaryHit* hit = read_slot(0, t, s);
                        if (hit == nullptr) continue;
                        in_order.emplace_back(Arrival{0, t, s}, record_of(*hit, true));
                        in_order_keys.push_back(entry_sort_key(in_order.back().record));
                    }
                }
                // The other dictionaries' slots and the learned ones go to
                // the heap; those the cached order's `n` all rank above
                // cannot be among the best.
                std::vector<Ranked> heap;
                heap.reserve(n);
                const bool bounded = n != 0 && in_order.size() == n;
                auto kept_above = [&](const EntrySortKey& key, const Arrival& at) {
                    if (heap.size() == n && !ranks_above(key, at, heap.front().first, heap.front().second.arrival)) {
                        return false;
                    }
                    return !bounded || ranks_above(key, at, in_order_keys.back(), in_order.back().arrival);
                };
                auto offer = [&](const EntrySortKey& key, const Arrival& at, const DictionaryHit& hit) {
                    if (bounded && !kept_above(key, at)) return;
                    base::offer_to_heap(heap, n, Ranked{key, {at, hit}}, better);
                };
                auto offer_slot = [&](std::size_t d, std::size_t t, std::size_t s) {
                    const DictionaryHit* hit = read_slot(d, t, s);
                    if (hit == nullptr) return;
                    const Arrival at{d, t, s};
                    offer(entry_sort_key(record_of(*hit, known_uncounted(at))), at, *hit);
                };
                for (std::size_t d = 0; d < ranges.size(); ++d) {
                    const LetterKeys& r = ranges[d];
                    if (!r.longer) continue;
                    // Unless the last syllable is complete, a record of no
                    // word reads nothing of its key: one stands for all the
                    // dictionary's keys.
                    std::optional<EntrySortKey> any_unworded;
                    if (d == 0 && in_static_order) {
                        // Every learned slot ranks above every other, which
                        // keep their order.
                        for (const auto& [t, s] : learned) offer_slot(d, t, s);
                        continue;
                    }
                    for (std::size_t t = r.lo; t < r.hi; ++t) {
                        if (one_syllable(r.dictionary->key_at(t))) continue;
                        // Once `n` are kept, while no word has a use count, a
                        // key's records differ in their keys only by frequency
                        // and word length: a key (or slot) whose frequency
                        // cannot lift even a word of no characters above the
                        // worst kept, which came before it, is passed unread.
                        const dictionary::KeyRun run = r.dictionary->run_at(t);
                        std::optional<EntrySortKey> unworded;
                        auto passes = [&](std::uint32_t frequency, const Arrival& at) {
                            return !unworded || kept_above(with_frequency(*unworded, frequency), at);
                        };
                        if (!any_counted && !state.any_tone && n != 0 && (heap.size() == n || bounded) &&
                            run.count != 0) {
                            DictionaryHit bare;
                            if (any_unworded) {
                                unworded = any_unworded;
                            } else {
                                bare.key = r.dictionary->key_at(t);
                                bare.exact_only = r.dictionary->exact_only();
                                unworded = entry_sort_key(record_of(bare, true));
                                if (!last_complete && !any_alternative) any_unworded = unworded;
                            }
                            if (!passes(r.dictionary->best_frequency(run), {d, t, run.first})) continue;
                        }
                        slots.clear();
                        r.dictionary->key_entries(t, false, slots);
                        if (slots.empty()) continue;
                        const std::size_t first = run.first;
                        PhoneticCandidate probe = record_of(slots.front());
                        for (std::size_t i = 0; i < slots.size(); ++i) {
                            if (!passes(slots[i].frequency, {d, t, first + i})) continue;
                            probe.hit = slots[i];
                            probe.use_count = engine.user_data->use_count(slots[i].word);
                            offer(entry_sort_key(probe), {d, t, first + i}, slots[i]);
                        }
                    }
                }
                return merged_best(heap, in_order, in_order_keys, n, [&](const ArrivedHit& item) {
                    return record_of(item.hit, known_uncounted(item.arrival));
                });
            };
            if (static_shorter && shorter.empty()) {
                const Dictionary& dict = *ranges.front().dictionary;
                // The slots of the learned words of one syllable.
                std::vector<std::uint32_t> learned_shorter;
                if (learned_static) {
                    std::vector<std::pair<std::uint32_t, std::uint32_t>> at;
                    learned_slots(store, ranges.front(), *cached, *cache, false, at);
                    for (const auto& [t, slot] : at) learned_shorter.push_back(slot);
                }
                // What the typed letters give every record alike.
                std::string made_under = std::to_string(covered) + ' ' + std::to_string(abbreviations) +
                                         (inferior ? " i" : " -") + (dict.exact_only() ? "e" : "-") +
                                         (last_complete ? " c " : " p ") + spellings[last].first;
                for (const std::string& alternative : last_alternatives) made_under += ' ' + alternative;
                auto main_shorter = [&](std::size_t n) {
                    std::vector<ArrivedRecord> out;
                    out.reserve(std::min(n, cached->one_syllable_slots));
                    if (n >= cached->one_syllable_slots) {
                        for (const std::uint32_t t : cached->one_syllable) add_shorter(out, 0, t);
                        return out;
                    }
                    const std::vector<std::uint32_t>* taken =
                        &shorter_taken(dict, *cached, made_under, n, [&](const DictionaryHit& hit) {
                            return entry_sort_key(record_of(hit, true));
                        });
                    // A slot of the `n` best is learned or among the `n`
                    // best without counts: any other has `n` of those above.
                    std::vector<std::uint32_t> with_learned;
                    if (!learned_shorter.empty()) {
                        std::set_union(taken->begin(), taken->end(), learned_shorter.begin(), learned_shorter.end(),
                                       std::back_inserter(with_learned));
                        taken = &with_learned;
                    }
                    auto is_learned = [&](std::uint32_t s) {
                        return !learned_shorter.empty() &&
                               std::binary_search(learned_shorter.begin(), learned_shorter.end(), s);
                    };
                    // The taken slots of a key's run are read in one piece,
                    // from the first of them to the last.
                    for (const std::uint32_t t : cached->one_syllable) {
                        const dictionary::KeyRun run = dict.run_at(t);
                        const auto begin = std::lower_bound(taken->begin(), taken->end(), run.first);
                        const auto end = std::lower_bound(begin, taken->end(), run.first + run.count);
                        if (begin == end) continue;
                        const std::uint32_t from = *begin;
                        found.clear();
                        dict.key_entries(t, true, from - run.first, *(end - 1) - from + 1, found);
                        for (auto it = begin; it != end; ++it) {
                            const std::size_t at = *it - from;
                            if (at < found.size()) {
                                out.push_back({{0, t, *it}, record_of(found[at], !is_learned(*it))});
                            }
                        }
                    }
                    keep_best_in_order(out, n);
                    return out;
                };
                // The later paths' records looked up before this one come
                // after all of its own, the complete ones among its words of
                // one syllable and the others among its longer ones: the `n`
                // best of either kind are among this path's `n` best and
                // those.
                const std::span<const PhoneticCandidate> later = state.later_records;
                std::size_t later_complete = 0;
                std::size_t later_regular = 0;
                for (const PhoneticCandidate& r : later) {
                    later_complete += r.hit.complete ? 1 : 0;
                    later_regular += r.hit.complete && !r.hit.exact_only ? 1 : 0;
                }
                auto with_later = [&](std::vector<ArrivedRecord> own, bool complete, std::size_t n) {
                    if (later.empty()) return own;
                    for (std::size_t k = 0; k < later.size(); ++k) {
                        if (later[k].hit.complete == complete) own.push_back({{later_arrival, 0, k}, later[k]});
                    }
                    keep_best_in_order(own, n);
                    return own;
                };
                const std::size_t count = cached->one_syllable_slots;
                selected = state.bounded->add_selected_unchosen(
                    count + later_complete, (dict.exact_only() ? 0 : count) + later_regular,
                    std::min(cap, longer + (later.size() - later_complete)),
                    [&](std::size_t n) { return with_later(main_shorter(std::min(n, count)), true, n); },
                    [&](std::size_t n) { return with_later(best_longer(n), false, n); });
            }
            if (!selected && static_shorter && !state.bounded->expects_later()) {
                std::vector<ArrivedRecord> all;
                for (const std::uint32_t t : cached->one_syllable) add_shorter(all, 0, t);
                all.insert(all.end(), std::make_move_iterator(shorter.begin()), std::make_move_iterator(shorter.end()));
                shorter = std::move(all);
            }
            if (!selected && !state.bounded->expects_later()) {
                selected = state.bounded->add_selected(shorter, longer, best_longer);
            }
        }
    }
    // Of a long list the bounded records keep a few thousand: the main
    // dictionary's runs wait there, each under the best key its slots can
    // give, while every record of a run differs from the others only by its
    // slot (its word's frequency and length), and are built only if some of
    // them can be kept. Runs the user may have chosen from are built as they
    // come; a run holding a word with a use count waits under the key the
    // largest count could give it.
    const Dictionary& main = engine.main_dictionary;
    // The largest use count, 0 without any; none when the store cannot tell
    // it or when its counts rise, and nothing waits then.
    std::optional<std::uint32_t> count_bound = any_counted ? engine.user_data->use_count_bound() : 0;
    if (any_counted && !engine.user_data->use_count_generation()) count_bound.reset();
    // Out of line: inlined, it would leave look_up_path too large for the
    // building of its records to stay inlined.
    // False, with nothing added, for a list too short to drop anything,
    // which comes as any other.
    auto defer_main_runs = [&]() __attribute__((noinline)) {
        // The other dictionaries as nine_key::lookup asks them, record by
        // record: the user's words among them change while typing.
        auto add_other_dictionaries = [&] {
            const auto dictionaries = engine.dictionaries();
            std::vector<DictionaryHit> buffer;
            for (std::size_t d = 1; d < dictionaries.size(); ++d) {
                const Dictionary* dict = dictionaries[d].dictionary;
                if (dict == nullptr || dict->key_count() == 0) continue;
                dict->lookup_in_batches(keys, dict->exact_only(), lookup_batch, buffer,
                                        [&](std::span<const DictionaryHit> hits) {
                                            for (const DictionaryHit& hit : hits) state.add(record_of(hit));
                                        });
            }
        };
        PhoneticCandidate model;
        model.covered = covered;
        model.abbreviations = abbreviations;
        model.inferior = inferior;
        model.hit.exact_only = main.exact_only();
        // The readings of the user's words, whose records count as used or
        // chosen when their key is complete.
        std::unordered_set<std::string_view> user_readings;
        for (const ranking::UserWord& w : state.user_words) user_readings.insert(w.reading);
        for (const ranking::UserWord& w : state.bounded->user_words()) user_readings.insert(w.reading);
        // The key of a run's best record by whether it is complete and its
        // last syllable exact, for frequency 0, no use count unless `counted`
        // and the word left empty (no word ranks above one of no
        // characters); the least it can be, with a word too long to be told
        // from longer ones.
        std::optional<EntrySortKey> unweighted[2][2][2][2];
        static const std::string longest(255, 'x');
        auto key_of = [&](bool complete, bool last_exact, bool least, std::uint32_t frequency,
                          bool counted = false) {
            std::optional<EntrySortKey>& key = unweighted[complete][last_exact][least][counted];
            if (!key) {
                PhoneticCandidate best = model;
                best.hit.complete = complete;
                best.last_exact = last_exact;
                if (least) best.hit.word = longest;
                if (counted) best.use_count = *count_bound;
                key = entry_sort_key(best);
            }
            return with_frequency(*key, frequency);
        };
        // Once the list is sure to be long and holds enough records above
        // the best this path's keys can give, their runs are not looked for.
        if (user_readings.empty() &&
            state.bounded->beneath(key_of(true, true, false, std::numeric_limits<std::uint32_t>::max(), true))) {
            add_other_dictionaries();
            return true;
        }
        // One row of letters beginning a syllable, none of them any user
        // word's: its keys are the letters' range of the index, whose slots
        // of one syllable and of more the letters' cached keys have counted,
        // so that no run is read to count them. When the letters are a whole
        // syllable too, the keys whose syllable is just that one lie together
        // at the range's start, and no key is split to tell them; the
        // range's keys are then counted here, as the cache, made for the
        // few letters that begin syllables, would start again for all the
        // syllables typed.
        const std::string_view typed = spellings[last].first;
        const bool typed_alone = !last_complete || (dictionary::pinyin::normalize_syllable(typed) == typed &&
                                                    std::all_of(last_alternatives.begin(), last_alternatives.end(),
                                                                [&](const std::string& a) { return a == typed; }));
        if (keys.size() == 1 && keys.front().size() == 1 && !keys.front().front().exact && typed_alone &&
            user_readings.empty() && (!last_complete || same_text(keys.front().front().syllable, typed))) {
            const std::vector<LetterKeys> ranges = letter_keys(engine, keys.front().front().syllable);
            if (!ranges.empty() && ranges.front().dictionary == &main) {
                const LetterKeys& r = ranges.front();
                KeyKinds kinds;
                if (!last_complete) {
                    auto cache = engine.lone_letters.borrow();
                    const LoneLetterKeys& cached = lone_letter_keys(*cache, r, LoneLetterCache::max_letters);
                    kinds = KeyKinds{cached.one_syllable, cached.one_syllable_slots, cached.longer_slots};
                } else {
                    kinds = key_kinds(main, r.lo, r.hi, typed.size());
                }
                if (!state.bounded->is_selected_from(kinds.longer_slots + kinds.one_syllable_slots)) return false;
                // [exact_lo, exact_hi): the keys of the typed syllable, the
                // syllable alone first, then those it begins.
                std::size_t exact_lo = r.lo;
                std::size_t exact_hi = r.lo;
                std::size_t of_kind[2][2] = {};
                if (last_complete) {
                    const bool alone = r.lo < r.hi && same_text(main.key_at(r.lo), typed);
                    const auto [lo, hi] = main.prefix_range_sharing(std::string(typed) + ' ', typed.size(), r.lo, r.hi);
                    exact_lo = alone ? r.lo : lo;
                    exact_hi = hi;
                    if (alone) of_kind[true][true] = main.run_at(r.lo).count;
                    for (std::size_t t = lo; t < hi; ++t) of_kind[false][true] += main.run_at(t).count;
                }
                of_kind[true][false] = kinds.one_syllable_slots - of_kind[true][true];
                of_kind[false][false] = kinds.longer_slots - of_kind[false][true];
                const std::uint32_t model_index = state.bounded->add_model(model);
                state.bounded->defer_records(kinds.longer_slots + kinds.one_syllable_slots);
                EntrySortKey ceiling[2][2][2];
                for (const bool complete : {false, true}) {
                    for (const bool last_exact : {false, true}) {
                        for (const bool counted : {false, true}) {
                            ceiling[complete][last_exact][counted] =
                                key_of(complete, last_exact, false, std::numeric_limits<std::uint32_t>::max(), counted);
                        }
                        if (of_kind[complete][last_exact] == 0) continue;
                        state.bounded->count_least(key_of(complete, last_exact, true, 0),
                                                   of_kind[complete][last_exact]);
                    }
                }
                auto all_beneath = [&] {
                    for (const bool complete : {false, true}) {
                        for (const bool last_exact : {false, true}) {
                            if (of_kind[complete][last_exact] != 0 &&
                                !state.bounded->beneath(ceiling[complete][last_exact][any_counted])) {
                                return false;
                            }
                        }
                    }
                    return true;
                };
                if (!all_beneath()) {
                    std::optional<decltype(engine.counted_runs.borrow())> counted_runs;
                    if (any_counted) {
                        counted_runs.emplace(engine.counted_runs.borrow());
                        ready_counted_runs(engine, **counted_runs);
                    }
                    std::vector<DictionaryHit> found;
                    std::size_t next = 0;
                    for (std::size_t t = r.lo; t < r.hi; ++t) {
                        const bool complete = next < kinds.one_syllable.size() && kinds.one_syllable[next] == t;
                        next += complete ? 1 : 0;
                        const bool last_exact = t >= exact_lo && t < exact_hi;
                        if (state.bounded->beneath(ceiling[complete][last_exact][any_counted])) continue;
                        const bool counted = counted_runs && holds_counted(engine, **counted_runs, t, found);
                        if (any_counted && !counted && state.bounded->beneath(ceiling[complete][last_exact][false])) {
                            continue;
                        }
                        const dictionary::KeyRun run = main.run_at(t);
                        state.bounded->defer(main, t, complete, last_exact, run.count, model_index,
                                             key_of(complete, last_exact, false, main.best_frequency(run), counted),
                                             counted ? engine.user_data.get() : nullptr);
                    }
                }
                add_other_dictionaries();
                return true;
            }
        }
        std::vector<dictionary::KeyMatch> matches;
        main.lookup_keys_into(keys, false, matches);
        std::vector<dictionary::KeyRun> runs;
        runs.reserve(matches.size());
        std::size_t records = 0;
        for (const dictionary::KeyMatch& m : matches) records += runs.emplace_back(main.run_at(m.key)).count;
        if (!state.bounded->is_selected_from(records)) return false;
        const std::uint32_t model_index = state.bounded->add_model(model);
        // Whether each match's last syllable is exact, or that it holds a
        // user word's reading and is built now; the deferred records of each
        // kind of key.
        constexpr std::uint8_t built_now = 2;
        constexpr std::uint8_t counted_run = 4;
        std::vector<std::uint8_t> kinds(matches.size(), 0);
        std::size_t of_kind[2][2] = {};
        std::size_t deferred = 0;
        std::vector<DictionaryHit> found;
        std::optional<decltype(engine.counted_runs.borrow())> counted_runs;
        if (any_counted) {
            counted_runs.emplace(engine.counted_runs.borrow());
            ready_counted_runs(engine, **counted_runs);
        }
        for (std::size_t i = 0; i < matches.size(); ++i) {
            const dictionary::KeyMatch& m = matches[i];
            if (m.complete && !inferior && !user_readings.empty() && user_readings.contains(main.key_at(m.key))) {
                kinds[i] = built_now;
                continue;
            }
            bool last_exact = false;
            // Thousands of keys a keystroke: only the last syllable is read.
            if (last_complete) {
                const std::optional<std::string_view> at_last = syllable_at(main.key_at(m.key), last);
                last_exact =
                    at_last && (same_text(*at_last, spellings[last].first) || is_among(*at_last, last_alternatives));
            }
            kinds[i] = (last_exact ? 1 : 0) |
                       (counted_runs && holds_counted(engine, **counted_runs, m.key, found) ? counted_run : 0);
            of_kind[m.complete][last_exact] += runs[i].count;
            deferred += runs[i].count;
        }
        // Every record of a kind has at least the key of its kind at
        // frequency 0: enough of a higher kind leave the runs of the lower
        // ones out without reading their slots.
        state.bounded->defer_records(deferred);
        EntrySortKey ceiling[2][2];
        EntrySortKey counted_ceiling[2][2];
        for (const bool complete : {false, true}) {
            for (const bool last_exact : {false, true}) {
                ceiling[complete][last_exact] =
                    key_of(complete, last_exact, false, std::numeric_limits<std::uint32_t>::max());
                counted_ceiling[complete][last_exact] =
                    key_of(complete, last_exact, false, std::numeric_limits<std::uint32_t>::max(), true);
                if (of_kind[complete][last_exact] == 0) continue;
                state.bounded->count_least(key_of(complete, last_exact, true, 0), of_kind[complete][last_exact]);
            }
        }
        counted_runs.reset();
        for (std::size_t i = 0; i < matches.size(); ++i) {
            const dictionary::KeyMatch& m = matches[i];
            if (kinds[i] == built_now) {
                found.clear();
                main.key_entries(m.key, m.complete, found);
                for (const DictionaryHit& hit : found) state.add(record_of(hit));
                continue;
            }
            const bool last_exact = (kinds[i] & 1) != 0;
            const bool counted = (kinds[i] & counted_run) != 0;
            if (state.bounded->beneath(counted ? counted_ceiling[m.complete][last_exact]
                                               : ceiling[m.complete][last_exact])) {
                continue;
            }
            state.bounded->defer(main, m.key, m.complete, last_exact, runs[i].count, model_index,
                                 key_of(m.complete, last_exact, false, main.best_frequency(runs[i]), counted),
                                 counted ? engine.user_data.get() : nullptr);
        }
        add_other_dictionaries();
        return true;
    };
    if (!selected && state.bounded != nullptr && state.bounded->can_defer() && !any_alternative &&
        !state.any_tone && !main.base_disabled() && count_bound && none_chosen_under(state, covered) &&
        defer_main_runs()) {
    } else if (!selected && state.bounded != nullptr) {
        // The bounded list keeps a few hundred of what may be tens of
        // thousands: they come in batches, never all at once.
        nine_key::lookup_rows_in_batches(engine, keys, [&](std::span<const DictionaryHit> hits) {
            for (const DictionaryHit& hit : hits) state.add(record_of(hit));
        });
    } else if (!selected) {
        std::vector<DictionaryHit> hits = nine_key::lookup_rows(engine, keys);
        make_room(state.records, hits.size());
        for (const DictionaryHit& hit : hits) state.add(record_of(hit));
    }

    // Words of the leading syllables alone, longest run first; a run an
    // earlier path looked up already is not taken again.
    if (index != 0 && state.readings.size() >= 2) return;
    // The key of the first m syllables is the first ends[m - 1] bytes of
    // the key of them all, written once: written again for each run, it
    // took as many appends as the square of the syllables.
    std::string all_prefix;
    std::size_t prefix_size = 0;
    for (std::size_t i = 0; i < last; ++i) prefix_size += spellings[i].first.size() + 2;
    all_prefix.reserve(prefix_size);
    // In the path's buffers, kept with their room for the next path, as
    // the lists of the runs below.
    std::vector<std::size_t>& ends = setup.leading.ends;
    ends.clear();
    for (std::size_t i = 0; i < last; ++i) {
        all_prefix += spellings[i].first;
        if (!spellings[i].second) all_prefix += '*';
        all_prefix += ' ';
        ends.push_back(all_prefix.size());
    }
    // A run's key ends at a space, and every space of an earlier path's key
    // of all its runs ends one of that path's runs: the runs taken already
    // are those whose keys lie within the longest start this key shares
    // with an earlier one.
    std::size_t taken = 0;
    for (const std::string& earlier : state.prefix_keys) {
        const auto shared = std::mismatch(all_prefix.begin(), all_prefix.end(), earlier.begin(), earlier.end()).first;
        taken = std::max(taken, static_cast<std::size_t>(shared - all_prefix.begin()));
    }
    std::vector<std::size_t>& lengths = setup.leading.lengths;
    lengths.clear();
    for (std::size_t m = last; m >= 1; --m) {
        if (ends[m - 1] > taken) lengths.push_back(m);
    }
    state.prefix_keys.push_back(std::move(all_prefix));
    if (lengths.empty()) return;
    // leading[d][i]: dictionary d's words of the first lengths[i] rows, all
    // runs of one dictionary found in one walk. The walks read the path's
    // rows as they are: a walk of runs goes no deeper than the longest run
    // asked for, and the key of a run's words reads only its own rows.
    const Positions& positions = keys;
    const auto dictionaries = engine.dictionaries();
    // The main dictionary's words of a run wait in the bounded records as
    // one list, as its runs above do: they differ only by their slots.
    auto prefix_covered_of = [&](std::size_t m) { return state.covered(index, spelling_bytes(spellings, m), m); };
    setup.leading.start(dictionaries.size(), lengths.size());
    auto& [leading, held, main_held, walked_lists, group, group_places, deferred, walked] = setup.leading.lists;
    const bool defers_runs =
        state.bounded != nullptr && state.bounded->can_defer() && !any_alternative && !state.any_tone && count_bound;
    if (defers_runs) {
        for (std::size_t li = 0; li < lengths.size(); ++li) {
            deferred[li] = state.bounded->is_long(0) && none_chosen_under(state, prefix_covered_of(lengths[li]));
        }
    }
    // The fields the main dictionary's records of the first m syllables
    // share, among the bounded records' models, and the best key any of
    // them can have.
    auto leading_model = [&](std::size_t m, std::uint64_t prefix_covered) {
        PhoneticCandidate model;
        model.covered = prefix_covered;
        model.abbreviations = incomplete_before(spellings, m - 1);
        model.last_exact = true;
        model.inferior = inferior;
        model.hit.exact_only = engine.main_dictionary.exact_only();
        PhoneticCandidate best = model;
        best.hit.frequency = std::numeric_limits<std::uint32_t>::max();
        best.use_count = *count_bound;
        return std::pair{state.bounded->add_model(std::move(model)), entry_sort_key(best)};
    };
    const UserDataStore* const leading_counts = any_counted ? engine.user_data.get() : nullptr;
    // Out of line, as defer_main_runs.
    auto defer_leading = [&](std::size_t m, std::uint64_t prefix_covered, std::size_t place) __attribute__((noinline)) {
        const auto [model_index, bound] = leading_model(m, prefix_covered);
        // The list may be fetched after this path's syllables are gone: it
        // keeps its own copy of their texts.
        std::vector<std::vector<std::pair<std::string, bool>>> owned(static_cast<std::size_t>(m));
        for (std::size_t i = 0; i < m; ++i) {
            for (const dictionary::SyllablePattern& pattern : keys[i]) {
                owned[i].emplace_back(std::string(pattern.syllable), pattern.exact);
            }
        }
        state.bounded->defer_list(
            [&engine, owned = std::move(owned), m, place] {
                Positions rows(owned.size());
                for (std::size_t i = 0; i < owned.size(); ++i) {
                    for (const auto& [syllable, exact] : owned[i]) rows[i].push_back({syllable, exact});
                }
                const std::size_t length[] = {m};
                std::string key;
                std::vector<std::size_t> ends;
                leading_keys_into(rows, key, ends);
                FrontierKey frontier_key;
                return main_leading_words(engine, place, rows, length, key, ends, frontier_key).front();
            },
            model_index, bound, leading_counts);
    };
    for (std::size_t li = 0; li < lengths.size(); ++li) {
        if (!deferred[li]) walked.push_back(lengths[li]);
    }
    // The cache's keys, made once for every dictionary, in the path's buffers.
    bool keyed = false;
    auto keys_made = [&] {
        if (!keyed) leading_keys_into(positions, setup.leading_key, setup.leading_ends);
        keyed = true;
    };
    // [group_begin, group_end): the dictionaries after the main one up to the
    // first that changes while typing, whose lists are cached as one at the
    // place of the first. Their records come in the order of their places
    // for each run, the one list's as theirs did.
    std::size_t group_begin = dictionaries.size();
    std::size_t group_end = dictionaries.size();
    for (std::size_t d = 0; d < dictionaries.size(); ++d) {
        const Dictionary* dict = dictionaries[d].dictionary;
        if (dict == &engine.main_dictionary) {
            group.clear();
            group_places.clear();
            group_begin = dictionaries.size();
            continue;
        }
        if (dict != nullptr && changes_while_typing(engine, *dict)) {
            group_end = d;
            break;
        }
        if (group_begin == dictionaries.size()) group_begin = d;
        if (dict != nullptr && dict->key_count() != 0) {
            group.push_back(dict);
            group_places.push_back(d);
        }
    }
    group_end = std::max(group_end, group_begin);
    for (std::size_t d = 0; d < dictionaries.size(); ++d) {
        const Dictionary* dict = dictionaries[d].dictionary;
        if (d >= group_begin && d < group_end) {
            if (d != group_begin || group.empty()) continue;
            keys_made();
            cached_leading_words_into(engine, group, group_places, other_dictionaries, positions, lengths,
                                      setup.leading_key, setup.leading_ends, setup.frontier_key, held[d]);
            leading[d].reserve(lengths.size());
            for (const SharedHits& list : held[d]) leading[d].emplace_back(*list);
            continue;
        }
        // A dictionary without keys has no words to walk for.
        if (dict == nullptr || dict->key_count() == 0) continue;
        if (dict != &engine.main_dictionary) {
            leading_runs_into(*dict, positions, lengths, walked_lists[d]);
            leading[d].assign(walked_lists[d].begin(), walked_lists[d].end());
            continue;
        }
        // The walked runs in their places, the deferred ones left empty.
        if (!walked.empty()) {
            keys_made();
            main_leading_words_into(engine, d, positions, walked, setup.leading_key, setup.leading_ends,
                                    setup.frontier_key, held[d]);
        }
        leading[d].resize(lengths.size());
        main_held.resize(lengths.size());
        for (std::size_t li = 0, w = 0; li < lengths.size(); ++li) {
            if (deferred[li]) continue;
            main_held[li] = held[d][w++];
            leading[d][li] = *main_held[li];
        }
    }
    if (state.bounded == nullptr) {
        std::size_t more = 0;
        for (const auto& lists : leading) {
            for (const std::span<const DictionaryHit> list : lists) more += list.size();
        }
        make_room(state.records, more);
    }
    for (std::size_t li = 0; li < lengths.size(); ++li) {
        const std::size_t m = lengths[li];
        const std::uint64_t prefix_covered = prefix_covered_of(m);
        const std::uint64_t abbreviated = incomplete_before(spellings, m - 1);
        for (std::size_t d = 0; d < dictionaries.size(); ++d) {
            if (leading[d].empty()) continue;
            if (deferred[li] && dictionaries[d].dictionary == &engine.main_dictionary) {
                defer_leading(m, prefix_covered, d);
                continue;
            }
            // A walked list the ranking's first selection leaves some of
            // waits as the deferred ones do: of thousands of words only those
            // that can be selected are built.
            if (dictionaries[d].dictionary == &engine.main_dictionary && defers_runs &&
                state.bounded->is_selected_from(main_held[li]->size()) && none_chosen_under(state, prefix_covered)) {
                const auto [model_index, bound] = leading_model(m, prefix_covered);
                state.bounded->defer_hits(main_held[li], model_index, bound, leading_counts);
                continue;
            }
            auto fill = [&](PhoneticCandidate& record, const DictionaryHit& hit) {
                record.hit = hit;
                record.hit.complete = false;
                record.covered = prefix_covered;
                record.abbreviations = abbreviated;
                if (any_alternative) {
                    split_reading(hit.key, reading);
                    record.fuzzy_penalty = fuzzy_cost(alternatives, reading, last).sum;
                }
                record.use_count = any_counted ? engine.user_data->use_count(hit.word) : 0;
                record.last_exact = true;
                record.inferior = inferior;
                record.tone_agreement = state.any_tone ? tone_agreement(hit.word, hit.key, state.tones) : 0;
            };
            // Built where they stay unless a bound may drop them: the leading
            // runs of a long input give thousands of records a keystroke.
            if (state.bounded == nullptr && !any_alternative && !any_counted && !state.any_tone) {
                // Then the records differ only by their hits: the fields
                // they share are set once, by `fill` itself, not read again
                // through the captures for each record.
                PhoneticCandidate shared;
                fill(shared, DictionaryHit{});
                std::vector<PhoneticCandidate>& records = state.records;
                for (const DictionaryHit& hit : leading[d][li]) {
                    PhoneticCandidate& record = records.emplace_back(shared);
                    record.hit = hit;
                    record.hit.complete = false;
                }
                continue;
            }
            if (state.bounded == nullptr) {
                for (const DictionaryHit& hit : leading[d][li]) fill(state.records.emplace_back(), hit);
                continue;
            }
            for (const DictionaryHit& hit : leading[d][li]) {
                PhoneticCandidate record;
                fill(record, hit);
                state.add(std::move(record));
            }
        }
    }
}

// Step 2: whether head plus English word reads better than the whole text.
bool tail_wins(Engine& engine, const TailMatch& match, std::string_view text) {
    const Collaborators& c = collaborators();
    return english_tail::mixed_reading_wins(text, match, [&](std::string_view part, bool keep_unfinished) {
        return c.best_sentence_for_text ? c.best_sentence_for_text(engine, part, keep_unfinished)
                                        : std::optional<SentenceScore>{};
    });
}

std::optional<std::string> first_aux_code(const Engine& engine, std::string_view word, std::string_view typed) {
    for (const auto& table : engine.aux_tables()) {
        if (table == nullptr) continue;
        if (auto code = table->code_with_prefix(word, typed)) return std::string(code->text());
    }
    return std::nullopt;
}

// The ranked words made candidates before the sentence and English steps,
// which read and place among the first few: enough that those steps rarely
// need one more.
constexpr std::size_t words_made_first = 8;

// Built where it stays: a list holds several hundred words a keystroke, and a
// candidate moved in leaves one more to destroy.
void add_chinese_candidate(std::vector<Candidate>& candidates, const PhoneticCandidate& record,
                           std::optional<std::string> aux_code) {
    Candidate& c = candidates.emplace_back();
    c.kind = CandidateKind::Chinese;
    // Appended to the fresh, empty text: an assignment takes the general
    // path that allows for a source inside the string itself.
    c.text.append(record.hit.word);
    c.syllables.assign_spaced(record.hit.key);
    c.aux_code = std::move(aux_code);
}

// The ranked words no step of the query read, waiting in the list until it
// is read there: the query's pending words and the ranking's own records
// they view, handed over whole. The records view the dictionaries, and the
// user's words change while a list is held (a commit learns, a deletion
// forgets), as does the main dictionary on a reload. So the list holds the
// main dictionary's arenas, where nearly all of them lie, and copies the
// texts of the few others.
class WaitingWords final : public CandidateTail {
public:
    // `pending` views `records` from `first` on.
    WaitingWords(std::vector<PhoneticCandidate> records, std::size_t first, PendingWords pending,
                 const Dictionary& main)
        : records_(std::move(records)), pending_(std::move(pending)), held_(main.hold_arenas()) {
        // The candidates are made as the query makes those before them, with
        // nothing of the engine's: the list may outlive it.
        pending_.set_make([](std::vector<Candidate>& list, std::span<const PhoneticCandidate> made) {
            for (const PhoneticCandidate& r : made) add_chinese_candidate(list, r, std::nullopt);
        });
        const std::string_view text_arena = main.text_arena();
        const std::string_view key_arena = main.key_arena();
        const std::span<PhoneticCandidate> viewed = std::span<PhoneticCandidate>(records_).subspan(first);
        std::size_t copied = 0;
        for (const PhoneticCandidate& r : viewed) {
            copied += within(text_arena, r.hit.word) ? 0 : r.hit.word.size();
            copied += within(key_arena, r.hit.key) ? 0 : r.hit.key.size();
        }
        if (copied == 0) return;
        // Filled within the room reserved: the views into it stay put.
        copies_.reserve(copied);
        auto own = [&](std::string_view text) {
            const std::size_t at = copies_.size();
            copies_.append(text);
            return std::string_view(copies_).substr(at, text.size());
        };
        for (PhoneticCandidate& r : viewed) {
            if (!within(text_arena, r.hit.word)) r.hit.word = own(r.hit.word);
            if (!within(key_arena, r.hit.key)) r.hit.key = own(r.hit.key);
        }
    }

    std::size_t size() const override { return pending_.size(); }
    std::string_view text(std::size_t i) const override { return pending_.text(i); }
    std::size_t scan(std::size_t from, base::FunctionRef<bool(std::string_view)> stop) const override {
        return pending_.scan(from, stop);
    }
    void make(std::vector<Candidate>& out, std::size_t count) override {
        if (count == pending_.size()) {
            pending_.finish(out);
        } else {
            pending_.reach(out, out.size() + count);
        }
    }
    bool holds_text(std::string_view text) const override { return pending_.holds_text(text); }

private:
    static bool within(std::string_view arena, std::string_view text) {
        // Below the arena the offset wraps round to beyond its size.
        const std::uintptr_t offset =
            reinterpret_cast<std::uintptr_t>(text.data()) - reinterpret_cast<std::uintptr_t>(arena.data());
        return offset <= arena.size() && text.size() <= arena.size() - offset;
    }

    // The records pending_ views; a vector's move keeps its buffer.
    std::vector<PhoneticCandidate> records_;
    PendingWords pending_;
    std::shared_ptr<const void> held_;
    // The texts of words outside the main dictionary's arenas.
    std::string copies_;
};

// Step 10: English words stand no earlier than the configured position.
void place_english(std::vector<Candidate>& candidates, std::uint32_t min_position) {
    if (min_position <= 1) return;
    if (std::none_of(candidates.begin(), candidates.end(),
                     [](const Candidate& c) { return c.kind == CandidateKind::Chinese; })) {
        return;
    }
    std::vector<Candidate> english;
    std::vector<Candidate> others;
    for (Candidate& c : candidates) (c.kind == CandidateKind::English ? english : others).push_back(std::move(c));
    const std::size_t at = std::min<std::size_t>(min_position - 1, others.size());
    others.insert(others.begin() + static_cast<std::ptrdiff_t>(at), std::make_move_iterator(english.begin()),
                  std::make_move_iterator(english.end()));
    candidates = std::move(others);
}

// Moving the English words behind others moves the words waiting too.
void place_english(CandidateList& candidates, std::uint32_t min_position) {
    if (min_position > 1) place_english(candidates.all(), min_position);
}

bool has_exact_chinese(std::span<const Candidate> candidates, std::span<const Spelling> spellings) {
    return std::any_of(candidates.begin(), candidates.end(), [&](const Candidate& c) {
        if (c.kind != CandidateKind::Chinese || c.syllables.size() != spellings.size()) return false;
        for (std::size_t i = 0; i < spellings.size(); ++i) {
            const auto mode =
                spellings[i].second ? dictionary::pinyin::MatchMode::Exact : dictionary::pinyin::MatchMode::Prefix;
            if (!dictionary::pinyin::syllable_eq({spellings[i].first, mode}, c.syllables[i])) return false;
        }
        return true;
    });
}

void fill_flags(QueryResult& result, const Engine& engine) {
    if (engine.shuangpin_layout) {
        result.block_cursor = true;
        result.raw_text = engine.shuangpin_raw_preedit;
        result.raw_segments = engine.shuangpin_raw_window;
    } else {
        result.block_cursor = engine.zhuyin;
        result.raw_text = false;
        result.raw_segments = false;
    }
}

}  // namespace

Collaborators::Collaborators()
    : scheme_readings(&default_scheme_readings),
      english_tail([](Engine& engine, std::string_view text) { return split_english_tail(engine, text); }),
      correct_spelling([](Engine& engine, std::string_view text) { return correcting::correct_spelling(engine, text); }),
      best_sentence_for_text([](Engine& engine, std::string_view text, bool keep_unfinished) {
          std::optional<SentenceScore> out;
          if (auto s = converting::best_sentence_for_text(engine, text, keep_unfinished)) {
              out = SentenceScore{s->text, s->lm_score, s->cost_sum, converting::has_marked_word(*s)};
          }
          return out;
      }),
      path_score([](Engine& engine, std::span<const Spelling> spellings, bool typo, bool keep_unfinished) {
          std::optional<double> out;
          std::vector<converting::ConvertedSentence> owned;
          const auto sentences = converting::converted_sentences(engine, spellings, typo, keep_unfinished, 1, owned);
          if (!sentences.empty()) out = sentences.front().score;
          return out;
      }),
      convert_with_spans([](Engine& engine, std::vector<Candidate>& candidates,
                            std::span<const parser::SyllablePath> paths, bool typo,
                            const std::optional<TailMatch>& tail, bool tail_wins, PendingWords* pending) {
          converting::convert_with_spans(engine, candidates, paths, typo, tail, tail_wins, pending);
      }),
      english_words([](Engine& engine, std::vector<Candidate>& candidates, bool doubtful) {
          extras::english_words(engine, candidates, doubtful);
      }),
      // The engine session fills one seam for both pinyin queries.
      fill_extras([](Engine& engine, CandidateList& candidates, std::string_view text) {
          if (const nine_key::FillExtras& fill = nine_key::fill_extras(); fill) fill(engine, candidates, text);
      }),
      now([] { return shortcut::calendar::local_now(); }) {}

Collaborators& collaborators() {
    static Collaborators instance;
    return instance;
}

std::size_t& kept_records() {
    // The ranking keeps 500 words; above four times as many records its
    // first selection keeps the 1,000 best by entry_sort_key. Bounded lists
    // hold one more than that threshold until they end, and then only what
    // the selection keeps of them.
    static std::size_t keep = 4 * 500 + 1;
    return keep;
}

std::vector<SchemeReading> parse_scheme_keys(const Engine& engine, std::string_view text) {
    return default_scheme_readings(engine, text);
}

base::Result<QueryResult, PinyinParseError> query(Engine& engine, std::string_view text, std::string_view rest_display,
                                                  std::chrono::steady_clock::time_point started) {
    using Clock = std::chrono::steady_clock;
    const Collaborators& c = collaborators();
    const std::vector<SchemeReading> readings =
        c.scheme_readings ? c.scheme_readings(engine, text) : std::vector<SchemeReading>{};

    std::vector<SyllablePath> paths;
    std::vector<std::size_t> reading_of;
    std::string query_text;
    std::string dropped;
    bool tail_mode = false;
    std::optional<TailMatch> tail_match;
    std::optional<PinyinParseError> failure;

    if (!readings.empty()) {
        // 1. Scheme readings, each distinct syllable path once.
        query_text = std::visit([](const auto& r) { return r.pinyin; }, readings.front());
        for (std::size_t i = 0; i < readings.size(); ++i) {
            std::optional<SyllablePath> path = reading_view::syllables(readings[i]);
            if (!path || std::find(paths.begin(), paths.end(), *path) != paths.end()) continue;
            paths.push_back(std::move(*path));
            reading_of.push_back(i);
        }
        if (paths.empty()) {
            failure = PinyinParseError::not_syllabic();
        } else {
            const bool any_rest_empty = std::any_of(reading_of.begin(), reading_of.end(), [&](std::size_t r) {
                return reading_view::rest(readings[r]).empty();
            });
            if (!any_rest_empty) dropped = reading_view::rest(readings[reading_of.front()]);
        }
    } else {
        // 2. English tail, 3. pinyin parse.
        query_text = std::string(text);
        if (c.english_tail) tail_match = c.english_tail(engine, text);
        if (tail_match && tail_wins(engine, *tail_match, text)) {
            auto head = parser::parse_pinyin(text.substr(0, tail_match->head_length));
            if (!head.ok()) {
                failure = head.error();
            } else {
                paths = std::move(*head);
                tail_mode = true;
            }
        } else {
            auto parsed = parser::parse_pinyin(text);
            if (parsed.ok()) {
                paths = std::move(*parsed);
            } else if (parsed.error().kind == PinyinParseError::Kind::NotSyllabic) {
                if (auto prefix = parser::parse_longest_prefix(text); prefix && prefix->left_over > 0) {
                    paths = std::move(prefix->paths);
                    dropped = std::string(text.substr(text.size() - prefix->left_over));
                } else {
                    failure = parsed.error();
                }
            } else {
                failure = parsed.error();
            }
        }
        reading_of.assign(paths.size(), 0);
    }

    QueryResult result;
    result.composition_text = engine.composition.text();
    result.rest = std::string(rest_display);
    result.cursor = engine.composition.cursor();
    fill_flags(result, engine);
    if (!readings.empty()) result.reading_display = reading_view::display(readings.front());

    if (failure) {
        // 13. No syllable path: English words or extras may still answer.
        std::vector<Candidate> words;
        if (c.english_words) c.english_words(engine, words, true);
        CandidateList candidates(std::move(words));
        if (c.fill_extras) c.fill_extras(engine, candidates, text);
        if (candidates.empty()) return base::err(*failure);
        result.candidates = std::move(candidates);
        result.tail = std::string(text);
        result.parse_time = Clock::now() - started;
        return result;
    }

    // 4. Spelling correction of a doubtful input.
    const SyllablePath& preferred = [&]() -> const SyllablePath& {
        for (const SyllablePath& p : paths) {
            if (all_complete(p)) return p;
        }
        return paths.front();
    }();
    bool doubtful = !dropped.empty();
    if (preferred.size() >= 2) {
        for (std::size_t i = 0; i + 1 < preferred.size(); ++i) doubtful = doubtful || !preferred[i].complete;
        doubtful = doubtful || preferred.back().text.size() == 1;
    }
    std::optional<correction::Correction> correction;
    if (doubtful && c.correct_spelling) correction = c.correct_spelling(engine, query_text);
    if (correction) {
        paths = {correction->syllables};
        reading_of = {0};
        dropped.clear();
    }

    // 5. The scheme reading that covers most, then converts best, first.
    if (readings.size() >= 2 && paths.size() >= 2) {
        std::size_t best = 0;
        std::uint64_t best_covered = 0;
        double best_score = -std::numeric_limits<double>::infinity();
        for (std::size_t i = 0; i < paths.size(); ++i) {
            const std::vector<Spelling> spellings = parser::syllable_spellings(paths[i]);
            const std::uint64_t sum = spelling_bytes(spellings, spellings.size());
            const std::uint64_t covered =
                spellings.empty() ? sum
                                  : reading_view::byte_offset_of_syllable(readings[reading_of[i]], sum + spellings.size() - 1);
            double score = -std::numeric_limits<double>::infinity();
            if (c.path_score) {
                if (auto s = c.path_score(engine, spellings, !correction, false)) score = *s;
            }
            if (covered > best_covered || (covered == best_covered && score > best_score)) {
                best = i;
                best_covered = covered;
                best_score = score;
            }
        }
        std::swap(paths[0], paths[best]);
        std::swap(reading_of[0], reading_of[best]);
    }
    // The preedit shows the reading of the path it follows, not always the
    // pure scheme reading that comes first.
    if (!readings.empty() && !correction) {
        for (std::size_t i = 0; i < paths.size(); ++i) {
            result.path_readings.push_back(reading_view::display(readings[reading_of[i]]));
        }
        result.select_path(0);
    }

    // 6. Lookup, path by path.
    const Clock::time_point lookup_start = Clock::now();
    result.parse_time = lookup_start - started;
    LookupState state{engine, readings, reading_of, readings.size() >= 2,
                      std::any_of(paths.begin(), paths.end(), all_complete), {}, false, {}, {}, {}, nullptr,
                      std::nullopt, {}};
    if (!readings.empty() && !correction && std::holds_alternative<zhuyin::ZhuyinParse>(readings.front())) {
        state.tones = reading_view::typed_tones(readings.front());
        state.any_tone = std::any_of(state.tones.begin(), state.tones.end(),
                                     [](const sentence::viterbi::ToneMark& t) { return t.present; });
    }
    // The ranking's context, the user words the lookup finds aside.
    const EngineScoring scoring(engine);
    ranking::PhoneticContext context;
    context.paths = paths;
    context.any_complete = state.any_complete;
    context.multi = state.multi;
    context.map_offset = [&](std::size_t path, std::uint64_t count) -> std::uint64_t {
        return reading_view::byte_offset_of_syllable(readings[reading_of[path]], count);
    };
    context.query_text = query_text;
    context.typed_text = text;
    context.correction = correction ? &*correction : nullptr;
    context.scoring = &scoring;
    context.total = total_log_frequency(engine);
    // When every path covers no more than the first syllable of the first
    // (a lone letter, zh read as z'h), the ranking takes the records as one
    // list, no characters of a first syllable set apart, of which only what
    // its first selection keeps can reach the candidates. Its choice scores
    // need every user word the paths find.
    auto letters = [](const SyllablePath& p, std::size_t count) {
        std::uint64_t sum = 0;
        for (std::size_t i = 0; i < count && i < p.size(); ++i) sum += p[i].text.size();
        return sum;
    };
    const bool one_list = !state.multi && kept_records() != 0 &&
                          std::all_of(paths.begin(), paths.end(), [&](const SyllablePath& p) {
                              return letters(p, p.size()) <= letters(paths.front(), 1);
                          });
    // One path has found its user words before its records come; with
    // several, a later path's words may score an earlier path's records.
    UserWordSet all_user_words;
    std::optional<BoundedRecords> bounded;
    if (one_list) {
        if (paths.size() >= 2) {
            for (const SyllablePath& p : paths) {
                if (p.empty()) continue;
                const BorrowedSetup borrowed;
                set_up_path(state, p, *borrowed);
                add_user_words(state, p, borrowed->keys, all_user_words);
            }
        }
        bounded.emplace(state.records, context, paths.size() >= 2 ? all_user_words : state.user_words,
                        kept_records());
        state.bounded = &*bounded;
        state.context = &context;
        // A syllable typed whole beside other readings of its letters: those
        // split into an initial and more ("da", "d'a") are inferior, and
        // those of whole syllables ("xian", "xi'an") few. The first is
        // looked up as a lone one, the others' records given to it, when
        // none of those of whole syllables comes after an inferior one,
        // which would look up the leading runs they share.
        if (paths.size() >= 2 && all_complete(paths.front()) && readings.empty() && !correction &&
            std::is_partitioned(paths.begin() + 1, paths.end(), all_complete) && all_user_words.empty() &&
            !state.any_tone) {
            state.lone_input = text::strip_apostrophes(query_text);
            // An inferior path beginning with an unfinished syllable ("d" of
            // "d'a") brings at least the main dictionary's words of one
            // syllable that begin with its letters, as the run of that
            // syllable alone.
            std::size_t least = 0;
            for (const SyllablePath& p : paths) {
                if (p.empty() || all_complete(p) || p.front().complete) continue;
                const std::vector<LetterKeys> ranges = letter_keys(engine, p.front().text);
                if (ranges.empty() || ranges.front().dictionary != &engine.main_dictionary) continue;
                auto cache = engine.lone_letters.borrow();
                const LoneLetterKeys& initial = lone_letter_keys(*cache, ranges.front(), LoneLetterCache::max_letters);
                least = std::max(least, initial.one_syllable_slots);
            }
            bounded->expect_later(least);
        } else if (paths.size() == 1 && readings.empty() && !correction) {
            state.lone_input = text::strip_apostrophes(query_text);
        }
    }
    // Room for as many records as the keystroke before found: the next one
    // finds about as many, and the list grown path by path moved every record
    // of the paths before it each time it grew, about once per record.
    thread_local std::size_t records_before = 0;
    state.records.reserve(records_before);
    state.prefix_keys.reserve(paths.size());
    // The later paths of whole syllables, looked up first: where each one's
    // records end among them.
    std::vector<PhoneticCandidate> later_records;
    std::vector<std::size_t> later_ends;
    if (bounded && bounded->expects_later()) {
        state.bounded = nullptr;
        for (std::size_t i = 1; i < paths.size() && all_complete(paths[i]); ++i) {
            look_up_path(state, i, paths[i]);
            later_records.insert(later_records.end(), std::make_move_iterator(state.records.begin()),
                                 std::make_move_iterator(state.records.end()));
            state.records.clear();
            later_ends.push_back(later_records.size());
        }
        state.bounded = &*bounded;
        state.later_records = later_records;
    }
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (i > 0 && state.multi && !reading_view::rest(readings[reading_of[i]]).empty()) continue;
        if (i > 0 && i <= later_ends.size()) {
            if (bounded->taken_before_later()) break;
            for (std::size_t k = i == 1 ? 0 : later_ends[i - 2]; k < later_ends[i - 1]; ++k) {
                bounded->add(std::move(later_records[k]));
            }
            continue;
        }
        look_up_path(state, i, paths[i]);
        state.later_records = {};
        if (bounded && bounded->taken_before_later()) break;
    }
    if (bounded) bounded->finish();
    records_before = state.records.size();
    state.bounded = nullptr;
    const Clock::time_point rank_start = Clock::now();
    result.lookup_time = rank_start - lookup_start;

    // 7. Ranking.
    const std::vector<ranking::UserWord> user_words(state.user_words.begin(), state.user_words.end());
    context.user_words = user_words;
    std::vector<PhoneticCandidate> ranked = ranking::rank_phonetic(std::move(state.records), context);

    // 8. Candidates, or the aux-code filter.
    std::vector<Candidate> candidates;
    const std::optional<std::string>& aux = engine.aux_code_input;
    if (aux) result.aux_code = AuxCodeInput{*aux, engine.aux_code_key};
    if (aux && !aux->empty()) {
        std::vector<std::pair<std::string, const PhoneticCandidate*>> coded;
        for (const PhoneticCandidate& r : ranked) {
            if (auto code = first_aux_code(engine, r.hit.word, *aux)) coded.emplace_back(std::move(*code), &r);
        }
        const std::size_t typed = aux->size();
        std::stable_sort(coded.begin(), coded.end(), [typed](const auto& a, const auto& b) {
            const bool a_full = a.first.size() == typed;
            const bool b_full = b.first.size() == typed;
            if (a_full != b_full) return a_full;
            return !a_full && a.first.size() > b.first.size();
        });
        candidates.reserve(coded.size());
        for (auto& [code, record] : coded) add_chinese_candidate(candidates, *record, std::move(code));
        result.candidates = std::move(candidates);
        result.rank_time = Clock::now() - rank_start;
    } else {
        const bool show = engine.aux_code_show || aux.has_value();
        // Room for the sentences, English words and extras added below too,
        // so that the list of several hundred words is not moved as it grows.
        candidates.reserve(ranked.size() + 32);
        auto make = [&engine, show](std::vector<Candidate>& list, std::span<const PhoneticCandidate> records) {
            for (const PhoneticCandidate& r : records) {
                add_chinese_candidate(list, r, show ? first_aux_code(engine, r.hit.word, "") : std::nullopt);
            }
        };
        // The sentence and English steps work on the first words; the rest
        // wait behind them until those steps are done.
        const std::span<const PhoneticCandidate> all(ranked);
        const std::size_t made = std::min(ranked.size(), words_made_first);
        make(candidates, all.first(made));
        PendingWords pending(all.subspan(made), make);

        // 9. Sentence and English words.
        if (!readings.empty() && paths.front().size() >= 2 && paths.front().back().text.size() == 1) {
            const std::vector<Spelling> spellings = parser::syllable_spellings(paths.front());
            if (!has_exact_chinese(candidates, spellings)) {
                const std::size_t before = candidates.size();
                pending.finish(candidates);
                if (has_exact_chinese(std::span<const Candidate>(candidates).subspan(before), spellings)) doubtful = false;
            } else {
                doubtful = false;
            }
        }
        const std::optional<TailMatch> tail_word = correction ? std::nullopt : tail_match;
        // The English words go in before or behind the first candidate.
        auto english = [&] {
            pending.reach(candidates, 1);
            if (c.english_words) c.english_words(engine, candidates, doubtful);
        };
        auto sentence = [&] {
            if (c.convert_with_spans) {
                c.convert_with_spans(engine, candidates, paths, !correction, tail_word, tail_mode, &pending);
            }
        };
        if (engine.chinese_first) {
            sentence();
            english();
        } else {
            english();
            sentence();
        }
        // The words no step read wait in the list; with the aux codes shown
        // each word needs its code looked up, and all are made now.
        if (show) pending.finish(candidates);
        CandidateList list(std::move(candidates));
        if (!pending.empty()) {
            list.set_tail(
                std::make_unique<WaitingWords>(std::move(ranked), made, std::move(pending), engine.main_dictionary));
        }

        // 10. English position.
        place_english(list, engine.english_min_position);

        // 11. Extras.
        if (c.fill_extras) c.fill_extras(engine, list, text);
        std::array<ExtraTable, 3> extra_tables;
        std::size_t extra_table_count = 0;
        if (engine.emoji_table) {
            extra_tables[extra_table_count++] = {&*engine.emoji_table, CandidateKind::Emoji, 2, engine.emoji_count};
        }
        if (engine.kaomoji_table != nullptr) {
            extra_tables[extra_table_count++] = {engine.kaomoji_table, CandidateKind::Kaomoji, 1, engine.kaomoji_count};
        }
        if (engine.symbol_table != nullptr) {
            extra_tables[extra_table_count++] = {engine.symbol_table, CandidateKind::Symbol, 2, engine.symbol_count};
        }
        extra_candidates(list, std::span<const ExtraTable>(extra_tables.data(), extra_table_count));
        if (c.now) query::seams().add_time_words(list, c.now());
        result.candidates = std::move(list);
        result.rank_time = Clock::now() - rank_start;
    }

    // 12. Result.
    result.paths = std::move(paths);

    result.tail = tail_mode ? std::string(text.substr(std::min(tail_match->head_length, text.size()))) : dropped;
    result.correction = std::move(correction);
    if (readings.empty() && !result.correction) {
        const auto& marks = engine.composition.capital_marks();
        if (std::any_of(marks.begin(), marks.end(), [](std::uint8_t m) { return m != 0; })) {
            const std::size_t size = engine.composition.text().size();
            const std::size_t cursor = engine.composition.cursor();
            result.capital_display = engine.composition.prefix_string(cursor == 0 || cursor >= size ? size : cursor);
        }
    }
    result.best_path = 0;
    return result;
}

}  // namespace phonetic

}  // namespace veltrana::core::engine::query
