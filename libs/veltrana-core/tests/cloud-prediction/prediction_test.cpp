/*
 * Drives cloud prediction from typed letters to the filtered reply, without a network or a second
 * thread. Letters go into the engine's composition; a request takes a new generation number, is
 * handed to the fake predictor and is remembered in pending_requests under that number. The test
 * then queues a reply with a number of its choice, and take_result matches, filters and logs it.
 * The test and the fake share one PredictorLog, through which settings, submissions, replies and
 * cancels are changed or read while the engine owns the predictor. A reply has to be queued before
 * take_result is called, as nothing waits for it.
 */
#include "fake_predictor.hpp"

#include "veltrana-core/engine/engine.hpp"
#include "veltrana-core/engine/prediction/request.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace veltrana::core::engine {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::FakePredictor;
using testing::PredictorLog;
using veltrana::dictionary::Dictionary;
using veltrana::dictionary::word_list::WordList;

struct LoggedRecord {
    std::string kind;
    nlohmann::json fields;
};

// Writes into the test's own vector, because the engine takes the sink over and the test could not
// reach records kept inside it. The vector must be alive whenever something is appended.
class RecordingLog final : public InputLogSink {
public:
    explicit RecordingLog(std::vector<LoggedRecord>& out) : out_(out) {}
    void append(std::string_view kind, const nlohmann::json& fields) override {
        out_.push_back({std::string(kind), fields});
    }
    bool enabled() const override { return true; }

private:
    std::vector<LoggedRecord>& out_;
};

// The engine starts with an empty dictionary, so no result here comes from local words. The fake
// is installed in the constructor body, once both the engine and the log exist.
class CloudPrediction : public ::testing::Test {
protected:
    CloudPrediction() : engine(Engine::create(Dictionary())) {
        log = std::make_shared<PredictorLog>();
        engine.set_predictor(std::make_unique<FakePredictor>(log));
    }

    void type(std::string_view letters) {
        // The cast keeps a byte above 0x7F from being sign-extended where char is signed. Each
        // byte goes in as one character, so this helper is for ASCII input.
        for (char c : letters) engine.composition.insert_char(static_cast<unsigned char>(c));
    }
    std::optional<std::uint64_t> request(prediction::CaretContext caret = {}) {
        return engine.request_prediction(caret, {});
    }
    // Needs at least one submission, as back() on an empty vector is undefined. The reference may
    // dangle after the next submission, when the vector can reallocate.
    const PredictRequest& last() const { return log->submitted.back(); }

    std::shared_ptr<PredictorLog> log;
    Engine engine;
};

// Uses no fixture, so the engine keeps the predictor it was created with. Two letters are typed
// because a single one would be refused even by a working predictor.
TEST(CloudPredictionIdle, TheDoNothingPredictorNeverSends) {
    Engine e = Engine::create(Dictionary());
    e.composition.insert_char(U'n');
    e.composition.insert_char(U'i');
    EXPECT_FALSE(e.prediction_enabled());
    EXPECT_FALSE(e.request_prediction({}, {}));
    EXPECT_TRUE(e.pending_requests.empty());
}

TEST_F(CloudPrediction, AComposeRequestCarriesTheTypedLettersAndItsNumber) {
    type("nihao");
    // Seven candidates are offered so that the cut shows: the request carries only the first five,
    // c0 to c4.
    std::vector<Candidate> local(7);
    for (std::size_t i = 0; i < local.size(); ++i) local[i].text = "c" + std::to_string(i);
    auto sequence = engine.request_prediction({}, local);
    ASSERT_TRUE(sequence);
    ASSERT_EQ(log->submitted.size(), 1u);
    EXPECT_EQ(*sequence, engine.prediction_generation);
    EXPECT_EQ(last().sequence, *sequence);
    EXPECT_EQ(last().task, PromptTask::Compose);
    EXPECT_EQ(last().letters, "nihao");
    EXPECT_EQ(last().pinyin, "ni'hao");
    EXPECT_THAT(last().syllables, ElementsAre("ni", "hao"));
    EXPECT_EQ(last().max_items, log->settings.item_limit);
    EXPECT_TRUE(last().want_sentence);
    EXPECT_FALSE(last().force);
    EXPECT_THAT(last().local_candidates, ElementsAre("c0", "c1", "c2", "c3", "c4"));
    ASSERT_TRUE(engine.pending_requests.contains(*sequence));
    EXPECT_EQ(engine.pending_requests.at(*sequence).text, "nihao");
    EXPECT_EQ(engine.pending_requests.at(*sequence).task, PromptTask::Compose);
}

