#pragma once
// The one input engine of the engine process. It owns everything turning
// keystrokes into candidates and commits needs: the dictionaries and word
// tables, the composition, the session state of the focused application,
// the caches that keep a keystroke's query cheap, the settings copied from
// the configuration, fixed tuning constants, the local-model worker handles
// and the collaborators it reaches only through small interfaces.
//
// The record is flat and public: the query, the commit and the session
// operations read and fill its fields directly. It lives on the pipe worker
// thread; only the model waker slot is shared with other threads.
//
// Start-up builds it with Engine::create, equips it with the builders (which
// take the engine by value and give it back) and then applies the setters.

#include "veltrana-core/candidate/candidate.hpp"
#include "veltrana-core/composition/composition.hpp"
#include "veltrana-core/correction/result.hpp"
#include "veltrana-core/emoji/table.hpp"
#include "veltrana-core/engine/borrow_cell.hpp"
#include "veltrana-core/engine/choice/ranker.hpp"
#include "veltrana-core/engine/collaborators.hpp"
#include "veltrana-core/engine/query/choice_ranking.hpp"
#include "veltrana-core/engine/query/modes.hpp"
#include "veltrana-core/engine/query/result.hpp"
#include "veltrana-core/engine/query/snapshot.hpp"
#include "veltrana-core/engine/rescoring.hpp"
#include "veltrana-core/engine/session.hpp"
#include "veltrana-core/fuzzy/fuzzy.hpp"
#include "veltrana-core/punctuation/pairs.hpp"
#include "veltrana-core/sentence/rescore_cache.hpp"
#include "veltrana-core/sentence/span.hpp"
#include "veltrana-core/sentence/viterbi_context.hpp"
#include "veltrana-core/sentence_buffer/sentence_buffer.hpp"
#include "veltrana-core/shuangpin/layout.hpp"

#include "veltrana-dictionary/aux_code_table.hpp"
#include "veltrana-dictionary/code_table.hpp"
#include "veltrana-dictionary/dictionary.hpp"
#include "veltrana-dictionary/word_list.hpp"
#include "veltrana-lm/language_model.hpp"
#include "veltrana-platform/config/model.hpp"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace veltrana::core::engine {

using dictionary::Dictionary;
using dictionary::aux_code_table::AuxCodeTable;
using dictionary::code_table::CodeTable;
using dictionary::word_list::WordList;

// The shape-code scheme in force (wubi and the like).
struct CodeScheme {
    // "wubi" for wubi86, else the scheme's id.
    std::string name;
    std::shared_ptr<const CodeTable> table;
    // The scheme's full code length.
    std::size_t code_length = 4;
    // Phrases get codes by the scheme's phrase rule.
    bool phrase_codes = false;
    bool auto_commit = true;
    bool top = true;
};

// The contacts dictionary: names and their readings.
struct Contacts {
    // Contact name → its reading (syllables separated by spaces).
    std::map<std::string, std::string> names;
    Dictionary dictionary;
};

// The expression key, the question key and the question-mark switch.
struct ModeKeys {
    char expression_key = 'v';
    char question_key = 'u';
    bool question_mark = false;

    friend bool operator==(const ModeKeys&, const ModeKeys&) = default;
};

// The output variant and its memo of converted texts. The conversion table
// belongs to the output-variant subsystem, which installs `table`; without
// one (and always for simplified output) texts stay as they are.
struct TraditionalConverter {
    platform::config::TraditionalVariant variant = platform::config::TraditionalVariant::Off;
    std::function<std::string(std::string_view)> table;
    // Converted text → text before conversion.
    std::unordered_map<std::string, std::string> memo;

    // The text in the configured variant.
    std::string convert_text(std::string_view text) const;
    // Converts every candidate text, remembering each changed one.
    void convert_candidates(std::vector<Candidate>& candidates);
    // The text before conversion of a converted text, or none.
    std::optional<std::string> original_of(std::string_view converted) const;
};

// The search limits and the personal n-gram blend, copied as one unit into
// every sentence search.
struct SearchTuning {
    // Its model stays null here; each search fills in the user's.
    sentence::NgramBlend ngram_blend;
    std::size_t span_word_limit = 6;
    std::size_t partial_span_word_limit = 20;
    std::size_t position_node_cap = 8;
};

