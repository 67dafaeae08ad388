/*
 * Checks the steps that reshape a candidate list once it has been made: blocking, demoting, custom
 * phrases, contacts, the sentence cap, the single character filter and the snapshot of top texts.
 * The steps that reorder or filter work in place on the list they are given. What they need to
 * know about the user, such as demotion counts or contact names, comes in through callables, so
 * lambdas stand in for stored data here. Each test runs its step alone; the order of the steps in
 * a real query is not checked.
 */
#include "veltrana-core/engine/query/steps.hpp"

#include "candidate_lists.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace veltrana::core::engine::query {
namespace {

using namespace test;

TEST(BlockedWords, RemoveEveryCandidateContainingOne) {
    auto list = list_of({"你好", "好人", "人民", "民主"});
    // The empty entry is passed over without switching off the real one behind it. 好 is found at
    // the end of 你好 and at the start of 好人, so its place in the text does not matter.
    const std::vector<std::string> blocked = {"", "好"};
    remove_blocked(list, blocked);
    EXPECT_EQ(texts_of(list), (Texts{"人民", "民主"}));

    // Only empty entries: nothing goes (an empty word is in every text).
    auto kept = list_of({"你好"});
    const std::vector<std::string> empty_only = {""};
    remove_blocked(kept, empty_only);
    EXPECT_EQ(texts_of(kept), (Texts{"你好"}));
}

TEST(Demotions, SinkByTheirCountBehindUndemotedWords) {
    struct Case {
        std::map<std::string, std::uint32_t> counts;
        Texts expected;
    };
    // The expected orders fit a sort by index plus count in which a tie goes to the undemoted
    // word. With a and b both at 1, a gets 1, b gets 2 and c has 2, so c passes b but nothing
    // passes a.
    const Case cases[] = {
        {{{"a", 2}}, {"b", "c", "a", "d"}},
        {{{"a", 1}}, {"b", "a", "c", "d"}},
        {{}, {"a", "b", "c", "d"}},
        {{{"d", 5}}, {"a", "b", "c", "d"}},
        {{{"a", 1}, {"b", 1}}, {"a", "c", "b", "d"}},
    };
    for (const Case& c : cases) {
        auto list = list_of({"a", "b", "c", "d"});
        demotion_order(list, [&](std::string_view text) -> std::uint32_t {
            auto it = c.counts.find(std::string(text));
            // A text without an entry counts as 0, meaning not demoted.
            return it == c.counts.end() ? 0 : it->second;
        });
        EXPECT_EQ(texts_of(list), c.expected);
    }
}

// Rows are code, text, weight and whether the phrase is enabled. Two rows share weight 50 to show
// that ties keep their order; the two rows with 999 would lead if a disabled phrase or another
// code were let in.
std::vector<CustomPhrase> phrases_for(std::string code) {
    return {
        {code, "first", 10, true},
        {code, "second", 50, true},
        {code, "third", 50, true},
        {code, "off", 999, false},
        {"other", "elsewhere", 999, true},
    };
}

TEST(CustomPhrases, ComeFirstByWeightNumberedAndReplaceEqualTexts) {
    auto list = list_of({"一", "second", "二"});
    const auto phrases = phrases_for("abc");
    // The list already holds second as an ordinary word. The phrase takes its place at the front,
    // and the old candidate is removed so that the text appears once.
    insert_custom_phrases(list, phrases, "abc", false, {}, pass_through_templates());
    EXPECT_EQ(texts_of(list), (Texts{"second", "third", "first", "一", "二"}));
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(list[i].kind, CandidateKind::Custom);
        // Positions count from 1, not from 0 like the index.
        EXPECT_EQ(list[i].custom_position, i + 1);
        EXPECT_TRUE(list[i].syllables.empty());
        EXPECT_FALSE(list[i].reading);
    }
    EXPECT_EQ(list[3].kind, CandidateKind::Chinese);
}

TEST(CustomPhrases, MatchTheTypedTextExactlyAndHonourEnglishMode) {
    const std::vector<CustomPhrase> phrases = {
        {"zg", "中国", 10, true},
        {"zg", "zhongguo!", 10, true},
        {"z'g", "apostrophe", 10, true},
    };
    // The matches are pointers into the phrase list, so that list has to outlive them.
    auto names = [](const std::vector<const CustomPhrase*>& found) {
        Texts out;
        for (const auto* p : found) out.push_back(p->text);
        return out;
    };
    EXPECT_EQ(names(matching_phrases(phrases, "zg", false)), (Texts{"中国", "zhongguo!"}));
    // English mode keeps only phrases whose text is ASCII, which drops 中国.
    EXPECT_EQ(names(matching_phrases(phrases, "zg", true)), (Texts{"zhongguo!"}));
    EXPECT_EQ(names(matching_phrases(phrases, "z'g", false)), (Texts{"apostrophe"}));
    EXPECT_TRUE(matching_phrases(phrases, "z", false).empty());
}

