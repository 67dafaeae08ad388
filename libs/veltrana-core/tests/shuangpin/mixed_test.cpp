/*
 * Feeds key strings to parse_mixed with the Xiaohe layout and pins the readings that come back, in
 * order, the shuangpin one first. The table test compares them as plain strings; the other two
 * look at the raw results, for repeated pinyin and for a bounded count.
 */
#include "veltrana-core/shuangpin/mixed.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "describe.hpp"

namespace veltrana::core::shuangpin {
namespace {

using testing::describe;
using ::testing::ElementsAreArray;

std::vector<std::string> readings(std::string_view keys) {
    std::vector<std::string> out;
    for (const auto& s : parse_mixed(builtin_layout(ShuangpinScheme::Xiaohe), keys, {})) out.push_back(describe(s));
    return out;
}

struct MixedCase {
    const char* keys;
    std::vector<std::string> readings;
};

TEST(ParseMixed, Xiaohe) {
    // In "zhongguo" the first reading takes zh as zang, cannot go on and leaves "ongguo" as rest;
    // the later ones use up all eight keys.
    const MixedCase cases[] = {
        {"nihc", {"ni ni, hc hao"}},
        {"nihao", {"ni ni, ha ha, o o*", "ni ni, hao hao"}},
        {"vsgo", {"vs zhong, go guo", "vs zhong, go go*"}},
        {"zhongguo",
         {"zh zang | rest ongguo", "zhong zhong, guo guo", "zh zang, o o, ng neng, guo guo", "zhong zhong, gu gu, o o",
          "zh zang, o o, ng neng, gu gu, o o"}},
        {"nizh", {"ni ni, zh zang", "ni ni, zh zh*"}},
        {"", {""}},
        // Full pinyin keeps the typed apostrophes; v-spellings come out canonical.
        {"xi'an", {"xi xi, ', an an", "xi xi, ', a a, n n*"}},
        {"jvn", {"jv ju, n n*", "jvn jun"}},
        // Nothing but the shuangpin reading reads a character outside a to z.
        {"ni中", {"ni ni | rest 中"}},
    };
    for (const auto& c : cases) EXPECT_THAT(readings(c.keys), ElementsAreArray(c.readings)) << c.keys;
}

TEST(ParseMixed, PinyinTextsAreDistinctAfterTheFirst) {
    auto results = parse_mixed(builtin_layout(ShuangpinScheme::Xiaohe), "zhongguo", {});
    EXPECT_EQ(results[1].pinyin, "zhong'guo");
    // Starts at 1 because the first reading may leave keys over; its pinyin still takes part in
    // the comparison, as j starts at 0.
    for (std::size_t i = 1; i < results.size(); ++i) {
        EXPECT_TRUE(results[i].rest.empty());
        for (std::size_t j = 0; j < i; ++j) EXPECT_NE(results[i].pinyin, results[j].pinyin);
    }
}

TEST(ParseMixed, LongInputStaysBounded) {
    std::string keys;
    // Each "xian" can be read as xian or as xi an, so without a cap the readings could double with
    // every repeat.
    for (int i = 0; i < 40; ++i) keys += "xian";
    auto results = parse_mixed(builtin_layout(ShuangpinScheme::Xiaohe), keys, {});
    EXPECT_LE(results.size(), 2 + max_mixed_readings);
}

}  // namespace
}  // namespace veltrana::core::shuangpin
