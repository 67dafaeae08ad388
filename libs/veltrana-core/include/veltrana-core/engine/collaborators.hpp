#pragma once
// The objects the engine reaches only through small interfaces: the learning
// store, the input log, the translators, the cloud predictor, the recorders
// of statistics, the cloud gloss provider, the panel usage counters and the
// slot of the callable that wakes the worker loop. Every interface answers
// with its do-nothing behaviour unless a subclass says otherwise, so the
// engine starts with a default of each and never checks for absence.

#include "veltrana-core/candidate/candidate.hpp"
#include "veltrana-core/language/labels.hpp"
#include "veltrana-core/sentence/viterbi_context.hpp"
#include "veltrana-core/sentence_buffer/sentence_buffer.hpp"
#include "veltrana-core/usage/counts.hpp"

#include "veltrana-lm/trigram/search.hpp"

#include "veltrana-base/function_ref.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veltrana::dictionary {
class Dictionary;
}
namespace veltrana::dictionary::word_list {
class WordList;
}
namespace veltrana::dictionary::code_table {
class CodeTable;
}

namespace veltrana::core::engine::choice {
struct CharDistribution;
}

namespace veltrana::core::engine {

// ---- Learning store ----

// What forgetting a word removed: a word of the user's own (a user word,
// code word or personal English word), and learning records of it.
struct Forgotten {
    bool user_word = false;
    bool learning = false;

    // Anything at all.
    explicit operator bool() const { return user_word || learning; }
    friend bool operator==(const Forgotten&, const Forgotten&) = default;
};

// The engine's learning store. The do-nothing store ignores every record and
// answers 0, false or none. The numbers are the operations' slots in the
// store's interface.
class UserDataStore {
public:
    virtual ~UserDataStore() = default;

