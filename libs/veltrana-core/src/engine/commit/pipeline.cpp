#include "veltrana-core/engine/commit/pipeline.hpp"

#include "veltrana-core/engine/commit/align.hpp"
#include "veltrana-core/engine/commit/auto_phrase.hpp"
#include "veltrana-core/engine/commit/buffer.hpp"
#include "veltrana-core/engine/commit/resegment.hpp"
#include "veltrana-core/engine/composing.hpp"
#include "veltrana-core/engine/engine.hpp"
#include "veltrana-core/sentence/rescore_cache.hpp"

#include "veltrana-base/log/log.hpp"
#include "veltrana-base/text/utf8.hpp"

#include <algorithm>

namespace veltrana::core::engine {

namespace {

namespace log = base::log;

bool all_cjk(std::string_view text) {
    if (text.empty()) return false;
    for (char32_t c : base::text::scalars(text)) {
        if (!sentence::commit::is_cjk(c)) return false;
    }
    return true;
}

bool ascii_letters_only(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
}

std::string joined(std::span<const std::string> parts) {
    std::string out;
    for (const std::string& p : parts) out += p;
    return out;
}

// The character before the text about to be committed, as the document
// shows it: the newest snapshot that is still whole, else the host's text
// before the caret while composing.
std::optional<char32_t> previous_char(const Engine& engine) {
    for (auto it = engine.edit_snapshots.rbegin(); it != engine.edit_snapshots.rend(); ++it) {
        if (it->deleted_chars == 0) return it->last_char;
        if (it->deleted_chars >= it->char_count) continue;
        return std::nullopt;
    }
    if (!engine.composition.empty() && engine.surrounding_text) return composing::last_char(*engine.surrounding_text);
    return std::nullopt;
}

}  // namespace

namespace commit {

WordSource source_for_kind(CandidateKind kind) {
    switch (kind) {
    case CandidateKind::Chinese:
    case CandidateKind::Code:
        return WordSource::Word;
    case CandidateKind::English:
        return WordSource::English;
    case CandidateKind::Cloud:
        return WordSource::Cloud;
    case CandidateKind::Shortcut:
        return WordSource::Shortcut;
    case CandidateKind::Custom:
        return WordSource::Custom;
    case CandidateKind::Emoji:
    case CandidateKind::Kaomoji:
    case CandidateKind::Symbol:
        return WordSource::Emoji;
    case CandidateKind::Sentence:
    case CandidateKind::Generated:
        return WordSource::Sentence;
    }
    return WordSource::Word;
}

std::string commit(Engine& engine, const Candidate& candidate, WordSource source, bool sense_chosen,
                   std::size_t sense_index) {
    // Everything learned is keyed by the text before output conversion.
    const std::string text = engine.traditional.original_of(candidate.text).value_or(candidate.text);
    Candidate learned = candidate;
    learned.text = text;
    const CandidateKind kind = candidate.kind;
    const bool paused = learning::suppressed(engine);
    UserDataStore& store = *engine.user_data;

    std::optional<std::vector<sentence::viterbi::SentenceSegment>> segments;
    if (kind == CandidateKind::Sentence) segments = resegment_sentence(engine, text);

    engine.empty_span_cache_after_learning();

    const bool continued = engine.commit_chain.continues;
    if (!continued) engine.commit_chain.begin(typed_before_cursor(engine).second);

    // The commit keeps and edits the syllables: its own copy as strings.
    const std::vector<std::string> own_syllables = candidate.syllables.to_vector();
    const std::span<const std::string> syllables = own_syllables;
    const std::string pinyin_key = joined(syllables);

    std::pair<std::size_t, std::string> consumed_input;
    std::vector<TypoPair> typos;
    std::optional<std::string> chosen_word;
    std::optional<InputChoiceRecord> input_choice;
    auto record_chosen = [&](std::string abbreviation) {
        chosen_word = text;
        input_choice = InputChoiceRecord{pinyin_key, text, std::move(abbreviation)};
    };
    switch (kind) {
    case CandidateKind::Chinese: {
        consumed_input = engine.segment_composition(syllables);
        const std::string& input = consumed_input.second;
        const std::string abbreviation = abbreviation_key(engine, syllables, input);
        if (!paused) {
            store.record_choice(learned);
            store.record_input_choice(input, pinyin_key, text);
            if (!abbreviation.empty()) store.record_input_choice(abbreviation, "", text);
            record_chosen(abbreviation);
        }
        typos = commit_typos(engine, syllables);
        break;
    }
    case CandidateKind::Code:
    case CandidateKind::English:
    case CandidateKind::Cloud: {
        consumed_input = typed_before_cursor(engine);
        const std::string& input = consumed_input.second;
        if (paused) break;
        if (kind == CandidateKind::Cloud) {
            if (auto reading = cloud_reading(engine, learned); reading && !engine.phrase_in_dictionaries(text, *reading)) {
                store.record_user_word(text, *reading);
            }
        }
        store.record_choice(learned);
        if (kind == CandidateKind::English) {
            store.record_english_word(text);
        } else {
            store.record_input_choice(input, pinyin_key, text);
            record_chosen({});
        }
        break;
    }
    case CandidateKind::Sentence:
        consumed_input = engine.segment_composition(syllables);
        typos = commit_typos(engine, syllables);
        break;
    case CandidateKind::Emoji:
    case CandidateKind::Kaomoji:
    case CandidateKind::Symbol:
        consumed_input = syllables.empty() ? typed_before_cursor(engine) : engine.segment_composition(syllables);
        break;
    case CandidateKind::Shortcut:
    case CandidateKind::Custom:
    case CandidateKind::Generated:
        consumed_input = typed_before_cursor(engine);
        break;
    }
    const auto& [consumed, input] = consumed_input;

    undo_wrong_learning(engine, input, text);
    engine.transitions.clear();

    for (const TypoPair& typo : typos) {
        VLOG_DEBUG("veltrana_core::engine::commit", "记录敲错", log::debug_field("typed", typo.typed),
                   log::debug_field("intended", typo.intended));
        if (!paused) store.record_typo(typo.typed, typo.intended);
    }

    const std::string& typed = engine.composition.text();
    const std::size_t cursor = engine.composition.cursor();
    const std::size_t limit = cursor == 0 ? typed.size() : std::min(cursor, typed.size());
    std::string keys = typed.substr(0, std::min(consumed, limit));
    if (engine.aux_code_input) {
        base::text::append_utf8(keys, engine.aux_code_key);
        keys += *engine.aux_code_input;
    }

    const std::uint64_t commit_id = learning::record_commit(engine, keys, text, source);
    learning::record_timing(engine, text, source);

    const std::optional<Language> learning_language = engine.learning_translator->language();
    if (!engine.private_mode && kind != CandidateKind::English && candidate.translation) {
        const Translation& translation = *candidate.translation;
        const auto language = static_cast<std::uint8_t>(translation.language);
        for (std::size_t i = 0; i < translation.senses.size(); ++i) {
            const std::string& word = translation.senses[i].text;
            engine.vocabulary->record_commit(language, word, sense_chosen && i == sense_index);
            if (!word.empty() && !text.empty()) engine.sentence_buffer.push_entry(language, word, text);
        }
        learning::record_sense_commit(engine, text, translation, sense_chosen ? sense_index : 0);
    } else if (kind == CandidateKind::Sentence || kind == CandidateKind::Generated) {
        if (learning_language && !engine.private_mode && engine.gloss_fallback->enabled() && all_cjk(text)) {
            engine.gloss_fallback->request_sentence_translation(*learning_language, text);
        }
    }
    if ((kind == CandidateKind::Chinese || kind == CandidateKind::Code || kind == CandidateKind::Cloud) &&
        engine.gloss_fallback->enabled() && !engine.private_mode && learning_language &&
        !engine.learning_translator->lookup(text)) {
        engine.gloss_fallback->request_glosses(*learning_language, text);
    }

    engine.composition.drain_to(consumed);
    engine.aux_code_input.reset();
    const bool rest = !engine.composition.empty();

    CommitChain& chain = engine.commit_chain;
    if (kind != CandidateKind::Code) chain.code_texts.clear();
    switch (kind) {
    case CandidateKind::Chinese:
    case CandidateKind::Cloud:
        auto_phrase(engine, text, syllables, 2, true, rest);
        break;
    case CandidateKind::Code:
        auto_phrase(engine, text, {}, 2, false, rest);
        if (source != WordSource::Translation) {
            make_code_words(engine, text);
        } else {
            chain.code_texts.clear();
        }
        break;
    default:
        if (kind == CandidateKind::Sentence && segments && !segments->empty()) {
            const auto& last = segments->back();
            if (!last.raw && ascii_letters_only(last.text) && !paused) store.record_english_word(last.text);
            const bool had_previous = chain.previous.has_value();
            for (std::size_t i = 0; i < segments->size(); ++i) {
                const auto& segment = (*segments)[i];
                const std::uint32_t times = i == 0 && had_previous && continued ? 2 : 1;
                auto_phrase(engine, segment.text, segment.syllables, times, false, rest || i + 1 < segments->size());
            }
        } else {
            chain.reset();
        }
        break;
    }

    std::optional<PhraseBufferRecord> phrase_buffer;
    if (!rest) engine.release_composition_memory();
    if (!rest) {
        if (continued) {
            phrase_buffer = buffer_phrase(engine, buffer_limit_sequence);
        } else if (kind == CandidateKind::Sentence && !chain.pieces.empty() &&
                   std::all_of(chain.pieces.begin(), chain.pieces.end(), [](const CommitChain::Piece& p) {
                       return base::text::count_scalars(p.text) >= 2;
                   })) {
            phrase_buffer = buffer_phrase(engine, buffer_limit_sentence);
        }
    }

    const std::optional<char32_t> last = composing::last_char(text);
    engine.last_char_digit = last && *last >= U'0' && *last <= U'9';
    engine.punctuation_flag = false;
    learning::note_committed_text(engine, text);

    std::string output = candidate.text;
    if (engine.auto_space && kind != CandidateKind::Shortcut && kind != CandidateKind::Custom) {
        output = sentence::commit::space_mixed_text(output);
    }

    EditSnapshot snapshot = EditSnapshot::create(text);
    if (kind == CandidateKind::Chinese || kind == CandidateKind::Code || kind == CandidateKind::Cloud ||
        kind == CandidateKind::Sentence) {
        snapshot.input = input;
        // A commit that taught nothing leaves nothing to take back: undoing
        // it later must not remove counts that earlier commits taught.
        if (!paused) {
            snapshot.transitions = std::move(engine.transitions);
            snapshot.typos = std::move(typos);
            snapshot.chosen_word = std::move(chosen_word);
            snapshot.input_choice = std::move(input_choice);
        }
        snapshot.phrase_buffer = std::move(phrase_buffer);
        snapshot.commit_id = commit_id;
    }
    engine.transitions.clear();
    engine.push_edit_snapshot(std::move(snapshot));
    return output;
}

}  // namespace commit

std::string Engine::commit_text(const Candidate& candidate) {
    if (std::optional<panel::State> panel = close_panel(); panel && !private_mode) panel_usage->record(candidate.text);
    const bool spaced = insert_auto_space(candidate.text);
    // The held word keeps the letters it used up, capitals restored, so that
    // Backspace can give them back; the commit leaves the rest composed.
    const composition::Composition before = composition;
    std::string output = commit::commit(*this, candidate, commit::source_for_kind(candidate.kind), false, 0);
    if (spaced) output.insert(0, 1, ' ');
    std::optional<HeldSelection> held;
    if (hold_selections) {
        const std::size_t left = composition.text().size();
        const std::size_t consumed = before.text().size() >= left ? before.text().size() - left : 0;
        held = HeldSelection{candidate, before.prefix_string(consumed)};
        held->candidate.text = output;
    }
    return hold_or_release(std::move(held), output);
}

std::optional<std::string> Engine::commit_translation(const Candidate& candidate, std::size_t sense_index) {
    if (!candidate.translation || sense_index >= candidate.translation->senses.size()) return std::nullopt;
    const std::string word = candidate.translation->senses[sense_index].text;
    bool spaced = false;
    if (!word.empty()) {
        const std::optional<char32_t> previous = previous_char(*this);
        const std::optional<char32_t> first = composing::first_char(word);
        if (previous && first && sentence::commit::needs_auto_space(*previous, *first)) {
            commit_char(U' ');
            spaced = true;
        } else {
            spaced = insert_auto_space(word);
        }
    }
    commit::commit(*this, candidate, WordSource::Translation, true, sense_index);
    std::string result = take_held_text();
    if (spaced) result += ' ';
    result += word;
    return result;
}

}  // namespace veltrana::core::engine
