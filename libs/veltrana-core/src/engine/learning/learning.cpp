#include "veltrana-core/engine/learning.hpp"

#include "veltrana-core/engine/composing.hpp"
#include "veltrana-core/engine/engine.hpp"
#include "veltrana-core/sentence/rescore_cache.hpp"
#include "veltrana-core/sentence/text_segment.hpp"
#include "veltrana-core/usage/counts.hpp"

#include "veltrana-base/clock/clock.hpp"
#include "veltrana-base/log/log.hpp"
#include "veltrana-base/text/utf8.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>

namespace veltrana::core::engine {

namespace {

namespace log = base::log;
using nlohmann::json;

constexpr std::size_t logged_top = 9;

bool has_cjk(std::string_view text) {
    for (char32_t c : base::text::scalars(text)) {
        if (sentence::commit::is_cjk(c)) return true;
    }
    return false;
}

json optional_text(const std::optional<std::string>& text) { return text ? json(*text) : json(nullptr); }

// The choice verdict is kept as its JSON text; one that does not read back
// is logged as absent rather than as a string pretending to be a record.
json choice_record(const std::optional<std::string>& text) {
    if (!text) return nullptr;
    json parsed = json::parse(*text, nullptr, false);
    return parsed.is_discarded() ? json(nullptr) : parsed;
}

std::uint64_t whole_ms(std::chrono::nanoseconds d) {
    if (d.count() <= 0) return 0;
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

}  // namespace

std::string_view word_source_name(WordSource source) {
    static constexpr std::array<std::string_view, 12> names{
        "word", "cloud", "sentence", "english", "shortcut", "custom",
        "emoji", "raw", "translation", "cloud_sentence", "voice", "follow_up"};
    const auto index = static_cast<std::size_t>(source);
    return index < names.size() ? names[index] : "word";
}

std::uint64_t Engine::log_commit(std::string_view keys, std::string_view text, WordSource source) {
    if (private_mode) {
        vocabulary_seen.clear();
    } else {
        for (const auto& [language, word] : vocabulary_seen) vocabulary->record_seen(language, word);
        vocabulary_seen.clear();
    }
    if (!typed_log_buffer.empty()) {
        if (!input_log_suppressed) input_log->append("passthrough", json{{"text", typed_log_buffer}});
        typed_log_buffer.clear();
    }
    ++commit_count;

    const QueryLog shown = query_log.value_or(QueryLog{});
    std::optional<std::size_t> index;
    if (auto it = std::find(shown.top.begin(), shown.top.end(), text); it != shown.top.end()) {
        index = static_cast<std::size_t>(it - shown.top.begin());
    }
    std::vector<std::string> top(shown.top.begin(), shown.top.begin() + std::min(shown.top.size(), logged_top));
    const std::uint64_t ms = first_key_at ? whole_ms(base::clock::steady_now() - *first_key_at) : 0;

    if (!input_log_suppressed) {
        input_log->append("commit", json{{"id", commit_count},
                                         {"scope", shown.scope},
                                         {"keys", std::string(keys)},
                                         {"pinyin", shown.pinyin},
                                         {"corrected", shown.corrected},
                                         {"text", std::string(text)},
                                         {"source", word_source_name(source)},
                                         {"index", index ? json(*index) : json(nullptr)},
                                         {"top", top},
                                         {"scheme", scheme_label()},
                                         {"english", english_segment.has_value()},
                                         {"rescored", shown.rescored},
                                         {"choice", choice_record(shown.choice)},
                                         {"app", optional_text(host_app)},
                                         {"pages", pages},
                                         {"ms", ms}});
    }
    committed_since_session = true;
    pages = 0;

    std::optional<std::string> before = std::exchange(retype_before, std::nullopt);
    const std::string after(composition.text_before_cursor());
    if (before && *before != after && !input_log_suppressed) {
        input_log->append("retype", json{{"before", *before}, {"after", after}, {"of", commit_count}});
    }
    return commit_count;
}

void Engine::record_usage(std::string_view text, WordSource source, bool learned_english) {
    usage::Counters event = usage::count_committed_text(text);
    switch (source) {
    case WordSource::Word:
    case WordSource::Cloud:
    case WordSource::FollowUp:
        event.chinese_words = 1;
        break;
    case WordSource::Sentence:
    case WordSource::CloudSentence:
    case WordSource::Voice:
        if (language_model) {
            if (auto runs = sentence::text_segment::segment(text, *language_model)) {
                for (const auto& run : *runs) event.chinese_words += run.size();
            }
        }
        break;
    default:
        event.chinese_words = 0;
        break;
    }

    const auto now = base::clock::steady_now();
    if (source == WordSource::Raw && !learned_english) {
        event.english_words = 0;
        last_key_at = now;
        composition_keys = 0;
        typing_time = std::chrono::nanoseconds{0};
        deleted_in_composition = false;
        usage->record(event);
        return;
    }

    if (last_key_at) typing_time += composing::typing_gap(now - *last_key_at);
    last_key_at = now;
    const std::uint32_t keys = std::exchange(composition_keys, 0);
    const std::chrono::nanoseconds typing = std::exchange(typing_time, std::chrono::nanoseconds{0});
    const bool deletions = std::exchange(deleted_in_composition, false);

    if (source != WordSource::Raw && source != WordSource::Voice && source != WordSource::FollowUp) {
        event.picks = 1;
        event.first_picks = query_log && !query_log->top.empty() && query_log->top.front() == text ? 1 : 0;
        event.deletions = deletions ? 1 : 0;
        if (event.han_chars != 0) {
            event.typed_han_chars = event.han_chars;
            event.keys = keys;
            event.typing_ms = whole_ms(typing);
        }
    }
    usage->record(event);
}

void Engine::record_committed_text(std::string_view text) {
    history.push(text);
    if (private_mode) return;
    struct GuardedSink {
        VocabularyRecorder& book;
        void operator()(std::uint8_t language, std::string_view word, std::string_view chinese,
                        std::string_view sentence) const {
            if (!sentence.empty()) book.record_example(language, word, chinese, sentence);
        }
    };
    const std::vector<std::string> finished =
        sentence_buffer.append_commit(text, sentence_buffer::ExampleSink(GuardedSink{*vocabulary}));
    const std::optional<Language> language = learning_translator->language();
    if (!language || !gloss_fallback->enabled()) return;
    for (const std::string& sentence : finished) {
        if (has_cjk(sentence)) gloss_fallback->request_sentence_translation(*language, sentence);
    }
}

void Engine::append_vocabulary_timeline(std::string_view text, const Translation& translation,
                                        std::size_t sense_index) {
    if (private_mode || !has_cjk(text) || translation.senses.empty()) return;
    const Sense& sense = translation.senses[sense_index < translation.senses.size() ? sense_index : 0];
    vocabulary->append_timeline(TimelineRecord{std::string(text), translation.language, sense});
}

void Engine::save_learning_data() {
    user_data->save();
    input_log->flush();
    usage->save();
    vocabulary->save();
    learning_translator->save_personal_entries();
}

bool Engine::has_unsaved_learning() const {
    return user_data->unsaved() || input_log->unsaved() || usage->unsaved() || vocabulary->unsaved() ||
           learning_translator->unsaved();
}

namespace learning {

bool suppressed(const Engine& engine) { return engine.learning_suppressed || engine.learning_off; }

Forgotten delete_candidate(Engine& engine, const Candidate& candidate) {
    const std::string text = engine.traditional.original_of(candidate.text).value_or(candidate.text);
    Forgotten forgotten;
    switch (candidate.kind) {
    case CandidateKind::Chinese:
    case CandidateKind::Code:
    case CandidateKind::Cloud:
        forgotten = engine.user_data->delete_word(text);
        break;
    case CandidateKind::English:
        forgotten.user_word = engine.user_data->delete_english_word(text);
        break;
    default:
        return forgotten;
    }
    if (!forgotten) return forgotten;

    engine.last_query.borrow()->reset();
    engine.reset_correction_cache();
    // The conversion's span lists would still offer the word.
    engine.empty_span_cache();
    const CommitChain& chain = engine.commit_chain;
    if ((chain.previous && chain.previous->text == text) || (chain.before_previous && *chain.before_previous == text)) {
        engine.commit_chain.reset();
    }
    std::erase_if(engine.edit_snapshots, [&](const EditSnapshot& s) { return s.text == text; });
    VLOG_DEBUG("veltrana_core::engine::learning", "删除候选", log::debug_field("text", text),
               log::field("user_word", forgotten.user_word), log::field("learning", forgotten.learning));
    return forgotten;
}

std::size_t gloss_fallback(Engine& engine) {
    const std::optional<Language> language = engine.learning_translator->language();
    std::size_t written = 0;
    for (GlossResult& gloss : engine.gloss_fallback->take_glosses()) {
        if (!language || gloss.language != *language || !gloss.translation) continue;
        VLOG_DEBUG("veltrana_core::engine::learning", "释义兜底写入个人释义表", log::debug_field("word", gloss.text));
        engine.append_vocabulary_timeline(gloss.text, *gloss.translation, 0);
        engine.learning_translator->set_personal_entries(gloss.text, std::move(*gloss.translation));
        ++written;
    }
    for (SentenceTranslation& sentence : engine.gloss_fallback->take_translations()) {
        if (!language || sentence.language != *language || !sentence.translation || engine.private_mode) continue;
        Sense sense;
        sense.text = std::move(*sentence.translation);
        engine.vocabulary->append_timeline(TimelineRecord{std::move(sentence.text), sentence.language, std::move(sense)});
    }
    return written;
}

std::uint64_t record_commit(Engine& engine, std::string_view keys, std::string_view text, WordSource source) {
    return engine.log_commit(keys, text, source);
}

void record_timing(Engine& engine, std::string_view text, WordSource source) {
    engine.record_usage(text, source, false);
}

void record_sense_commit(Engine& engine, std::string_view text, const Translation& translation,
                         std::size_t sense_index) {
    engine.append_vocabulary_timeline(text, translation, sense_index);
}

void note_committed_text(Engine& engine, std::string_view text) { engine.record_committed_text(text); }

}  // namespace learning

}  // namespace veltrana::core::engine
