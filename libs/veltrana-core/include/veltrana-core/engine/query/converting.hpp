#pragma once
// Sentence conversion inside the candidate query: a syllable path becomes
// whole sentences through the sentence search, with fuzzy and typo
// alternatives, the choice model's character hints, typed zhuyin tones and
// the neural scores already cached; and the sentence candidates that come of
// it are placed in the keystroke's candidate list.
//
// Models never run here. Neural scores and generated sentences are read from
// the engine's rescore cache; what is missing is queued for the rescoring
// worker, whose replies the engine session stores before querying again.

#include "veltrana-core/candidate/candidate.hpp"
#include "veltrana-core/engine/query/converting_core.hpp"
#include "veltrana-core/engine/query/english_tail.hpp"
#include "veltrana-core/parser/parser.hpp"
#include "veltrana-core/sentence/viterbi.hpp"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veltrana::core::engine {
class Engine;
}

namespace veltrana::core::engine::query {
class PendingWords;
}

namespace veltrana::core::engine::query::converting {

// A sentence of the search and one of its words. A word that is `raw` is the
// placeholder the search left as letters where no dictionary word starts: it
// is the "marked" word, and a sentence holding one is never offered.
using ConvertedSentence = sentence::viterbi::Sentence;
using ConvertedWord = sentence::viterbi::SentenceSegment;

inline bool is_marked(const ConvertedWord& word) { return word.raw; }
bool has_marked_word(const ConvertedSentence& sentence);

// ---- Sentence conversion ----

// The search context every conversion starts from: the engine's
// dictionaries, language model, the user's counts and the search tuning.
// The pinyin conversion adds its alternatives, tones and hints; the
// nine-key conversion uses it as it is.
sentence::viterbi::SearchContext engine_search_context(const Engine& engine);
// The same put into `context`, of which nothing is kept but its buffers.
void engine_search_context_into(const Engine& engine, sentence::viterbi::SearchContext& context);

// The fuzzy alternatives of the spellings and, for `typo`, the typo ones.
SyllableAlternatives syllable_alternatives(const Engine& engine, std::span<const Spelling> spellings, bool typo);
// The same built into `out`, reusing its rows' buffers.
void syllable_alternatives_into(const Engine& engine, std::span<const Spelling> spellings, bool typo,
                                SyllableAlternatives& out);

// Up to `count` sentences of the spellings, best first; reordered by cached
// neural scores when every one of them has a score. `keep_unfinished` keeps
// a lone trailing vowel letter in the search.
std::vector<ConvertedSentence> convert_sentence(Engine& engine, std::span<const Spelling> spellings, bool typo,
                                                bool keep_unfinished, std::size_t count);
// The same sentences, read where the open search scope holds them when
// nothing reorders or drops one between them (valid while the scope is
// open); otherwise put into `owned`, which is then what is read.
std::span<const ConvertedSentence> converted_sentences(Engine& engine, std::span<const Spelling> spellings, bool typo,
                                                       bool keep_unfinished, std::size_t count,
                                                       std::vector<ConvertedSentence>& owned);

// Of the first paths that agree in length and incomplete syllables (at most
// three), the one whose best sentence scores highest; the earlier on a tie
// and the first when none converts. None for no paths. A first path with
// none to weigh it against is chosen without converting it.
std::optional<parser::SyllablePath> choose_path(Engine& engine, std::span<const parser::SyllablePath> paths,
                                                bool typo);

// The best sentence of a text read as full pinyin; none when it does not
// parse or nothing converts.
std::optional<ConvertedSentence> best_sentence_for_text(Engine& engine, std::string_view text,
                                                        bool keep_unfinished);

// ---- Sentence candidates ----

// A dictionary of the engine (none carrying the exclusion mark) holds the
// word under exactly these syllables.
bool dictionary_has_word(const Engine& engine, std::string_view word, std::span<const std::string> syllables);

// The language model scores the word at a sentence start; without a model,
// a dictionary holds it under the syllables.
bool is_known_word(const Engine& engine, std::string_view word, std::span<const std::string> syllables);

// The sentence candidates of one path, in order. `candidates` is the query's
// list, followed by the `pending` words when given: a word candidate that a
// sentence replaces is removed from it, and a typo-corrected sentence with no
// plain one beside it goes into it.
std::vector<Candidate> convert_span(Engine& engine, std::vector<Candidate>& candidates,
                                    const parser::SyllablePath& path, bool typo, bool alternatives,
                                    PendingWords* pending = nullptr);

// Adds the keystroke's sentence, generated and mixed-tail candidates to the
// list the phonetic query built (`candidates`, then the `pending` words when
// given). `paths` are the typed text's paths, best first (with a winning
// English tail, those of the head).
void convert_with_spans(Engine& engine, std::vector<Candidate>& candidates,
                        std::span<const parser::SyllablePath> paths, bool typo, const std::optional<TailMatch>& tail,
                        bool tail_wins, PendingWords* pending = nullptr);

}  // namespace veltrana::core::engine::query::converting
