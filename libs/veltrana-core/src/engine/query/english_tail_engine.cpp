// The English tail with the engine's settings, lists, spelling correction
// and sentence conversion.

#include "veltrana-core/engine/query/english_tail.hpp"

#include "veltrana-core/engine/correcting.hpp"
#include "veltrana-core/engine/query/converting.hpp"
#include "veltrana-core/engine/engine.hpp"
#include "veltrana-core/english/candidate.hpp"

namespace veltrana::core::engine::query {

// The notes on dead tails are borrowed from the engine for the whole split: settings points into
// them, so the borrow has to outlive the call below.
std::optional<TailMatch> split_english_tail(Engine& engine, std::string_view input) {
    const auto dead = engine.dead_tails.borrow();
    english_tail::SplitSettings settings{engine.english_in_chinese, engine.shuangpin_layout != nullptr,
                                         english::personal_words(engine),
                                         engine.english_words ? &*engine.english_words : nullptr, &*dead};
    // Reached last in the split, for an input that has a matching tail but whose own parse is
    // unsound; other inputs pay for no correction here.
    return english_tail::split(input, settings, [&engine](std::string_view text) {
        return correcting::correct_spelling(engine, text).has_value();
    });
}

}  // namespace veltrana::core::engine::query

namespace veltrana::core::engine::query::english_tail {

bool tail_wins(Engine& engine, std::string_view text, const TailMatch& match) {
    // When the whole text parses, this runs twice: for the head with keep_unfinished false, then
    // for the whole text with it true. No sentence for either means the tail loses.
    auto convert = [&engine](std::string_view piece, bool keep_unfinished) -> std::optional<SentenceScore> {
        auto sentence = converting::best_sentence_for_text(engine, piece, keep_unfinished);
        if (!sentence) return std::nullopt;
        return SentenceScore{sentence->text, sentence->lm_score, sentence->cost_sum,
                             converting::has_marked_word(*sentence)};
    };
    return mixed_reading_wins(text, match, convert);
}

}  // namespace veltrana::core::engine::query::english_tail
