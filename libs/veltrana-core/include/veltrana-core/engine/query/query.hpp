#pragma once
// The per-keystroke candidate query: the dispatch to the query that answers
// the composition, then the fixed post-processing of its list (blocked
// words, demotions, custom phrases, choice-model ranking, contact names, the
// sentence cap, single-character mode, first-page order, the best path, the
// snapshot for learning and prediction, traditional output).
//
// Free functions over the engine; the engine may forward its own
// Engine::query and Engine::run_query to them.

#include "veltrana-core/engine/query/result.hpp"
#include "veltrana-core/engine/query/seams.hpp"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace veltrana::core::engine {
class Engine;
}

namespace veltrana::core::engine::query {

// What the query reaches that nobody else supplies yet. Install your own
// before the first query; the defaults pass the list through unchanged.
Seams& seams();

// The candidate query of one keystroke; none when nothing can be offered
// (the previous snapshot and choice facts then stay as they were).
std::optional<QueryResult> query(Engine& engine);

// The raw result of the query that answers the current composition.
std::optional<QueryResult> run_query(Engine& engine);

// Shape-code scheme alone: the code query, its shortcuts after the full-code
// matches, the extras and the date words.
QueryResult code_only(Engine& engine, std::string_view before_cursor, std::string rest_display,
                      std::chrono::steady_clock::time_point start);
// Shape-code scheme with pinyin: the full-code matches, the pinyin
// candidates, the other codes; none when neither side finds anything.
std::optional<QueryResult> code_and_pinyin(Engine& engine, std::string_view before_cursor, std::string rest_display,
                                           std::chrono::steady_clock::time_point start);

}  // namespace veltrana::core::engine::query
