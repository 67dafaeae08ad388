#pragma once
// The query of nine-key input: dictionary words for the best segmentations of
// the keypad digits, a whole sentence from the nine-key sentence search, the
// letter interjections, the pinned syllables and the usual extras.

#include "veltrana-core/engine/query/phonetic.hpp"
#include "veltrana-core/engine/query/result.hpp"
#include "veltrana-core/nine_key/shape.hpp"
#include "veltrana-core/sentence/viterbi.hpp"

#include "veltrana-base/function_ref.hpp"

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::core::engine {
class Engine;
struct NineKeyPins;
}

namespace veltrana::core::engine::query::nine_key {

using core::nine_key::NineKeyPath;
using core::nine_key::NineKeyPin;
using ConvertedSentence = sentence::viterbi::Sentence;

// Paths looked up for words, records kept, paths tried for a sentence.
inline constexpr std::size_t word_paths = 3;
inline constexpr std::size_t record_limit = 500;
inline constexpr std::size_t sentence_paths = 12;

// The nine-key branch of the dispatch: `typed` is the composition before the
// cursor, `rest` the display form of the part after it, `start` the moment
// the keystroke's query began.
QueryResult query(Engine& engine, std::string_view typed, std::string_view rest,
                  std::chrono::steady_clock::time_point start);

// The word records of the first three paths ranked as the phonetic records
// are (the choice score being the user's choices of the word under its
// reading), best first, at most `record_limit`.
std::vector<PhoneticCandidate> ranked_records(const Engine& engine, std::span<const NineKeyPath> paths);

// extras::fill_extras (typed letters → interjections and shortcut
// results). Replaceable; the default is engine::extras::fill_extras with
// the query's time.
using FillExtras = std::function<void(Engine&, CandidateList&, std::string_view)>;
FillExtras& fill_extras();

namespace conversion {

// The best sentence over the first 12 paths of two or more segments; a later
// path wins equal scores. None when no such path converts.
std::optional<ConvertedSentence> convert(Engine& engine, std::span<const NineKeyPath> paths);
// One path through the nine-key sentence search.
std::optional<ConvertedSentence> convert_path(Engine& engine, const NineKeyPath& path);

// The walk of convert with the search passed in.
std::optional<ConvertedSentence> best_of(std::span<const NineKeyPath> paths,
                                         base::FunctionRef<std::optional<ConvertedSentence>(const NineKeyPath&)> search);

}  // namespace conversion

// The engine's pins as the segmentation's pin records.
std::vector<NineKeyPin> pins_of(const NineKeyPins& pins);
// The shown syllable of each segment of the path under the pins, joined with
// "'", then "'" and `rest` when letters are left over.
std::string display_text(const NineKeyPath* path, std::span<const NineKeyPin> pins, std::string_view rest);
// Stably by how many of the pinned pieces of the path (nine_key::pin_slices)
// the candidates' syllables begin with, most first.
void order_by_pins(std::vector<Candidate>& candidates, const NineKeyPath& path, std::span<const NineKeyPin> pins);
// The interjection of the first segment (typed or pinned letters), placed
// as the query places it; `typed` is the composition before the cursor.
void place_interjection(std::vector<Candidate>& candidates, const NineKeyPath& path,
                        std::span<const NineKeyPin> pins, std::string_view typed);

}  // namespace veltrana::core::engine::query::nine_key