TEST_F(CloudPrediction, OnlyTheTextBeforeTheCursorCounts) {
    type("nihao");
    engine.composition.set_cursor(2);
    ASSERT_TRUE(request());
    EXPECT_EQ(last().letters, "ni");
    EXPECT_EQ(engine.pending_requests.at(last().sequence).text, "ni");
}

TEST_F(CloudPrediction, TheCaretContextIsCutToTheSettings) {
    type("nihao");
    const std::string before(100, 'a');
    // With the default settings, 100 characters before the caret are cut to 64 and 40 after it to
    // 32.
    ASSERT_TRUE(request({before, std::string(40, 'b')}));
    EXPECT_EQ(last().before, std::string(64, 'a'));
    EXPECT_EQ(last().after, std::string(32, 'b'));
    // When the text before the caret is unknown, the text after it is withheld too, even though it
    // was given.
    ASSERT_TRUE(request({std::nullopt, "after"}));
    EXPECT_THAT(last().before, IsEmpty());
    EXPECT_THAT(last().after, IsEmpty());
}

// Refusing a request is not the same as ignoring the keystroke: the generation still goes up by
// one. That is why the late reply to the request for "ni" is dropped, although nothing newer was
// submitted.
TEST_F(CloudPrediction, ASingleLetterSendsNothingButRetiresOlderReplies) {
    type("ni");
    auto first = request();
    ASSERT_TRUE(first);
    engine.composition = composition::Composition();
    type("n");
    const auto generation = engine.prediction_generation;
    EXPECT_FALSE(request());
    EXPECT_EQ(engine.prediction_generation, generation + 1);
    EXPECT_EQ(log->submitted.size(), 1u);
    log->replies.push_back({{{"你", {"ni"}, std::nullopt}}, std::nullopt, *first});
    EXPECT_FALSE(prediction::take_result(engine));
}

// Both requests and both replies have the same content, so only the number decides. Taking the
// accepted reply also removes its pending entry, so it cannot be matched twice.
TEST_F(CloudPrediction, AReplyOlderThanTheLastRequestIsDropped) {
    type("nihao");
    auto first = request();
    auto second = request();
    ASSERT_TRUE(first && second);
    log->replies.push_back({{{"你好", {"ni", "hao"}, std::nullopt}}, std::nullopt, *first});
    EXPECT_FALSE(prediction::take_result(engine));
    log->replies.push_back({{{"你好", {"ni", "hao"}, std::nullopt}}, std::nullopt, *second});
    auto reply = prediction::take_result(engine);
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->items.size(), 1u);
    EXPECT_EQ(reply->items[0].text, "你好");
    EXPECT_FALSE(engine.pending_requests.contains(*second));
}

TEST_F(CloudPrediction, WithoutAutomaticRequestsAKeystrokeCancelsEverything) {
    log->settings.automatic = false;
    type("nihao");
    // A translation entry is chosen because a mere new generation would keep it; finding the map
    // empty shows that everything was cancelled.
    engine.pending_requests[99] = PendingRequest{PromptTask::Translate, "", ""};
    EXPECT_FALSE(request());
    EXPECT_TRUE(engine.pending_requests.empty());
    EXPECT_EQ(log->cancels, 1);
    // A forced request goes out despite the automatic setting, and carries the force flag to the
    // predictor.
    EXPECT_TRUE(prediction::request_forced(engine, {}, {}));
    EXPECT_TRUE(last().force);
}