// Fixed numbers no setter changes.
struct Tuning {
    double rescore_weight = 0.5;
    double rescore_margin = std::numeric_limits<double>::infinity();
    std::size_t rescore_context_chars = 64;
    SearchTuning search;
    // Base cost of a spelling-correction variant of a syllable, by kind 0 to 3.
    std::array<double, 4> typo_variant_costs{5.0, 5.0, 5.5, 5.5};
    // Cap of ln(count + 1), the bonus of a correction made before.
    double typo_bonus_cap = 3.0;
    double correction_cost = 5.0;
    // Off the correction cost for a correction of kind 3.
    double correction_discount = 1.0;
};

// The neural rescoring worker's handle. The thread and its channels come
// with the model workers; the engine keeps the model and the request count.
struct RescoreWorker {
    std::shared_ptr<SentenceScorer> scorer;
    std::uint64_t last_request = 0;
    // Texts the model failed to score under the cache's key: not queued again.
    rescoring::FailedRescores failed;
};

// The choice-model worker's handle with the engine's choice state.
struct ChoiceWorker {
    std::shared_ptr<const ChoiceScorer> scorer;
    choice::Ranker ranker;
    std::uint64_t last_request = 0;
};

// The last spelling-correction answer: the input and what it gave.
struct CorrectionCacheEntry {
    std::string input;
    std::optional<correction::Correction> result;
};

// The mode queries' counter and their one entry.
struct ModeCache {
    std::uint64_t counter = 0;
    std::optional<query::modes::ModeCacheEntry> entry;
};

// What the last query was asked and what it answered.
struct LastQuery {
    std::string composition_text;
    std::size_t cursor = 0;
    query::QueryResult result;
};

// A cloud request still waiting for its reply.
struct PendingRequest {
    PromptTask task = PromptTask::Compose;
    std::string text;
};

// One dictionary of the lookup list; excluded ones are skipped by the check
// whether a word is a dictionary word (their entries are names, not words).
struct DictionaryRef {
    const Dictionary* dictionary = nullptr;
    bool excluded = false;
};

class Engine {
public:
    // Every default of the record; no input or output, no thread.
    explicit Engine(Dictionary main_dictionary);
    static Engine create(Dictionary main_dictionary) { return Engine(std::move(main_dictionary)); }

    Engine(Engine&&) noexcept = default;
    Engine& operator=(Engine&&) noexcept = default;
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    ~Engine() = default;

    // ---- Builders: each replaces one collaborator and gives the engine back ----

    // Also empties the span cache: user words change what syllables spell.
    Engine with_user_data(std::unique_ptr<UserDataStore> store) &&;
    Engine with_learning_language(std::unique_ptr<Translator> translator) &&;
    Engine with_usage_stats(std::unique_ptr<UsageRecorder> recorder) &&;
    Engine with_commit_observer(std::unique_ptr<PanelUsage> usage) &&;
    Engine with_vocabulary_book(std::unique_ptr<VocabularyRecorder> book) &&;
    Engine with_input_log(std::unique_ptr<InputLogSink> log) &&;
    Engine with_glossary(std::unique_ptr<Translator> glossary) &&;
    Engine with_english_words(WordList words) &&;
    Engine with_language_model(std::unique_ptr<lm::LanguageModel> model) &&;

    // ---- In-place setters that only store ----

    void set_aux_code_tables(std::vector<std::shared_ptr<const AuxCodeTable>> tables);
    void set_pronunciations(std::optional<WordList> pronunciations);
    // The supplement takes the main dictionary's base-entries switch.
    void set_supplement_dictionary(std::optional<Dictionary> supplement);
    void set_trigram_search(std::shared_ptr<const ContinuationScorer> scorer);
    // Cancels the old predictor before dropping it; the pending requests and
    // the sentence translations belong to it and go too.
    void set_predictor(std::unique_ptr<CloudPredictor> predictor);
    void set_gloss_fallback(std::unique_ptr<GlossFallback> fallback);
    void set_learning_translator(std::unique_ptr<Translator> translator);
    void set_glossary(std::unique_ptr<Translator> glossary);
    // Fills the shared waker slot; a poisoned slot keeps its old callable.
    void set_model_waker(std::function<void()> callable);

    // ---- Dictionary lists ----

    // Main, the extra dictionaries in order, the supplement, the built-in
    // word dictionary, the contacts, the user's words (asked anew each call).
    std::vector<DictionaryRef> dictionaries() const;
    // True for a phrase without syllables; otherwise whether a dictionary
    // of the list holds exactly the text under exactly these syllables.
    bool phrase_in_dictionaries(std::string_view text, std::span<const std::string> syllables) const;

    // ---- Cache rules ----

