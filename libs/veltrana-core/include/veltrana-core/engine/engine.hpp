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
#include "veltrana-core/candidate/candidate_list.hpp"
#include "veltrana-core/composition/composition.hpp"
#include "veltrana-core/correction/result.hpp"
#include "veltrana-core/emoji/table.hpp"
#include "veltrana-core/engine/borrow_cell.hpp"
#include "veltrana-core/engine/choice/ranker.hpp"
#include "veltrana-core/engine/collaborators.hpp"
#include "veltrana-core/engine/keys.hpp"
#include "veltrana-core/engine/learning.hpp"
#include "veltrana-core/engine/panel/state.hpp"
#include "veltrana-core/engine/prediction/request.hpp"
#include "veltrana-core/engine/translations.hpp"
#include "veltrana-core/engine/query/choice_ranking.hpp"
#include "veltrana-core/engine/query/converting_core.hpp"
#include "veltrana-core/engine/query/english_tail.hpp"
#include "veltrana-core/engine/query/modes.hpp"
#include "veltrana-core/engine/query/result.hpp"
#include "veltrana-core/engine/query/snapshot.hpp"
#include "veltrana-core/engine/rescoring.hpp"
#include "veltrana-core/engine/session.hpp"
#include "veltrana-core/engine/traditional/converter.hpp"
#include "veltrana-core/engine/workers/choice_worker.hpp"
#include "veltrana-core/engine/workers/rescoring_worker.hpp"
#include "veltrana-core/fuzzy/fuzzy.hpp"
#include "veltrana-core/punctuation/pairs.hpp"
#include "veltrana-core/sentence/rescore_cache.hpp"
#include "veltrana-core/sentence/span.hpp"
#include "veltrana-core/sentence/viterbi.hpp"
#include "veltrana-core/sentence/viterbi_context.hpp"
#include "veltrana-core/sentence_buffer/sentence_buffer.hpp"
#include "veltrana-core/shuangpin/layout.hpp"

#include "veltrana-dictionary/aux_code_table.hpp"
#include "veltrana-dictionary/code_table.hpp"
#include "veltrana-dictionary/dictionary.hpp"
#include "veltrana-dictionary/text_hash.hpp"
#include "veltrana-dictionary/word_list.hpp"
#include "veltrana-lm/language_model.hpp"
#include "veltrana-platform/config/model.hpp"
#include "veltrana-platform/memory.hpp"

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

// The output variant's converter with its memo of converted texts.
using TraditionalConverter = traditional::Converter;

// The search limits and the personal n-gram blend, copied as one unit into
// every sentence search.
struct SearchTuning {
    // Its model stays null here; each search fills in the user's.
    sentence::NgramBlend ngram_blend;
    std::size_t span_word_limit = 6;
    // A single syllable has hundreds of characters, and the dictionary's
    // order is that of characters standing alone: one the model wants in
    // context (值, 键, 语 after a name) is often below the first six.
    std::size_t syllable_word_limit = 12;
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

// A T (emptied by T::clear()) that a copied or moved engine starts without:
// what it keeps views or names the original engine's data.
template <class T>
class FreshOnCopy : public T {
public:
    FreshOnCopy() = default;
    FreshOnCopy(const FreshOnCopy&) : T() {}
    FreshOnCopy(FreshOnCopy&&) noexcept : T() {}
    FreshOnCopy& operator=(const FreshOnCopy&) {
        T::clear();
        return *this;
    }
    FreshOnCopy& operator=(FreshOnCopy&&) noexcept {
        T::clear();
        return *this;
    }
    ~FreshOnCopy() = default;
};

// The words of the dictionaries that do not change while typing (the main
// one and the others but the user's words and the contacts) for the leading
// syllables of a typed path, by the lookup positions: while typing, each
// keystroke asks again for the syllables the keystrokes before it already
// looked up. The hits view the engine's own dictionaries.
struct LeadingWordsCache {
    // A miss clears a cache holding more keys than this, or whose lists take
    // more heap than max_bytes: one syllable finds hundreds of words.
    static constexpr std::size_t max_keys = 4095;
    static constexpr std::size_t max_bytes = std::size_t{2} << 20;

    void clear() {
        lists.clear();
        bytes = 0;
        empty_others.clear();
    }
    // Shared with the lookups that read it: a list holds hundreds of hits,
    // and the lookup of every keystroke takes several.
    using List = std::shared_ptr<const std::vector<dictionary::EntryRef>>;

    // Stores `hits` under `key`, clearing the cache first when it is full.
    void store(std::string key, List hits);

