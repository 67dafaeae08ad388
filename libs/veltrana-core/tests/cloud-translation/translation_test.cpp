/*
 * Checks how translation requests choose their target language, replace one another and get
 * refused. They travel through the same fake predictor, pending_requests map and generation
 * counter as word predictions, but are not tied to the typed text. The learning language comes
 * from a stub translator that a test installs with learn() before its first request. Selections
 * use the Translate task, candidates the CandidateTranslation task, and the two differ in
 * trimming, target and what they retire.
 */
#include "../cloud-prediction/fake_predictor.hpp"

#include "veltrana-core/engine/engine.hpp"
#include "veltrana-core/engine/prediction/request.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace veltrana::core::engine {
namespace {

using testing::FakePredictor;
using testing::PredictorLog;
using veltrana::dictionary::Dictionary;

// Supplies nothing but a language; an empty value stands for a user without a learning language.
class LearningLanguage final : public Translator {
public:
    explicit LearningLanguage(std::optional<Language> language) : language_(language) {}
    std::optional<Language> language() const override { return language_; }

private:
    std::optional<Language> language_;
};

class CloudTranslation : public ::testing::Test {
protected:
    CloudTranslation() : engine(Engine::create(Dictionary())) {
        log = std::make_shared<PredictorLog>();
        engine.set_predictor(std::make_unique<FakePredictor>(log));
    }
    void learn(std::optional<Language> language) {
        engine.set_learning_translator(std::make_unique<LearningLanguage>(language));
    }
    const PredictRequest& last() const { return log->submitted.back(); }

