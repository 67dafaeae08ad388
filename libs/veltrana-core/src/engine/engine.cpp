#include "veltrana-core/engine/engine.hpp"

#include "veltrana-base/text/same_bytes.hpp"
#include "veltrana-lm/trigram/model.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <type_traits>
#include <string_view>
#include <utility>

namespace veltrana::core::engine {

namespace {

// A do-nothing stand-in that has nothing to save, so an engine without
// the store never schedules a save for it.
template <class T>
class Idle final : public T {
public:
    bool unsaved() const override { return false; }
};

}  // namespace

Engine::Engine(Dictionary main)
    : main_dictionary(std::move(main)),
      user_data(std::make_unique<Idle<UserDataStore>>()),
      input_log(std::make_unique<Idle<InputLogSink>>()),
      learning_translator(std::make_unique<Idle<Translator>>()),
      glossary(std::make_unique<Idle<Translator>>()),
      predictor(std::make_unique<CloudPredictor>()),
      language_model(std::make_unique<lm::NoLanguageModel>()),
      usage(std::make_unique<Idle<UsageRecorder>>()),
      vocabulary(std::make_unique<Idle<VocabularyRecorder>>()),
      gloss_fallback(std::make_unique<GlossFallback>()),
      panel_usage(std::make_unique<PanelUsage>()) {}

namespace {

// Replaces a collaborator; a null object stands for the do-nothing default
// so that the engine never holds an absent one.
template <class T, class Default = T>
void replace(std::unique_ptr<T>& slot, std::unique_ptr<T> next) {
    if (!next) {
        if constexpr (std::is_same_v<T, Default> && requires(const T& t) { t.unsaved(); })
            next = std::make_unique<Idle<T>>();
        else
            next = std::make_unique<Default>();
    }
    slot = std::move(next);
}

}  // namespace

Engine Engine::with_user_data(std::unique_ptr<UserDataStore> store) && {
    replace(user_data, std::move(store));
    empty_span_cache();
    return std::move(*this);
}

Engine Engine::with_learning_language(std::unique_ptr<Translator> translator) && {
    replace(learning_translator, std::move(translator));
    return std::move(*this);
}

Engine Engine::with_usage_stats(std::unique_ptr<UsageRecorder> recorder) && {
    replace(usage, std::move(recorder));
    return std::move(*this);
}

Engine Engine::with_commit_observer(std::unique_ptr<PanelUsage> observer) && {
    replace(panel_usage, std::move(observer));
    return std::move(*this);
}

Engine Engine::with_vocabulary_book(std::unique_ptr<VocabularyRecorder> book) && {
    replace(vocabulary, std::move(book));
    return std::move(*this);
}

Engine Engine::with_input_log(std::unique_ptr<InputLogSink> log) && {
    replace(input_log, std::move(log));
    return std::move(*this);
}

Engine Engine::with_glossary(std::unique_ptr<Translator> next) && {
    replace(glossary, std::move(next));
    return std::move(*this);
}

Engine Engine::with_english_words(WordList words) && {
    english_words = std::move(words);
    dead_tails.borrow()->clear();
    return std::move(*this);
}

Engine Engine::with_language_model(std::unique_ptr<lm::LanguageModel> model) && {
    set_language_model(std::move(model));
    return std::move(*this);
}

void Engine::forget_ground_data() const {
    empty_span_cache();
    reset_correction_cache();
    mode_cache.borrow()->entry.reset();
    typing_cache.borrow()->clear();
    last_query.borrow()->reset();
    lone_letters.borrow()->clear();
    lone_syllables.borrow()->clear();
    counted_runs.borrow()->clear();
    dead_tails.borrow()->clear();
    syllable_rows.borrow()->clear();
}

void Engine::set_main_dictionary(Dictionary main) {
    main.set_base_disabled(main_dictionary.base_disabled());
    main_dictionary = std::move(main);
    forget_ground_data();
}

void Engine::set_english_words(std::optional<WordList> words) {
    english_words = std::move(words);
    forget_ground_data();
}

void Engine::set_language_model(std::unique_ptr<lm::LanguageModel> model) {
    replace<lm::LanguageModel, lm::NoLanguageModel>(language_model, std::move(model));
    // A new model may sit where the old one was, and kept lattices and
    // scores name a model by its address.
    forget_ground_data();
}

void Engine::set_aux_code_tables(std::vector<std::shared_ptr<const AuxCodeTable>> tables) {
    std::erase(tables, nullptr);
    aux_code_tables = std::move(tables);
    pending_aux_tables = nullptr;
    // A code half typed against the old tables means nothing in the new ones.
    aux_code_input.reset();
}

void Engine::set_pronunciations(std::optional<WordList> pronunciations) {
    english_pronunciations = std::move(pronunciations);
    pending_pronunciations = nullptr;
}

void Engine::set_aux_code_loader(std::function<std::vector<std::shared_ptr<const AuxCodeTable>>()> load) {
    set_aux_code_tables({});
    pending_aux_tables = std::move(load);
}

void Engine::set_pronunciations_loader(std::function<std::optional<WordList>()> load) {
    set_pronunciations(std::nullopt);
    pending_pronunciations = std::move(load);
}

// The engine is driven from one thread at a time, so a plain check is enough
// to run a loader once; it is dropped before it runs, so a loader that fails
// is not retried on every key.
const std::vector<std::shared_ptr<const AuxCodeTable>>& Engine::aux_tables() const {
    if (pending_aux_tables) {
        auto load = std::exchange(pending_aux_tables, nullptr);
        aux_code_tables = load();
        std::erase(aux_code_tables, nullptr);
    }
    return aux_code_tables;
}

const WordList* Engine::pronunciation_list() const {
    if (pending_pronunciations) english_pronunciations = std::exchange(pending_pronunciations, nullptr)();
    return english_pronunciations ? &*english_pronunciations : nullptr;
}

void Engine::set_supplement_dictionary(std::optional<Dictionary> supplement) {
    if (supplement) supplement->set_base_disabled(main_dictionary.base_disabled());
    supplement_dictionary = std::move(supplement);
    empty_span_cache();
}

void Engine::set_trigram_search(std::shared_ptr<const ContinuationScorer> scorer) { trigram_search = std::move(scorer); }

void Engine::set_predictor(std::unique_ptr<CloudPredictor> next) {
    // The old thread must not keep working on requests nobody will read,
    // and a reply it still delivers must not count.
    ++prediction_generation;
    predictor->cancel();
    replace(predictor, std::move(next));
    pending_requests.clear();
    sentence_translations.clear();
}

void Engine::set_gloss_fallback(std::unique_ptr<GlossFallback> fallback) { replace(gloss_fallback, std::move(fallback)); }

void Engine::set_learning_translator(std::unique_ptr<Translator> translator) {
    replace(learning_translator, std::move(translator));
}

void Engine::set_glossary(std::unique_ptr<Translator> next) { replace(glossary, std::move(next)); }

void Engine::set_model_waker(std::function<void()> callable) { model_waker.set(std::move(callable)); }

void DictionaryList::push_back(DictionaryRef ref) {
    if (spilled_.empty() && size_ < in_place_.size()) {
        in_place_[size_++] = ref;
        return;
    }
    if (spilled_.empty()) {
        spilled_.reserve(2 * in_place_.size());
        spilled_.assign(in_place_.begin(), in_place_.begin() + static_cast<std::ptrdiff_t>(size_));
    }
    spilled_.push_back(ref);
    ++size_;
}

DictionaryList Engine::dictionaries() const {
    DictionaryList list;
    list.push_back({&main_dictionary, false});
    for (const auto& extra : extra_dictionaries) list.push_back({&extra, false});
    if (supplement_dictionary) list.push_back({&*supplement_dictionary, false});
    // The symbol names and the contacts spell names, not words.
    if (builtin_word_dictionary != nullptr) list.push_back({builtin_word_dictionary, true});
    if (contacts) list.push_back({&contacts->dictionary, true});
    if (const Dictionary* user = user_data->user_word_list()) list.push_back({user, false});
    return list;
}

bool Engine::phrase_in_dictionaries(std::string_view text, std::span<const std::string> syllables) const {
    if (syllables.empty()) return true;
    std::vector<dictionary::SyllablePattern> patterns;
    patterns.reserve(syllables.size());
    for (const auto& s : syllables) patterns.push_back({s, true});
    for (const DictionaryRef& ref : dictionaries()) {
        for (const auto& hit : ref.dictionary->entry_refs(patterns)) {
            if (hit.complete && hit.word == text) return true;
        }
    }
    return false;
}

namespace {

// The heap a text-keyed map's node and its key take, roughly.
std::size_t text_node_bytes(const std::string& key) { return 4 * sizeof(void*) + sizeof(key) + key.capacity(); }

}  // namespace

void LeadingWordsCache::store(std::string key, List hits) {
    const std::size_t held =
        text_node_bytes(key) + sizeof(hits) + sizeof(*hits) + hits->capacity() * sizeof(dictionary::EntryRef);
    if (lists.size() >= max_keys || bytes + held > max_bytes) clear();
    if (lists.emplace(std::move(key), std::move(hits)).second) bytes += held;
}

namespace {

// A slot of EmptyRuns: where its key lies, its length and a part of its hash
// that tells most other keys apart without reading them.
std::uint64_t empty_run_slot(std::size_t offset, std::size_t length, std::size_t hash) {
    return (std::uint64_t{offset} + 1) << 32 | std::uint64_t{length} << 16 | (hash >> 48 & 0xffff);
}

}  // namespace

bool LeadingWordsCache::EmptyRuns::contains(std::string_view key) const {
    if (count_ == 0 || key.size() > 0xffff) return false;
    const std::size_t hash = std::hash<std::string_view>{}(key);
    const std::uint64_t tag = empty_run_slot(0, key.size(), hash) & 0xffffffff;
    for (std::size_t at = hash & (slots - 1);; at = (at + 1) & (slots - 1)) {
        const std::uint64_t slot = table_[at];
        if (slot == 0) return false;
        if ((slot & 0xffffffff) == tag && std::string_view(text_).substr((slot >> 32) - 1, key.size()) == key) {
            return true;
        }
    }
}

void LeadingWordsCache::EmptyRuns::insert(std::string_view key) {
    if (key.size() > max_text || contains(key)) return;
    if (count_ >= max_keys || text_.size() + key.size() > max_text) clear();
    if (table_.empty()) {
        table_.assign(slots, 0);
        text_.reserve(max_text);
    }
    const std::size_t hash = std::hash<std::string_view>{}(key);
    std::size_t at = hash & (slots - 1);
    while (table_[at] != 0) at = (at + 1) & (slots - 1);
    table_[at] = empty_run_slot(text_.size(), key.size(), hash);
    text_.append(key);
    ++count_;
}

void LeadingWordsCache::EmptyRuns::clear() {
    std::fill(table_.begin(), table_.end(), 0);
    text_.clear();
    count_ = 0;
}

void LeadingWordsCache::EmptyRuns::release() {
    table_ = {};
    text_ = {};
    count_ = 0;
}

void PathFrontiers::store(std::string key, dictionary::RunsFrontier frontier) {
    const std::size_t held = text_node_bytes(key) + frontier.bytes();
    if (frontiers.size() >= max_keys || bytes + held > max_bytes) {
        frontiers.clear();
        bytes = 0;
    }
    const auto [at, fresh] = frontiers.try_emplace(std::move(key));
    if (!fresh) bytes -= std::min(bytes, text_node_bytes(at->first) + at->second.bytes());
    at->second = std::move(frontier);
    bytes += held;
}

std::vector<const Dictionary*> Engine::ground_dictionaries() const {
    std::vector<const Dictionary*> out{&main_dictionary};
    for (const auto& extra : extra_dictionaries) out.push_back(&extra);
    if (supplement_dictionary) out.push_back(&*supplement_dictionary);
    if (builtin_word_dictionary != nullptr) out.push_back(builtin_word_dictionary);
    return out;
}

namespace {

void empty_span_caches(const Engine& engine, std::span<const Dictionary* const> unchanged) {
    engine.span_cache.borrow()->clear_keeping_lone_rows_of(unchanged);
    engine.leading_words.borrow()->clear();
    engine.path_frontiers.borrow()->clear();
    engine.prefix_lattices.borrow()->clear();
    engine.lost_cuts.borrow()->clear();
    engine.pair_words.borrow()->clear();
    engine.context_scores.borrow()->clear();
}

}  // namespace

void Engine::empty_span_cache() const { empty_span_caches(*this, {}); }

void Engine::empty_span_cache_after_learning() const { empty_span_caches(*this, ground_dictionaries()); }

std::optional<double> ContextScores::score(const lm::LanguageModel& model, std::optional<std::string_view> prev2,
                                           std::optional<std::string_view> prev, std::string_view word) {
    std::uint64_t ticket = 0;
    return score(model, prev2, prev, word, ticket);
}

namespace {

// Tickets of contexts; engines may live on several threads.
std::uint64_t next_context_ticket() {
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace

namespace {

std::size_t home_slot(const char* data, std::size_t size, std::size_t mask) {
    const auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(data));
    const std::uint64_t h = (address ^ (static_cast<std::uint64_t>(size) << 56)) * 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(h >> 32) & mask;
}

}  // namespace

[[gnu::always_inline]] inline ContextScores::Slot& ContextScores::slot_in(Slot* slots, std::size_t mask,
                                                                         const char* texts, std::string_view word) {
    for (std::size_t at = home_slot(word.data(), word.size(), mask);; at = (at + 1) & mask) {
        Slot& slot = slots[at];
        // The slot's text lies inside texts_: no bounds to check.
        if (!slot.used || (slot.data == word.data() && slot.text_size == word.size() &&
                           base::text::same_bytes(texts + slot.text_at, word.data(), word.size()))) {
            return slot;
        }
    }
}

[[gnu::always_inline]] inline ContextScores::Slot& ContextScores::slot_for(std::string_view word) {
    return slot_in(slots_.data(), slots_.size() - 1, texts_.data(), word);
}

void ContextScores::take_context(const lm::LanguageModel& model, std::optional<std::string_view> prev2,
                                 std::optional<std::string_view> prev, std::uint64_t& ticket) {
    if (ticket != 0 && ticket == context_ticket_) return;
    if (model_ != &model || prev2_ != prev2 || prev_ != prev) {
        clear();
        model_ = &model;
        if (prev2) prev2_ = std::string(*prev2);
        if (prev) prev_ = std::string(*prev);
        // As the model's text scores read the context: an unknown previous
        // word drops both, an unknown older word only itself.
        numbered_ = model.numbered();
        if (numbered_ != nullptr && prev) {
            numbered_previous_ = numbered_->find_word(*prev);
            const std::optional<std::uint32_t> older =
                numbered_previous_ && prev2 ? numbered_->find_word(*prev2) : std::nullopt;
            if (older) numbered_pair_ = numbered_->find_bigram(*older, *numbered_previous_);
        }
    }
    if (context_ticket_ == 0) context_ticket_ = next_context_ticket();
    ticket = context_ticket_;
}

std::optional<double> ContextScores::score(const lm::LanguageModel& model, std::optional<std::string_view> prev2,
                                           std::optional<std::string_view> prev, std::string_view word,
                                           std::uint64_t& ticket) {
    take_context(model, prev2, prev, ticket);
    return held_or_asked(model, prev2, prev, word);
}

std::uint64_t ContextScores::ticket_of(const lm::LanguageModel& model, std::optional<std::string_view> prev2,
                                      std::optional<std::string_view> prev, std::uint64_t& ticket) {
    take_context(model, prev2, prev, ticket);
    return ticket;
}

std::optional<double> ContextScores::held_or_asked(const lm::LanguageModel& model,
                                                   std::optional<std::string_view> prev2,
                                                   std::optional<std::string_view> prev, std::string_view word) {
    // Nearly every word was asked before: the table changes only on a miss.
    if (!slots_.empty() && word.size() <= max_bytes) {
        const Slot& slot = slot_for(word);
        if (slot.used) return slot.has_score ? std::optional<double>(slot.score) : std::nullopt;
    }
    return ask_and_hold(model, prev2, prev, word);
}

void ContextScores::scores_into(const lm::LanguageModel& model, std::optional<std::string_view> prev2,
                                std::optional<std::string_view> prev, std::span<const std::string_view> words,
                                std::span<std::optional<double>> scores, std::uint64_t& ticket) {
    take_context(model, prev2, prev, ticket);
    const std::size_t n = std::min(words.size(), scores.size());
    // The held words first, in a loop that changes nothing, so that the
    // table's place and size stay in registers; the few others after it,
    // asked as one by one (a word twice among them is held by then). A
    // word the model scores is scored alike in either order. The list of
    // misses is the thread's, kept from call to call.
    thread_local std::vector<std::size_t> misses;
    misses.clear();
    if (slots_.empty()) {
        for (std::size_t i = 0; i < n; ++i) scores[i] = held_or_asked(model, prev2, prev, words[i]);
        return;
    }
    // A text longer than max_bytes matches no slot (none holds one): it
    // is a miss, and ask_and_hold does not hold it.
    Slot* const slots = slots_.data();
    const std::size_t mask = slots_.size() - 1;
    const char* const texts = texts_.data();
    for (std::size_t i = 0; i < n; ++i) {
        const Slot& slot = slot_in(slots, mask, texts, words[i]);
        if (slot.used) {
            scores[i] = slot.has_score ? std::optional<double>(slot.score) : std::nullopt;
        } else {
            misses.push_back(i);
        }
    }
    // Each miss looks its word up in the model, three reads of the mapped
    // file one after another, mostly from memory no recent key touched:
    // fetched for all of them first, they are waited for about once. The
    // first keys of a line miss hundreds; a key in mid-line, a few.
    if (numbered_ != nullptr && misses.size() >= 8) {
        thread_local std::vector<std::string_view> missed;
        missed.clear();
        for (const std::size_t i : misses) missed.push_back(words[i]);
        numbered_->prefetch_words(missed);
    }
    for (const std::size_t i : misses) scores[i] = held_or_asked(model, prev2, prev, words[i]);
}

std::optional<double> ContextScores::ask_and_hold(const lm::LanguageModel& model,
                                                  std::optional<std::string_view> prev2,
                                                  std::optional<std::string_view> prev, std::string_view word) {
    std::optional<double> answer;
    if (numbered_ != nullptr) {
        if (const std::optional<std::uint32_t> id = numbered_->find_word(word)) {
            answer = numbered_->score_in(numbered_->after(numbered_previous_, numbered_pair_), *id) * std::numbers::ln10;
        }
    } else {
        answer = prev2 ? model.triple_score(prev2, prev, word) : model.pair_score(prev, word);
    }
    // No word is that long; one that were would be asked every time.
    if (word.size() > max_bytes) return answer;
    if (2 * (count_ + 1) > slots_.size()) grow();
    if (texts_.size() + word.size() > max_bytes) empty_slots();
    Slot& slot = slot_for(word);
    slot.used = 1;
    slot.data = word.data();
    slot.text_at = static_cast<std::uint32_t>(texts_.size());
    slot.text_size = static_cast<std::uint32_t>(word.size());
    texts_.append(word);
    slot.has_score = answer.has_value() ? 1 : 0;
    slot.score = answer.value_or(0.0);
    ++count_;
    return answer;
}

void ContextScores::empty_slots() {
    // Emptied rather than grown past the bounds; the model and context stay.
    std::fill(slots_.begin(), slots_.end(), Slot{});
    texts_.clear();
    count_ = 0;
}

void ContextScores::grow() {
    const std::size_t size = std::max<std::size_t>(1024, slots_.size() * 2);
    if (count_ >= max_words || size * sizeof(Slot) > max_bytes) {
        empty_slots();
        if (!slots_.empty()) return;
    }
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(size, Slot{});
    const std::size_t mask = slots_.size() - 1;
    // The old entries are distinct: each goes to the first free slot from
    // its home, and the address it was asked under is never read.
    for (const Slot& slot : old) {
        if (!slot.used) continue;
        std::size_t at = home_slot(slot.data, slot.text_size, mask);
        while (slots_[at].used) at = (at + 1) & mask;
        slots_[at] = slot;
    }
}

void ContextScores::clear() {
    model_ = nullptr;
    numbered_ = nullptr;
    numbered_previous_.reset();
    numbered_pair_.reset();
    context_ticket_ = 0;
    prev2_.reset();
    prev_.reset();
    slots_.clear();
    slots_.shrink_to_fit();
    texts_.clear();
    texts_.shrink_to_fit();
    count_ = 0;
}

void Engine::release_composition_memory(CompositionEnd end) const {
    // A dropped composition's caches stay while they leave a line room: one
    // found full while the next line is typed is emptied at one of its keys,
    // which then looks up every span of the line again.
    const bool dropped = end == CompositionEnd::Dropped;
    const auto goes = [dropped](std::size_t bytes, std::size_t max_bytes, std::size_t keys, std::size_t max_keys) {
        return !dropped || bytes > max_bytes / 2 || keys > max_keys / 2;
    };
    bool spans_go = false;
    {
        auto spans = span_cache.borrow();
        spans_go = goes(spans->bytes(), sentence::span::max_cached_bytes, spans->size(), sentence::span::max_cached_keys);
    }
    bool leading_go = false;
    {
        auto leading = leading_words.borrow();
        leading->empty_others.release();
        leading_go = goes(leading->bytes, LeadingWordsCache::max_bytes, leading->lists.size(), LeadingWordsCache::max_keys);
    }
    bool frontiers_go = false;
    {
        auto frontiers = path_frontiers.borrow();
        frontiers_go = goes(frontiers->bytes, PathFrontiers::max_bytes, frontiers->frontiers.size(), PathFrontiers::max_keys);
    }
    const bool lattices_go = !dropped;
    if (!spans_go && !leading_go && !frontiers_go && !lattices_go) return;
    auto released = released_composition.borrow();
    if (release_after_reply && !released->held) {
        if (spans_go) released->spans = span_cache.borrow()->take_contents(ground_dictionaries());
        if (leading_go) {
            auto leading = leading_words.borrow();
            released->leading_words = std::exchange(leading->lists, {});
            leading->clear();
        }
        if (frontiers_go) path_frontiers.borrow()->clear();
        if (lattices_go) {
            released->prefix_lattices = prefix_lattices.borrow()->take_entries();
            lost_cuts.borrow()->clear();
        }
        released->held = true;
        return;
    }
    if (spans_go) span_cache.borrow()->clear_keeping_lone_rows_of(ground_dictionaries());
    if (leading_go) leading_words.borrow()->clear();
    if (frontiers_go) path_frontiers.borrow()->clear();
    if (lattices_go) {
        prefix_lattices.borrow()->clear();
        lost_cuts.borrow()->clear();
    }
    (void)composition_heap.borrow()->release_if_grown();
}

namespace {

// Erases up to `count` entries of `map`, lowering `count` by as many.
template <class Map>
void erase_some(Map& map, std::size_t& count) {
    for (; count > 0 && !map.empty(); --count) map.erase(map.begin());
}

}  // namespace

bool ReleasedCompositionMemory::free_some(std::size_t count) {
    erase_some(spans.lists, count);
    erase_some(leading_words, count);
    erase_some(spans.frontiers, count);
    erase_some(spans.extendable, count);
    for (; count > 0 && !prefix_lattices.empty(); --count) prefix_lattices.pop_back();
    return spans.lists.empty() && leading_words.empty() && spans.frontiers.empty() && prefix_lattices.empty() &&
           spans.extendable.empty();
}

void Engine::free_released_composition_memory() const {
    auto released = released_composition.borrow();
    if (!released->held || !released->free_some(released_lists_per_reply)) return;
    released->clear();
    (void)composition_heap.borrow()->release_if_grown();
}

void Engine::reset_correction_cache() const { correction_cache.borrow()->reset(); }

void Engine::begin_composition() const {
    mode_cache.borrow()->entry.reset();
    typing_cache.borrow()->clear();
}

std::string Engine::left_context(std::size_t chars) const {
    if (surrounding_text) return last_chars(*surrounding_text, chars);
    return history.recent_text(chars);
}

std::size_t Engine::tier_context_chars() const {
    return choice::context_characters[std::min<std::size_t>(choice_tier, choice::context_characters.size() - 1)];
}

std::optional<choice::SharedHints> Engine::sentence_hints(std::span<const std::pair<std::string, bool>> syllables) {
    choice::Ranker* ranker = choice_ranker();
    if (ranker == nullptr) return std::nullopt;
    return ranker->sentence_hints(left_context(tier_context_chars()), syllables);
}

SearchTuning Engine::search_tuning() const {
    SearchTuning out = tuning.search;
    out.ngram_blend.model = user_data->user_words();
    return out;
}

void Engine::push_edit_snapshot(EditSnapshot snapshot) {
    if (snapshot.char_count == 0) return;
    if (edit_snapshots.size() >= max_edit_snapshots) edit_snapshots.erase(edit_snapshots.begin());
    edit_snapshots.push_back(std::move(snapshot));
}

}  // namespace veltrana::core::engine