    // The keys of runs that none of the other dictionaries that do not
    // change while typing finds a word for: nearly every run of theirs. Kept
    // for one composition, in two buffers of bounded size: a node of a map
    // per key took more heap than the walks that find them cost.
    class EmptyRuns {
    public:
        static constexpr std::size_t slots = 1024;
        static constexpr std::size_t max_keys = slots / 2;
        static constexpr std::size_t max_text = std::size_t{16} << 10;

        bool contains(std::string_view key) const;
        // Adds `key`, clearing the keys first when they are full; a key too
        // long to keep is left out.
        void insert(std::string_view key);
        void clear();
        // Clears and frees the buffers.
        void release();

    private:
        // A slot: 0 for none, else the key's offset in text_ plus 1, its
        // length and 16 bits of its hash.
        std::vector<std::uint64_t> table_;
        std::string text_;
        std::size_t count_ = 0;
    };

    // The main dictionary's lists.
    dictionary::TextMap<List> lists;
    // The heap the lists and keys take, roughly.
    std::size_t bytes = 0;
    EmptyRuns empty_others;
};

// What a cache of a dictionary's indexes found them in: its key and slot
// counts and where its keys lie, so that a dictionary put in place without
// forget_ground_data is not read with another's indexes.
struct SeenDictionary {
    std::size_t keys = 0;
    std::size_t slots = 0;
    const char* key_text = nullptr;

    static SeenDictionary of(const dictionary::Dictionary& dict) {
        return {dict.key_count(), dict.slot_count(), dict.key_count() == 0 ? nullptr : dict.key_at(0).data()};
    }
    friend bool operator==(const SeenDictionary&, const SeenDictionary&) = default;
};

// The dictionaries' whole-path lookups, where each walk stood before its
// path's last row, by the dictionary's place in the engine's list and those
// rows: the next letter changes the last row or adds one after it, and that
// lookup goes on from there instead of narrowing the rows before again.
struct PathFrontiers {
    // A store clears a cache holding more frontiers than this, or whose
    // frontiers take more heap than max_bytes.
    static constexpr std::size_t max_keys = 255;
    static constexpr std::size_t max_bytes = std::size_t{1} << 20;

    void clear() {
        frontiers.clear();
        bytes = 0;
        dictionaries.clear();
    }
    // Stores `frontier` under `key`, clearing the cache first when it is full.
    void store(std::string key, dictionary::RunsFrontier frontier);

    // What the frontiers of each place were walked in.
    std::vector<SeenDictionary> dictionaries;
    dictionary::TextMap<dictionary::RunsFrontier> frontiers;
    // The heap the frontiers and keys take, roughly.
    std::size_t bytes = 0;
};

// The contents of a composition's caches waiting to be freed
// (Engine::free_released_composition_memory).
struct ReleasedCompositionMemory {
    void clear() { *this = ReleasedCompositionMemory{}; }
    // Frees up to `count` lists or lattices; true once nothing is left.
    bool free_some(std::size_t count);

    sentence::span::SpanCache::Contents spans;
    dictionary::TextMap<LeadingWordsCache::List> leading_words;
    std::vector<sentence::viterbi::PrefixLattices::Entry> prefix_lattices;
    bool held = false;
};

// The main dictionary's keys under a lone letter, by the letter's range of
// the index: the first letter of a line walked the tens of thousands of
// keys it begins, through memory the line before had left cold, to find the
// few hundred of one syllable and count the others. Found once per
// dictionary; nothing here depends on the user's data.
struct LoneLetterKeys {
    // The keys of one syllable, in index order, and their slots.
    std::vector<std::uint32_t> one_syllable;
    std::size_t one_syllable_slots = 0;
    // While no word has a use count: the slots of the `shorter_taken_count`
    // one-syllable records the ranking's first selection would take first,
    // ascending, as made under `shorter_taken_for` (what the typed letters
    // give every record alike) on the query that last asked.
    std::vector<std::uint32_t> shorter_taken;
    std::size_t shorter_taken_count = 0;
    std::string shorter_taken_for;
    // The slots of all the longer keys.
    std::size_t longer_slots = 0;
    // The first of the longer keys' slots (key index, slot index) in the
    // order the ranking's first selection takes them while their words have
    // no use count: by frequency, the shorter word, the earlier place.
    // Filled as far as a query asked.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> longer_ranked;
    // Once a word has a use count: a 16-bit mark of each slot's word, for
    // the range's slots from `first_slot` on in index order, so that the
    // slots of the few learned words are found without reading the words
    // of all (empty when the runs do not follow each other in the slots).
    std::size_t first_slot = 0;
    std::vector<std::uint16_t> slot_marks;
    bool marks_made = false;
    // The slots (key index, slot index) whose mark is among the counted
    // marks of generation `marked_under` of the cache, ascending: those of
    // the learned words and a few others, asked for their counts instead
    // of every mark being tested on every first letter.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> marked;
    std::uint64_t marked_under = 0;
    // When a query last asked for the range (the cache's clock).
    std::uint64_t used = 0;
};

struct LoneLetterCache {
    // The ranges held at most, of letters and of syllables: a new one beyond
    // them takes the place of the one asked for least recently. A syllable
    // typed whole holds its own range and that of the keys it begins alone,
    // each up to 8 KB of ranked slots (2.5 KB on average). Two thousand
    // typed lines ask for about 380, so all of them are held, for 0.4 MB
    // more than the 128 most recent. A range made again costs few
    // instructions but walks thousands of slots the lines between left
    // cold: holding 128 made the dearest hundredth of the keys a sixth
    // slower.
    static constexpr std::size_t max_letters = 64;
    static constexpr std::size_t max_syllables = 512;