    std::shared_ptr<PredictorLog> log;
    Engine engine;
};

// Text that is mainly Chinese goes to the learning language, or to English if there is none; other
// text goes to Chinese. "hello世界" has five Latin letters to two Chinese characters and counts as
// foreign, while in "々〇x" the two marks count as Chinese and the x does not tip it.
TEST(CloudTranslationTarget, DetectionFollowsTheScript) {
    struct Case {
        std::string_view text;
        std::optional<Language> learning;
        Language expected;
    };
    const Case cases[] = {
        {"東京へ行く", Language::Japanese, Language::Chinese},
        {"hello世界", Language::Japanese, Language::Chinese},
        {"你好世界", Language::Japanese, Language::Japanese},
        {"你好世界", std::nullopt, Language::English},
        {"你好世界", Language::English, Language::English},
        {"你好世界", Language::German, Language::German},
        {"café", Language::Spanish, Language::Chinese},
        {"々〇x", Language::Vietnamese, Language::Vietnamese},
    };
    for (const Case& c : cases) EXPECT_EQ(prediction::detect_target(c.text, c.learning), c.expected) << c.text;
}

TEST_F(CloudTranslation, ASelectionIsSentAsItIsAndACandidateTrimmed) {
    learn(Language::English);
    ASSERT_TRUE(engine.translate_selection("  hello  "));
    EXPECT_EQ(last().text, "  hello  ");
    EXPECT_EQ(last().task, PromptTask::Translate);
    EXPECT_EQ(last().target_language, Language::Chinese);
    EXPECT_EQ(last().max_items, 1u);
    EXPECT_TRUE(last().force);
    EXPECT_TRUE(last().want_sentence);

    auto sent = engine.regenerate_translation("  你好  ");
    ASSERT_TRUE(sent.sent);
    EXPECT_EQ(last().text, "你好");
    EXPECT_EQ(last().task, PromptTask::CandidateTranslation);
    EXPECT_EQ(last().target_language, Language::English);
    EXPECT_EQ(last().sequence, sent.sequence);
    EXPECT_EQ(sent.sequence, engine.prediction_generation);
    // A translation's entry stores no typed text, as its reply is not compared with the
    // composition.
    EXPECT_TRUE(engine.pending_requests.at(sent.sequence).text.empty());

    // Selections are sent untrimmed, yet one made up of spaces alone is refused.
    EXPECT_FALSE(engine.translate_selection("   "));
}

TEST_F(CloudTranslation, ACandidateTranslationNeedsALearningLanguageUnlessOneIsPicked) {
    learn(std::nullopt);
    // There is no fallback to English here, unlike in detect_target: without a learning language
    // the candidate is not sent at all. Naming the target, as below, lifts that condition.
    EXPECT_FALSE(engine.regenerate_translation("你好").sent);
    EXPECT_TRUE(log->submitted.empty());
    auto sent = engine.request_translation_to(" 你好 ", Language::German);
    ASSERT_TRUE(sent.sent);
    EXPECT_EQ(last().text, "你好");
    EXPECT_EQ(last().target_language, Language::German);
    EXPECT_EQ(engine.pending_requests.at(sent.sequence).task, PromptTask::CandidateTranslation);
}

TEST_F(CloudTranslation, LaterRequestsRetireEarlierOnes) {
    learn(Language::English);
    auto candidate = engine.regenerate_translation("你好");
    // A Translate request retires the earlier Translate request but leaves the candidate's entry
    // alone, so after the second one the candidate and the second remain.
    auto first = engine.request_translation("你好", PromptTask::Translate, prediction::automatic_target);
    auto second = engine.request_translation("再见", PromptTask::Translate, prediction::automatic_target);
    ASSERT_TRUE(candidate.sent && first.sent && second.sent);
    EXPECT_TRUE(engine.pending_requests.contains(candidate.sequence));
    EXPECT_FALSE(engine.pending_requests.contains(first.sequence));
    EXPECT_TRUE(engine.pending_requests.contains(second.sequence));

    // The other direction is stricter: a new candidate translation clears the older candidate and
    // the pending selection too, leaving itself as the only entry.
    auto another = engine.regenerate_translation("世界");
    ASSERT_TRUE(another.sent);
    EXPECT_EQ(engine.pending_requests.size(), 1u);
    EXPECT_TRUE(engine.pending_requests.contains(another.sequence));
}

TEST_F(CloudTranslation, ATranslationSurvivesTypingAndComesBackUnchanged) {
    learn(Language::English);
    auto sent = engine.regenerate_translation("你好");
    ASSERT_TRUE(sent.sent);
    // Stands in for further typing. A word request's entry would be removed here, and its reply
    // dropped; the translation's entry stays, so its reply is still accepted. The text arrives as
    // the sentence, with no items.
    engine.new_request_generation();
    log->replies.push_back({{}, std::string("hello"), sent.sequence});
    auto reply = prediction::take_result(engine);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->sentence, "hello");
}

TEST_F(CloudTranslation, PrivateModeAndAnInactivePredictorRefuse) {
    learn(Language::English);
    engine.private_mode = true;
    const auto generation = engine.prediction_generation;
    EXPECT_FALSE(engine.regenerate_translation("你好").sent);
    EXPECT_FALSE(engine.translate_selection("hello"));
    EXPECT_FALSE(engine.request_translation_to("你好", Language::Japanese).sent);
    // All three ways of asking are refused before a number is taken, so requests already under way
    // are not outdated.
    EXPECT_EQ(engine.prediction_generation, generation);
    // Switched off again so that the last refusal can only come from the missing predictor.
    engine.private_mode = false;
    engine.set_predictor(nullptr);
    EXPECT_FALSE(engine.translate_selection("hello"));
}

// A failed submission has the same effect as for word predictions: no entry is left waiting, and
// prediction as a whole is switched off, not just this translation.
TEST_F(CloudTranslation, ARequestToAnEndedThreadIsNotSent) {
    learn(Language::English);
    log->ended = true;
    auto sent = engine.regenerate_translation("你好");
    EXPECT_FALSE(sent.sent);
    EXPECT_TRUE(engine.pending_requests.empty());
    EXPECT_FALSE(engine.prediction_enabled());
}

}  // namespace
}  // namespace veltrana::core::engine