    // Whenever what a syllable run can spell may have changed.
    void empty_span_cache() const;
    // Whenever the parse of the typed letters may have changed.
    void reset_correction_cache() const;
    // A new composition begins: the mode cache and the other
    // per-composition state go.
    void begin_composition() const;

    // The candidate query for the composition as it stands, and its
    // dispatch alone (the free functions of engine/query/query.hpp).
    std::optional<::veltrana::core::engine::query::QueryResult> query();
    std::optional<::veltrana::core::engine::query::QueryResult> run_query();

    // ---- Seams of the query ----

    // The choice state while a choice model is installed, else null.
    choice::Ranker* choice_ranker() { return choice_worker ? &choice_worker->ranker : nullptr; }
    const choice::Ranker* choice_ranker() const { return choice_worker ? &choice_worker->ranker : nullptr; }
    // The left context: the end of the host's text before the caret when
    // the host reported one, else the end of the committed history, at most
    // `chars` characters.
    std::string left_context(std::size_t chars) const;
    // The choice tier's characters of left context (32, 64, 128).
    std::size_t tier_context_chars() const;
    // The choice model's hints for a conversion's syllables: none without a
    // choice model, and none (after queueing a request) until an answer is
    // cached. Hints and distribution are one thing under two names.
    std::optional<choice::SharedHints> sentence_hints(std::span<const std::pair<std::string, bool>> syllables);
    std::optional<choice::SharedHints> char_distribution(std::span<const std::pair<std::string, bool>> syllables) {
        return sentence_hints(syllables);
    }
    // The personal n-gram blend for one search: the tuning with the user's
    // model filled in.
    SearchTuning search_tuning() const;
    // Keeps the snapshot unless it has no characters; beyond 4 the oldest goes.
    void push_edit_snapshot(EditSnapshot snapshot);

    // =====================================================================
    // 1. Dictionaries and word tables
    // =====================================================================
    Dictionary main_dictionary;
    std::optional<Dictionary> supplement_dictionary;
    std::vector<Dictionary> extra_dictionaries;
    std::vector<std::string> disabled_dictionaries;
    // Process-wide, not owned.
    const Dictionary* builtin_word_dictionary = nullptr;
    std::optional<WordList> english_words;
    std::optional<WordList> english_pronunciations;
    std::optional<emoji::Table> emoji_table;
    // Process-wide, not owned.
    const emoji::Table* kaomoji_table = nullptr;
    const emoji::Table* symbol_table = nullptr;
    std::vector<std::shared_ptr<const AuxCodeTable>> aux_code_tables;
    std::optional<CodeScheme> code_scheme;
    std::shared_ptr<const shuangpin::Layout> shuangpin_layout;
    fuzzy::FuzzyRules fuzzy_rules;
    std::vector<query::CustomPhrase> custom_phrases;
    std::vector<char32_t> half_width_symbols;
    std::shared_ptr<const ContinuationScorer> trigram_search;
    std::optional<Contacts> contacts;

    // =====================================================================
    // 2. Collaborators (never null: each starts as its do-nothing default)
    // =====================================================================
    std::unique_ptr<UserDataStore> user_data;
    std::unique_ptr<InputLogSink> input_log;
    std::unique_ptr<Translator> learning_translator;
    std::unique_ptr<Translator> glossary;
    std::unique_ptr<CloudPredictor> predictor;
    std::unique_ptr<lm::LanguageModel> language_model;
    std::unique_ptr<UsageRecorder> usage;
    std::unique_ptr<VocabularyRecorder> vocabulary;
    std::unique_ptr<GlossFallback> gloss_fallback;
    std::unique_ptr<PanelUsage> panel_usage;
    ModelWaker model_waker;

    // =====================================================================
    // 3. Worker handles
    // =====================================================================
    std::optional<RescoreWorker> rescore_worker;
    bool rescore_can_generate = false;
    std::optional<ChoiceWorker> choice_worker;

