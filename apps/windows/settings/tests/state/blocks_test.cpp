#include <gtest/gtest.h>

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
