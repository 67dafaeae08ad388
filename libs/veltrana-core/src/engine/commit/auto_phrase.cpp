#include "veltrana-core/engine/commit/auto_phrase.hpp"
#include "veltrana-core/text/script.hpp"

#include "veltrana-core/auto_phrase/phrase_code.hpp"
#include "veltrana-core/correction/edit.hpp"
#include "veltrana-core/engine/commit/align.hpp"
#include "veltrana-core/engine/correcting.hpp"
#include "veltrana-core/engine/engine.hpp"
#include "veltrana-core/engine/learning.hpp"
#include "veltrana-core/parser/parser.hpp"
#include "veltrana-core/sentence/user_ngram.hpp"

#include "veltrana-base/log/log.hpp"
#include "veltrana-base/text/utf8.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>

namespace veltrana::core::engine::commit {

namespace {

namespace log = base::log;

bool all_han(std::string_view text) {
    for (char32_t c : base::text::scalars(text)) {
        if (!text::is_cjk_ideograph(c)) return false;
    }
    return true;
}

sentence::NgramContext context_of(const TransitionRecord& record) {
    sentence::NgramContext context;
    if (record.prev) context.prev = *record.prev;
    if (record.prev2) context.prev2 = *record.prev2;
    return context;
}

bool wholly_deleted(const EditSnapshot& snapshot) {
    return snapshot.char_count != 0 && snapshot.deleted_chars == snapshot.char_count;
}

// The characters of a text each paired with one syllable, all known under it.
bool fits_reading(const Engine& engine, std::string_view text, std::span<const std::string> syllables) {
    if (base::text::count_scalars(text) != syllables.size()) return false;
    std::size_t i = 0;
    for (char32_t c : base::text::scalars(text)) {
        if (!word_in_dictionaries(engine, base::text::encode_utf8(c), syllables[i])) return false;
        ++i;
    }
    return true;
}

}  // namespace

bool word_in_dictionaries(const Engine& engine, std::string_view character, std::string_view syllable) {
    return reading_fits(engine, character, syllable);
}

void auto_phrase(Engine& engine, std::string_view word, std::span<const std::string> syllables,
                 std::uint32_t times, bool phrase_attempt, bool rest) {
    CommitChain& chain = engine.commit_chain;
    const bool paused = learning::suppressed(engine);

    TransitionRecord record;
    if (chain.previous) record.prev = chain.previous->text;
    record.prev2 = chain.before_previous;
    record.word = std::string(word);
    record.times = times;
    if (!paused) engine.user_data->record_transition(context_of(record), word, times);
    engine.transitions.push_back(record);

    if (phrase_attempt && chain.previous && chain.previous->text != word) {
        const std::string phrase = chain.previous->text + std::string(word);
        std::vector<std::string> phrase_syllables = chain.previous->syllables;
        phrase_syllables.insert(phrase_syllables.end(), syllables.begin(), syllables.end());
        const std::size_t chars = base::text::count_scalars(phrase);
        if (chars <= auto_phrase_max_chars && chars == phrase_syllables.size()) {
            const std::uint32_t threshold = chain.continues ? continued_pair_threshold : pair_threshold;
            // The store hands out the search's view of its model; only the
            // learner's own model answers pair counts.
            const auto* ngram = dynamic_cast<const sentence::UserNgram*>(engine.user_data->user_words());
            if (ngram != nullptr && ngram->bigram_count(chain.previous->text, word) >= threshold &&
                !engine.phrase_in_dictionaries(phrase, phrase_syllables)) {
                VLOG_DEBUG("veltrana_core::engine::commit", "自动造词", log::field("text", phrase));
                if (!paused) {
                    Candidate candidate;
                    candidate.text = phrase;
                    candidate.kind = CandidateKind::Chinese;
                    candidate.syllables = SyllableList(phrase_syllables);
                    engine.user_data->record_user_word(phrase, phrase_syllables);
                    engine.user_data->record_choice(candidate);
                }
            }
        }
    }

    chain.record(word, syllables, rest);
}

void make_code_words(Engine& engine, std::string_view text) {
    CommitChain& chain = engine.commit_chain;
    const std::optional<CodeScheme>& scheme = engine.code_scheme;
    if (!engine.auto_phrase_enabled || !scheme || !scheme->table || !scheme->phrase_codes || !all_han(text)) {
        chain.code_texts.clear();
        return;
    }
    const std::vector<std::string> phrases = chain.push_recent(text, engine.auto_phrase_max_chars);
    if (learning::suppressed(engine)) return;
    for (const std::string& phrase : phrases) {
        std::optional<std::string> code = auto_phrase::phrase_code(scheme->phrase_codes, *scheme->table, phrase);
        if (!code) continue;
        bool listed = false;
        for (const auto& match : scheme->table->lookup(*code, std::numeric_limits<std::size_t>::max())) {
            if (match.code == *code && match.word == phrase) {
                listed = true;
                break;
            }
        }
        if (listed) continue;
        engine.user_data->record_code_word(scheme->name, phrase, *code);
    }
}

std::optional<std::vector<std::string>> cloud_reading(Engine& engine, const Candidate& candidate) {
    const std::string letters = typed_before_cursor(engine).second;
    if (!letters.empty()) {
        auto parsed = parser::parse_pinyin(letters);
        if (parsed && !parsed.value().empty()) {
            const parser::SyllablePath& path = parsed.value().front();
            const bool complete =
                std::all_of(path.begin(), path.end(), [](const parser::Syllable& s) { return s.complete; });
            std::vector<std::string> reading;
            for (const parser::Syllable& s : path) reading.push_back(s.text);
            if (complete && fits_reading(engine, candidate.text, reading)) return reading;
        }
    }
    std::vector<std::string> own = candidate.syllables.to_vector();
    if (fits_reading(engine, candidate.text, own)) return own;
    return std::nullopt;
}

void undo_wrong_learning(Engine& engine, std::string_view typed, std::string_view committed) {
    std::vector<EditSnapshot>& snapshots = engine.edit_snapshots;
    const bool paused = learning::suppressed(engine);

    if (!typed.empty()) {
        for (std::size_t i = snapshots.size(); i-- > 0;) {
            const EditSnapshot& candidate = snapshots[i];
            if (!wholly_deleted(candidate) || typed.size() > candidate.input.size() ||
                !std::string_view(candidate.input).starts_with(typed)) {
                continue;
            }
            EditSnapshot snapshot = std::move(snapshots[i]);
            snapshots.erase(snapshots.begin() + static_cast<std::ptrdiff_t>(i));
            if (snapshot.text == committed) return;

            VLOG_DEBUG("veltrana_core::engine::commit", "上次选错了，撤销它的学习",
                       log::field("retracted", snapshot.text), log::field("chosen", committed));
            if (!engine.input_log_suppressed) {
                engine.input_log->append("retract", nlohmann::json{{"of", snapshot.commit_id},
                                                                   {"text", snapshot.text},
                                                                   {"chosen", std::string(committed)}});
            }
            if (!paused) {
                UserDataStore& store = *engine.user_data;
                if (snapshot.chosen_word) store.undo_choice(*snapshot.chosen_word);
                if (snapshot.input_choice) {
                    const InputChoiceRecord& choice = *snapshot.input_choice;
                    store.undo_input_choice(snapshot.input, choice.pinyin_key, choice.word);
                    if (!choice.abbreviation_key.empty()) store.undo_input_choice(choice.abbreviation_key, "", choice.word);
                }
                for (const TransitionRecord& t : snapshot.transitions) {
                    store.forget_transition(context_of(t), t.word, t.times);
                }
                for (const TypoPair& typo : snapshot.typos) store.forget_typo(typo.typed, typo.intended);
            }
            if (snapshot.phrase_buffer) {
                const PhraseBufferRecord& buffer = *snapshot.phrase_buffer;
                if (!buffer.learned) {
                    if (!paused) {
                        engine.user_data->undo_input_choice(buffer.input, buffer.pinyin, buffer.word);
                        if (!buffer.abbreviation.empty()) {
                            engine.user_data->undo_input_choice(buffer.abbreviation, "", buffer.word);
                        }
                    }
                } else {
                    // A word the engine made on its own goes even in private
                    // mode: keeping a wrong word would be the worse outcome.
                    engine.user_data->delete_word(buffer.word);
                    engine.reset_correction_cache();
                }
            }
            return;
        }
    }

    if (typed.size() > 2) {
        for (std::size_t i = snapshots.size(); i-- > 0;) {
            const EditSnapshot& s = snapshots[i];
            if (!wholly_deleted(s) || s.input.size() <= 2 || s.input == typed) continue;
            if (correction::edit_distance(s.input, typed) >= 3) continue;
            if (!engine.input_log_suppressed) {
                engine.input_log->append("retype", nlohmann::json{{"before", s.input},
                                                                  {"after", std::string(typed)},
                                                                  {"of", s.commit_id}});
            }
            break;
        }
    }
    std::erase_if(snapshots, wholly_deleted);
}

}  // namespace veltrana::core::engine::commit
