#pragma once
// The query's side of neural rescoring and generation. The local sentence
// model runs only on the rescoring worker, so a query reads the scores and
// generated sentences already in the engine's rescore cache and queues what
// is missing; the engine session sends the queue to the worker and queries
// again once the replies are stored. These operations stand in for the
// rescoring module of the sentence subsystem: they answer from the cache
// only, and while no rescoring model is installed they pass everything
// through unchanged.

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

namespace veltrana::core::engine::query::converting::rescoring {

// A rescoring model is installed (its worker runs).
bool available(const Engine& engine);
// Sentences are reordered: a model is installed and it does not generate.
bool sentence_rescoring_applies(const Engine& engine);
// A model is installed and it generates sentences.
bool generates(const Engine& engine);

// Drops results below the best score minus the engine's margin; then, when
// sentence rescoring applies and at least two remain, sorts them stably by
// score + weight × (neural − language-model score) once every text has a
// cached neural score (setting the engine's rescoring marks), or queues the
// texts without one and keeps the search's order. `key` is the syllables
// joined without separator.
std::vector<sentence::viterbi::Sentence> rescore(Engine& engine, std::vector<sentence::viterbi::Sentence> results,
                                                 std::string_view key);

// How many of the first sentences rescore's margin keeps, when it keeps a
// leading run of them and drops the rest; none when it would drop one
// between kept ones.
std::optional<std::size_t> kept_by_margin(const Engine& engine, std::span<const sentence::viterbi::Sentence> results);

// Typed letters generation needs at least.
inline constexpr std::size_t min_generation_letters = 6;

// The generated sentences cached for the typed letters; otherwise a
// generation request is left for the worker and the list is empty. Empty
// without a model (a model that cannot generate answers requests with an
// empty list), and for letters that are not at least six of "a" to "z" or
// are typed under a shuangpin layout or in zhuyin.
std::vector<std::string> generated_sentences(Engine& engine, std::string_view letters);

}  // namespace veltrana::core::engine::query::converting::rescoring
