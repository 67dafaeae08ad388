/*
 * Drives the phrase loop against a fake service: a function records each request and builds the
 * reply, and a sink collects the translations. A test queues texts with offer, calls send, and
 * reads the recorded requests and results as soon as it returns. Further tests hand raw replies
 * straight to parse_reply, or start CloudGlossFiller with several configurations to see which ones
 * it refuses.
 */
#include "veltrana-predict/gloss_filler.hpp"
#include "veltrana-predict/phrase.hpp"

#include "veltrana-base/log/capture.hpp"
#include "veltrana-testing/scratch.hpp"

#include <nlohmann/json.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace veltrana::predict::phrase {
namespace {

using ::testing::HasSubstr;

struct Call {
    std::string system;
    std::string user;
    std::string format;
};

// A loop whose service answers every text with "T:" and the text.
struct Rig {
    // Declared before the loop, whose callbacks write here through this: members are destroyed in
    // reverse order, so the loop goes first.
    std::vector<Call> calls;
    std::vector<PhraseTranslation> results;
    // Looked up at each call, so a test may replace it after the loop has been built.
    std::function<base::Result<std::string, PredictError>(const std::string&)> answer = [](const std::string& user) {
        nlohmann::json items = nlohmann::json::array();
        const nlohmann::json sent = nlohmann::json::parse(user);
        for (const auto& t : sent["texts"]) {
            // The w field repeats the text asked, by which a reply item is matched to its text. A
            // reading comes back for every language, so dropping it for English is left to the
            // code under test.
            items.push_back({{"w", t}, {"t", "T:" + t.get<std::string>()}, {"r", "かな"}});
        }
        return base::Result<std::string, PredictError>(nlohmann::json{{"items", items}}.dump());
    };
    PhraseLoop loop{[this](const std::string& system, const std::string& user, const ReplyFormat& format) {
                        calls.push_back({system, user, format.schema.dump()});
                        return answer(user);
                    },
                    [this](PhraseTranslation t) {
                        results.push_back(std::move(t));
                        return true;
                    }};
};

TEST(PhraseLoop, TenTextsMakeOneRequest) {
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    Rig rig;
    // The digit makes each text distinct; a repeated one would be refused and the batch would stay
    // short of ten.
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(rig.loop.offer({Language::English, "句" + std::to_string(i)}));
    EXPECT_TRUE(rig.loop.full());
    rig.loop.send();
    ASSERT_EQ(rig.calls.size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(rig.calls[0].user)["texts"].size(), 10u);
    EXPECT_EQ(rig.results.size(), 10u);
    EXPECT_THAT(capture.text(), HasSubstr("整段翻译完成"));
    // The eleventh starts a batch of its own; a text asked before is not
    // asked again.
    EXPECT_FALSE(rig.loop.offer({Language::English, "句0"}));
    EXPECT_TRUE(rig.loop.offer({Language::English, "句10"}));
    EXPECT_FALSE(rig.loop.full());
    // What has been seen counts per language, so the text refused for English is new for German.
    EXPECT_TRUE(rig.loop.offer({Language::German, "句0"}));
    // An arbitrary instant: the deadline is counted from the time passed to open, here 3 h + 5 s.
    const Clock::time_point t{std::chrono::hours(3)};
    rig.loop.open(t);
    EXPECT_EQ(rig.loop.deadline(), t + std::chrono::seconds(5));
}

TEST(PhraseLoop, OneRequestPerLanguageInArrivalOrder) {
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    Rig rig;
    // The languages alternate to show the grouping: the first and third texts share a request, and
    // that request goes first because its language arrived first.
    rig.loop.offer({Language::Japanese, "一"});
    rig.loop.offer({Language::English, "二"});
    rig.loop.offer({Language::Japanese, "三"});
    rig.loop.send();
    ASSERT_EQ(rig.calls.size(), 2u);
    EXPECT_EQ(rig.calls[0].user, R"({"texts":["一","三"]})");
    EXPECT_THAT(rig.calls[0].system, HasSubstr("日文"));
    EXPECT_THAT(rig.calls[0].system, HasSubstr("每条另给 r："));
    // The reading is asked for in both the prompt and the schema for Japanese, while the English
    // schema has no such field.
    EXPECT_THAT(rig.calls[0].format, HasSubstr("\"r\""));
    EXPECT_THAT(rig.calls[1].system, HasSubstr("英文"));
    EXPECT_THAT(rig.calls[1].format, ::testing::Not(HasSubstr("\"r\"")));
    ASSERT_EQ(rig.results.size(), 3u);
    EXPECT_EQ(rig.results[0].reading, "かな");
    EXPECT_FALSE(rig.results[2].reading);
}

TEST(PhraseLoop, RefusedKeysGiveTheTextsBack) {
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    Rig rig;
    rig.answer = [](const std::string&) -> base::Result<std::string, PredictError> {
        return base::err(PredictError::api(ChatError{401, "bad key", {}, {}, {}}));
    };
    rig.loop.offer({Language::English, "a"});
    rig.loop.send();
    // A refused account says nothing about the text, so it leaves the seen set and can be offered
    // again.
    EXPECT_EQ(rig.loop.seen_size(), 0u);
    EXPECT_THAT(capture.text(), HasSubstr("整段翻译失败：账户不可用"));
    // Paused: skipped without a request, and given back again.
    rig.loop.offer({Language::English, "a"});
    rig.loop.send();
    EXPECT_EQ(rig.calls.size(), 1u);
    EXPECT_EQ(rig.loop.seen_size(), 0u);

    Rig other;
    other.answer = [](const std::string&) -> base::Result<std::string, PredictError> {
        return base::err(PredictError::timeout(5000));
    };
    other.loop.offer({Language::English, "a"});
    other.loop.send();
    // After a timeout, by contrast, the text stays in the seen set and would not be asked again.
    EXPECT_EQ(other.loop.seen_size(), 1u);
    EXPECT_THAT(capture.text(), HasSubstr("整段翻译失败"));
}

TEST(PhraseLoop, TextsThatCannotBeEncodedAreNeverSent) {
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    Rig rig;
    // The bytes FF and FE never occur in UTF-8, and the JSON library refuses to serialise such a
    // string, so the failure comes before the service is called.
    rig.loop.offer({Language::English, std::string("\xFF\xFE", 2)});
    rig.loop.send();
    EXPECT_TRUE(rig.calls.empty());
    EXPECT_THAT(capture.text(), HasSubstr("整段翻译失败"));
}

TEST(PhraseLoop, TheSeenSetIsBounded) {
    Rig rig;
    for (std::size_t i = 0; i < seen_limit + 5; ++i) {
        rig.loop.offer({Language::English, std::to_string(i)});
        rig.loop.drop_batch();
    }
    // Only the upper bound is fixed; how many entries go when the limit is reached is left open.
    EXPECT_LE(rig.loop.seen_size(), seen_limit);
}

TEST(PhraseReply, ItemsAreMatchedAndChecked) {
    const std::vector<std::string> texts = {"收购以后", "你好", "再见"};
    // Of five items one survives. The first matches once its spaces and quotation marks are
    // trimmed; the second repeats a text already answered, the third was not asked for, the fourth
    // merely returns its text, and the fifth has a line break in its translation.
    const auto results = parse_reply(
        "```json\n{\"items\":[{\"w\":\" 你好 \",\"t\":\"“Hello”\"},{\"w\":\"你好\",\"t\":\"again\"},"
        "{\"w\":\"别的\",\"t\":\"x\"},{\"w\":\"再见\",\"t\":\"再见\"},{\"w\":\"收购以后\",\"t\":\"a\\nb\"}]}\n```",
        Language::English, texts);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0], (PhraseTranslation{"你好", "Hello", std::nullopt, Language::English}));
    EXPECT_TRUE(parse_reply("not json", Language::English, texts).empty());
    // A reading that is not kana is dropped alone: the second item loses "sayonara" but keeps its
    // translation.
    const auto ja = parse_reply(R"({"items":[{"w":"你好","t":"こんにちは","r":"こんにちは"},{"w":"再见","t":"さようなら","r":"sayonara"}]})",
                                Language::Japanese, texts);
    ASSERT_EQ(ja.size(), 2u);
    EXPECT_EQ(ja[0].reading, "こんにちは");
    EXPECT_FALSE(ja[1].reading);
    // With 201 characters the translation is too long, and the whole item is dropped.
    EXPECT_TRUE(parse_reply(R"({"items":[{"w":"你好","t":")" + std::string(201, 'x') + R"("}]})", Language::English,
                            texts)
                    .empty());
}