TEST_F(CloudPrediction, ModeQueriesAndNonPinyinTextAreNotSent) {
    const WordList words = WordList::from_rows({{"use", "use", 10}}, "too long", "english").value();
    // The engine is moved out and assigned back with its word list. The fake predictor has to
    // survive this, since the question case below still reaches the log.
    engine = std::move(engine).with_english_words(words);
    struct Case {
        std::string_view typed;
        bool sent;
        PromptTask task = PromptTask::Compose;
    };
    const Case cases[] = {
        {"vabc", false},
        {"use", false},                        // an English word, not a question
        {"u4e00", false},                      // a code-point shortcut
        {"uabc", true, PromptTask::Question},  // the question key
        {"ni3hao", false},                     // not typed by the scheme
    };
    for (const Case& c : cases) {
        engine.composition = composition::Composition();
        type(c.typed);
        // Submissions pile up over the cases, so each one is compared with the count just before
        // it.
        const auto before = log->submitted.size();
        EXPECT_EQ(request().has_value(), c.sent) << c.typed;
        if (c.sent) {
            ASSERT_EQ(log->submitted.size(), before + 1) << c.typed;
            EXPECT_EQ(last().task, c.task) << c.typed;
            // The leading question key chooses the task and is not part of what is sent: "uabc"
            // goes out as "abc".
            EXPECT_EQ(last().letters, "abc") << c.typed;
            EXPECT_FALSE(last().want_sentence);
        }
    }
}

TEST_F(CloudPrediction, WordsAreAskedForOnlyWhenTheyCanBeShown) {
    type("wo");
    log->settings.slots = 0;
    // With no slot for words and no sentence wanted, a reply would have nothing to show, so no
    // request is made. Turning the sentence on is enough to send one.
    log->settings.sentence = false;
    EXPECT_FALSE(request());
    log->settings.sentence = true;
    log->settings.item_limit = 3;
    ASSERT_TRUE(request());
    EXPECT_EQ(last().max_items, 3u);
    // The words of the reply are dropped: there is no slot for them.
    log->replies.push_back({{{"我", {"wo"}, std::nullopt}}, std::string("我们"), last().sequence});
    auto reply = prediction::take_result(engine);
    ASSERT_TRUE(reply);
    EXPECT_THAT(reply->items, IsEmpty());
    EXPECT_EQ(reply->sentence, "我们");
}

// In "nih" the final h only begins a syllable, and the request goes out with a limit of 0 words.
// In "nihao" both syllables are complete and the configured limit applies.
TEST_F(CloudPrediction, MostlyAbbreviatedInputAsksForNoWords) {
    type("nih");
    ASSERT_TRUE(request());
    EXPECT_EQ(last().max_items, 0u);
    engine.composition = composition::Composition();
    type("nihao");
    ASSERT_TRUE(request());
    EXPECT_EQ(last().max_items, log->settings.item_limit);
}

TEST(CloudPredictionFilter, ToleranceGrowsWithTheLetters) {
    // The cases sit on both sides of each step: 3 letters allow 0 errors, 4 and 9 allow 1, 10 and
    // 15 allow 2, 16 allow 3. Apostrophes do not count: "a'b'c" has five characters but three
    // letters, hence 0.
    const std::pair<std::string_view, std::uint64_t> cases[] = {
        {"nih", 0}, {"niha", 1}, {"nihaoma", 1}, {"abcdefghi", 1}, {"abcdefghij", 2},
        {"abcdefghijklmno", 2}, {"abcdefghijklmnop", 3}, {"ni'h'a'o", 1}, {"a'b'c", 0},
    };
    for (auto [letters, expected] : cases) EXPECT_EQ(prediction::tolerance(letters), expected) << letters;
}

// Spelling the letters is not enough: ni and xx match "nixx" exactly and are still refused, as are
// an empty syllable, an empty text and fewer syllables than characters. Against "nihap", ni hao is
// one letter off and five letters allow one; against "nih" it is two off and three letters allow
// none.
TEST(CloudPredictionFilter, AWordMustSpellTheLetters) {
    struct Case {
        PredictItem item;
        std::string_view letters;
        bool kept;
    };
    const Case cases[] = {
        {{"你好", {"ni"}, std::nullopt}, "nihao", false},
        {{"你好", {"ni", "hao"}, std::nullopt}, "nihao", true},
        {{"你好", {"ni", "xx"}, std::nullopt}, "nixx", false},
        {{"你好", {"ni", ""}, std::nullopt}, "ni", false},
        {{"", {}, std::nullopt}, "ni", false},
        // One letter off is within the tolerance of five letters.
        {{"你好", {"ni", "hao"}, std::nullopt}, "nihap", true},
        {{"你好", {"ni", "hao"}, std::nullopt}, "nih", false},
    };
    for (const Case& c : cases) EXPECT_EQ(prediction::keep_item(c.item, c.letters), c.kept) << c.letters;
}

