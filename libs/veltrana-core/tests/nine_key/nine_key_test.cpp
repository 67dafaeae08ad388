/*
 * Checks how keypad digits, optionally mixed with letters and apostrophes, become pinyin. Lookup
 * tables map a digit chunk to syllables, initials and prefixes; segment divides an input into
 * ranked paths of such chunks and returns what it could not use as the rest. The tests for choices
 * and pins then pass one of those paths on, to list the syllables a user may pick or the text to
 * show. Most comparisons include order, since order is the ranking.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "veltrana-core/nine_key/shape.hpp"
#include "veltrana-core/nine_key/table.hpp"

namespace veltrana::core::nine_key {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// "94[yi xi zh zi]+" style: chunk, options, + complete, ~ loose.
std::string describe(std::string_view input, const NineKeyPath& path) {
    // A segment stores only its start and length, so input must be the same text that was
    // segmented. For "6'4" the result is "6[o]+ 4[g h]~", with the apostrophe in neither chunk.
    std::string out;
    for (const auto& seg : path) {
        if (!out.empty()) out += " ";
        out += std::string(input.substr(seg.start, seg.length)) + "[";
        for (std::size_t i = 0; i < seg.options.size(); ++i) out += (i ? " " : "") + seg.options[i];
        out += "]";
        if (seg.complete) out += "+";
        if (seg.loose) out += "~";
    }
    return out;
}

TEST(NineKeyTable, Digits) {
    // The apostrophe, the space and the 1 are dropped here, whereas chunk_key below turns n into 6
    // but keeps both the apostrophe and the 1.
    EXPECT_EQ(letters_to_digits("zhong'guo 1"), "94664486");
    EXPECT_EQ(chunk_key("6n'1"), "66'1");
    EXPECT_TRUE(chunk_matches("64", "ni"));
    // A digit stands for any letter on its key, but a typed letter matches only itself: m4 is not
    // ni, although m and n share the 6.
    EXPECT_TRUE(chunk_matches("n4", "ni"));
    EXPECT_FALSE(chunk_matches("m4", "ni"));
    const auto& table = NineKeyTable::shared();
    // The full list for 94 lacks zh, which comes from the initials list; segment merges the two
    // into "yi xi zh zi".
    EXPECT_THAT(NineKeyTable::list(table.full, "94"), ElementsAre("yi", "xi", "zi"));
    EXPECT_THAT(NineKeyTable::list(table.initials, "9"), ElementsAre("x", "z", "y", "w"));
    EXPECT_THAT(NineKeyTable::list(table.initials, "94"), ElementsAre("zh"));
    EXPECT_THAT(NineKeyTable::list(table.prefixes, "4"), ElementsAre("g", "h"));
}

TEST(NineKeySegment, Table) {
    struct Case {
        const char* input;
        std::vector<std::string> paths;
        const char* rest;
    };
    // Paths with fewer chunks come first. An apostrophe forces a boundary, so 6'4 never offers ni,
    // and a 1 ends the segmentation and is returned in the rest.
    const Case cases[] = {
        {"94", {"94[yi xi zh zi]+~", "9[x z y w]~ 4[g h]~"}, ""},
        {"hm", {"hm[hm]+", "h[h]~ m[m]~"}, ""},
        {"1", {}, "1"},
        {"", {}, ""},
        {"'64", {}, "'64"},  // a leading apostrophe leads nowhere
        {"6'4", {"6[o]+ 4[g h]~"}, ""},  // o is a whole syllable, so no initials
        {"n4", {"n4[ni]+~", "n[n]~ 4[g h]~"}, ""},
        {"641", {"64[mi ni]+", "6[o]+ 4[g h]~"}, "1"},
        {"6''4", {"6[o]+ 4[g h]~"}, ""},
    };
    for (const auto& c : cases) {
        auto got = segment(c.input);
        std::vector<std::string> described;  // one line per path
        for (const auto& p : got.paths) described.push_back(describe(c.input, p));
        EXPECT_EQ(described, c.paths) << c.input;
        EXPECT_EQ(got.rest, c.rest) << c.input;
    }
}

TEST(NineKeySegment, InnerChunksAreWholeSyllablesOrInitials) {
    for (const auto& p : segment("9464").paths) {
        // The last chunk is exempt because it may still be unfinished. Writing i + 1 < size also
        // avoids the unsigned wraparound that size - 1 would give for an empty path.
        for (std::size_t i = 0; i + 1 < p.size(); ++i) {
            const auto& seg = p[i];
            EXPECT_FALSE(seg.options.empty());
            if (seg.loose) {
                for (const auto& o : seg.options) EXPECT_LE(o.size(), 2u) << o;  // initials only
            }
        }
    }
    // hm after another chunk is no interjection.
    for (const auto& p : segment("64hm").paths) {
        for (const auto& seg : p) EXPECT_NE(seg.options, std::vector<std::string>{"hm"});
    }
}

TEST(NineKeySegment, KeepsTwelveBestPaths) {
    // Each 94 can stay whole or split into 9 and 4, which already gives 32 ways for five pairs,
    // more than the cap lets through.
    auto result = segment("9494949494");
    ASSERT_EQ(result.paths.size(), max_paths);
    for (std::size_t i = 1; i < result.paths.size(); ++i) {
        EXPECT_LE(result.paths[i - 1].size(), result.paths[i].size());
    }
}

TEST(NineKeySyllables, At) {
    const auto& table = NineKeyTable::shared();
    auto at = syllables_at(table, "4", 0);
    EXPECT_THAT(at, ElementsAre("g", "h"));
    auto more = syllables_at(table, "64", 0);
    // Two-digit syllables precede the one-digit o, and bare initials come last.
    EXPECT_THAT(more, ElementsAre("mi", "ni", "ng", "o", "m", "n"));
    EXPECT_THAT(syllables_at(table, "46", 0), ElementsAre("hm", "g", "h"));
}

TEST(NineKeySyllables, Choices) {
    auto seg = segment("64");
    ASSERT_FALSE(seg.paths.empty());
    std::vector<std::vector<std::string>> candidates = {{"mi"}, {"ni"}};
    // Readings of the candidates lead in candidate order, and the remaining options follow.
    // Swapping the two candidates below therefore swaps only mi and ni.
    EXPECT_THAT(syllable_choices("64", &seg.paths[0], candidates), ElementsAre("mi", "ni", "ng", "m", "n", "o"));
    candidates = {{"ni"}, {"mi"}};
    EXPECT_THAT(syllable_choices("64", &seg.paths[0], candidates), ElementsAre("ni", "mi", "ng", "m", "n", "o"));
    EXPECT_THAT(syllable_choices("64", &seg.paths[0], {}), ElementsAre("mi", "ni", "ng", "m", "n", "o"));
    EXPECT_THAT(syllable_choices("64", nullptr, candidates), IsEmpty());
    // The first path for n4 has ni as its single option, so there is nothing to choose even though
    // candidates are given.
    auto single = segment("n4");
    EXPECT_THAT(syllable_choices("n4", &single.paths[0], candidates), IsEmpty());
}

TEST(NineKeyPins, ShownText) {
    auto seg = segment("64");
    const auto& path = seg.paths[0];
    // A pin pairs a position with a syllable. Where it does not apply, the first option of the
    // chunk is shown, here mi.
    std::vector<NineKeyPin> pins = {{0, "ni"}};
    EXPECT_THAT(pinned_texts(path, pins, 0), ElementsAre("ni"));
    EXPECT_THAT(pinned_texts(path, {}, 0), ElementsAre("mi"));
    EXPECT_THAT(pinned_texts(path, pins, 5), ElementsAre("mi"));  // the pin does not cover 5
    pins = {{0, "xx"}};
    EXPECT_THAT(pinned_texts(path, pins, 0), ElementsAre("mi"));  // no option fits the pin
}

TEST(NineKeyInterjection, Chars) {
    EXPECT_EQ(interjection_char("n"), "嗯");
    EXPECT_EQ(interjection_char("ng"), "嗯");
    EXPECT_EQ(interjection_char("m"), "呣");
    EXPECT_EQ(interjection_char("hm"), "噷");
    EXPECT_EQ(interjection_char("hng"), "哼");
    // An ordinary syllable has no interjection character.
    EXPECT_EQ(interjection_char("ni"), std::nullopt);
}

}  // namespace
}  // namespace veltrana::core::nine_key