    void clear() {
        ranges.clear();
        dictionary = {};
        counted.clear();
    }

    // Advanced by every range asked for.
    std::uint64_t clock = 0;

    // The marks of the words the store counted, as last seen, and their
    // generation (from 1), which a change of them advances.
    std::vector<std::uint64_t> counted;
    std::uint64_t counted_generation = 0;

    // What the ranges were found in.
    using Seen = SeenDictionary;
    Seen dictionary;
    std::map<std::pair<std::size_t, std::size_t>, LoneLetterKeys> ranges;
};

// Which of the main dictionary's key runs hold a word with a use count, by
// key index, as far as queries asked, under one generation of the store's
// counts: a run of none waits unbuilt under the best key its slots give, as
// without counts; one of some under the key the largest count could give.
struct CountedRuns {
    void clear() {
        looked.clear();
        counted.clear();
        generation.reset();
    }
    std::optional<std::uint64_t> generation;
    SeenDictionary dictionary;
    // One bit per key: its run was looked at; it holds a counted word.
    std::vector<std::uint64_t> looked;
    std::vector<std::uint64_t> counted;
};

// The language model's scores of words after the committed context: the
// ranking asks for about a thousand words per keystroke, nearly all of which
// the keystroke before asked for too. The model and the context the scores
// were asked under are kept with them, and a change of either empties them.
class ContextScores {
public:
    // A miss empties a table holding more words than this, or whose slot
    // table or texts would outgrow max_bytes. Half a megabyte holds 8,000
    // words: a table twice that size, full while a context lasts, was that
    // much more of the peak heap and made the keys' times no lower (their
    // p50 and p99 2 % and 5 % higher; the first letter's p50, which pays
    // for the more frequent emptying, 6 % lower).
    static constexpr std::size_t max_words = 32767;
    static constexpr std::size_t max_bytes = std::size_t{1} << 19;

    // The model's score of `word` after the context, asked of the model once.
    std::optional<double> score(const lm::LanguageModel& model, std::optional<std::string_view> prev2,
                                std::optional<std::string_view> prev, std::string_view word);
    // The same for a caller asking many words under one context whose texts
    // stay as they are meanwhile: `ticket` (0 at first) records that the
    // context was compared, so that it is compared again only after the
    // table changed context or was cleared.
    std::optional<double> score(const lm::LanguageModel& model, std::optional<std::string_view> prev2,
                                std::optional<std::string_view> prev, std::string_view word, std::uint64_t& ticket);
    // The scores of `words` into `scores` (as many), as that call would give
    // them one by one: a ranking's thousand words reach the table once.
    void scores_into(const lm::LanguageModel& model, std::optional<std::string_view> prev2,
                     std::optional<std::string_view> prev, std::span<const std::string_view> words,
                     std::span<std::optional<double>> scores, std::uint64_t& ticket);
    // The ticket of the context, taken as those calls take it: the same
    // ticket, the same model and context, never handed to another.
    std::uint64_t ticket_of(const lm::LanguageModel& model, std::optional<std::string_view> prev2,
                            std::optional<std::string_view> prev, std::uint64_t& ticket);
    void clear();
    std::size_t size() const { return count_; }
    // The heap the slots and the texts take.
    std::size_t bytes() const {
        const std::size_t text_heap = texts_.capacity() > std::string().capacity() ? texts_.capacity() : 0;
        return slots_.capacity() * sizeof(Slot) + text_heap;
    }

private:
    // Words come as views into the dictionaries, which hold each word where
    // it was: a slot is found by the view's address and length, and its own
    // copy of the text (in `texts_`) is compared too, so that a word a
    // rebuilt table puts at a freed address is never taken for the one
    // before. Copies share one buffer: a string per slot was an allocation
    // per word and a slot four times this size.
    // The flags share the size's word (a text is at most max_bytes): a
    // full table is a quarter smaller.
    struct Slot {
        const char* data = nullptr;
        std::uint32_t text_at = 0;
        std::uint32_t text_size : 30 = 0;
        std::uint32_t has_score : 1 = 0;
        std::uint32_t used : 1 = 0;
        double score = 0.0;
    };
    static_assert(max_bytes < (std::size_t{1} << 30));
    // The word's slot, or the free one where it would go; slots_ not empty.
    Slot& slot_for(std::string_view word);
    // The same in a table at `slots` of mask + 1 slots whose texts are at
    // `texts`.
    static Slot& slot_in(Slot* slots, std::size_t mask, const char* texts, std::string_view word);
    // Takes the context the words are asked under, emptying the table when
    // it is another.
    void take_context(const lm::LanguageModel& model, std::optional<std::string_view> prev2,
                      std::optional<std::string_view> prev, std::uint64_t& ticket);
    // The score of a word the table does not hold, asked of the model and
    // held from now on.
    std::optional<double> ask_and_hold(const lm::LanguageModel& model, std::optional<std::string_view> prev2,
                                       std::optional<std::string_view> prev, std::string_view word);
    // The held score of a word, or ask_and_hold's: the context taken.
    std::optional<double> held_or_asked(const lm::LanguageModel& model, std::optional<std::string_view> prev2,
                                        std::optional<std::string_view> prev, std::string_view word);
    void grow();
    void empty_slots();

