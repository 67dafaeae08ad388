/*
 * Keeps the learned data in memory and answers lookups on it. A record method checks that its text
 * can be stored, changes its table and leaves a changed flag set; the undo methods lower a count
 * and drop the entry at 0. Word and typo counts are stored undecayed with the day of last use and
 * are weakened by age only when read, so today_ is refreshed before a day is stamped. is_dirty
 * gathers the flags and save_if_dirty starts a save for a learner that has a path.
 */
#include "veltrana-learning/frequency_learner/learner_impl.hpp"

#include "veltrana-learning/tsv_text.hpp"

#include "veltrana-base/clock/clock.hpp"
#include "veltrana-base/log/log.hpp"

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <utility>

namespace veltrana::learning::frequency_learner {

namespace log = base::log;
using core::sentence::NgramContext;

namespace {

constexpr std::uint32_t count_max = std::numeric_limits<std::uint32_t>::max();

// Stays at the largest value instead of wrapping to 0, which would turn the most used word into an
// unused one.
std::uint32_t saturating_inc(std::uint32_t c) { return c == count_max ? c : c + 1; }

// The context as the log shows it: the previous word, then the one before.
std::string describe_context(const NgramContext& context) {
    std::string out = "(";
    out += context.prev ? std::string(*context.prev) : std::string("None");
    out += ", ";
    out += context.prev2 ? std::string(*context.prev2) : std::string("None");
    out += ")";
    return out;
}

// A word missing from the context is fine; only those present have to fit into the file.
bool storable_context(const NgramContext& context) {
    return (!context.prev || tsv_text::storable(*context.prev)) &&
           (!context.prev2 || tsv_text::storable(*context.prev2));
}

// Lowers a count by one; removes it at 0 and the outer key left empty.
// Whether a count was lowered.
template <class Outer>
bool lower_inner(Outer& outer, std::string_view key, std::string_view text) {
    auto it = outer.find(key);
    if (it == outer.end()) return false;
    auto inner = it->second.find(text);
    if (inner == it->second.end()) return false;
    if (--inner->second == 0) it->second.erase(inner);
    if (it->second.empty()) outer.erase(it);
    return true;
}

// Rebuilds the model without every transition that names the word in any
// position; whether any went.
bool remove_from_ngram(core::sentence::UserNgram& model, std::string_view word) {
    using core::sentence::BigramMap;
    using core::sentence::TrigramMap;
    // The model is rebuilt in fresh maps, since the loops walk the old one. For a word followed by
    // B twice and C once, removing B leaves only C with count 1.
    BigramMap bigrams;
    TrigramMap trigrams;
    bool removed = false;
    // Whether the transition goes for naming the word here.
    auto names = [&](std::string_view text) {
        // Noting the removal here lets the loops use the test as a plain condition. It has to be
        // called for each word that may decide over a transition, or a removal would go unnoticed.
        if (text != word) return false;
        removed = true;
        return true;
    };
    for (const auto& [prev, next] : model.bigrams()) {
        if (names(prev)) continue;
        for (const auto& [w, count] : next) {
            // The inner map comes into being only with a kept word, so a previous word whose
            // followers are all removed disappears as well.
            if (!names(w)) bigrams[prev][w] = count;
        }
    }
    for (const auto& [older, by_prev] : model.trigrams()) {
        if (names(older)) continue;
        for (const auto& [prev, next] : by_prev) {
            if (names(prev)) continue;
            for (const auto& [w, count] : next) {
                if (!names(w)) trigrams[older][prev][w] = count;
            }
        }
    }
    // When nothing matched, the copies are thrown away and the model stays as it was.
    if (removed) model = core::sentence::UserNgram::from_maps(std::move(bigrams), std::move(trigrams));
    return removed;
}

}  // namespace

// The day is the number of whole 86400-second spans since the clock's epoch, so it changes at the
// same moment everywhere and not at local midnight.
std::uint64_t current_day() {
    const auto since = base::clock::wall_now().time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
    // A clock set before its epoch gives day 0; the cast to unsigned would otherwise make a huge
    // day of it.
    return seconds <= 0 ? 0 : static_cast<std::uint64_t>(seconds) / 86400;
}

// Weakens a count exponentially with the days since last use. With count 10, age 30 and decay_days
// 30 the value is 10 times e to the power of -1, about 3.68, which rounds to 4.
std::uint32_t decayed_count(std::uint32_t count, std::uint64_t last_day, std::uint64_t today, double decay_days) {
    // Written as a negation so that NaN lands here too. Zero, negative and NaN settings switch
    // decay off and also keep the division below from meeting a zero.
    if (!(decay_days > 0.0)) return count;
    // A last day in the future, as after the clock was set back, counts as age 0; the unsigned
    // difference would wrap.
    const std::uint64_t age = last_day > today ? 0 : today - last_day;
    const double value = std::round(static_cast<double>(count) * std::exp(-static_cast<double>(age) / decay_days));
    // Small counts fade to 0 through the rounding: count 1 at age 30 with decay_days 30 is about
    // 0.37 and gives 0, although the entry itself still exists.
    if (!(value > 0.0)) return 0;
    if (value >= static_cast<double>(count_max)) return count_max;
    return static_cast<std::uint32_t>(value);
}

// Without a path the learner works in memory only: save_if_dirty and save_learning_files return at
// once.
FrequencyLearner::FrequencyLearner() : today_(current_day()) {}

FrequencyLearner::FrequencyLearner(std::filesystem::path user_tsv) : FrequencyLearner() {
    path_ = std::move(user_tsv);
}

void FrequencyLearner::refresh_today() { today_ = current_day(); }

// ---- word counts ----

void FrequencyLearner::record_choice(std::string_view text) {
    refresh_today();
    // Text the file could not hold is not learned at all, since it would not come back the same
    // after a restart.
    if (!tsv_text::storable(text)) return;
    auto it = frequencies_.find(text);
    if (it == frequencies_.end()) {
        // A new word enters with count 0 and is raised to 1 below by the same line that serves
        // known words. It must not stay at 0, as undo_choice lowers the count before testing it.
        it = frequencies_.try_emplace(std::string(text), WordUse{0, today_}).first;
        counted_.add(text);
        // Runs after the word is in frequencies_, so a rebuild from that map includes it.
        if (counted_.needs_rebuild()) counted_.rebuild(frequencies_);
    }
    it->second.count = saturating_inc(it->second.count);
    // The maximum keeps a later day read from the files when today's clock is behind it.
    it->second.last_day = std::max(it->second.last_day, today_);
    // An upper bound for the stored counts, not always the exact maximum: undo_choice lowers
    // counts without lowering it.
    choice_count_bound_ = std::max(choice_count_bound_, it->second.count);
    next_choice_count_generation();
    frequencies_changed_ = true;
    VLOG_DEBUG("veltrana_learning::frequency_learner::learner_impl", "记录用户选择", log::field("text", text));
}

// Drawn from one counter for all learners: a learner put in another's place
// never repeats the generation the other last had.
void FrequencyLearner::next_choice_count_generation() {
    static std::atomic<std::uint64_t> next{1};
    // Only the uniqueness of the number matters, and no other memory depends on it, so relaxed
    // order is enough.
    choice_count_generation_ = next.fetch_add(1, std::memory_order_relaxed);
}

void FrequencyLearner::rebuild_counted() {
    next_choice_count_generation();
    counted_.rebuild(frequencies_);
    // Starting from 0 makes the bound exact again, which the step-by-step updates in record_choice
    // cannot do, as they only raise it.
    choice_count_bound_ = 0;
    for (const auto& entry : frequencies_) choice_count_bound_ = std::max(choice_count_bound_, entry.second.count);
}

std::uint32_t FrequencyLearner::counted_choice_count(std::string_view text) const {
    auto it = frequencies_.find(text);
    return it == frequencies_.end() ? 0 : decayed(it->second);
}

void FrequencyLearner::undo_choice(std::string_view text) {
    refresh_today();
    auto it = frequencies_.find(text);
    if (it == frequencies_.end()) return;
    // Stored counts are at least 1, so the subtraction does not wrap. The last day stays as it is:
    // the count goes back by one, the date of the undone choice remains.
    if (--it->second.count == 0) frequencies_.erase(it);
    frequencies_changed_ = true;
    VLOG_DEBUG("veltrana_learning::frequency_learner::learner_impl", "撤销用户选择", log::field("text", text));
}

// ---- input choices ----

void FrequencyLearner::add_input_choice(std::string_view input, std::string_view text) {
    auto outer = input_choices_.find(input);
    if (outer == input_choices_.end()) outer = input_choices_.try_emplace(std::string(input)).first;
    auto inner = outer->second.find(text);
    if (inner == outer->second.end()) {
        // Only a pair that is new adds to input_choice_pairs_; a known one just has its count
        // raised.
        inner = outer->second.try_emplace(std::string(text), 0).first;
        ++input_choice_pairs_;
    }
    inner->second = saturating_inc(inner->second);
}

bool FrequencyLearner::take_input_choice(std::string_view input, std::string_view text) {
    auto outer = input_choices_.find(input);
    if (outer == input_choices_.end()) return false;
    auto inner = outer->second.find(text);
    if (inner == outer->second.end()) return false;
    if (--inner->second == 0) {
        outer->second.erase(inner);
        // Kept in step with the erase, because the limit test and the reserve in save_choices rely
        // on the number of pairs.
        --input_choice_pairs_;
    }
    if (outer->second.empty()) input_choices_.erase(outer);
    return true;
}

// Halves all counts and drops those that reach 0: 5 becomes 2 and 1 disappears. One pass need not
// get below the limit, since pairs with a count of 2 or more all stay; the next recorded choice
// above the limit then halves again.
void FrequencyLearner::halve_input_choices() {
    for (auto outer = input_choices_.begin(); outer != input_choices_.end();) {
        for (auto inner = outer->second.begin(); inner != outer->second.end();) {
            inner->second /= 2;
            if (inner->second == 0) {
                inner = outer->second.erase(inner);
                --input_choice_pairs_;
            } else {
                ++inner;
            }
        }
        outer = outer->second.empty() ? input_choices_.erase(outer) : std::next(outer);
    }
}

void FrequencyLearner::record_input_choice(std::string_view input, std::string_view reading, std::string_view text) {
    if (input.empty() || text.empty()) return;
    // A text that the file could not hold as it is would come back as other
    // rows; it is not learned at all.
    if (!tsv_text::storable(input) || !tsv_text::storable(text)) return;
    // The choice is also counted under the reading when that differs from the input. It is left
    // out for an input of a single byte, and for a reading equal to the input, which would count
    // the same choice twice.
    const bool second = !reading.empty() && input.size() > 1 && reading != input;
    // Refused before anything is added, so a choice is never recorded under the input alone
    // because its reading was unfit.
    if (second && !tsv_text::storable(reading)) return;
    refresh_today();
    add_input_choice(input, text);
    if (second) add_input_choice(reading, text);
    input_choices_changed_ = true;
    // Tested once, after both keys are in. A pair recorded just now for the first time has count 1
    // and is dropped by the halving with the other ones.
    if (input_choice_pairs_ > input_choice_pair_limit) halve_input_choices();
    VLOG_DEBUG("veltrana_learning::frequency_learner::learner_impl", "记录输入串下的选择", log::field("input", input),
               log::field("reading", reading), log::field("text", text));
}

std::uint32_t FrequencyLearner::input_choice_count(std::string_view input, std::string_view text) const {
    // Asked for every candidate on every key: a learner that has recorded
    // nothing answers without hashing the input.
    if (input_choices_.empty()) return 0;
    auto outer = input_choices_.find(input);
    if (outer == input_choices_.end()) return 0;
    auto inner = outer->second.find(text);
    return inner == outer->second.end() ? 0 : inner->second;
}

// Raw choices lie in the same table under the fixed raw_text, so they are saved, halved and
// counted against the limit like any other pair.
void FrequencyLearner::record_raw_choice(std::string_view input) { record_input_choice(input, "", raw_text); }

std::uint32_t FrequencyLearner::raw_choice_count(std::string_view input) const {
    return input_choice_count(input, raw_text);
}

void FrequencyLearner::undo_input_choice(std::string_view input, std::string_view reading, std::string_view text) {
    bool lowered = take_input_choice(input, text);
    // The condition has to match the one in record_input_choice, or an undo would leave one of the
    // two counts raised. The take comes before the or, because with lowered first it would be
    // skipped whenever the input's own count had gone down.
    if (!reading.empty() && input.size() > 1 && reading != input) lowered = take_input_choice(reading, text) || lowered;
    if (lowered) input_choices_changed_ = true;
}

// ---- n-gram ----

void FrequencyLearner::forget_transition(const NgramContext& context, std::string_view word, std::uint32_t times) {
    ngram_.forget(context, word, times);
    ngram_changed_ = true;
}

void FrequencyLearner::record_transition(const NgramContext& context, std::string_view word, std::uint32_t times) {
    // An empty word or zero repeats would mark the model as changed without teaching it anything.
    if (word.empty() || times == 0) return;
    if (!tsv_text::storable(word) || !storable_context(context)) return;
    ngram_.record(context, word, times);
    ngram_changed_ = true;
    VLOG_DEBUG("veltrana_learning::frequency_learner::learner_impl", "记录词转移",
               log::field("context", describe_context(context)), log::field("word", word), log::field("times", times));
}

// A null pointer stands for an empty model. Otherwise the pointer leads into this learner and must
// not outlive it.
const core::sentence::UserNgram* FrequencyLearner::user_ngram() const {
    return ngram_.total() == 0 ? nullptr : &ngram_;
}

// ---- user words and code words ----

void FrequencyLearner::record_user_word(std::string_view text, std::span<const std::string> syllables) {
    // The table refuses empty words and lists, texts its file could not hold
    // and the pinyin it already has.
    if (!user_words_.record(text, syllables)) return;
    user_words_changed_ = true;
    std::string shown;
    for (const std::string& s : syllables) shown += (shown.empty() ? "" : ", ") + s;
    VLOG_DEBUG("veltrana_learning::frequency_learner::learner_impl", "记录用户词", log::field("text", text),
               log::field("syllables", "[" + shown + "]"));
}

// No flag is set here: the table notes its own changes, and is_dirty asks it through changed().
void FrequencyLearner::record_code_word(std::string_view scheme, std::string_view word, std::string_view code) {
    if (!tsv_text::all_storable({scheme, word, code})) return;
    code_words_.add(scheme, word, code);
}

const dictionary::code_table::CodeTable* FrequencyLearner::user_code_table(std::string_view scheme) const {
    return code_words_.table_for(scheme);
}

const dictionary::Dictionary* FrequencyLearner::user_dictionary() const { return user_words_.dictionary(); }

// ---- English words ----

void FrequencyLearner::record_english_word(std::string_view word) {
    if (word.empty() || !tsv_text::storable(word)) return;
    refresh_today();
    // The weight function is handed in because the age and decay settings belong to the learner
    // and not to the table.
    auto count = english_.record(word, today_, [this](const EnglishEntry& e) { return weigh(e); });
    // An empty result means that the table recorded nothing, so no save is asked for.
    if (!count) return;
    english_changed_ = true;
    VLOG_DEBUG("veltrana_learning::frequency_learner::learner_impl", "记录个人英文词", log::field("word", word),
               log::field("count", *count));
}

const dictionary::word_list::WordList* FrequencyLearner::english_list() const { return english_.list(); }

bool FrequencyLearner::delete_english_word(std::string_view word) {
    if (!english_.remove(word, [this](const EnglishEntry& e) { return weigh(e); })) return false;
    english_changed_ = true;
    return true;
}

// ---- typos ----

void FrequencyLearner::record_typo(std::string_view typed, std::string_view intended) {
    if (typed.empty() || intended.empty()) return;
    if (!tsv_text::storable(typed) || !tsv_text::storable(intended)) return;
    refresh_today();
    // The table goes from the typed text to the intended ones, each with its own count and day, so
    // one slip can lead to several words.
    auto outer = typos_.find(typed);
    if (outer == typos_.end()) outer = typos_.try_emplace(std::string(typed)).first;
    auto it = outer->second.find(intended);
    if (it == outer->second.end()) it = outer->second.try_emplace(std::string(intended), WordUse{0, today_}).first;
    it->second.count = saturating_inc(it->second.count);
    it->second.last_day = std::max(it->second.last_day, today_);
    typos_changed_ = true;
    VLOG_DEBUG("veltrana_learning::frequency_learner::learner_impl", "记录敲错", log::field("typed", typed),
               log::field("intended", intended));
}

void FrequencyLearner::undo_typo(std::string_view typed, std::string_view intended) {
    auto outer = typos_.find(typed);
    if (outer == typos_.end()) return;
    if (auto it = outer->second.find(intended); it != outer->second.end()) {
        // The count is at least 1 while stored, so this lowers it safely past no zero; a typo seen
        // once is forgotten entirely.
        if (--it->second.count == 0) outer->second.erase(it);
        typos_changed_ = true;
    }
    if (outer->second.empty()) typos_.erase(outer);
}

// The answer is weakened by age, unlike input_choice_count, which gives the stored number as it
// is.
std::uint32_t FrequencyLearner::typo_count(std::string_view typed, std::string_view intended) const {
    auto outer = typos_.find(typed);
    if (outer == typos_.end()) return 0;
    auto it = outer->second.find(intended);
    return it == outer->second.end() ? 0 : decayed(it->second);
}

// ---- deleting ----

Forgotten FrequencyLearner::delete_word(std::string_view text) {
    Forgotten forgotten;
    forgotten.user_word = code_words_.remove_word(text);
    if (user_words_.remove(text)) {
        forgotten.user_word = true;
        user_words_changed_ = true;
    }
    if (auto it = frequencies_.find(text); it != frequencies_.end()) {
        frequencies_.erase(it);
        forgotten.learning = true;
        frequencies_changed_ = true;
    }
    bool removed_choice = false;
    // The table is keyed by input, so finding a word means going through all inputs. The pair
    // count and the empty inner maps are looked after here as in take_input_choice.
    for (auto outer = input_choices_.begin(); outer != input_choices_.end();) {
        if (auto it = outer->second.find(text); it != outer->second.end()) {
            outer->second.erase(it);
            --input_choice_pairs_;
            removed_choice = true;
        }
        outer = outer->second.empty() ? input_choices_.erase(outer) : std::next(outer);
    }
    if (removed_choice) {
        forgotten.learning = true;
        input_choices_changed_ = true;
    }
    if (remove_from_ngram(ngram_, text)) {
        forgotten.learning = true;
        ngram_changed_ = true;
    }
    const std::string shown = std::string("Forgotten { user_word: ") + (forgotten.user_word ? "true" : "false") +
                              ", learning: " + (forgotten.learning ? "true" : "false") + " }";
    VLOG_DEBUG("veltrana_learning::frequency_learner::learner_impl", "删除词", log::field("text", text),
               log::field("forgotten", shown));
    return forgotten;
}

// ---- demotions ----

void FrequencyLearner::demote(std::string_view input, std::string_view text) {
    // An empty or malformed input or text would not read back from the file.
    if (!tsv_text::storable(input) || !tsv_text::storable(text)) return;
    auto outer = demotions_.find(input);
    if (outer == demotions_.end()) outer = demotions_.try_emplace(std::string(input)).first;
    auto it = outer->second.find(text);
    if (it == outer->second.end()) it = outer->second.try_emplace(std::string(text), 0).first;
    // Repeated demotions stop at demotion_cap; at the cap a further one leaves the number
    // unchanged.
    it->second = std::min(it->second + 1, demotion_cap);
    demotions_changed_ = true;
    VLOG_DEBUG("veltrana_learning::frequency_learner::learner_impl", "降权", log::field("input", input),
               log::field("text", text), log::field("times", it->second));
}

bool FrequencyLearner::undemote(std::string_view input, std::string_view text) {
    auto outer = demotions_.find(input);
    if (outer == demotions_.end()) return false;
    // Takes the demotion away whole, whatever its number: after three demotions one call brings
    // demotion_count back to 0.
    const bool removed = outer->second.erase(std::string(text)) > 0;
    if (outer->second.empty()) demotions_.erase(outer);
    if (removed) demotions_changed_ = true;
    return removed;
}

std::uint32_t FrequencyLearner::demotion_count(std::string_view input, std::string_view text) const {
    // Asked for every candidate of every key, nearly always with nothing
    // demoted: the empty table answers before the input is hashed.
    if (demotions_.empty()) return 0;
    auto outer = demotions_.find(input);
    if (outer == demotions_.end()) return 0;
    auto it = outer->second.find(text);
    return it == outer->second.end() ? 0 : it->second;
}

// ---- settings and flags ----

void FrequencyLearner::set_decay_days(double days) {
    decay_days_ = days;
    refresh_today();
}

bool FrequencyLearner::is_dirty() const {
    return frequencies_changed_ || user_words_changed_ || ngram_changed_ || input_choices_changed_ ||
           english_changed_ || typos_changed_ || demotions_changed_ || code_words_.changed();
}

// True means that a save was started, not that it reached the disk. With a busy lock or a failed
// write the flags stay set, and is_dirty still tells so afterwards.
bool FrequencyLearner::save_if_dirty() {
    if (!path_ || !is_dirty()) return false;
    save_learning_files();
    return true;
}

// Meant for the point where memory and files agree, as at the end of load_learning_files. Called
// at another time, it would keep unsaved changes from being written until the same table changes
// again.
void FrequencyLearner::mark_clean() {
    frequencies_changed_ = user_words_changed_ = ngram_changed_ = input_choices_changed_ = english_changed_ =
        typos_changed_ = demotions_changed_ = false;
    code_words_.clear_changed();
}

// ---- derived dictionaries ----

void FrequencyLearner::rebuild_user_dictionary() { user_words_.rebuild(); }

std::string FrequencyLearner::english_list_text() const {
    return english_.list_text([this](const EnglishEntry& e) { return weigh(e); });
}

// The list holds weights from the moment it was built, so it has to be rebuilt after entries or
// their days were changed directly, as loading and saving do.
void FrequencyLearner::rebuild_english_list() {
    english_.rebuild([this](const EnglishEntry& e) { return weigh(e); });
}

}  // namespace veltrana::learning::frequency_learner
