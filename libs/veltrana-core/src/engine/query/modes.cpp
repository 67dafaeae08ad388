/*
 * Answers a mode word and its argument through the engine's single cached entry, so asking again
 * for the same pair repeats the same texts.
 */
#include "veltrana-core/engine/query/modes.hpp"

#include "veltrana-core/engine/engine.hpp"
#include "veltrana-core/engine/query/routing.hpp"

#include <utility>

namespace veltrana::core::engine::query::modes {

std::vector<Candidate> query(const Engine& engine, std::string_view word, std::string_view rest) {
    std::vector<std::string> texts;
    {
        // The borrow ends with this block, before the candidates are built.
        auto cache = engine.mode_cache.borrow();
        texts = detail::serve(cache->entry, word, rest);
    }
    return shortcut_candidates(std::move(texts));
}

}  // namespace veltrana::core::engine::query::modes
