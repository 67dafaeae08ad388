#include "veltrana-core/shuangpin/layout.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "describe.hpp"

namespace veltrana::core::shuangpin {
namespace {

using testing::describe;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

const platform::config::FuzzyRules no_fuzzy;

struct ExpandCase {
    ShuangpinScheme scheme;
    const char* keys;
    const char* segments;
    const char* pinyin;
};

class ExpandTest : public ::testing::TestWithParam<ExpandCase> {};

TEST_P(ExpandTest, Expands) {
    const auto& c = GetParam();
    auto s = builtin_layout(c.scheme).expand(c.keys, no_fuzzy);
    EXPECT_EQ(describe(s), c.segments) << c.keys;
    EXPECT_EQ(s.pinyin, c.pinyin) << c.keys;
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, ExpandTest,
    ::testing::Values(ExpandCase{ShuangpinScheme::Xiaohe, "vsgo", "vs zhong, go guo", "zhong'guo"},
                      ExpandCase{ShuangpinScheme::Xiaohe, "vsg", "vs zhong, g g*", "zhong'g"},
                      ExpandCase{ShuangpinScheme::Xiaohe, "ni'hc", "ni ni, ', hc hao", "ni'hao"},
                      ExpandCase{ShuangpinScheme::Xiaohe, "v", "v zh*", "zh"},
                      ExpandCase{ShuangpinScheme::Xiaohe, "i", "i ch*", "ch"},
                      ExpandCase{ShuangpinScheme::Xiaohe, "fk", "f f*, k k*", "f'k"},
                      ExpandCase{ShuangpinScheme::Xiaohe, "nifk", "ni ni | rest fk", "ni"},
                      ExpandCase{ShuangpinScheme::Xiaohe, ";", " | rest ;", ""},
                      ExpandCase{ShuangpinScheme::Xiaohe, "", "", ""},
                      ExpandCase{ShuangpinScheme::Xiaohe, "'ni'", "', ni ni, '", "ni"},
                      ExpandCase{ShuangpinScheme::Xiaohe, "f;", " | rest f;", ""},
                      ExpandCase{ShuangpinScheme::Xiaohe, "ni中", "ni ni | rest 中", "ni"},
                      ExpandCase{ShuangpinScheme::Xiaolang, "niu", "ni ni, u e*", "ni'e"},
                      ExpandCase{ShuangpinScheme::Xiaolang, "un", "un en", "en"},
                      ExpandCase{ShuangpinScheme::Abc, "a", "a zh*", "zh"}));

struct PairCase {
    ShuangpinScheme scheme;
    const char* keys;
    const char* syllable;  // "" for no result
};

TEST(DecodePair, Table) {
    const PairCase cases[] = {
        {ShuangpinScheme::Xiaohe, "aa", "a"},   {ShuangpinScheme::Xiaohe, "ad", "ai"},
        {ShuangpinScheme::Xiaohe, "lt", "lve"}, {ShuangpinScheme::Xiaohe, "jt", "jue"},
        {ShuangpinScheme::Xiaohe, "nt", "nve"}, {ShuangpinScheme::Xiaohe, "bl", "biang"},
        {ShuangpinScheme::Xiaohe, "lo", "luo"}, {ShuangpinScheme::Xiaohe, "jv", "ju"},
        {ShuangpinScheme::Xiaohe, "fk", ""},    {ShuangpinScheme::Xiaohe, "f;", ""},
        {ShuangpinScheme::Microsoft, "d;", "ding"}, {ShuangpinScheme::Xiaolang, "un", "en"},
        {ShuangpinScheme::Ziguang, "uh", "zhong"},  {ShuangpinScheme::Shoudao, "ay", "ang"},
    };
    for (const auto& c : cases) {
        std::u32string keys;
        for (const char* p = c.keys; *p; ++p) keys += static_cast<char32_t>(*p);
        auto got = builtin_layout(c.scheme).decode_pair(keys[0], keys[1]);
        EXPECT_EQ(got.value_or(""), c.syllable) << scheme_name(c.scheme) << " " << c.keys;
    }
}

TEST(DecodePair, FuzzyKeepsASpellingTheRulesTurnIntoASyllable) {
    auto layout = builtin_layout(ShuangpinScheme::Xiaohe);
    layout.add_final(U'k', {"ua"});  // fua is no syllable, hua is
    EXPECT_EQ(layout.decode_pair(U'f', U'k'), std::nullopt);
    EXPECT_EQ(layout.decode_pair_fuzzy(U'f', U'k', no_fuzzy), std::nullopt);
    platform::config::FuzzyRules rules;
    rules.z_zh = true;  // on, but no help for fua
    EXPECT_EQ(layout.decode_pair_fuzzy(U'f', U'k', rules), std::nullopt);
    rules.f_h = true;
    EXPECT_EQ(layout.decode_pair_fuzzy(U'f', U'k', rules), "fua");
    EXPECT_EQ(layout.decode_pair_fuzzy(U'n', U'i', rules), "ni");  // a plain pair stays plain
    EXPECT_EQ(describe(layout.expand("fk", rules)), "fk fua");
    EXPECT_EQ(describe(layout.expand("fk", no_fuzzy)), "f f*, k k*");
}

TEST(Layout, KeysAndInitials) {
    const auto& xiaohe = builtin_layout(ShuangpinScheme::Xiaohe);
    EXPECT_TRUE(xiaohe.is_layout_key(U'q'));
    EXPECT_FALSE(xiaohe.is_layout_key(U';'));
    EXPECT_FALSE(xiaohe.is_layout_key(U'\''));
    EXPECT_FALSE(xiaohe.is_layout_key(U'A'));
    EXPECT_TRUE(builtin_layout(ShuangpinScheme::Sogou).is_layout_key(U';'));
    EXPECT_EQ(xiaohe.initial_for_key(U'u'), "sh");
    EXPECT_EQ(xiaohe.initial_for_key(U'b'), "b");
    EXPECT_EQ(xiaohe.initial_for_key(U'a'), std::nullopt);
    auto zero_semicolon = xiaohe;
    zero_semicolon.add_zero_initial("a", {"a;"});
    EXPECT_TRUE(zero_semicolon.is_layout_key(U';'));
}

TEST(Layout, BuiltinTablesHaveTheirShape) {
    for (std::size_t i = 0; i < builtin_count; ++i) {
        const auto& layout = builtin_layout(static_cast<ShuangpinScheme>(i));
        EXPECT_EQ(layout.name, scheme_name(static_cast<ShuangpinScheme>(i)));
        EXPECT_EQ(layout.initials.size(), 3u);
        EXPECT_EQ(layout.zero_initial.size(), 12u);
        EXPECT_EQ(layout.zero_initial.front().first, "a");
        EXPECT_EQ(layout.finals.front().first, layout.name == "xiaolang" ? U'w' : U'q');
    }
    EXPECT_THAT(builtin_layout(ShuangpinScheme::Abc).initials,
                ElementsAre(std::pair<char32_t, std::string>{U'a', "zh"}, std::pair<char32_t, std::string>{U'e', "ch"},
                            std::pair<char32_t, std::string>{U'v', "sh"}));
}

TEST(Layout, Editing) {
    auto layout = builtin_layout(ShuangpinScheme::Xiaohe);
    layout.add_initial(U'v', std::nullopt);
    EXPECT_EQ(layout.initial_for_key(U'v'), std::nullopt);
    layout.add_initial(U'i', "zh");
    EXPECT_EQ(layout.initials.back(), (std::pair<char32_t, std::string>{U'i', "zh"}));
    auto position = layout.finals[1].first;
    layout.add_final(position, {"ia"});
    EXPECT_EQ(layout.finals[1].second, std::vector<std::string>{"ia"});  // replaced in place
    layout.add_final(position, {});
    EXPECT_NE(layout.finals[1].first, position);  // an empty list removes the key
    layout.add_zero_initial("a", {});
    EXPECT_EQ(layout.zero_initial.front().first, "ai");
    layout.add_zero_initial("a", {"aa"});
    EXPECT_EQ(layout.zero_initial.back().first, "a");
}

TEST(SchemeNames, FromName) {
    auto r = scheme_from_name("  XiaoHe ");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(*r, ShuangpinScheme::Xiaohe);
    EXPECT_EQ(*scheme_from_name("ziguang"), ShuangpinScheme::Ziguang);
    auto bad = scheme_from_name("qwerty");
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(), "unknown shuangpin scheme: \"qwerty\"");
}

}  // namespace
}  // namespace veltrana::core::shuangpin