    // 0: one more choice of the candidate's text, today.
    virtual void record_choice(const Candidate& /*candidate*/) {}
    // One more commit of the typed letters themselves under `input`.
    virtual void record_raw_choice(std::string_view /*input*/) {}
    // 1: the word's learned use count decayed by its age; 0 when unknown.
    virtual std::uint32_t use_count(std::string_view /*word*/) const { return 0; }
    // False only when use_count answers 0 for every word (nothing was chosen
    // yet), so that a query may take words in the dictionary's own order.
    virtual bool has_use_counts() const { return true; }
    // At least use_count of any word, when the store can tell: a query then
    // knows that no learned count lifts a word past that many uses.
    virtual std::optional<std::uint32_t> use_count_bound() const { return std::nullopt; }
    // Changes whenever some use_count may have risen, when the store can
    // tell: what a query found of the counts under one value holds while it
    // stands (counts that only fall leave it).
    virtual std::optional<std::uint64_t> use_count_generation() const { return std::nullopt; }
    // Visits every word use_count may answer more than 0 for (others too,
    // perhaps), so that a query can find the few learned words among tens of
    // thousands without asking for each; false, having visited nothing, when
    // the store cannot tell.
    virtual bool visit_counted_words(base::FunctionRef<void(std::string_view)> /*visit*/) const { return false; }
    // 2: one more choice of the word under the input (and under the pinyin
    // key when it is not empty and differs from the input).
    virtual void record_input_choice(std::string_view /*input*/, std::string_view /*pinyin_key*/,
                                     std::string_view /*word*/) {}
    // 3: how often the word was chosen under exactly this input.
    virtual std::uint32_t count_under_input(std::string_view /*input*/, std::string_view /*word*/) const { return 0; }
    // False only when count_under_input answers 0 for every input and word
    // (nothing was chosen under any input yet), so that the query can skip
    // asking for each candidate.
    virtual bool has_input_choices() const { return true; }
    // False only when count_under_input answers 0 for this input and every
    // word, so that a query can leave out the words nobody chose under it.
    virtual bool has_choices_under(std::string_view /*input*/) const { return has_input_choices(); }
    // How often exactly these letters were committed as typed.
    virtual std::uint32_t raw_commit_count(std::string_view /*letters*/) const { return 0; }
    // 6, 7: take one choice back.
    virtual void undo_choice(std::string_view /*word*/) {}
    virtual void undo_input_choice(std::string_view /*input*/, std::string_view /*pinyin_key*/,
                                   std::string_view /*word*/) {}
    // 8: forgets `times` transitions into the word after the context.
    virtual void forget_transition(const sentence::NgramContext& /*context*/, std::string_view /*word*/,
                                   std::uint32_t /*times*/) {}
    // 9: a user word with its syllables; nothing when either is empty.
    virtual void record_user_word(std::string_view /*word*/, std::span<const std::string> /*syllables*/) {}
    // 10: a user code word of the scheme.
    virtual void record_code_word(std::string_view /*scheme*/, std::string_view /*word*/,
                                  std::string_view /*code*/) {}
    // The user's own code table of the scheme, or none.
    virtual const dictionary::code_table::CodeTable* user_code_table(std::string_view /*scheme*/) const {
        return nullptr;
    }
    // 12: the user's words as a dictionary, or none. Asked anew on every
    // lookup, so words gained or lost show at once.
    virtual const dictionary::Dictionary* user_word_list() const { return nullptr; }
    // 13: a personal English word; nothing when empty.
    virtual void record_english_word(std::string_view /*word*/) {}
    // 14: the personal English word list, or none.
    virtual const dictionary::word_list::WordList* english_words() const { return nullptr; }
    // 15: `times` transitions into the word after the context.
    virtual void record_transition(const sentence::NgramContext& /*context*/, std::string_view /*word*/,
                                   std::uint32_t /*times*/) {}
    // 16: the personal n-gram model when it has counts, else none.
    virtual const sentence::PersonalNgram* user_words() const { return nullptr; }
    // 17 to 19: typing errors (typed part, meant syllable).
    virtual void record_typo(std::string_view /*typed*/, std::string_view /*intended*/) {}
    virtual void forget_typo(std::string_view /*typed*/, std::string_view /*intended*/) {}
    virtual std::uint32_t typo_count(std::string_view /*typed*/, std::string_view /*intended*/) const { return 0; }
    // False only when typo_count answers 0 for every pair (no slip was
    // recorded yet), so that a conversion can skip asking for each variant.
    virtual bool has_typos() const { return true; }
    // 20: the word forgotten as a user word or code word, and every
    // learning record of it.
    virtual Forgotten delete_word(std::string_view /*word*/) { return {}; }
    // 21: whether a personal English word was removed.
    virtual bool delete_english_word(std::string_view /*word*/) { return false; }
    // 22 to 24: demotions of a word under an input.
    virtual void demote(std::string_view /*input*/, std::string_view /*word*/) {}
    virtual bool remove_demotion(std::string_view /*input*/, std::string_view /*word*/) { return false; }
    virtual std::uint32_t demotion_count(std::string_view /*input*/, std::string_view /*word*/) const { return 0; }
    // False only when demotion_count answers 0 for this input and every
    // word, so that a query can skip asking for each candidate.
    virtual bool has_demotions_under(std::string_view /*input*/) const { return true; }
    // 25: writes the learning files.
    virtual void save() {}
    // Whether save() has anything to write. A store that cannot tell says
    // yes, so that overriding save() alone never loses learning; the
    // engine's do-nothing stand-ins say no.
    virtual bool unsaved() const { return true; }
};

// ---- Input log ----

class InputLogSink {
public:
    virtual ~InputLogSink() = default;
    // One record of `kind` ("commit", "retract", "retype", "prediction")
    // with its named fields (a JSON object).
    virtual void append(std::string_view /*kind*/, const nlohmann::json& /*fields*/) {}
    virtual void flush() {}
    // Whether flush() has records to write.
    virtual bool unsaved() const { return true; }
    virtual bool enabled() const { return false; }
};

// ---- Translators ----

// The learning-language translator and the glossary.
class Translator {
public:
    virtual ~Translator() = default;
    // None while the learning language is off.
    virtual std::optional<Language> language() const { return std::nullopt; }
    virtual std::optional<Translation> lookup(std::string_view /*key*/) const { return std::nullopt; }
    virtual void set_personal_entries(std::string_view /*key*/, Translation /*senses*/) {}
    // False when the personal entries could not be written.
    virtual bool save_personal_entries() { return true; }
    // Whether save_personal_entries() has edits to write.
    virtual bool unsaved() const { return true; }
};

// ---- Cloud prediction ----

// The task of a cloud request, numbered as the protocol numbers them.
enum class PromptTask : std::uint8_t { Compose = 0, CandidateTranslation = 1, Question = 2, Translate = 3 };

struct PredictSettings {
    std::uint64_t lookback = 64;
    std::uint64_t lookahead = 32;
    std::uint64_t slots = 2;
    // slots + 2, and 3 when slots is 0.
    std::uint64_t item_limit = 4;
    bool automatic = true;
    bool sentence = true;

