// Translations beside candidates as a user sees them from the first key:
// Chinese candidates in the learning language, English candidates glossed in
// Chinese, from the glossaries the installation ships.

#include "desk.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace veltrana::server {
namespace {

using namespace test_support;
using ::testing::HasSubstr;

// The translation texts of the candidate shown as `text`; empty when it has
// none or is not shown.
std::vector<std::string> senses_of(const Screen& screen, std::string_view text) {
    std::vector<std::string> out;
    for (const auto& item : screen.body["frame"]["candidates"]["items"]) {
        if (item.value("text", std::string()) != text || !item["translation"].is_object()) continue;
        for (const auto& sense : item["translation"]["senses"]) out.push_back(sense.value("text", std::string()));
    }
    return out;
}

TEST(Glossaries, TheLearningLanguageGlossaryIsReadAtStartUp) {
    Desk desk;
    testing::write_text(desk.home.resources / "data" / "generated" / "glossary-en.tsv",
                        "# a glossary of the installation in its text form\n你好\thello; hi\n");
    ASSERT_TRUE(desk.start("[general]\nlearning_language = \"en\"\n"));
    const Screen typed = desk.user().type("nihao");
    ASSERT_EQ(typed.first(), "你好");
    EXPECT_EQ(senses_of(typed, "你好"), std::vector<std::string>{"hello; hi"});
    EXPECT_EQ(desk.server->stop(), 0);
    EXPECT_THAT(desk.home.log_text(), HasSubstr("学习语言释义表已加载 language=en glosses=1"));
}

TEST(Glossaries, NoTranslationsWhileTheLearningLanguageIsOff) {
    Desk desk;
    testing::write_text(desk.home.resources / "data" / "generated" / "glossary-en.tsv", "你好\thello; hi\n");
    ASSERT_TRUE(desk.start("[general]\nlearning_language = \"off\"\n"));
    const Screen typed = desk.user().type("nihao");
    ASSERT_EQ(typed.first(), "你好");
    EXPECT_TRUE(senses_of(typed, "你好").empty());
    EXPECT_EQ(desk.server->stop(), 0);
}

TEST(Glossaries, TheShippedGlossariesTranslateBothWays) {
    Desk desk;
    if (!desk.install_generated_data()) GTEST_SKIP() << "this checkout has no generated data";
    const fs::path generated = desk.home.resources / "data" / "generated";
    ASSERT_TRUE(fs::exists(generated / "glossary-en.vt")) << "the data build makes glossary-en.vt";
    ASSERT_TRUE(fs::exists(generated / "glossary-zh.vt")) << "the data build makes glossary-zh.vt";
    ASSERT_TRUE(desk.start("[general]\nlearning_language = \"en\"\nenglish_candidates = true\n"));

    Screen typed = desk.user().type("nihao");
    ASSERT_EQ(typed.first(), "你好");
    EXPECT_THAT(senses_of(typed, "你好"), ::testing::Contains(HasSubstr("hello")));
    desk.user().escape();

    // An English candidate in English mode, glossed in Chinese.
    typed = type_in_english_mode(desk, "water");
    ASSERT_TRUE(typed.answered);
    EXPECT_THAT(senses_of(typed, "water"), ::testing::Contains(std::string("水")));
    EXPECT_EQ(desk.server->stop(), 0);
    const std::string log = desk.home.log_text();
    EXPECT_THAT(log, HasSubstr("英→中释义表已加载"));
    EXPECT_THAT(log, HasSubstr("学习语言释义表已加载 language=en"));
}

}  // namespace
}  // namespace veltrana::server