    const lm::LanguageModel* model_ = nullptr;
    // When the model numbers its words: it, and the numbers of the context
    // (the previous word, and the pair of both words when the model has
    // it), found once per context: a miss then looks up only its word.
    const lm::trigram::TrigramModel* numbered_ = nullptr;
    std::optional<std::uint32_t> numbered_previous_;
    std::optional<std::uint32_t> numbered_pair_;
    // The ticket of the context held, unique in the process; 0 until one
    // is handed out.
    std::uint64_t context_ticket_ = 0;
    std::optional<std::string> prev2_;
    std::optional<std::string> prev_;
    std::vector<Slot> slots_;
    std::string texts_;
    std::size_t count_ = 0;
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
    // A question's local text, which its answers must not repeat.
    std::string context;
};

// One dictionary of the lookup list; excluded ones are skipped by the check
// whether a word is a dictionary word (their entries are names, not words).
struct DictionaryRef {
    const Dictionary* dictionary = nullptr;
    bool excluded = false;
};

// The lookup list as Engine::dictionaries() hands it out. A key asks for it
// a few dozen times; a list on the heap each time cost more than the lookups
// of the small dictionaries it names. Its usual length (main, supplement,
// symbols, contacts, user words and a few extra dictionaries) is held in
// place; a longer one moves to the heap as a whole.
class DictionaryList {
public:
    static constexpr std::size_t held_in_place = 8;

    void push_back(DictionaryRef ref);

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const DictionaryRef* begin() const { return spilled_.empty() ? in_place_.data() : spilled_.data(); }
    const DictionaryRef* end() const { return begin() + size_; }
    const DictionaryRef& operator[](std::size_t i) const { return begin()[i]; }

private:
    std::array<DictionaryRef, held_in_place> in_place_{};
    // Every entry once the list outgrows the place above; empty until then.
    std::vector<DictionaryRef> spilled_;
    std::size_t size_ = 0;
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

    // ---- In-place setters of the ground data, read again while running ----

    // Each takes the place of what the engine held and empties the caches
    // that hold its words, views or scores: the span and leading-word lists,
    // the sentence lattices and context scores, the correction, mode and
    // typing caches and the last query. The main dictionary keeps the
    // base-entries switch in force; a model left out stands for none.
    void set_main_dictionary(Dictionary main);
    void set_english_words(std::optional<WordList> words);
    void set_language_model(std::unique_ptr<lm::LanguageModel> model);

    // ---- In-place setters that only store ----

    void set_aux_code_tables(std::vector<std::shared_ptr<const AuxCodeTable>> tables);
    void set_pronunciations(std::optional<WordList> pronunciations);
    // The same tables read on their first use: default pinyin typing needs
    // neither, so they stay unread (and off the resident memory) until an aux
    // code is typed or shown, or a pronunciation is shown. The loader runs
    // once; what it reports about a bad file it reports then.
    void set_aux_code_loader(std::function<std::vector<std::shared_ptr<const AuxCodeTable>>()> load);
    void set_pronunciations_loader(std::function<std::optional<WordList>()> load);
    // The tables, each read first when a loader stands in for it.
    const std::vector<std::shared_ptr<const AuxCodeTable>>& aux_tables() const;
    const WordList* pronunciation_list() const;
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
    DictionaryList dictionaries() const;
    // True for a phrase without syllables; otherwise whether a dictionary
    // of the list holds exactly the text under exactly these syllables.
    bool phrase_in_dictionaries(std::string_view text, std::span<const std::string> syllables) const;

