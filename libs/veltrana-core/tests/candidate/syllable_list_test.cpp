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

TEST(SyllableList, CopiesMovesAndReuseKeepTheSyllablesWhateverTheirLength) {
    // Short readings stay within the list, long ones do not: every way of
    // handing one list to another, across both, keeps what each holds.
    const std::string_view keys[] = {"", "wo", "zhong guo", "zhong hua ren min gong he guo",
                                      "a b c d e f g h i j k l m n o p q r s t"};
    for (std::string_view from : keys) {
        for (std::string_view into : keys) {
            const SyllableList want = SyllableList::from_spaced(from);
            const Texts texts = want.to_vector();
            SyllableList copied = SyllableList::from_spaced(into);
            copied = want;
            EXPECT_EQ(copied.to_vector(), texts) << from << " over " << into;
            SyllableList source = want;
            SyllableList moved = SyllableList::from_spaced(into);
            moved = std::move(source);
            EXPECT_EQ(moved.to_vector(), texts) << from << " over " << into;
            // What is left behind is empty and takes new syllables.
            EXPECT_TRUE(source.empty());
            source.push_back("ni");
            EXPECT_EQ(source.to_vector(), Texts{"ni"});
            SyllableList built(std::move(moved));
            EXPECT_EQ(built, want) << from;
            // A list that held a longer reading takes a shorter one in place.
            built.assign_spaced(into);
            EXPECT_EQ(built, SyllableList::from_spaced(into)) << into << " over " << from;
            built.append(want);
            EXPECT_EQ(built.size(), SyllableList::from_spaced(into).size() + want.size()) << into << " + " << from;
        }
    }
    SyllableList self = SyllableList::from_spaced("zhong hua ren min gong he guo");
    const SyllableList& alias = self;
    self = alias;
    EXPECT_EQ(self.size(), 7U);
    // Appended to itself, past the room it had.
    self.append(alias);
    self.append(alias);
    EXPECT_EQ(self.size(), 28U);
    EXPECT_EQ(self[27], "guo");
}

}  // namespace
}  // namespace veltrana::core
