/*
 * Checks the text sent to the cloud model and the reading of what comes back. The payload and
 * reply tests start from one shared request and change a few fields. They then compare the built
 * payload byte for byte, or hand a literal reply to read_reply together with the request. The
 * request steers the reading as well: its task picks the reply shape, and its candidates,
 * preceding text, limit and language decide what is kept.
 */
#include "veltrana-predict/prompt.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace veltrana::predict {
namespace {

using core::Language;

// The fields not set here keep their defaults, which the compose payload shows as empty strings
// and an empty list. Tests that need another task overwrite r.task and may leave the compose
// fields in place.
PredictRequest compose() {
    PredictRequest r;
    r.task = PromptTask::Compose;
    r.letters = "pingguo";
    r.pinyin = "ping'guo";
    r.syllables = {"ping", "guo"};
    r.max_items = 4;
    r.want_sentence = true;
    return r;
}

TEST(Payload, ComposeIsCompactAndComplete) {
    PredictRequest r = compose();
    EXPECT_EQ(prompt::build_payload(r),
              R"({"letters":"pingguo","pinyin":"ping'guo","syllables":2,"before":"","after":"","local_sentence":"",)"
              R"("local_candidates":[],"max_items":4,"want_sentence":true})");
    // The quote, the backslash and the line break must come out as JSON escapes, while the Chinese
    // text stays as plain UTF-8. The expected text is a raw string, so its \n is two characters.
    // Zero and false are written out, not left out.
    r.local_candidates = {"平果", "苹\"果\\"};
    r.before = "我\n";
    r.max_items = 0;
    r.want_sentence = false;
    EXPECT_EQ(prompt::build_payload(r),
              R"({"letters":"pingguo","pinyin":"ping'guo","syllables":2,"before":"我\n","after":"","local_sentence":"",)"
              R"("local_candidates":["平果","苹\"果\\"],"max_items":0,"want_sentence":false})");
}