TEST_F(CloudPrediction, AcceptedWordsAreFilteredAndLogged) {
    std::vector<LoggedRecord> records;
    engine = std::move(engine).with_input_log(std::make_unique<RecordingLog>(records));
    type("nihao");
    auto sequence = request();
    ASSERT_TRUE(sequence);
    // The second word spells only "ni", three letters short of "nihao" where one is allowed. It
    // must be missing from both the reply and the logged words.
    log->replies.push_back({{{"你好", {"ni", "hao"}, std::string("x")}, {"你", {"ni"}, std::nullopt}},
                            std::string("你好吗"),
                            *sequence});
    auto reply = prediction::take_result(engine);
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->items.size(), 1u);
    EXPECT_EQ(reply->items[0].extra, "x");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].kind, "prediction");
    EXPECT_EQ(records[0].fields["scope"], "nihao");
    EXPECT_EQ(records[0].fields["words"], nlohmann::json::array({"你好"}));
    EXPECT_EQ(records[0].fields["sentence"], "你好吗");
}

TEST_F(CloudPrediction, NothingIsLoggedInPrivateMode) {
    std::vector<LoggedRecord> records;
    engine = std::move(engine).with_input_log(std::make_unique<RecordingLog>(records));
    type("nihao");
    auto sequence = request();
    ASSERT_TRUE(sequence);
    // Set after the request has gone out, so the flag has to be looked at when the reply is taken.
    // It stops the record, not the reply.
    engine.input_log_suppressed = true;
    log->replies.push_back({{{"你好", {"ni", "hao"}, std::nullopt}}, std::nullopt, *sequence});
    ASSERT_TRUE(prediction::take_result(engine));
    EXPECT_THAT(records, IsEmpty());
}

TEST_F(CloudPrediction, QuestionAnswersThatAskBackAreDropped) {
    type("uwenti");
    auto sequence = request();
    ASSERT_TRUE(sequence);
    EXPECT_EQ(last().task, PromptTask::Question);
    // The first answer is dropped for asking back, though its 吗 is not at the end. The second has
    // no syllables and is kept, so answers are not held to the spelling of the typed letters.
    log->replies.push_back({{{"是吗好的", {}, std::nullopt}, {"答案", {}, std::nullopt}}, std::nullopt, *sequence});
    auto reply = prediction::take_result(engine);
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->items.size(), 1u);
    EXPECT_EQ(reply->items[0].text, "答案");
}

TEST_F(CloudPrediction, PrivateModeSendsNothing) {
    type("nihao");
    engine.private_mode = true;
    const auto generation = engine.prediction_generation;
    EXPECT_FALSE(request());
    // Unlike a refused single letter, private mode returns before the generation is touched.
    EXPECT_EQ(engine.prediction_generation, generation);
    EXPECT_THAT(log->submitted, IsEmpty());
}

// The fake reports itself active throughout, so prediction can only be off afterwards because the
// engine reacted to the failed submission. No pending entry stays behind for a reply that cannot
// come.
TEST_F(CloudPrediction, APredictorWhoseThreadEndedIsSwitchedOff) {
    type("nihao");
    log->ended = true;
    EXPECT_FALSE(request());
    EXPECT_TRUE(engine.pending_requests.empty());
    EXPECT_FALSE(engine.prediction_enabled());
}

TEST_F(CloudPrediction, NewGenerationKeepsTranslations) {
    engine.pending_requests[1] = PendingRequest{PromptTask::Compose, "ni", ""};
    engine.pending_requests[2] = PendingRequest{PromptTask::CandidateTranslation, "", ""};
    engine.pending_requests[3] = PendingRequest{PromptTask::Question, "uabc", ""};
    engine.pending_requests[4] = PendingRequest{PromptTask::Translate, "", ""};
    // Entries tied to the typed text, Compose and Question, go; both kinds of translation stay,
    // since further typing does not make them outdated. Only cancel_prediction clears those as
    // well, and it tells the predictor.
    engine.new_request_generation();
    EXPECT_EQ(engine.pending_requests.size(), 2u);
    EXPECT_TRUE(engine.pending_requests.contains(2));
    EXPECT_TRUE(engine.pending_requests.contains(4));
    engine.cancel_prediction();
    EXPECT_TRUE(engine.pending_requests.empty());
    EXPECT_EQ(log->cancels, 1);
}

}  // namespace
}  // namespace veltrana::core::engine
