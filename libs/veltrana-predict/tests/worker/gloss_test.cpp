/*
 * Covers glossing, the filling in of short dictionary translations for Chinese words, in three
 * layers. The prompt, payload and reply functions are checked as plain text in and values out.
 * GlossLoop is driven by hand with a fake service and a fake clock to pin its batching, its memory
 * of words already asked and its pause after a refusal. CloudGlossFiller then runs the whole path
 * in the background against a local service.
 */
#include "veltrana-predict/gloss.hpp"
#include "veltrana-predict/gloss_filler.hpp"

#include "../support/mock_service.hpp"

#include "veltrana-base/log/capture.hpp"
#include "veltrana-testing/scratch.hpp"

#include <nlohmann/json.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

namespace veltrana::predict::gloss {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using nlohmann::json;

// One request as the loop handed it to the service. format joins the schema's name and its JSON
// text, so a single substring check such as "gloss{" covers both.
struct Call {
    std::string system;
    std::string user;
    std::string format;
};

// A loop whose service glosses every word "g-" and the word's position.
struct Rig {
    // The loop's callbacks hold a pointer to this Rig, so a Rig must stay where it was built. The
    // members the callbacks use are declared ahead of the loop and so exist before it does.
    std::vector<Call> calls;
    std::vector<std::pair<Language, Gloss>> results;
    // The loop reaches this through the Rig on each request, so a test can swap in another answer
    // between two sends.
    std::function<base::Result<std::string, PredictError>(const std::string&)> answer = [](const std::string& user) {
        json items = json::array();
        const json sent = json::parse(user);
        for (std::size_t i = 0; i < sent["words"].size(); ++i) {
            // The doubled braces matter: they make senses a list holding one object. The first
            // word gets the sense "g0", the second "g1".
            items.push_back({{"w", sent["words"][i]}, {"pos", "n."}, {"senses", {{{"t", "g" + std::to_string(i)}}}}});
        }
        return base::Result<std::string, PredictError>(json{{"items", items}}.dump());
    };
    GlossLoop loop{[this](const std::string& system, const std::string& user, const ReplyFormat& format) {
                       // The call is recorded before it is answered, so refused and failed
                       // requests count in calls too.
                       calls.push_back({system, user, format.name + format.schema.dump()});
                       return answer(user);
                   },
                   [this](Language language, Gloss g) {
                       results.emplace_back(language, std::move(g));
                       return true;
                   }};
};

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The piece after the last line break is kept even when empty, so a text ending in a break
    // yields one extra, empty line. The line counts below depend on that.
    for (std::size_t lf; (lf = text.find('\n', start)) != std::string::npos; start = lf + 1) {
        lines.push_back(text.substr(start, lf - start));
    }
    lines.push_back(text.substr(start));
    return lines;
}