    friend bool operator==(const PredictSettings&, const PredictSettings&) = default;
};

struct PredictRequest {
    PromptTask task = PromptTask::Compose;
    // From the engine's prediction generation; a reply counts only while the
    // pending-request table still holds it.
    std::uint64_t sequence = 0;
    // Skip the debounce and minimum-interval waits.
    bool force = false;
    std::string letters;
    std::string pinyin;
    std::vector<std::string> syllables;
    std::string before;
    std::string after;
    std::optional<std::string> local_sentence;
    std::vector<std::string> local_candidates;
    std::uint64_t max_items = 0;
    bool want_sentence = false;
    // The translation tasks.
    std::string text;
    std::optional<Language> target_language;
};

struct PredictItem {
    std::string text;
    std::vector<std::string> syllables;
    std::optional<std::string> extra;

    friend bool operator==(const PredictItem&, const PredictItem&) = default;
};

struct PredictReply {
    std::vector<PredictItem> items;
    std::optional<std::string> sentence;
    std::uint64_t sequence = 0;

    friend bool operator==(const PredictReply&, const PredictReply&) = default;
};

// The handle of the cloud prediction thread. The do-nothing predictor has
// the default settings, drops requests, never replies and is inactive.
class CloudPredictor {
public:
    virtual ~CloudPredictor() = default;
    virtual PredictSettings settings() const { return {}; }
    // False when the request did not reach the prediction thread (it has
    // ended, or this is the do-nothing predictor): nothing will answer it.
    virtual bool submit(PredictRequest /*request*/) { return false; }
    // Makes the thread drop the work it still holds.
    virtual void cancel() {}
    // Non-blocking: the next finished reply.
    virtual std::optional<PredictReply> take_reply() { return std::nullopt; }
    virtual bool is_active() const { return false; }
};

// ---- Statistics recorders ----

struct UsageSummary {
    usage::Counters today;
    usage::Counters total;

    friend bool operator==(const UsageSummary&, const UsageSummary&) = default;
};

class UsageRecorder {
public:
    virtual ~UsageRecorder() = default;
    // Adds one commit's counters to the current hour.
    virtual void record(const usage::Counters& /*counters*/) {}
    virtual void save() {}
    // Whether save() has counts to write.
    virtual bool unsaved() const { return true; }
    virtual std::optional<UsageSummary> summary() const { return std::nullopt; }
};

// One vocabulary timeline record: a committed CJK text with one sense.
struct TimelineRecord {
    std::string text;
    Language language = Language::English;
    Sense sense;
};

struct VocabularyStat {
    std::uint8_t language = 0;
    std::string word;
    std::uint32_t seen = 0;
    std::uint32_t used = 0;
};

struct VocabularyStatistics {
    std::vector<VocabularyStat> words;
};

// The vocabulary book. Languages are the recorder's one-byte codes. The
// do-nothing recorder reports every word as seen as often as can be, so
// nothing is ever offered as new.
class VocabularyRecorder : public sentence_buffer::VocabularyBook {
public:
    static constexpr std::uint32_t unlimited_rounds = std::numeric_limits<std::uint32_t>::max();