TEST(CustomPhrases, TemplatesExpandThroughTheirSeam) {
    // Adds the year to the text, so the expected result shows that both the phrase and the given
    // time reach expand, and that the expanded text is what gets listed.
    struct Upper final : PhraseTemplates {
        std::string expand(std::string_view text, const shortcut::calendar::LocalDateTime& now) const override {
            return std::string(text) + "@" + std::to_string(now.date.year);
        }
    } upper;
    shortcut::calendar::LocalDateTime now;
    now.date.year = 2026;
    std::vector<Candidate> list;
    const std::vector<CustomPhrase> phrases = {{"rq", "{year}", 10, true}};
    insert_custom_phrases(list, phrases, "rq", false, now, upper);
    EXPECT_EQ(texts_of(list), (Texts{"{year}@2026"}));
}

TEST(AuxCode, OnlyANonEmptyCodeIsActive) {
    EXPECT_FALSE(aux_code_active(std::nullopt));
    // An empty code counts the same as none at all.
    EXPECT_FALSE(aux_code_active(std::string()));
    EXPECT_TRUE(aux_code_active(std::string("a")));
}

TEST(Contacts, FirstCoveringContactMovesToSecondPlaceAndStopsTheSearch) {
    auto is_contact = [](std::string_view t) { return t == "张伟" || t == "章伟"; };
    // Stands in for the check that a candidate uses up the whole input; only 章伟 fails it.
    auto covers = [](const Candidate& c) { return c.text != "章伟"; };
    {
        auto list = list_of({"a", "b", "c", "张伟"});
        // 张伟 moves from index 3 to index 1. The first candidate keeps its place, and b and c shift
        // back by one.
        promote_contact(list, is_contact, covers);
        EXPECT_EQ(texts_of(list), (Texts{"a", "张伟", "b", "c"}));
    }
    {
        // At position 1 it stays, and a later contact is not looked at.
        auto list = list_of({"a", "张伟", "b", "章伟"});
        promote_contact(list, is_contact, [](const Candidate&) { return true; });
        EXPECT_EQ(texts_of(list), (Texts{"a", "张伟", "b", "章伟"}));
    }
    {
        // A contact that does not cover the input is passed over; a
        // non-Chinese candidate with the name is too.
        auto list = list_of({"a", "b", "章伟", "c"});
        list.push_back(make("张伟", CandidateKind::Sentence));
        list.push_back(make("张伟"));
        promote_contact(list, is_contact, covers);
        EXPECT_EQ(texts_of(list), (Texts{"a", "张伟", "b", "章伟", "c", "张伟"}));
        // Two candidates read 张伟, so the kind is what tells that the Chinese one moved and the
        // sentence stayed at the end.
        EXPECT_EQ(list[1].kind, CandidateKind::Chinese);
    }
}

TEST(SentenceCap, KeepsTheFirstThree) {
    std::vector<Candidate> list;
    for (const char* t : {"s1", "w1", "s2", "s3", "s4", "w2", "s5"}) {
        list.push_back(make(t, t[0] == 's' ? CandidateKind::Sentence : CandidateKind::Chinese));
    }
    // s4 and s5 go, while w2 keeps its place although it stands behind a dropped sentence: the cap
    // counts sentences, not positions.
    cap_sentences(list);
    EXPECT_EQ(texts_of(list), (Texts{"s1", "w1", "s2", "s3", "w2"}));
}

TEST(SingleCharacters, KeepOnlyOneCharacterChineseOrCode) {
    std::vector<Candidate> list = list_of({"你好", "你", "nihao"});
    list.push_back(make("妳", CandidateKind::Code));
    list.push_back(make("x", CandidateKind::English));
    // Length is counted in characters, not bytes, since 你 takes three bytes in UTF-8. x is one
    // character long but goes because of its kind.
    keep_single_characters(list);
    EXPECT_EQ(texts_of(list), (Texts{"你", "妳"}));

    auto multi = list_of({"你好", "拟好"});
    // With no single character to keep, the list is left as it was instead of being emptied.
    keep_single_characters(multi);
    EXPECT_EQ(texts_of(multi), (Texts{"你好", "拟好"}));
}

TEST(Snapshot, TopTextsSkipContactsAndStopAt32) {
    std::vector<Candidate> list;
    for (int i = 0; i < 40; ++i) list.push_back(make("w" + std::to_string(i)));
    // The contact stands at index 1, inside the first 32. It must not use up a place, so w1 is
    // still second and the last text is w31, not w30.
    list.insert(list.begin() + 1, make("张伟"));
    const auto is_contact = [](std::string_view t) { return t == "张伟"; };
    std::vector<std::string> top;
    top_texts_into(list, is_contact, top);
    ASSERT_EQ(top.size(), 32u);
    EXPECT_EQ(top[0], "w0");
    EXPECT_EQ(top[1], "w1");
    EXPECT_EQ(top[31], "w31");

    // The last key's texts are written over; none of them stays behind.
    top_texts_into(list_of({"你好", "张伟", "拟好"}), is_contact, top);
    EXPECT_EQ(top, (Texts{"你好", "拟好"}));
    // An empty list has to clear the texts of the call before.
    top_texts_into({}, is_contact, top);
    EXPECT_TRUE(top.empty());
}

}  // namespace
}  // namespace veltrana::core::engine::query