TEST(Payload, QuestionAndTranslations) {
    PredictRequest q = compose();
    q.task = PromptTask::Question;
    // A question travels in local_sentence but is sent under the key "question". The syllable
    // count, the surrounding text and the sentence flag that compose() filled in are not sent for
    // this task.
    q.local_sentence = "森";
    EXPECT_EQ(prompt::build_payload(q), R"({"letters":"pingguo","pinyin":"ping'guo","question":"森","max_items":4})");
    PredictRequest t = compose();
    t.task = PromptTask::Translate;
    t.text = "你好";
    t.target_language = Language::German;
    EXPECT_EQ(prompt::build_payload(t), R"({"text":"你好","target_language":"de"})");
    t.task = PromptTask::CandidateTranslation;
    EXPECT_EQ(prompt::build_payload(t), R"({"text":"你好","target_language":"de"})");
}

TEST(ReplyFormat, SchemasPerTask) {
    const ReplyFormat c = prompt::reply_format(PromptTask::Compose);
    EXPECT_EQ(c.name, "compose");
    EXPECT_EQ(c.schema["properties"]["sentence"]["type"], (nlohmann::json{"string", "null"}));
    EXPECT_EQ(c.schema["additionalProperties"], false);
    EXPECT_EQ(c.schema["properties"]["words"]["items"]["required"], (nlohmann::json{"text", "pinyin"}));
    EXPECT_EQ(prompt::reply_format(PromptTask::CandidateTranslation).schema["required"], (nlohmann::json{"sentence"}));
    EXPECT_EQ(prompt::reply_format(PromptTask::Question).name, "question");
    EXPECT_EQ(prompt::reply_format(PromptTask::Translate).name, "translate");
    EXPECT_TRUE(prompt::system_prompt(PromptTask::Compose).starts_with("你是一个拼音输入法的云端联想引擎。"));
    EXPECT_TRUE(prompt::system_prompt(PromptTask::Compose).ends_with("不解释、不加引号、不加序号。"));
    // begin and end come from two separate calls, so the count relies on system_prompt giving out
    // the same stored text each time. Fifteen line breaks, with no break at the end, make sixteen
    // lines.
    EXPECT_EQ(std::count(prompt::system_prompt(PromptTask::Compose).begin(),
                         prompt::system_prompt(PromptTask::Compose).end(), '\n'),
              15);
    EXPECT_EQ(std::count(prompt::system_prompt(PromptTask::Question).begin(),
                         prompt::system_prompt(PromptTask::Question).end(), '\n'),
              6);
}

TEST(ReadReply, Compose) {
    PredictRequest r = compose();
    r.local_candidates = {"平果"};
    Prediction p = prompt::read_reply(R"({"words":[{"text":"苹果","pinyin":"Ping Guo"}],"sentence":null})", r);
    ASSERT_EQ(p.words.size(), 1u);
    EXPECT_EQ(p.words[0], (PredictedWord{"苹果", {"ping", "guo"}, std::nullopt}));
    EXPECT_FALSE(p.sentence);
    // A word the local engine already offers adds nothing, so it is dropped. With a null sentence
    // as well, the whole prediction counts as empty.
    r.local_candidates = {"苹果"};
    EXPECT_TRUE(prompt::read_reply(R"({"words":[{"text":"苹果","pinyin":"Ping Guo"}],"sentence":null})", r).empty());

    // With a limit of 2, "a" and "b" fall out because their pinyin holds no syllable, and the
    // second 西安 is a repeat once trimmed. Dropped words must not use up the limit, or 你好 would be
    // lost; "e" is then one too many.
    r.local_candidates = {};
    r.max_items = 2;
    p = prompt::read_reply(
        R"({"words":[{"text":"a","pinyin":""},{"text":"b","pinyin":" ' "},{"text":"西安","pinyin":"xi'an"},)"
        R"({"text":" 西安 ","pinyin":"x"},{"text":"你好","pinyin":"  ni   hao "},{"text":"e","pinyin":"e"}]})",
        r);
    ASSERT_EQ(p.words.size(), 2u);
    EXPECT_EQ(p.words[0].syllables, (std::vector<std::string>{"xi", "an"}));
    EXPECT_EQ(p.words[1].syllables, (std::vector<std::string>{"ni", "hao"}));
    r.max_items = 0;
    EXPECT_TRUE(prompt::read_reply(R"({"words":[{"text":"x","pinyin":"x"}]})", r).words.empty());
}

TEST(ReadReply, SentenceOverlap) {
    PredictRequest r = compose();
    // The text before the cursor ends in 今天 and the sentence begins with it, so only 去公园 is left
    // to insert. When the overlap is the whole sentence, as in the next case, there is no sentence
    // at all.
    r.before = "我们今天";
    EXPECT_EQ(prompt::read_reply(R"({"words":[],"sentence":"今天去公园"})", r).sentence, "去公园");
    r.before = "今天";
    EXPECT_FALSE(prompt::read_reply(R"({"words":[],"sentence":"今天"})", r).sentence);
    r.want_sentence = false;
    EXPECT_FALSE(prompt::read_reply(R"({"sentence":"去公园"})", r).sentence);
}

TEST(ReadReply, QuestionAndTranslations) {
    PredictRequest q = compose();
    q.task = PromptTask::Question;
    // Answers with the same text are merged and the first one wins. Its pinyin is kept as written,
    // tone mark included, unlike compose words, which carry split syllables and no pinyin text.
    Prediction p = prompt::read_reply(R"({"answers":[{"text":"森","pinyin":"sēn"},{"text":"森","pinyin":""}]})", q);
    ASSERT_EQ(p.words.size(), 1u);
    EXPECT_EQ(p.words[0].pinyin, "sēn");
    EXPECT_FALSE(p.sentence);

    struct Case {
        Language language;
        std::string reply;
        std::optional<std::string> sentence;
    };
    // The known labels "noun", "n" and "N." all become "n." and a tab before the text; an unknown
    // label such as "idiom" adds no prefix. English loses its capital, German keeps it because its
    // nouns need it, and a blank sentence gives none.
    const std::vector<Case> cases = {
        {Language::English, R"({"sentence":"Apple","pos":"noun"})", "n.\tapple"},
        {Language::German, R"({"sentence":"Apfel","pos":"n"})", "n.\tApfel"},
        {Language::English, R"({"sentence":"Apple","pos":"N."})", "n.\tapple"},
        {Language::English, R"({"sentence":"Apple","pos":"idiom"})", "apple"},
        {Language::German, R"({"sentence":"Apfel","pos":"idiom"})", "Apfel"},
        {Language::English, R"({"sentence":"  "})", std::nullopt},
    };
    PredictRequest t = compose();
    t.task = PromptTask::CandidateTranslation;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        t.target_language = c.language;
        EXPECT_EQ(prompt::read_reply(c.reply, t).sentence, c.sentence);
    }
    // Plain translation only trims: the label is ignored and the capital stays.
    t.task = PromptTask::Translate;
    EXPECT_EQ(prompt::read_reply(R"({"sentence":"  Hello  ","pos":"n."})", t).sentence, "Hello");
}

TEST(ReadReply, UnreadableRepliesAreEmpty) {
    for (PromptTask task : {PromptTask::Compose, PromptTask::Question, PromptTask::CandidateTranslation,
                            PromptTask::Translate}) {
        PredictRequest r = compose();
        r.task = task;
        r.target_language = Language::English;
        // Every task must reject each of these as a whole: prose, text after the object, missing
        // or wrongly typed fields, and a repeated key, which a lenient parser would settle by
        // picking one value.
        for (std::string reply : {"plain prose", R"({"sentence":"x"} and more)", "{}", R"({"words":"x"})",
                                  R"({"answers":null})", R"({"sentence":"a","sentence":"b"})", R"({"words":[{"text":1}]})"}) {
            EXPECT_TRUE(prompt::read_reply(reply, r).empty()) << reply;
        }
    }
    PredictRequest r = compose();
    // Arrays are accepted in place of objects, with fields taken by position: the outer list holds
    // the word list, whose one entry is text and then pinyin.
    EXPECT_EQ(prompt::read_reply(R"([[["苹果","ping guo"]]])", r).words.size(), 1u);
}

}  // namespace
}  // namespace veltrana::predict
