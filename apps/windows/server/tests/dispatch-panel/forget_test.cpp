// The candidate menu's delete over the real learning store: what it says it
// forgot, and the lists typed afterwards.

#include "fakes.hpp"

#include "dispatch/key/click.hpp"

#include "veltrana-learning/frequency_learner/user_data_store.hpp"
#include "veltrana-platform/config/file.hpp"

#include <gtest/gtest.h>

namespace veltrana::server::dispatch::testing {
namespace {

namespace window = ui::window;
using learning::frequency_learner::FrequencyLearner;
using learning::frequency_learner::LearnerStore;

// The menu's delete item.
constexpr std::uint32_t delete_action = 7;

// Runs the dispatch over the actual learning store in place of a fake, so that what is forgotten
// really changes the order of the next list.
struct LearningRig : ActiveRig {
    // Owned by the engine; the pointer is for looking into the store.
    LearnerStore* store = nullptr;

    LearningRig() {
        auto learner = std::make_unique<LearnerStore>(FrequencyLearner());
        store = learner.get();
        state.engine.user_data = std::move(learner);
    }

    // Gives the first slot with this text, or nothing. The result holds only until the next
    // recompose, since learning moves words.
    std::optional<std::uint64_t> index_of(std::string_view text) const {
        for (std::uint64_t i = 0; i < state.slot_count(); ++i) {
            if (auto c = state.candidate_at(i); c && c->text == text) return i;
        }
        return std::nullopt;
    }
    void forget(std::uint64_t index) { key::handle_window_event(state, window::MenuAction{index, delete_action}); }
};

// Builds the expected notice from the same catalog as the dispatch, so the tests do not depend on
// the wording.
std::string notice(std::string_view key, std::string_view text) {
    return platform::catalog::text_with_args(std::string(key), {{"text", std::string(text)}});
}

TEST(ForgetCandidate, AWordThatWasOnlyChosenIsForgottenAndSaysSo) {
    LearningRig rig;
    rig.type("nihao");
    ASSERT_EQ(rig.text_at(0), "你好");
    const auto rare = rig.index_of("拟好");
    ASSERT_TRUE(rare);
    // Chosen three times, the rarer word comes first.
    for (int i = 0; i < 3; ++i) {
        // The index is looked up anew in each round because every choice may move the word
        // forward. The commit uses up the composition, so the letters are typed again.
        ASSERT_EQ(rig.state.commit_at(*rig.index_of("拟好")), "拟好");
        rig.type("nihao");
    }
    ASSERT_EQ(rig.text_at(0), "拟好");

    rig.forget(0);
    // Only usage was forgotten here, hence another notice than for a word the user had added.
    EXPECT_EQ(rig.state.notice, notice("forget.learning", "拟好"));
    EXPECT_EQ(rig.store->use_count("拟好"), 0u);
    // The list shown at once no longer remembers the choices.
    EXPECT_EQ(rig.text_at(0), "你好");
    // Without the reset the new letters would be appended to the composition still open.
    rig.state.engine.reset_composition();
    rig.type("nihao");
    EXPECT_EQ(rig.text_at(0), "你好");
}

// This word exists only because the user typed it, so deleting it removes it from the list
// altogether instead of just lowering its rank.
TEST(ForgetCandidate, APersonalEnglishWordIsForgotten) {
    LearningRig rig;
    rig.store->record_english_word("veltranic");
    rig.type("veltranic");
    const auto word = rig.index_of("veltranic");
    ASSERT_TRUE(word) << "the personal English word is not offered";
    rig.forget(*word);
    EXPECT_EQ(rig.state.notice, notice("forget.user_word", "veltranic"));
    // With its last word gone the store returns a null pointer, not an empty collection.
    EXPECT_EQ(rig.store->english_words(), nullptr);
    EXPECT_FALSE(rig.index_of("veltranic"));
}

}  // namespace
}  // namespace veltrana::server::dispatch::testing