    // ---- Cache rules ----

    // Whenever what a syllable run can spell may have changed.
    void empty_span_cache() const;
    // The same when all that changed is what the user learned: the walks
    // of lone syllables in the ground data's dictionaries stay.
    void empty_span_cache_after_learning() const;
    // The dictionaries of the ground data, which only a setter of theirs
    // changes (it empties the span cache): the main one, the extra ones,
    // the supplement and the symbol names. Not the user's words, which
    // learning changes, nor the contacts, which the host sets.
    std::vector<const Dictionary*> ground_dictionaries() const;
    // Whenever the parse of the typed letters may have changed.
    void reset_correction_cache() const;
    // A new composition begins: the mode cache and the other
    // per-composition state go.
    void begin_composition() const;
    // How a composition ended, for what its caches leave behind.
    enum class CompositionEnd {
        // With a commit, which may have learned what the lists hold.
        Committed,
        // Dropped (Escape): nothing learned or configured changed, or what
        // did emptied the caches when it did.
        Dropped,
    };
    // A committed composition ended: the word lists and lattices kept while
    // typing it go, and once the free heap has grown by more than
    // composition_heap_growth it is given back to the system. A line's own
    // few megabytes stay with the allocator: given back at every line, the
    // next line's first letter paid for faulting them in again several times
    // over its own work. A dropped one leaves them to the next composition,
    // each while under half its bound: the next line's first letter finds
    // the lists of the letters lines begin with, and nothing is freed while
    // it waits.
    void release_composition_memory(CompositionEnd end = CompositionEnd::Committed) const;
    // With release_after_reply set, a commit's caches are emptied as above
    // but their contents only handed over, and freed here: a host that
    // answers the key first calls this once its reply is out (the key that
    // commits spent most of its time freeing them). One composition's
    // contents at most wait; a second release before this frees them at once.
    // A few hundred lists go each time: a key that comes at once after the
    // reply waits for no more than those.
    void free_released_composition_memory() const;
    static constexpr std::size_t released_lists_per_reply = 256;
    // Whenever a dictionary, word list or model of the ground data changed:
    // every cache named at its setters.
    void forget_ground_data() const;

    // The candidate query for the composition as it stands, and its
    // dispatch alone (the free functions of engine/query/query.hpp).
    std::optional<::veltrana::core::engine::query::QueryResult> query();
    std::optional<::veltrana::core::engine::query::QueryResult> run_query();

    // ---- Configuration setters and key tests ----

    // Each setter clamps or replaces a bad value instead of failing and
    // empties only the caches that depend on its value (only on a change
    // where it compares). Start-up and every hot reload run the same ones.

    // Dictionaries and tables.
    void set_base_dictionary_enabled(bool enabled);
    void set_extra_dictionaries(std::vector<Dictionary> dictionaries);
    // Empty names are dropped.
    void set_disabled_dictionary_list(std::vector<std::string> names);
    // None when installed; else the first validation message, and the
    // phrases in force stay.
    std::optional<std::string> set_custom_phrases(std::vector<query::CustomPhrase> phrases);
    // Only the ASCII marks that may stay half-width are kept.
    void set_half_width_symbols(std::string_view text);
    void set_fuzzy_rules(fuzzy::FuzzyRules rules);

    // Input scheme.
    void set_phonetic_enabled(bool enabled);
    // 0 to 8 select a built-in layout; 9 (or any other number) none.
    void set_shuangpin_scheme(std::uint8_t number);
    void set_shuangpin_layout(std::shared_ptr<const shuangpin::Layout> layout);
    void set_code_scheme(std::optional<CodeScheme> scheme);
    void set_zhuyin(bool enabled);

    // Behaviour.
    void set_traditional_variant(platform::config::TraditionalVariant variant);
    void set_learning(bool learning);
    // The length is clamped to 2..10.
    void set_auto_phrase(bool enabled, std::uint32_t max_chars);
    // Keys other than two different ones of i, u, v give v and u.
    void set_mode_keys(const platform::config::ModeKeys& keys);
    // An unusable key gives ";".
    void set_aux_code_key(char32_t key, char32_t previous_page, char32_t next_page);
    void set_spelling_correction(bool enabled);
    void set_emoji_count(std::uint64_t n);
    void set_kaomoji_count(std::uint64_t n);
    void set_symbol_count(std::uint64_t n);
    void set_english_max_in_chinese(std::uint64_t n);
    void set_english_min_position(std::uint64_t n);
    void set_shuangpin_full_pinyin(bool enabled);
    // Off drops every held selection.
    void set_hold_selections(bool enabled);

