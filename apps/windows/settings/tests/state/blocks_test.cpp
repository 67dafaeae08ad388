#include <gtest/gtest.h>

#include <gmock/gmock.h>

#include "fixture.hpp"
#include "panel/blocks.hpp"

namespace veltrana::panel {
namespace {

TEST(Blocks, ItemSummaries) {
    struct Case {
        const char* name;
        std::uint64_t entries;
        const char* licence;
        bool built_in, broken;
        const char* expected;
    };
    for (const Case& c : {Case{"成语", 12, "CC BY 4.0", true, false, "成语 · 12 条 · 随包"},
                          Case{"mine", 0, "", false, false, "mine · 0 条"},
                          Case{"mine", 1234567, "MIT", false, false, "mine · 1234567 条 · MIT"},
                          Case{"bad", 5, "MIT", false, true, "bad（文件损坏）"}}) {
        EXPECT_EQ(item_summary(c.name, c.entries, c.licence, c.built_in, c.broken), c.expected);
    }
}

TEST(Blocks, HandlersCompareByIdentityAndMapTheirValue) {
    const auto a = change_handler<Number>(handler_id("general", "page_size"), Msg::PageSize);
    const auto b = change_handler<Number>(handler_id("general", "page_size"), Msg::PageSize);
    const auto other = change_handler<Number>(handler_id("cloud", "slots"), Msg::Slots);
    EXPECT_EQ(a, b);
    EXPECT_FALSE(a == other);
    EXPECT_EQ(a.message(4.0), SettingsMessage::number(Msg::PageSize, 4.0));
    const ui::Message posted = a(std::nullopt);
    const auto* m = posted.get<SettingsMessage>();
    ASSERT_TRUE(m);
    EXPECT_EQ(*m, SettingsMessage::number(Msg::PageSize, std::nullopt));
}

}  // namespace
}  // namespace veltrana::panel

namespace veltrana::panel {
namespace {

FieldEdit typed(std::string key, Msg kind, std::string initial, std::string text) {
    tessaline::ui::TextInput input{tessaline::ui::TextInputKind::Commit, std::move(text)};
    return FieldEdit{std::move(key), kind, std::move(initial), tessaline::text_field::TextEdit{{tessaline::text_field::TextEdit::Text{input}}}};
}

TEST(TextBoxes, TypingWritesTheKeyAndKeepsTheTypedText) {
    testing::Rig rig;
    apply_field_edit(rig.state, typed("predict.model", Msg::PredictModel, "deepseek-flash", "-2"));
    EXPECT_EQ(rig.state.config.predict.model, "deepseek-flash-2");
    EXPECT_EQ(rig.state.text_fields.at("predict.model").text, "deepseek-flash-2");
    // The key box starts empty, whatever is stored.
    apply_field_edit(rig.state, typed("predict.api_key", Msg::ApiKey, "", "sk-abc"));
    EXPECT_THAT(rig.read(), ::testing::Not(::testing::HasSubstr("sk-abc")));
    EXPECT_THAT(veltrana::testing::read_text(rig.path().parent_path() / ".env"), ::testing::HasSubstr("sk-abc"));
}

}  // namespace
}  // namespace veltrana::panel