    // =====================================================================
    // 4. Settings (defaults hold until the first setter runs)
    // =====================================================================
    bool phonetic_enabled = true;
    bool zhuyin = false;
    TraditionalConverter traditional;
    ModeKeys mode_keys;
    char32_t aux_code_key = U';';
    bool aux_code_enabled = false;
    bool aux_code_show = false;
    bool aux_code_keep_empty = true;
    bool show_tones = false;
    bool spelling_correction = true;
    bool english_in_chinese = true;
    bool chinese_first = false;
    std::uint32_t english_max_in_chinese = 4;
    std::uint32_t english_min_position = 1;
    bool show_english_pronunciation = false;
    bool auto_space = false;
    bool shift_letter_compose = false;
    bool pair_punctuation = true;
    bool english_pair_punctuation = false;
    bool hold_selections = true;
    bool shuangpin_raw_preedit = false;
    bool shuangpin_raw_window = false;
    bool shuangpin_full_pinyin = false;
    bool learning_off = false;
    bool auto_phrase_enabled = true;
    std::uint32_t auto_phrase_max_chars = 4;
    std::uint32_t emoji_count = 3;
    std::uint32_t kaomoji_count = 1;
    std::uint32_t symbol_count = 1;
    // 0 saver, 1 balanced, 2 accurate.
    std::uint8_t choice_tier = 1;
    bool private_mode = false;
    // The blocked words of [dictionaries] (non-empty entries).
    std::vector<std::string> blocked_words;

    // =====================================================================
    // 5. Session and composition state
    // =====================================================================
    composition::Composition composition;
    // For quote pairing.
    std::vector<char32_t> recent_chars;
    bool double_quote_open = false;
    bool single_quote_open = false;
    bool last_char_digit = false;
    bool punctuation_flag = false;
    punctuation::PairState pair_state;
    std::vector<HeldSelection> held_selections;
    std::vector<EditSnapshot> edit_snapshots;
    // The transitions of the commit under way.
    std::vector<TransitionRecord> transitions;
    CommitChain commit_chain;
    History history;
    std::optional<std::string> surrounding_text;
    std::optional<std::string> host_app;
    std::optional<std::string> preedit_override;
    std::optional<std::string> aux_code_input;
    std::optional<NineKeyPins> nine_key_pins;
    // The typed-text buffer of the input log.
    std::string typed_log_buffer;
    // Vocabulary words shown since the last commit (language, word).
    std::vector<std::pair<std::uint8_t, std::string>> vocabulary_seen;
    // The vocabulary example collector.
    sentence_buffer::SentenceBuffer sentence_buffer;
    SessionRecord session_record;
    // Typing timing.
    std::uint32_t composition_keys = 0;
    std::chrono::nanoseconds typing_time{0};
    std::optional<std::chrono::steady_clock::time_point> last_key_at;
    std::optional<std::chrono::steady_clock::time_point> first_key_at;
    bool timing = false;
    // Counters.
    std::uint64_t commit_count = 0;
    std::uint64_t prediction_generation = 0;
    std::uint64_t composition_counter = 0;
    // Markers.
    bool reordered_by_model = false;
    bool session_record_flag = false;
    bool english_typing = false;
    // The side panel's remembered category kind (4: none) and target
    // language (6: follow the learning language).
    std::uint8_t panel_category_kind = 4;
    std::uint8_t panel_target_language = 6;
    // Learning and input-log suppression, set with private mode.
    bool learning_suppressed = false;
    bool input_log_suppressed = false;

    // =====================================================================
    // 6. Caches and per-query state (filled under a shared reference)
    // =====================================================================
    BorrowCell<sentence::span::SpanCache> span_cache;
    BorrowCell<std::optional<CorrectionCacheEntry>> correction_cache;
    BorrowCell<ModeCache> mode_cache;
    // Kept per composition.
    BorrowCell<std::unordered_map<std::string, std::vector<std::string>>> typing_cache;
    BorrowCell<sentence::RescoreCache> rescore_cache;
    // Pending cloud requests by sequence number.
    std::map<std::uint64_t, PendingRequest> pending_requests;
    // Sentence translations by (language, text).
    std::map<std::pair<Language, std::string>, std::string> sentence_translations;
    BorrowCell<std::optional<LastQuery>> last_query;
    // The choice ranking of the current query.
    BorrowCell<std::vector<choice::ChoiceScore>> choice_scores;
    // Typo-corrected conversions of this query: never ranked.
    BorrowCell<std::vector<std::string>> corrected_texts;
    // Texts the sentence conversion of this query produced.
    BorrowCell<std::vector<std::string>> converted_texts;
    BorrowCell<bool> choice_applied;
    BorrowCell<query::LastChoice> last_choice;
    BorrowCell<std::optional<query::QuerySnapshot>> query_snapshot;
    // Set after a rescoring sort, cleared at the start of each query.
    BorrowCell<bool> rescored;

    // =====================================================================
    // 7. Tuning constants
    // =====================================================================
    Tuning tuning;
};

}  // namespace veltrana::core::engine