    // Local models: a model gets a worker handle of its own, none drops it.
    void set_rescoring_model(std::unique_ptr<SentenceScorer> model);
    void set_choice_model(std::shared_ptr<const ChoiceScorer> model);

    // Scheme-dependent parsing. Every alternative decoding of the keys
    // (several in mixed shuangpin and full pinyin), empty for plain pinyin.
    std::vector<SchemeParse> parse_scheme_keys(std::string_view text) const;
    // One decoding, never the mixed form.
    std::optional<SchemeParse> parse_with_scheme(std::string_view text) const;
    // The typed keys as the preedit shows them.
    std::string display_text(std::string_view text) const;
    // The composition as the editing operations see it: (text, cursor byte).
    std::pair<std::string, std::size_t> editable_composition() const;

    // Key tests.
    EffectiveModeKeys effective_mode_keys() const;
    // The text without a leading mode key or "?" under the effective keys.
    std::string_view strip_mode_prefix(std::string_view text) const;
    // A capital mode key typed with Shift under a shuangpin layout or beside
    // a shape-code scheme; false everywhere else.
    bool is_mode_key(char32_t c) const;
    bool question_mark_enabled() const { return mode_keys.question_mark; }
    // ";" typed now is a syllable key of the shuangpin layout rather than
    // the aux-code key.
    bool semicolon_is_shuangpin_key() const;
    bool zhuyin_syllable_open() const;
    // The text holds characters the active scheme does not type.
    bool has_foreign_input(std::string_view text) const;

    // Quote pairing against what was committed before: `which` 0 follows
    // pair_punctuation (Chinese mode), 1 english_pair_punctuation.
    punctuation::PairOutcome paired_punctuation(std::string_view text, int which);
    // A private host field: nothing is learned, logged or sent to the cloud,
    // and what the engine holds of the host's text goes.
    void set_private_mode(bool on);

    // Composition queries of the key handlers.
    bool expression_mode_active() const;
    bool question_mode_active() const;
    bool starts_with_mode_key() const;
    bool is_plain_composition() const;
    bool composition_is_lone_question_mark() const;
    bool is_code_point_query() const;
    bool accepts_expression_char(char32_t c) const;
    bool composition_is_complete() const;
    bool aux_key_starts_aux_code(char32_t key) const;
    void begin_aux_code();
    bool push_aux_code_letter(char32_t c);
    void leave_aux_code();
    std::optional<ShuangpinPreedit> shuangpin_preedit() const;

    // ---- Composing edits and direct commits ----

    // One typed key into the composition, with the typing timers.
    void type_char(char32_t ch);
    // The composition and the held selections replaced by `text`.
    void type_text(std::string_view text);
    // A character the caller sends to the host as it stands.
    void commit_char(char32_t ch);
    // The full-width text of an ASCII punctuation key, or none (it stays as
    // typed); follows the digit flag and the quote toggles.
    std::optional<std::string> map_punctuation(char32_t ch);
    // Ends any aux code and records the mapped text as committed.
    std::optional<std::string> commit_punctuation(char32_t ch);
    // Enter in a composition: the held texts and the keys as typed.
    std::string commit_raw();
    // Aux code, then a held selection, then one character.
    void backspace();
    void reset_composition();
    // Commits a space first when CJK and an ASCII letter or digit would meet.
    bool insert_auto_space(std::string_view text);
    // A deletion inside the composition: typing time, retype text, the chain.
    void note_deletion();
    // Backspace on an empty composition: the host deletes a committed character.
    void note_host_backspace();
    void set_surrounding_text(std::optional<std::string> text);
    // The passthrough buffer goes to the input log (dropped in a private field).
    void flush_passthrough();
    // The composition as typed: capitals restored, zhuyin shown as symbols.
    std::string typed_keys_text() const;
    // Shape-code helpers of the key handler.
    bool is_pure_code_input() const;
    std::optional<std::string> auto_commit_unique_code();
    bool full_code_before_letter(char32_t ch) const;

    // Session records and readings.
    std::string scheme_label() const;
    void log_session_start(std::string_view version, std::string_view platform);
    void finish_session();
    void set_app_name(std::optional<std::string> name);
    // Toned syllables for the reading line, or none.
    std::optional<std::vector<std::string>> reading_of(const Candidate& candidate) const;