TEST(GlossPrompt, SevenLinesPerLanguageWithTheSharedRules) {
    struct Case {
        Language language;
        const char* first;
        const char* example;
    };
    // Chinese as the target gets the same opening and example as English; each other language
    // names its own dictionary and shows its own sample.
    const Case cases[] = {
        {Language::English, "你是汉英词典编纂者。", R"({"t":"develop"},{"t":"exploit"})"},
        {Language::Chinese, "你是汉英词典编纂者。", R"({"t":"develop"},{"t":"exploit"})"},
        {Language::Japanese, "你是汉日词典编纂者。", R"({"t":"開発する","r":"かいはつする"})"},
        {Language::Spanish, "你是汉西词典编纂者。", R"({"t":"desarrollar"})"},
        {Language::Vietnamese, "你是汉越词典编纂者。", R"({"t":"phát triển"})"},
        {Language::German, "你是汉德词典编纂者。", R"({"w":"房子","pos":"n.","senses":[{"t":"das Haus"}]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        const std::string prompt = system_prompt(c.language);
        EXPECT_FALSE(prompt.ends_with("\n"));
        const auto lines = lines_of(prompt);
        ASSERT_EQ(lines.size(), 7u);
        EXPECT_TRUE(lines[0].starts_with(c.first));
        EXPECT_EQ(lines[1], "规则：");
        EXPECT_TRUE(lines[2].starts_with("- pos：这个中文词最主要的词性"));
        EXPECT_THAT(lines[5], HasSubstr(c.example));
        EXPECT_EQ(lines[6], "items 与输入的词一一对应、顺序一致、每个词恰好一项，w 必须原样照抄输入的词。");
    }
    EXPECT_EQ(lines_of(system_prompt(Language::English))[4], lines_of(system_prompt(Language::German))[4]);
    EXPECT_NE(lines_of(system_prompt(Language::English))[4], lines_of(system_prompt(Language::Japanese))[4]);
}

TEST(GlossPrompt, PayloadAndReplyFormat) {
    EXPECT_EQ(payload({"开发", "苹果"}), R"({"words":["开发","苹果"]})");
    EXPECT_EQ(payload({}), R"({"words":[]})");
    // A byte that is not valid UTF-8 cannot be put into JSON. One such word fails the whole
    // payload; the good word beside it is not sent alone.
    EXPECT_FALSE(payload({"好", std::string("\xFF", 1)}));
    const ReplyFormat en = reply_format(Language::English);
    EXPECT_EQ(en.name, "gloss");
    const json& item = en.schema["properties"]["items"]["items"];
    EXPECT_EQ(item["required"], json({"w", "pos", "senses"}));
    EXPECT_EQ(item["additionalProperties"], false);
    EXPECT_EQ(item["properties"]["senses"]["items"]["required"], json({"t"}));
    // Japanese senses must also carry a reading "r". In the English schema above only "t" is
    // required.
    EXPECT_EQ(reply_format(Language::Japanese).schema["properties"]["items"]["items"]["properties"]["senses"]["items"]
                  ["required"],
              json({"t", "r"}));
}

TEST(GlossReply, SensesAreCleanedCheckedAndCapped) {
    struct Case {
        const char* name;
        Language language;
        const char* senses;  // the JSON list of the one item
        std::vector<std::string> kept;
    };
    // Each row gives the senses sent and those that survive. Trailing punctuation is trimmed
    // before checking; repeats are found without regard to case, and the first spelling stays. At
    // most two senses are kept. English allows four words and Vietnamese five; the accents that
    // sink "café" in English are fine in Spanish. Rejected senses do not use up the limit: the
    // five-word one is skipped and the next still gets in.
    const Case cases[] = {
        {"full stop", Language::English, R"([{"t":"develop."}])", {"develop"}},
        {"space and semicolon", Language::English, R"([{"t":"exploit ;"}])", {"exploit"}},
        {"case repeat", Language::English, R"([{"t":"Apple"},{"t":"apple"},{"t":"pear"}])", {"Apple", "pear"}},
        {"third sense", Language::English, R"([{"t":"a"},{"t":"b"},{"t":"c"}])", {"a", "b"}},
        {"five words", Language::English, R"([{"t":"one two three four five"},{"t":"one two three four"}])",
         {"one two three four"}},
        {"parenthesis", Language::English, R"j([{"t":"dev (x)"},{"t":"café"},{"t":"well-known/ok"}])j",
         {"well-known/ok"}},
        {"spanish", Language::Spanish, R"([{"t":"desarrollar"},{"t":"año nuevo"}])", {"desarrollar", "año nuevo"}},
        {"vietnamese words", Language::Vietnamese, R"([{"t":"một hai ba bốn năm sáu"},{"t":"phát triển"}])",
         {"phát triển"}},
        {"vietnamese five", Language::Vietnamese, R"([{"t":"một hai ba bốn năm"}])", {"một hai ba bốn năm"}},
        {"german", Language::German, R"([{"t":"das Haus"},{"t":"die Straße"}])", {"das Haus", "die Straße"}},
        {"japanese parenthesis", Language::Japanese, R"([{"t":"開発（する）"},{"t":"開発する"}])", {"開発する"}},
        {"japanese control", Language::Japanese, "[{\"t\":\"開\\u0009発\"},{\"t\":\"開発\"}]", {"開発"}},
        {"all invalid", Language::English, R"([{"t":"。"},{"t":"开发"}])", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string reply = std::string(R"({"items":[{"w":"开发","pos":"v.","senses":)") + c.senses + "}]}";
        const auto results = parse_reply(reply, c.language, {"开发"});
        std::vector<std::string> kept;
        for (const auto& g : results) {
            for (const auto& s : g.translation.senses) kept.push_back(s.text);
        }
        EXPECT_EQ(kept, c.kept);
        // An item whose senses were all rejected yields no result at all, not a result with an
        // empty list.
        EXPECT_EQ(results.size(), c.kept.empty() ? 0u : 1u);
    }
}

TEST(GlossReply, ItemsAreMatchedToTheWordsAsked) {
    const std::vector<std::string> words = {"苹果", "开发"};
    // The first item matches once its word is trimmed. The second 苹果 is ignored because the first
    // has answered it, and 别的 was never asked. The unknown field and the spaces around the reply
    // do no harm.
    const auto results = parse_reply(
        R"( {"items":[{"w":" 苹果 ","pos":"n.","senses":[{"t":"apple"}]},{"w":"苹果","senses":[{"t":"again"}]},)"
        R"({"w":"别的","senses":[{"t":"other"}]},{"w":"开发","pos":"??","senses":[{"t":"develop"}],"note":[1,2]}]} )",
        Language::Chinese, words);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].word, "苹果");
    // The result carries the language that was asked for, even though Chinese uses the English
    // prompt.
    EXPECT_EQ(results[0].translation.language, Language::Chinese);
    EXPECT_EQ(results[0].translation.senses[0].text, "apple");
    EXPECT_EQ(results[0].translation.senses[0].part_of_speech, core::PartOfSpeech::Noun);
    EXPECT_FALSE(results[0].translation.senses[0].reading);
    EXPECT_FALSE(results[0].translation.senses[0].fresh);
    EXPECT_EQ(results[1].word, "开发");
    EXPECT_FALSE(results[1].translation.senses[0].part_of_speech) << "an unknown label gives none";

    // A null label is accepted like a missing one. Readings are checked apart from the text, so a
    // bad one costs only the reading.
    const auto ja = parse_reply(
        R"({"items":[{"w":"苹果","pos":null,"senses":[{"t":"林檎","r":"りんご"},{"t":"アップル","r":"appuru"}]}]})",
        Language::Japanese, words);
    ASSERT_EQ(ja.size(), 1u);
    EXPECT_EQ(ja[0].translation.senses[0].reading, "りんご");
    EXPECT_FALSE(ja[0].translation.senses[1].reading) << "a reading with Latin letters is dropped, the sense kept";
    const auto en = parse_reply(R"({"items":[{"w":"苹果","senses":[{"t":"apple","r":"りんご"}]}]})",
                                Language::English, words);
    ASSERT_EQ(en.size(), 1u);
    EXPECT_FALSE(en[0].translation.senses[0].reading) << "readings are for Japanese only";

    // Unreadable replies give nothing.
    for (const char* bad : {"not json", R"({"items":null})", R"({"items":[{"w":"苹果","w":"苹果"}]})",
                            R"({"items":[{"senses":[]}]})", R"({"items":[{"w":"苹果","senses":[{"r":"x"}]}]})",
                            R"({"items":[]} and more)"}) {
        // The cases are prose, a null list, a repeated key, an item without its word, a sense
        // without its text, and text after the object.
        SCOPED_TRACE(bad);
        EXPECT_TRUE(parse_reply(bad, Language::English, words).empty());
    }
    EXPECT_TRUE(parse_reply("{}", Language::English, words).empty());
    // A well-formed reply still gives nothing when no words were asked, since results are made
    // only for words in the list.
    EXPECT_TRUE(parse_reply(R"({"items":[{"w":"苹果","senses":[{"t":"apple"}]}]})", Language::English, {}).empty());
}

