#pragma once
// The candidate query of pinyin-family input: full pinyin, a shuangpin
// layout or zhuyin keys. The typed text becomes syllable paths, the paths are
// looked up in every dictionary of the engine, one working record is made per
// entry found, the phonetic ranking keeps and orders the best of them, and
// the survivors become Chinese candidates beside the sentence, the English
// words and the extras.

#include "veltrana-core/candidate/candidate.hpp"
#include "veltrana-core/correction/result.hpp"
#include "veltrana-core/engine/query/english_tail.hpp"
#include "veltrana-core/engine/query/result.hpp"
#include "veltrana-core/parser/parser.hpp"
#include "veltrana-core/shortcut/calendar.hpp"
#include "veltrana-core/shuangpin/layout.hpp"
#include "veltrana-core/zhuyin/parse.hpp"

#include "veltrana-dictionary/dictionary.hpp"

#include "veltrana-base/result.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace veltrana::core::engine {
class Engine;
}

namespace veltrana::core::engine::query {

// One dictionary entry found for a list of lookup keys. Its texts view the
// dictionary, which outlives the query. `complete` is the exact-length flag,
// `exact_only` the dictionary's secondary flag and `polyphone_total` the
// character weight of a one-syllable entry.
using DictionaryHit = dictionary::EntryRef;

// The working record of one hit.
struct PhoneticCandidate {
    DictionaryHit hit;
    // Typed bytes the hit covers (typed keys with several scheme readings).
    std::uint64_t covered = 0;
    // Incomplete syllables among the covered ones except the last.
    std::uint64_t abbreviations = 0;
    // What the fuzzy alternatives of the hit's reading cost; 0 or more.
    double fuzzy_penalty = 0.0;
    // How often the user chose the word.
    std::uint32_t use_count = 0;
    // The syllable under the last covered one is the typed syllable (or a
    // whole-syllable fuzzy alternative of it), not a completion of a prefix.
    bool last_exact = false;
    // From a path with an incomplete syllable while another path of the same
    // input is all complete.
    bool inferior = false;
    // How the word fits typed zhuyin tones; lower is better.
    std::uint8_t tone_agreement = 0;
};

// One decoding of the typed keys by a shuangpin layout or the zhuyin keys.
using SchemeReading = std::variant<shuangpin::Segmentation, zhuyin::ZhuyinParse>;

namespace reading_view {

// The keys the reading could not decode.
const std::string& rest(const SchemeReading& reading);
// Its syllables in order with their complete flags; none when it has none.
std::optional<parser::SyllablePath> syllables(const SchemeReading& reading);
// The byte offset in the typed keys where the syllables making up `count`
// (their letters plus one separator between neighbours) end; the end of the
// decoded keys when `count` reaches past the last syllable.
std::size_t byte_offset_of_syllable(const SchemeReading& reading, std::size_t count);
// The tones typed with a zhuyin reading, one per syllable; empty for
// shuangpin.
std::vector<sentence::viterbi::ToneMark> typed_tones(const SchemeReading& reading);
// The preedit form: a zhuyin reading's segment texts and rest; a shuangpin
// reading's syllables split at apostrophes.
std::string display(const SchemeReading& reading);

}  // namespace reading_view

}  // namespace veltrana::core::engine::query

namespace veltrana::core::engine::query {
class PendingWords;
}

namespace veltrana::core::engine::query::phonetic {

// What the sentence conversion says about one text read as pinyin.
using english_tail::SentenceScore;

// The operations of neighbouring modules the query calls, each replaceable
// (tests replace them to look at the query alone). The defaults are the
// engine's: the scheme readings below, the English tail, the spelling
// correction, the sentence conversion, the English words among Chinese
// candidates, and the extras seam the engine session fills for both pinyin
// queries (nine_key::fill_extras).
struct Collaborators {
    std::function<std::vector<SchemeReading>(const Engine&, std::string_view)> scheme_readings;
    std::function<std::optional<TailMatch>(Engine&, std::string_view)> english_tail;
    std::function<std::optional<correction::Correction>(Engine&, std::string_view)> correct_spelling;
    // converting::best_sentence_for_text (engine, text, keep unfinished).
    std::function<std::optional<SentenceScore>(Engine&, std::string_view, bool)> best_sentence_for_text;
    // The score of the first sentence of converting::convert_sentence
    // (engine, spellings, typo, keep unfinished, count 1), or none.
    std::function<std::optional<double>(Engine&, std::span<const std::pair<std::string, bool>>, bool, bool)>
        path_score;
    // converting::convert_with_spans (engine, candidates, paths, typo, tail,
    // tail wins, the ranked words pending behind the candidates).
    std::function<void(Engine&, std::vector<Candidate>&, std::span<const parser::SyllablePath>, bool,
                       const std::optional<TailMatch>&, bool, PendingWords*)>
        convert_with_spans;
    // extras::english_words (engine, candidates, doubtful).
    std::function<void(Engine&, std::vector<Candidate>&, bool)> english_words;
    // extras::fill_extras (engine, candidates, typed text).
    std::function<void(Engine&, CandidateList&, std::string_view)> fill_extras;
    // The local date and time for the time words.
    std::function<shortcut::calendar::LocalDateTime()> now;

    // Every default in place.
    Collaborators();
};

// The collaborators every query uses.
Collaborators& collaborators();

// For an input of one syllable: how many of the records the user did not
// choose the lookup keeps, the best by entry_sort_key, enough for the
// ranking's first selection to pick the same ones. Tests set 0 to keep
// every record.
std::size_t& kept_records();

// The scheme readings of the typed keys for the engine's active scheme:
// shuangpin (mixed with full pinyin when that switch is on) or zhuyin; empty
// for plain pinyin.
std::vector<SchemeReading> parse_scheme_keys(const Engine& engine, std::string_view text);

// The query. `rest_display` is the formatted composition after the cursor;
// `started` the dispatch's clock reading at the start of the keystroke.
base::Result<QueryResult, parser::PinyinParseError> query(Engine& engine, std::string_view text,
                                                          std::string_view rest_display,
                                                          std::chrono::steady_clock::time_point started);

}  // namespace veltrana::core::engine::query::phonetic

namespace veltrana::core::engine::query::nine_key {

// The lookup key of one syllable: its spelling and whether it is whole.
struct LookupKey {
    std::string text;
    bool complete = true;
};

// The hits of one path: the main dictionary with entries that continue
// beyond the keys, then every other dictionary in order, exact length only
// when it is secondary.
std::vector<DictionaryHit> lookup(const Engine& engine, std::span<const std::vector<LookupKey>> keys);

}  // namespace veltrana::core::engine::query::nine_key