    virtual std::uint32_t seen_rounds(std::uint8_t /*language*/, std::string_view /*word*/) const {
        return unlimited_rounds;
    }
    virtual void record_seen(std::uint8_t /*language*/, std::string_view /*word*/) {}
    virtual void record_commit(std::uint8_t /*language*/, std::string_view /*word*/, bool /*used*/) {}
    // record_example (language, foreign word, Chinese text, sentence) comes
    // from VocabularyBook.
    virtual void append_timeline(const TimelineRecord& /*record*/) {}
    virtual void save() {}
    // Whether save() has entries or timeline records to write.
    virtual bool unsaved() const { return true; }
    virtual VocabularyStatistics statistics() const { return {}; }
};

// ---- Cloud gloss and sentence translation ----

struct GlossResult {
    Language language = Language::English;
    std::string text;
    std::optional<Translation> translation;
};

struct SentenceTranslation {
    Language language = Language::English;
    std::string text;
    std::optional<std::string> translation;
};

class GlossFallback {
public:
    virtual ~GlossFallback() = default;
    virtual bool enabled() const { return false; }
    virtual void request_glosses(Language /*language*/, std::string_view /*text*/) {}
    virtual std::vector<GlossResult> take_glosses() { return {}; }
    // Ignored when the sentence worker is not running.
    virtual void request_sentence_translation(Language /*language*/, std::string_view /*text*/) {}
    virtual std::vector<SentenceTranslation> take_translations() { return {}; }
};

// ---- Panel usage ----

struct PanelUsageEntry {
    std::string text;
    std::uint32_t count = 0;  // saturating
    std::int64_t last_used = 0;

    friend bool operator==(const PanelUsageEntry&, const PanelUsageEntry&) = default;
};

class PanelUsage {
public:
    static constexpr std::size_t max_entries = 300;

    virtual ~PanelUsage() = default;
    // In the order the store keeps them, at most max_entries.
    virtual std::vector<PanelUsageEntry> most_used() const { return {}; }
    virtual void record(std::string_view /*text*/) {}
};

// ---- Local models and the trigram search ----

// The local sentence model of the rescoring worker.
class SentenceScorer {
public:
    virtual ~SentenceScorer() = default;
    // One score per text, higher is better; empty when it cannot score.
    virtual std::vector<double> rescore(std::string_view /*context*/, std::string_view /*pinyin*/,
                                        std::span<const std::string> /*texts*/) {
        return {};
    }
    virtual std::vector<std::string> generate(std::string_view /*letters*/, std::size_t /*count*/,
                                              std::size_t /*max_chars*/) {
        return {};
    }
    virtual bool can_generate() const { return false; }
};

// The choice model. The engine's thread encodes with it while the choice
// worker thread scores and decodes with the same object, so an
// implementation must take calls from both threads at once.
class ChoiceScorer {
public:
    virtual ~ChoiceScorer() = default;
    // Typed letters and a candidate's syllables → unit ids, or none.
    virtual std::optional<std::vector<std::uint32_t>> build_inputs(std::string_view /*letters*/,
                                                                   std::span<const std::string> /*syllables*/) const {
        return std::nullopt;
    }
    virtual std::optional<std::vector<std::uint32_t>> encode_text(std::string_view /*text*/) const {
        return std::nullopt;
    }
    // One score per choice after the context; empty when the model fails.
    virtual std::vector<float> score_choices(std::string_view /*context*/, std::span<const std::uint32_t> /*units*/,
                                             std::span<const std::string> /*choices*/) const {
        return {};
    }
    // Character hints for the syllables (spelling, complete flag) after the
    // context; null when the model has none.
    virtual std::shared_ptr<const choice::CharDistribution> decode_syllables(
        std::string_view /*context*/, std::span<const std::pair<std::string, bool>> /*syllables*/) const {
        return nullptr;
    }
};

// Scores continuations of a context with the trigram model.
using ContinuationScorer = lm::ContinuationScorer;

// ---- Model waker ----

// The shared slot of the callable that wakes the worker loop when a model
// worker has a result. Copies share the slot; worker threads hold copies.
// If the callable throws while the slot is locked the slot counts as
// poisoned: it keeps what it has and refuses new callables.
class ModelWaker {
public:
    ModelWaker();

    // Stores the callable, dropping the previous one; false (and the new one
    // dropped) on a poisoned slot.
    bool set(std::function<void()> callable) const;
    // Calls the callable when there is one; false when there is none.
    bool wake() const;
    bool has_callable() const;
    bool is_poisoned() const;
    // Whether two handles share one slot.
    bool same_slot(const ModelWaker& other) const { return slot_ == other.slot_; }

private:
    struct Slot {
        std::mutex mutex;
        std::function<void()> callable;
        bool poisoned = false;
    };
    std::shared_ptr<Slot> slot_;
};

}  // namespace veltrana::core::engine