TEST(GlossLoop, EightWordsMakeOneRequestAndRepeatsAreDropped) {
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    Rig rig;
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(rig.loop.offer({Language::English, "词" + std::to_string(i)}));
    // Offering only collects. The eighth word makes the batch full, and it goes out when the
    // caller calls send.
    EXPECT_TRUE(rig.loop.full());
    rig.loop.send();
    ASSERT_EQ(rig.calls.size(), 1u);
    EXPECT_EQ(json::parse(rig.calls[0].user)["words"].size(), 8u);
    EXPECT_THAT(rig.calls[0].format, HasSubstr("gloss{"));
    EXPECT_EQ(rig.results.size(), 8u);
    EXPECT_THAT(capture.text(), HasSubstr("释义兜底完成 language=en asked=8 filled=8 elapsed_ms="));
    // A word asked before joins no batch, in the same language; in another
    // it is new.
    EXPECT_FALSE(rig.loop.offer({Language::English, "词0"}));
    // Asked words are remembered together with their language, so German may ask for a word
    // English already had. After the send the batch is empty, so this one word does not fill it.
    EXPECT_TRUE(rig.loop.offer({Language::German, "词0"}));
    EXPECT_FALSE(rig.loop.full());
    const Clock::time_point t{std::chrono::hours(3)};
    // The window runs from the time passed to open: a batch that does not fill up is due 1500 ms
    // later.
    rig.loop.open(t);
    EXPECT_EQ(rig.loop.deadline(), t + std::chrono::milliseconds(1500));
}

