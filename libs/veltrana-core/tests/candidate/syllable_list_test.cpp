#include "veltrana-core/candidate/candidate.hpp"
#include "veltrana-core/candidate/syllable_list.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace veltrana::core {
namespace {

using Texts = std::vector<std::string>;

TEST(SyllableList, SpacedKeysSplitAtEverySpace) {
    const struct {
        std::string_view key;
        Texts syllables;
    } cases[] = {
        {"wo", {"wo"}},
        {"wo men", {"wo", "men"}},
        {"zhong hua ren min gong he guo", {"zhong", "hua", "ren", "min", "gong", "he", "guo"}},
        // The dictionary's own split reads these so; the list keeps them.
        {"", {""}},
        {"a  b", {"a", "", "b"}},
        {"a ", {"a", ""}},
    };
    for (const auto& c : cases) {
        const SyllableList list = SyllableList::from_spaced(c.key);
        EXPECT_EQ(list.to_vector(), c.syllables) << c.key;
        EXPECT_EQ(list.size(), c.syllables.size()) << c.key;
        EXPECT_EQ(list, SyllableList(c.syllables)) << c.key;
        EXPECT_TRUE(list == std::span<const std::string>(c.syllables)) << c.key;
        EXPECT_EQ(list.front(), c.syllables.front()) << c.key;
        EXPECT_EQ(list.back(), c.syllables.back()) << c.key;
        for (std::size_t i = 0; i < c.syllables.size(); ++i) EXPECT_EQ(list[i], c.syllables[i]) << c.key;
    }
}

TEST(SyllableList, HoldsAnyTextAsOneElement) {
    // A raw English tail or a reading from outside may be long or hold spaces
    // and bytes of any value.
    const std::string long_tail(300, 'x');
    const std::string exact_mark(255, 'y');
    const Texts texts = {"ni", "hello world", std::string("\0\xff", 2), exact_mark, long_tail, ""};
    SyllableList list;
    for (const std::string& t : texts) list.push_back(t);
    EXPECT_EQ(list.to_vector(), texts);
    EXPECT_EQ(list.size(), texts.size());
    EXPECT_EQ(list.back(), "");
    EXPECT_EQ(SyllableList::from_spaced(long_tail).to_vector(), Texts{long_tail});
    EXPECT_EQ(SyllableList::from_spaced(long_tail + " a").to_vector(), (Texts{long_tail, "a"}));
}

TEST(SyllableList, EqualityIsElementWise) {
    EXPECT_EQ(SyllableList{}, SyllableList(Texts{}));
    EXPECT_TRUE(SyllableList{}.empty());
    EXPECT_FALSE(SyllableList{""}.empty());
    EXPECT_NE(SyllableList{}, SyllableList{""});
    EXPECT_NE((SyllableList{"xi", "an"}), SyllableList{"xian"});
    EXPECT_NE((SyllableList{"ab", "c"}), (SyllableList{"a", "bc"}));
    const Texts xian = {"xian"};
    EXPECT_FALSE((SyllableList{"xi", "an"}) == std::span<const std::string>(xian));
    EXPECT_FALSE(SyllableList{} == std::span<const std::string>(xian));
}

TEST(SyllableList, AppendClearAndCopiesOwnTheirText) {
    SyllableList head{"ni", "hao"};
    head.append(SyllableList{"shi", "jie"});
    EXPECT_EQ(head.to_vector(), (Texts{"ni", "hao", "shi", "jie"}));
    SyllableList kept;
    {
        // A copy taken from a candidate outlives the candidate.
        Candidate c;
        c.syllables = SyllableList::from_spaced("zhong hua ren min gong he guo");
        kept = c.syllables;
        Candidate moved = std::move(c);
        Candidate copy;
        copy.syllables = kept;
        EXPECT_TRUE(candidate::same_syllables(moved, copy));
    }
    EXPECT_EQ(kept.size(), 7U);
    EXPECT_EQ(kept[6], "guo");
    head.clear();
    EXPECT_TRUE(head.empty());
    EXPECT_EQ(head.begin(), head.end());
}

}  // namespace
}  // namespace veltrana::core