    // Candidate menu actions, translation edits and held selections.
    // The composition up to the cursor (all of it at either end).
    std::string input_string() const;
    std::string candidate_key_text(const Candidate& candidate) const;
    std::optional<std::pair<std::string, std::string>> code_for_phrase(const Candidate& candidate) const;
    bool candidate_takes_input_actions(const Candidate& candidate) const;
    void demote_candidate(const Candidate& candidate);
    std::uint32_t candidate_demotion_count(const Candidate& candidate) const;
    bool undemote_candidate(const Candidate& candidate);
    void demote_and_save(std::string_view input, std::string_view word);
    std::uint32_t demotion_count(std::string_view input, std::string_view word) const;
    bool undemote_and_save(std::string_view input, std::string_view word);
    void promote_and_save(std::string_view input, std::string_view word);
    std::optional<std::pair<std::string, Language>> translation_key_for(const Candidate& candidate) const;
    std::optional<Translation> lookup_translation(std::string_view text) const;
    // Both answer whether the translation was stored and saved.
    bool set_candidate_translation(const Candidate& candidate, std::string_view text);
    bool set_candidate_sense(const Candidate& candidate, std::string_view line);
    void sort_by_input_counts(std::string_view input, std::vector<Candidate>& candidates) const;
    // Holds the selection while composition text is left, else releases
    // every held text followed by the committed one.
    std::string hold_or_release(std::optional<HeldSelection> held, std::string_view committed);
    std::string take_held_text();

    // ---- Commit and learning ----

    // The text to insert now for a candidate the user picked, with learning;
    // empty while selections are held.
    std::string commit_text(const Candidate& candidate);
    // One sense of the candidate's translation committed (learning that of
    // the candidate); none without a translation or for an index past it.
    std::optional<std::string> commit_translation(const Candidate& candidate, std::size_t sense_index);
    // How many bytes of the composition a candidate with these syllables
    // consumes, and the typed letters of that part.
    std::pair<std::size_t, std::string> segment_composition(std::span<const std::string> syllables);
    // The "commit" record (and a "retype" one after a retyped input); the
    // pending sightings are drained. Answers the new commit number.
    std::uint64_t log_commit(std::string_view keys, std::string_view text, WordSource source);
    // One usage event for the commit; also in private mode.
    void record_usage(std::string_view text, WordSource source, bool learned_english);
    // The typing history, the sentence tracker and sentence translations.
    void record_committed_text(std::string_view text);
    void append_vocabulary_timeline(std::string_view text, const Translation& translation, std::size_t sense_index);
    // Every collaborator's save, each reporting its own failure.
    void save_learning_data();
    // Whether any collaborator holds learning that save_learning_data()
    // would write: typing alone changes nothing, so no save is due.
    bool has_unsaved_learning() const;

    // ---- Cloud requests, translations and the side panel ----

    // Cloud prediction (engine/prediction/request.hpp for the builder and
    // the replies). Every request, cancellation and retirement advances the
    // prediction generation first.
    bool prediction_enabled() const;
    // The per-keystroke request while the predictor is automatic; otherwise
    // everything outstanding is cancelled.
    std::optional<std::uint64_t> request_prediction(const prediction::CaretContext& caret,
                                                    const CandidateList& candidates);
    // Tells the predictor and empties the whole pending-request table.
    void cancel_prediction();
    // Retires the compose and question requests; translations survive.
    void new_request_generation();
    // Translation requests: not sent while the predictor is inactive, in
    // private mode or for an empty text; a candidate translation also needs
    // a learning language unless the language is given.
    prediction::TranslationSent request_translation(std::string_view text, PromptTask task,
                                                    prediction::TargetChoice target);
    prediction::TranslationSent regenerate_translation(std::string_view text);
    bool translate_selection(std::string_view text);
    prediction::TranslationSent request_translation_to(std::string_view text, Language language);

    // Glosses and learning-language translations of the candidates, in
    // place (an earlier translation is replaced).
    TranslationCount attach_translations(std::vector<Candidate>& candidates) const;
    // What attach_translations gives the candidate, for a caller that has
    // it only to read.
    std::optional<Translation> translation_of(const Candidate& candidate) const;

    // The emoji, symbol and kaomoji tables and the symbol names; the given
    // table (from the user's emoji files) keeps its emoji first.
    Engine with_emoji_table(std::optional<emoji::Table> table) &&;

    // The side panel; false, and nothing opened, when it would have no
    // category at all (no catalog, nothing typed, no translation).
    bool open_panel();
    // False while the predictor is inactive or in private mode; otherwise
    // whether the translation view could be shown.
    bool open_translation_panel();
    // Takes the panel out, remembering its view and language for the next
    // opening; its translation request's reply becomes stale.
    std::optional<panel::State> close_panel();
    void dismiss_panel();
    // The panel's text box (its translation view); every edit is refused
    // while the panel is closed or shows another view.
    bool panel_is_editing() const;
    std::optional<panel::TextBoxView> panel_text_box() const;
    bool panel_type_key(char32_t c);
    bool panel_insert_text(std::string_view text);
    bool panel_backspace();
    bool panel_delete_forward();
    bool move_panel_cursor(std::size_t position, bool extend);
    bool panel_move_cursor_by(std::int64_t delta, bool extend);
    bool panel_select_all();
    void panel_clear_pending();
    // A commit made while the text box is editable goes into it, learned as
    // usual; the host gets nothing, so nothing is left to undo.
    bool commit_into_panel_text(const Candidate& candidate);
    // The finished translation of exactly the text box's text and language.
    std::optional<std::string> take_panel_translation();

