/*
 * Adapts a FrequencyLearner to the engine's UserDataStore interface. The learner is moved in at
 * construction, and from then on the engine's recording, undoing, counting and saving calls all
 * act on that single object, so a query sees what earlier calls left in it. Most overrides forward
 * their arguments unchanged, some to a learner method of another name; the few that do more walk
 * the counted words, convert a result type or combine two conditions. Recording calls do not save
 * here: writing is requested separately, through save() or save_if_dirty().
 */
#pragma once
// The frequency learner as the engine's learning store.
//
// The engine saves through save() when it saves all its learning records;
// an idle engine saves nothing, so the server should also call
// save_if_dirty() on a timer and at shutdown.

#include "veltrana-learning/frequency_learner/learner_impl.hpp"

#include "veltrana-core/engine/collaborators.hpp"

#include <utility>

namespace veltrana::learning::frequency_learner {

// The class adds no locking or caching of its own, so the rules for calling it from several
// threads are those of the learner.
class LearnerStore final : public core::engine::UserDataStore {
public:
    // Takes the learner by value and moves it in: a caller that moved its own learner here must go
    // on through learner(), not through the old object.
    explicit LearnerStore(FrequencyLearner learner) : learner_(std::move(learner)) {}

    // Only the text reaches the learner; nothing else of the candidate is used for the count.
    void record_choice(const core::Candidate& candidate) override { learner_.record_choice(candidate.text); }
    std::uint32_t use_count(std::string_view word) const override { return learner_.choice_count(word); }
    bool has_use_counts() const override { return learner_.has_choice_counts(); }
    std::optional<std::uint32_t> use_count_bound() const override { return learner_.choice_count_bound(); }
    std::optional<std::uint64_t> use_count_generation() const override { return learner_.choice_count_generation(); }
    // Visits the words without their counts; a visitor that needs one asks use_count(). The
    // visitor runs while the loop is still walking the frequencies, so it should not record or
    // undo choices. True is returned even when there was no word to visit.
    bool visit_counted_words(base::FunctionRef<void(std::string_view)> visit) const override {
        for (const auto& entry : learner_.frequencies()) visit(entry.first);
        return true;
    }
    // The pinyin key is passed when a choice is recorded and when it is undone, but
    // count_under_input() asks by input and word alone.
    void record_input_choice(std::string_view input, std::string_view pinyin_key, std::string_view word) override {
        learner_.record_input_choice(input, pinyin_key, word);
    }
    std::uint32_t count_under_input(std::string_view input, std::string_view word) const override {
        return learner_.input_choice_count(input, word);
    }
    bool has_input_choices() const override { return learner_.has_input_choices(); }
    bool has_choices_under(std::string_view input) const override { return learner_.has_choices_under(input); }
    // Not part of the engine's interface yet; the engine records raw commits
    // only once it is.
    void record_raw_choice(std::string_view letters) override { learner_.record_raw_choice(letters); }
    std::uint32_t raw_commit_count(std::string_view letters) const override {
        return learner_.raw_choice_count(letters);
    }
    void undo_choice(std::string_view word) override { learner_.undo_choice(word); }
    void undo_input_choice(std::string_view input, std::string_view pinyin_key, std::string_view word) override {
        learner_.undo_input_choice(input, pinyin_key, word);
    }
    void forget_transition(const core::sentence::NgramContext& context, std::string_view word,
                           std::uint32_t times) override {
        learner_.forget_transition(context, word, times);
    }
    void record_user_word(std::string_view word, std::span<const std::string> syllables) override {
        learner_.record_user_word(word, syllables);
    }
    void record_code_word(std::string_view scheme, std::string_view word, std::string_view code) override {
        learner_.record_code_word(scheme, word, code);
    }
    // The learner's pointer is handed on as it is, so its lifetime is the learner's to decide; the
    // same goes for the word list, the English list and the n-gram below.
    const dictionary::code_table::CodeTable* user_code_table(std::string_view scheme) const override {
        return learner_.user_code_table(scheme);
    }
    const dictionary::Dictionary* user_word_list() const override { return learner_.user_dictionary(); }
    void record_english_word(std::string_view word) override { learner_.record_english_word(word); }
    const dictionary::word_list::WordList* english_words() const override { return learner_.english_list(); }
    void record_transition(const core::sentence::NgramContext& context, std::string_view word,
                           std::uint32_t times) override {
        learner_.record_transition(context, word, times);
    }
    // Despite the name this gives the personal n-gram; the dictionary of the user's words comes
    // from user_word_list().
    const core::sentence::PersonalNgram* user_words() const override { return learner_.user_ngram(); }
    void record_typo(std::string_view typed, std::string_view intended) override {
        learner_.record_typo(typed, intended);
    }
    void forget_typo(std::string_view typed, std::string_view intended) override {
        learner_.undo_typo(typed, intended);
    }
    std::uint32_t typo_count(std::string_view typed, std::string_view intended) const override {
        return learner_.typo_count(typed, intended);
    }
    bool has_typos() const override { return learner_.has_typos(); }
    core::engine::Forgotten delete_word(std::string_view word) override {
        const Forgotten forgotten = learner_.delete_word(word);
        // Converts the learner's result to the engine's type by position, so the order of these
        // two values must follow the members of core::engine::Forgotten.
        return {forgotten.user_word, forgotten.learning};
    }
    bool delete_english_word(std::string_view word) override { return learner_.delete_english_word(word); }
    void demote(std::string_view input, std::string_view word) override { learner_.demote(input, word); }
    bool remove_demotion(std::string_view input, std::string_view word) override {
        return learner_.undemote(input, word);
    }
    std::uint32_t demotion_count(std::string_view input, std::string_view word) const override {
        return learner_.demotion_count(input, word);
    }
    bool has_demotions_under(std::string_view input) const override { return learner_.has_demotions_under(input); }
    // Does not ask is_dirty() first, unlike the unsaved() test below.
    void save() override { learner_.save_learning_files(); }
    // A learner with no path has nowhere to write, so it reports false even when dirty; otherwise
    // the engine would see unsaved data that no save could clear.
    bool unsaved() const override { return learner_.path() && learner_.is_dirty(); }

    // For the server's save timer and its shutdown: writes only when
    // something changed; whether it wrote.
    bool save_if_dirty() { return learner_.save_if_dirty(); }

    // Changes made through this reference bypass the engine's interface but show in its next
    // query, since both use the same learner. The reference must not outlive the store.
    FrequencyLearner& learner() { return learner_; }
    const FrequencyLearner& learner() const { return learner_; }

private:
    FrequencyLearner learner_;
};

}  // namespace veltrana::learning::frequency_learner