TEST(GlossLoop, OneRequestPerLanguageInArrivalOrder) {
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    Rig rig;
    rig.loop.offer({Language::Japanese, "一"});
    rig.loop.offer({Language::English, "二"});
    rig.loop.offer({Language::Japanese, "三"});
    // One send splits the mixed batch by language. Japanese goes first because its first word came
    // first, and it takes 三 along even though 二 was offered before it. The results follow the same
    // order: two Japanese, then one English.
    rig.loop.send();
    ASSERT_EQ(rig.calls.size(), 2u);
    EXPECT_EQ(rig.calls[0].user, R"({"words":["一","三"]})");
    EXPECT_THAT(rig.calls[0].system, HasSubstr("汉日"));
    EXPECT_EQ(rig.calls[1].user, R"({"words":["二"]})");
    ASSERT_EQ(rig.results.size(), 3u);
    EXPECT_EQ(rig.results[0].first, Language::Japanese);
    EXPECT_EQ(rig.results[2].first, Language::English);
}

TEST(GlossLoop, APartialReplyCountsWhatWasFilledAndAsksNoMore) {
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    Rig rig;
    rig.answer = [](const std::string&) -> base::Result<std::string, PredictError> {
        return std::string(R"({"items":[{"w":"甲","pos":"n.","senses":[{"t":"first"}]}]})");
    };
    rig.loop.offer({Language::English, "甲"});
    rig.loop.offer({Language::English, "乙"});
    rig.loop.send();
    EXPECT_THAT(capture.text(), HasSubstr("asked=2 filled=1"));
    // 乙 was sent but got no gloss. It still counts as asked, so the loop does not request it again
    // and again; both words stay in the asked set.
    EXPECT_FALSE(rig.loop.offer({Language::English, "乙"}));
    EXPECT_EQ(rig.loop.asked_size(), 2u);
}

TEST(GlossLoop, RefusedKeysPauseAndGiveTheWordsBack) {
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    Rig rig;
    rig.answer = [](const std::string&) -> base::Result<std::string, PredictError> {
        return base::err(PredictError::api(ChatError{401, "bad key", {}, {}, {}}));
    };
    Clock::time_point now{std::chrono::hours(1)};
    // The clock reads now by reference, so changing now moves the loop's time without any waiting.
    auto clock = [&] { return now; };
    rig.loop.offer({Language::English, "甲"});
    rig.loop.send(clock);
    // A refused account says nothing about the words, so they leave the asked set and can be
    // offered again later.
    EXPECT_EQ(rig.loop.asked_size(), 0u);
    EXPECT_THAT(capture.text(), HasSubstr("释义兜底失败：账户不可用"));
    // The account message stands in for the general failure line; the same refusal must not be
    // logged twice.
    EXPECT_THAT(capture.text(), Not(HasSubstr("释义兜底失败 language=")));
    // Paused: not sent, and given back again.
    rig.loop.offer({Language::English, "甲"});
    // The offer before this puts 甲 back into the batch, but the pause holds: no second call is
    // made, and the word is released once more.
    rig.loop.send(clock);
    EXPECT_EQ(rig.calls.size(), 1u);
    EXPECT_EQ(rig.loop.asked_size(), 0u);
    // After the pause the word goes out.
    now += std::chrono::seconds(600);
    // Takes the working default answer from a temporary Rig. That is possible because the default
    // captures nothing and so does not depend on the Rig it came from. The clock now stands at the
    // exact end of the 600-second pause, which no longer counts as paused.
    rig.answer = Rig{}.answer;
    rig.loop.offer({Language::English, "甲"});
    rig.loop.send(clock);
    EXPECT_EQ(rig.calls.size(), 2u);
    EXPECT_EQ(rig.results.size(), 1u);

    // Other failures keep the words asked.
    Rig other;
    // A timeout starts no pause, and its word stays in the asked set, so it is not offered to the
    // service again. This is the case that logs the general failure line.
    other.answer = [](const std::string&) -> base::Result<std::string, PredictError> {
        return base::err(PredictError::timeout(5000));
    };
    other.loop.offer({Language::English, "甲"});
    other.loop.send();
    EXPECT_EQ(other.loop.asked_size(), 1u);
    EXPECT_THAT(capture.text(), HasSubstr("释义兜底失败 language=en asked=1 error=API request timed out after 5000 ms"));
}

