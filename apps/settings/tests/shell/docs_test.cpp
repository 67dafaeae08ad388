#include <gtest/gtest.h>

#include "settings/docs.hpp"

namespace veltrana::settings {
namespace {

std::string as_is(std::string_view key) { return std::string(key); }

TEST(Docs, Slugs) {
    struct Case {
        std::string_view heading, slug;
    };
    const Case cases[] = {
        {"AI 候选词", "AI-%E5%80%99%E9%80%89%E8%AF%8D"},
        {"a  b", "a-b"},
        {" a/b?c ", "-a-b-c-"},
        {"x-y.z_~", "x-y.z_~"},
        {"上屏键（Windows、Linux）", "%E4%B8%8A%E5%B1%8F%E9%94%AE%EF%BC%88Windows%E3%80%81Linux%EF%BC%89"},
        {"a\u3000b", "a-b"},
    };
    for (const Case& c : cases) EXPECT_EQ(docs::slug(c.heading), c.slug) << c.heading;
}

TEST(Docs, RowLinks) {
    EXPECT_EQ(docs::row_link(Page::Cloud, "cloud.cloud_words", as_is),
              "https://veltrana.org/docs/cloud/predict#AI-%E5%80%99%E9%80%89%E8%AF%8D");
    // The plain-text label of the aux-code page's stroke row.
    EXPECT_EQ(docs::row_link(Page::Input, "笔画", as_is), "https://veltrana.org/docs/input/aux-code#%E7%A0%81%E8%A1%A8");
    // Shown on another page, or a title the table does not know: no link.
    EXPECT_FALSE(docs::row_link(Page::About, "cloud.cloud_words", as_is));
    EXPECT_FALSE(docs::row_link(Page::Cloud, "something else", as_is));
}

}  // namespace
}  // namespace veltrana::settings