TEST(CloudGlossFiller, SentenceTranslationIsOffUnlessTurnedOn) {
    veltrana::testing::ScopedEnv env;
    // Unset here so that the key lookup further down fails even on a machine that defines the
    // variable.
    env.set("VELTRANA_TEST_NO_KEY", std::nullopt);
    platform::config::PredictConfig config;
    config.api_key = "k";
    config.base_url = "https://api.example.com/v1";
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    auto filler = CloudGlossFiller::start(config, std::nullopt);
    ASSERT_TRUE(filler) << filler.error().to_string();
    // The word gloss thread runs; the sentence thread does not.
    EXPECT_TRUE((*filler)->enabled());
    EXPECT_FALSE((*filler)->translates_sentences());
    (*filler)->request_sentence_translation(Language::English, "你好");
    EXPECT_TRUE((*filler)->take_translations().empty());

    config.api_key.reset();
    // Without a key of its own the configuration names an environment variable; that is unset, so
    // start reports an error instead of returning a disabled filler.
    config.api_key_env = "VELTRANA_TEST_NO_KEY";
    auto none = CloudGlossFiller::start(config, std::nullopt);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().kind(), PredictError::Kind::MissingKey);
    config.api_key = "k";
    // The key is back, so only the plain http address can cause this refusal.
    config.base_url = "http://api.example.com/v1";
    auto clear = CloudGlossFiller::start(config, std::nullopt);
    ASSERT_FALSE(clear);
    EXPECT_EQ(clear.error().kind(), PredictError::Kind::Insecure);
}

}  // namespace
}  // namespace veltrana::predict::phrase