TEST(GlossLoop, WordsThatCannotBeEncodedAreNeverSentAndTheAskedSetIsBounded) {
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    Rig rig;
    // These bytes are not UTF-8, so building the payload fails before the service is called. The
    // failure is logged like any other.
    rig.loop.offer({Language::English, std::string("\xFF\xFE", 2)});
    rig.loop.send();
    EXPECT_TRUE(rig.calls.empty());
    EXPECT_THAT(capture.text(), HasSubstr("释义兜底失败"));
    // Offers five more distinct words than the set may hold, dropping each batch unsent. Only the
    // upper bound is checked, not which words are forgotten.
    for (std::size_t i = 0; i < asked_limit + 5; ++i) {
        rig.loop.offer({Language::English, std::to_string(i)});
        rig.loop.drop_batch();
    }
    EXPECT_LE(rig.loop.asked_size(), asked_limit);
}

// Polls as the engine does, within a bound.
std::vector<core::engine::GlossResult> wait_glosses(CloudGlossFiller& filler, std::size_t count) {
    std::vector<core::engine::GlossResult> got;
    // Up to 1000 rounds of 10 ms, about ten seconds. Results may arrive in several groups, so they
    // are gathered across rounds. A whole group is taken at a time and the list can exceed count,
    // which is why the caller checks the exact size.
    for (int i = 0; i < 1000 && got.size() < count; ++i) {
        for (auto& g : filler.take_glosses()) got.push_back(std::move(g));
        if (got.size() < count) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return got;
}

TEST(CloudGlossFiller, GlossesMakeTheRoundTripThroughTheService) {
    testing::MockService service([](const json& body, std::size_t) {
        // The words are read back from the user message, so the reply always matches what the
        // filler really sent. "Fruit" repeats "fruit", which leaves two senses, just within the
        // limit.
        const json words = json::parse(body["messages"][1]["content"].get<std::string>())["words"];
        json items = json::array();
        for (const auto& w : words) {
            items.push_back({{"w", w}, {"pos", "n."}, {"senses", {{{"t", "fruit"}}, {{"t", "Fruit"}}, {{"t", "pome"}}}}});
        }
        return testing::Answer{200, testing::completion(json{{"items", items}}.dump())};
    });
    platform::config::PredictConfig config;
    config.enabled = true;
    config.base_url = service.url("/v1");
    config.api_key = "sk-test";
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    // No usage file is given here; the filler has to start without one.
    auto filler = CloudGlossFiller::start(config, std::nullopt);
    ASSERT_TRUE(filler) << filler.error().to_string();
    EXPECT_TRUE((*filler)->enabled());
    // Eight words go out at once, without waiting for the window.
    for (const char* w : {"苹果", "香蕉", "橘子", "梨", "桃", "李", "杏", "枣"}) {
        (*filler)->request_glosses(Language::English, w);
    }
    (*filler)->request_glosses(Language::English, "苹果");
    // Waits for eight results although nine requests were made, since the ninth repeats 苹果. The
    // first result is the first word asked, because order is kept from request to reply.
    const auto got = wait_glosses(**filler, 8);
    ASSERT_EQ(got.size(), 8u);
    EXPECT_EQ(got[0].text, "苹果");
    EXPECT_EQ(got[0].language, Language::English);
    ASSERT_TRUE(got[0].translation);
    ASSERT_EQ(got[0].translation->senses.size(), 2u);
    EXPECT_EQ(got[0].translation->senses[0].text, "fruit");
    EXPECT_EQ(got[0].translation->senses[1].text, "pome");

    const auto bodies = service.bodies();
    // One body shows both that the eight words shared a request and that the repeat caused none of
    // its own.
    ASSERT_EQ(bodies.size(), 1u) << "the repeat asked nothing more";
    const json body = json::parse(bodies[0]);
    EXPECT_EQ(body["messages"][0]["content"], system_prompt(Language::English));
    EXPECT_EQ(body["messages"][1]["content"], R"({"words":["苹果","香蕉","橘子","梨","桃","李","杏","枣"]})");
    EXPECT_EQ(body["max_tokens"], 600);
    EXPECT_THAT(capture.text(), HasSubstr("释义兜底已启用"));
    // The log reports that the filler has started, but the key from the configuration must not
    // appear in it.
    EXPECT_THAT(capture.text(), Not(HasSubstr("sk-test")));
}

}  // namespace
}  // namespace veltrana::predict::gloss
