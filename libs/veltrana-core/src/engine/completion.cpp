#include "veltrana-core/engine/completion.hpp"
#include "veltrana-core/text/script.hpp"

#include "veltrana-core/engine/commit/align.hpp"
#include "veltrana-core/engine/commit/auto_phrase.hpp"
#include "veltrana-core/engine/engine.hpp"
#include "veltrana-core/sentence/text_segment.hpp"

#include "veltrana-base/log/log.hpp"
#include "veltrana-base/text/properties.hpp"
#include "veltrana-base/text/utf8.hpp"

namespace veltrana::core::engine::prediction {

namespace {

bool only_cjk(std::string_view text) {
    if (text.empty()) return false;
    for (char32_t c : base::text::scalars(text)) {
        if (!text::is_cjk_ideograph(c)) return false;
    }
    return true;
}

bool ends_with_letter_or_digit(std::string_view text) {
    std::optional<char32_t> last;
    for (char32_t c : base::text::scalars(text)) last = c;
    if (!last) return false;
    const char32_t c = *last;
    if ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9')) return true;
    return c >= 0xAA && base::text::is_alphanumeric(c);
}

}  // namespace

std::string accept_sentence(Engine& engine, std::string_view sentence) {
    engine.commit_chain.code_texts.clear();
    const std::string learned = engine.traditional.learning_text(sentence);
    const bool learning_paused = engine.learning_suppressed || engine.learning_off;

    const std::string typed = commit::typed_before_cursor(engine).second;
    commit::undo_wrong_learning(engine, typed, learned);
    engine.transitions.clear();

    const std::string keys(engine.composition.text_before_cursor());
    const std::size_t cursor = keys.size();
    const std::uint64_t id = engine.log_commit(keys, learned, WordSource::CloudSentence);
    engine.record_usage(learned, WordSource::CloudSentence, false);

    if (const std::optional<Language> language = engine.learning_translator->language();
        language && !engine.private_mode && engine.gloss_fallback->enabled() && only_cjk(learned)) {
        engine.gloss_fallback->request_sentence_translation(*language, learned);
    }

    engine.composition.drain_to(cursor);
    {
        std::optional<char32_t> last;
        for (char32_t c : base::text::scalars(learned)) last = c;
        engine.last_char_digit = last && *last >= U'0' && *last <= U'9';
    }
    engine.composition_counter = 0;
    engine.record_committed_text(learned);

    const auto runs = sentence::text_segment::segment(learned, *engine.language_model);
    if (!runs) {
        engine.commit_chain.reset();
    } else {
        for (std::size_t r = 0; r < runs->size(); ++r) {
            if (r > 0) engine.commit_chain.reset();
            for (const std::string& word : (*runs)[r]) {
                TransitionRecord record;
                if (engine.commit_chain.previous) record.prev = engine.commit_chain.previous->text;
                record.prev2 = engine.commit_chain.before_previous;
                record.word = word;
                record.times = 1;
                if (!learning_paused) {
                    sentence::NgramContext context;
                    if (record.prev) context.prev = *record.prev;
                    if (record.prev2) context.prev2 = *record.prev2;
                    engine.user_data->record_transition(context, word, 1);
                }
                engine.transitions.push_back(std::move(record));
                const bool more = !engine.composition.empty() || r + 1 < runs->size();
                engine.commit_chain.push_word(word, {}, more);
            }
        }
        VLOG_DEBUG("veltrana_core::engine::prediction", "整句补全已记入个人 n-gram",
                   base::log::field("clauses", runs->size()));
    }
    if (!ends_with_letter_or_digit(learned)) engine.commit_chain.reset();

    EditSnapshot snapshot = EditSnapshot::create(sentence);
    snapshot.text = learned;
    snapshot.input = typed;
    snapshot.transitions = std::exchange(engine.transitions, {});
    snapshot.commit_id = id;
    engine.push_edit_snapshot(std::move(snapshot));

    std::string out = engine.take_held_text();
    out += sentence;
    return out;
}

}  // namespace veltrana::core::engine::prediction
