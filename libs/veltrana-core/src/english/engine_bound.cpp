// The English word operations bound to the engine's lists, switches and
// learning store.

#include "veltrana-core/english/candidate.hpp"
#include "veltrana-core/english/extras.hpp"
#include "veltrana-core/english/words.hpp"

#include "veltrana-core/engine/engine.hpp"

namespace veltrana::core::english {

namespace {

// Points into the engine's own optional, so the result is good only while that list stays in
// place.
const WordList* optional_list(const std::optional<WordList>& list) { return list ? &*list : nullptr; }

// The lambda holds the engine by reference and must not outlive it; the callers here use it within
// one call.
auto use_count_of(const engine::Engine& engine) {
    return [&engine](std::string_view word) { return engine.user_data->use_count(word); };
}

}  // namespace

const WordList* personal_words(const engine::Engine& engine) { return engine.user_data->english_words(); }

// Personal words come first, so in a search that stops at the first hit the user's spelling wins
// over the built-in one.
Sources sources_of(const engine::Engine& engine) {
    return engine::query::present_sources(personal_words(engine), optional_list(engine.english_words));
}

Pronunciations pronunciations_of(const engine::Engine& engine) {
    // The list is read on its first use: only once pronunciations are shown.
    const bool shown = engine.show_english_pronunciation;
    // The switch is tested again here because asking the engine for the list is what would load
    // it.
    return {shown, shown ? engine.pronunciation_list() : nullptr};
}

void append_ranked(const engine::Engine& engine, std::size_t limit, std::string_view typed,
                   std::vector<EnglishMatch> matches, std::vector<std::string>& results) {
    auto uses = use_count_of(engine);
    // Picks the overload that takes a use count as its first argument, not this function again.
    append_ranked(uses, limit, typed, std::move(matches), results);
}

std::vector<std::string> lookup_words(const engine::Engine& engine, const Sources& sources, std::string_view typed,
                                      std::size_t limit) {
    auto uses = use_count_of(engine);
    return lookup_words(uses, sources, typed, limit);
}

}  // namespace veltrana::core::english

namespace veltrana::core::engine::query {

std::optional<std::string> english_pronunciation(const Engine& engine, std::string_view word) {
    return english::pronunciation(english::pronunciations_of(engine), word);
}

Candidate english_candidate(const Engine& engine, std::string_view word) {
    return english::make_candidate(english::pronunciations_of(engine), word);
}

// Only the whole typed word counts here, in any ASCII case; completions and near misses come from
// lookup_words.
std::optional<Candidate> english_word_exact(const Engine& engine, std::string_view typed) {
    return english::word_exact(english::sources_of(engine), english::pronunciations_of(engine), typed);
}

}  // namespace veltrana::core::engine::query

namespace veltrana::core::engine::extras {

void english_words(const Engine& engine, std::vector<Candidate>& candidates, bool doubtful) {
    english::ExtrasSettings settings{engine.english_in_chinese, engine.chinese_first, engine.english_max_in_chinese,
                                     english::pronunciations_of(engine)};
    // Both counters are asked while the words are being placed: uses counts a word on its own,
    // under_input counts a text chosen for one particular input. They borrow the engine and are
    // needed only until the call below returns.
    auto uses = [&engine](std::string_view word) { return engine.user_data->use_count(word); };
    auto under_input = [&engine](std::string_view input, std::string_view word) {
        return engine.user_data->count_under_input(input, word);
    };
    // Only the text before the cursor is matched, so letters behind it do not affect the words
    // offered.
    english::add_english_words(settings, english::sources_of(engine), {uses, under_input}, candidates,
                               engine.composition.text_before_cursor(), doubtful);
}

}  // namespace veltrana::core::engine::extras