    // ---- Model workers and query extras ----

    // Sends the queued local-model work, at most one message per worker;
    // true when something was sent. A worker whose thread has ended
    // switches its model off, and its work counts as not sent.
    bool flush_model_requests();
    // Applies every reply already waiting, without blocking. True when one
    // of them answers the newest request of its worker with something a new
    // query can use: then the query should run again. A failed answer (no
    // scores, a count mismatch, nothing generated) never counts, so a
    // failing model cannot make the query run again and again.
    bool collect_model_results();
    // A flush would send something; work already sent does not count.
    bool has_pending_model_work() const;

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
    // Read through pronunciation_list(), which runs a pending loader first.
    mutable std::optional<WordList> english_pronunciations;
    mutable std::function<std::optional<WordList>()> pending_pronunciations;
    std::optional<emoji::Table> emoji_table;
    // Process-wide, not owned.
    const emoji::Table* kaomoji_table = nullptr;
    const emoji::Table* symbol_table = nullptr;
    // Read through aux_tables(), which runs a pending loader first.
    mutable std::vector<std::shared_ptr<const AuxCodeTable>> aux_code_tables;
    mutable std::function<std::vector<std::shared_ptr<const AuxCodeTable>>()> pending_aux_tables;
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
    // Emptied with the span cache.
    BorrowCell<FreshOnCopy<LeadingWordsCache>> leading_words;
    BorrowCell<FreshOnCopy<PathFrontiers>> path_frontiers;
    BorrowCell<FreshOnCopy<sentence::viterbi::PrefixLattices>> prefix_lattices;
    // Read as the lattices are, with the counts taken as fixed meanwhile.
    BorrowCell<FreshOnCopy<query::converting::LostCuts>> lost_cuts;
    BorrowCell<FreshOnCopy<query::converting::PairWords>> pair_words;
    BorrowCell<FreshOnCopy<ContextScores>> context_scores;
    // Emptied with the ground data.
    BorrowCell<FreshOnCopy<LoneLetterCache>> lone_letters;
    // The same for lone syllables typed whole, apart: there are hundreds of
    // them, and they must not push the few letters out.
    BorrowCell<FreshOnCopy<LoneLetterCache>> lone_syllables;
    BorrowCell<FreshOnCopy<CountedRuns>> counted_runs;
    // Of english_words, and emptied whenever it is set.
    BorrowCell<FreshOnCopy<query::english_tail::DeadTails>> dead_tails;
    // Checks the fuzzy rules and typo costs itself.
    BorrowCell<query::converting::SyllableRowCache> syllable_rows;
    BorrowCell<std::optional<CorrectionCacheEntry>> correction_cache;
    BorrowCell<ModeCache> mode_cache;
    // Kept per composition.
    BorrowCell<std::unordered_map<std::string, std::vector<std::string>>> typing_cache;
    BorrowCell<sentence::RescoreCache> rescore_cache;
    static constexpr std::size_t composition_heap_growth = std::size_t{8} << 20;
    BorrowCell<platform::memory::HeapRelease> composition_heap{platform::memory::HeapRelease{composition_heap_growth}};
    // Set by a host that calls free_released_composition_memory after each reply.
    bool release_after_reply = false;
    BorrowCell<FreshOnCopy<ReleasedCompositionMemory>> released_composition;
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

    // The side panel while it is open.
    std::optional<panel::State> panel;

    // =====================================================================
    // 7. Tuning constants
    // =====================================================================
    Tuning tuning;

    // Commit and learning: the commit log's records of the typing that led
    // to a commit (what the last query showed, the retyped input, pages
    // turned, an English tail) and the session's commit mark.
    std::optional<QueryLog> query_log;
    std::optional<std::string> retype_before;
    std::uint32_t pages = 0;
    std::optional<std::string> english_segment;
    bool deleted_in_composition = false;
    bool committed_since_session = false;

    // Model workers: the threads of the installed local models, present
    // exactly while choice_worker and rescore_worker are.
    std::optional<choice::WorkerHandle> choice_thread;
    std::optional<rescoring::WorkerHandle> rescore_thread;
};

}  // namespace veltrana::core::engine
