/*
 * Checks how typed letters are aligned with the syllables of a chosen candidate, so that a commit
 * takes away just the letters that belong to it. Most tests pass the typed text directly to the
 * functions in commit; the last two fill an engine's composition first and read the result back
 * from there. Lengths are offsets into the text as typed, so an apostrophe counts in them even
 * where the returned letters leave it out. The engines come from a two-word dictionary.
 */
#include "veltrana-core/engine/commit/align.hpp"
#include "veltrana-core/engine/engine.hpp"
#include "veltrana-core/sentence/rescore_cache.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace veltrana::core;
using namespace veltrana::core::engine;
using veltrana::dictionary::Dictionary;

using Syllables = std::vector<std::string>;

// A failed parse is reported by the EXPECT, yet an engine is still built, on an empty dictionary,
// because a failed result must not be dereferenced.
Engine fresh() {
    auto parsed = Dictionary::parse_text("你好\tni hao\t100\n中国\tzhong guo\t100\n");
    EXPECT_TRUE(parsed.ok());
    return Engine::create(parsed.ok() ? std::move(*parsed) : Dictionary());
}

// Inserts straight into the composition and bypasses type_char, so the bookkeeping done per key is
// not exercised. Going byte by byte limits it to ASCII text.
void type(Engine& e, std::string_view text) {
    for (char c : text) e.composition.insert_char(static_cast<char32_t>(c));
}

struct AlignCase {
    std::string typed;
    Syllables syllables;
    // Length of the typed prefix that the syllables cover: 2 for "woaini" with only "wo", and 5
    // for "xi'an" because the apostrophe is counted.
    std::size_t consumed;
};

TEST(CommitAlign, AlignsAbbreviatedWholeAndPartialInput) {
    const std::vector<AlignCase> cases{
        {"zg", {"zhong", "guo"}, 2},
        {"zhongguo", {"zhong", "guo"}, 8},
        {"xian", {"xi", "an"}, 4},
        {"xi'an", {"xi", "an"}, 5},
        {"woaini", {"wo"}, 2},
        {"nihao", {"ni", "hao"}, 5},
        {"nh", {"ni", "hao"}, 2},
        {"lve", {"lue"}, 3},
        {"zhon", {"zhong"}, 4},
    };
    Engine e = fresh();
    for (const AlignCase& c : cases) {
        const commit::Alignment a = commit::align(e, c.typed, c.syllables);
        EXPECT_EQ(a.consumed, c.consumed) << c.typed;
        EXPECT_TRUE(a.typos.empty()) << c.typed;
    }
}

TEST(CommitAlign, NothingAlignsForForeignLetters) {
    Engine e = fresh();
    EXPECT_EQ(commit::align(e, "qq", Syllables{"ni"}).consumed, 0u);
    EXPECT_EQ(commit::align(e, "", Syllables{"ni"}).consumed, 0u);
    EXPECT_EQ(commit::align(e, "ni", Syllables{}).consumed, 0u);
}

TEST(CommitAlign, AKeyboardTypoIsRecordedAsAPair) {
    Engine e = fresh();
    // Find a slip of "hao" the typo table knows, so the test follows the table.
    std::optional<std::string> slip;
    // The first spelling that the table maps to "hao" wins. All of them have three letters, which
    // the expected length below depends on.
    for (std::string_view s : {"hap", "jao", "gao", "hai", "hso", "hai"}) {
        for (const auto& alt : sentence::lattice::static_word_lookup(s)) {
            if (alt.text == "hao" && !slip) slip = std::string(s);
        }
    }
    if (!slip) GTEST_SKIP() << "no keyboard slip of hao in the table";
    const commit::Alignment a = commit::align(e, "ni" + *slip, Syllables{"ni", "hao"});
    // Two letters of "ni" plus three of the slip. The misspelled syllable counts as consumed in
    // full, and only it is listed as a typo.
    EXPECT_EQ(a.consumed, 5u);
    ASSERT_EQ(a.typos.size(), 1u);
    EXPECT_EQ(a.typos[0], (TypoPair{*slip, "hao"}));
}

TEST(CommitAlign, NextSegmentSkipsOneApostrophe) {
    // The second value is where the segment starts: from offset 2 the apostrophe is stepped over,
    // giving 3. At the end of the text the segment is empty and the offset stays put.
    EXPECT_EQ(commit::next_segment("xi'an", 2), (std::pair<std::string_view, std::size_t>{"an", 3}));
    EXPECT_EQ(commit::next_segment("xi'an", 0), (std::pair<std::string_view, std::size_t>{"xi", 0}));
    EXPECT_EQ(commit::next_segment("xi", 2), (std::pair<std::string_view, std::size_t>{"", 2}));
}

TEST(CommitAlign, MatchOptionsPutTheExactSpellingBeforeAbbreviations) {
    Engine e = fresh();
    const auto options = commit::match_options(e, "xian", "xi");
    ASSERT_GE(options.size(), 2u);
    EXPECT_EQ(options[0], (commit::MatchOption{2, false}));
    EXPECT_EQ(options.back(), (commit::MatchOption{1, false}));
    EXPECT_TRUE(commit::match_options(e, "", "xi").empty());
}

TEST(CommitAlign, AbbreviationKey) {
    Engine e = fresh();
    const Syllables nihao{"ni", "hao"};
    // A key is made only when at least two syllables were typed in full; "nh" is already
    // abbreviated and "ni" is a single syllable, so both give an empty string.
    EXPECT_EQ(commit::abbreviation_key(e, nihao, "nihao"), "^nh");
    EXPECT_EQ(commit::abbreviation_key(e, nihao, "nh"), "");
    EXPECT_EQ(commit::abbreviation_key(e, Syllables{"ni"}, "ni"), "");
    e.zhuyin = true;
    EXPECT_EQ(commit::abbreviation_key(e, nihao, "nihao"), "");
}

TEST(CommitAlign, SegmentOfTheCompositionLeavesTheRest) {
    Engine e = fresh();
    type(e, "woaini");
    EXPECT_EQ(e.segment_composition(Syllables{"wo"}), (std::pair<std::size_t, std::string>{2, "wo"}));

    Engine f = fresh();
    type(f, "xi'an");
    // The length still includes the apostrophe, 5, while the letters come back without it. A
    // caller needs both, since the length cuts the composition and the letters describe what was
    // typed.
    EXPECT_EQ(f.segment_composition(Syllables{"xi", "an"}), (std::pair<std::size_t, std::string>{5, "xian"}));

    Engine g = fresh();
    type(g, "zg");
    EXPECT_EQ(g.segment_composition(Syllables{"zhong", "guo"}), (std::pair<std::size_t, std::string>{2, "zg"}));
}

TEST(CommitAlign, TypedBeforeCursorDropsApostrophes) {
    Engine e = fresh();
    type(e, "xi'an");
    EXPECT_EQ(commit::typed_before_cursor(e), (std::pair<std::size_t, std::string>{5, "xian"}));
    // With the cursor moved, only the part to its left is reported.
    e.composition.set_cursor(2);
    EXPECT_EQ(commit::typed_before_cursor(e), (std::pair<std::size_t, std::string>{2, "xi"}));
}

}  // namespace
