/*
 * Checks the text a query result shows while the user types, where the cursor lands in it, and
 * which syllable path it is built from. The preedit tests fill a QueryResult by hand, so they need
 * no engine or dictionary, and then compare segments, joined text and cursor. A cursor goes in as
 * an offset into the composition and comes out as a position in the displayed text, counted in
 * characters. The tests at the end cover tone agreement and the filter for predicted answers,
 * which take plain strings and share no state with the rest.
 */
#include "veltrana-core/engine/query/result.hpp"

#include "veltrana-base/text/utf8.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace veltrana::core;
using namespace veltrana::core::engine::query;
using veltrana::core::parser::SyllablePath;

using Segments = std::vector<PreeditSegment>;

// Leaves best_path at its default, which selects the one path given here. The cursor is an offset
// into the composition, which need not contain the apostrophes that the display puts between
// syllables.
QueryResult with_path(SyllablePath path, std::string composition, std::size_t cursor) {
    QueryResult r;
    r.paths.push_back(std::move(path));
    r.composition_text = std::move(composition);
    r.cursor = cursor;
    return r;
}

TEST(QueryResultPreedit, EmptyResultHasNoSegments) {
    QueryResult r;
    EXPECT_TRUE(r.preedit_segments().empty());
    EXPECT_EQ(r.segment_cursor(), 0u);
    EXPECT_EQ(r.preedit_cursor(), 0u);
    EXPECT_EQ(r.preedit_text(), "");
}

TEST(QueryResultPreedit, CursorFollowsTheTypedLetters) {
    QueryResult r = with_path({{"xi", true}, {"an", true}}, "xi'an", 5);
    EXPECT_EQ(r.preedit_segments(), (Segments{{"xi'an", SegmentKind::Typed}}));
    struct Case {
        std::size_t cursor;
        std::size_t expected;
    };
    // This composition already holds its apostrophe, so offsets map one to one. 99 lies past the
    // five characters and is held at 5.
    for (auto [cursor, expected] : std::vector<Case>{{5, 5}, {3, 3}, {2, 2}, {1, 1}, {0, 0}, {99, 5}}) {
        r.cursor = cursor;
        EXPECT_EQ(r.segment_cursor(), expected) << cursor;
    }
    // Held selections come first and shift every cursor.
    r.held = "你";
    // The held 你 takes three bytes but counts as one character, so offset 3 becomes 1 + 3 = 4.
    r.cursor = 3;
    EXPECT_EQ(r.preedit_segments(), (Segments{{"你", SegmentKind::Typed}, {"xi'an", SegmentKind::Typed}}));
    EXPECT_EQ(r.segment_cursor(), 4u);
    EXPECT_EQ(r.preedit_text(), "你xi'an");
}

TEST(QueryResultPreedit, TailAndRestJoinWithApostrophes) {
    // Offset 10 covers ni, hao and apple (2 + 3 + 5). The display adds two apostrophes in that
    // stretch, so the cursor moves to 12.
    QueryResult r = with_path({{"ni", true}, {"hao", true}}, "nihaoappleab", 10);
    r.tail = "apple";
    r.rest = "ab";
    // The apostrophe before the rest belongs to the Rest segment, so a cursor at 12 stands in
    // front of it.
    EXPECT_EQ(r.preedit_segments(), (Segments{{"ni'hao'apple", SegmentKind::Typed}, {"'ab", SegmentKind::Rest}}));
    EXPECT_EQ(r.segment_cursor(), 12u);

    QueryResult only_rest;
    only_rest.rest = "ab";
    // With nothing before it, the rest gets no leading apostrophe.
    EXPECT_EQ(only_rest.preedit_segments(), (Segments{{"ab", SegmentKind::Rest}}));
}

TEST(QueryResultPreedit, BlockCursorSitsBeforeOrAfterTheSegments) {
    QueryResult r = with_path({{"ni", true}, {"hao", true}}, "nihk", 2);
    r.block_cursor = true;
    r.rest = "hk";
    // Offset 2 lies just after ni, yet the block cursor goes to the end of ni'hao, 2 + 1 + 3 = 6,
    // and stays in front of the rest. Offset 0 below puts it before everything.
    EXPECT_EQ(r.segment_cursor(), 6u);
    r.cursor = 0;
    EXPECT_EQ(r.segment_cursor(), 0u);
}

TEST(QueryResultPreedit, AuxCodeSegments) {
    QueryResult r = with_path({{"ni", true}}, "ni;ab", 5);
    r.aux_code = AuxCodeInput{"ab", U';'};
    // The separator is a Typed segment of its own and only the code is marked AuxCode. The cursor
    // counts all three: 2 + 1 + 2 = 5.
    EXPECT_EQ(r.preedit_segments(), (Segments{{"ni", SegmentKind::Typed},
                                              {";", SegmentKind::Typed},
                                              {"ab", SegmentKind::AuxCode}}));
    EXPECT_EQ(r.segment_cursor(), 5u);
    // Emptying the code leaves aux_code itself set, so the separator is still shown, without an
    // empty AuxCode segment after it.
    r.aux_code->code.clear();
    EXPECT_EQ(r.preedit_segments(), (Segments{{"ni", SegmentKind::Typed}, {";", SegmentKind::Typed}}));
}

TEST(QueryResultPreedit, DisplayForms) {
    QueryResult reading;
    // With no path to display, the text comes from the reading, and its v is shown as ü.
    reading.reading_display = "lv'xing";
    EXPECT_EQ(reading.preedit_text(), "lü'xing");

    QueryResult capitals = with_path({{"ni", true}, {"hao", true}}, "nihaoA", 6);
    // The capital form carries no apostrophes. The display takes its letters from here and the
    // breaks from the path and tail, which gives Ni, Hao and A.
    capitals.capital_display = "NiHaoA";
    capitals.tail = "a";
    EXPECT_EQ(capitals.preedit_text(), "Ni'Hao'A");

    QueryResult lv = with_path({{"lv", true}}, "lv", 2);
    EXPECT_EQ(lv.preedit_text(), "lü");

    QueryResult past_end = with_path({{"ni", true}}, "ni", 2);
    // Only one path exists, so index 3 selects none. The text then consists of the tail alone, and
    // paths must not be indexed without this check.
    past_end.best_path = 3;
    past_end.tail = "x";
    EXPECT_EQ(past_end.preedit_text(), "x");
}

TEST(QueryResultPreedit, CorrectionReplacesTheMainText) {
    auto corrections = correction::edit::corrections("nihoa");
    ASSERT_FALSE(corrections.empty());
    // Any variant would do here, since the expected segments are read from the variant itself and
    // not written out.
    std::optional<correction::Correction> variant = corrections.front();
    QueryResult r = with_path({{"ni", true}}, "nihoa", 5);
    r.correction = variant;
    Segments segments = r.preedit_segments();
    EXPECT_EQ(segments, variant->preedit_segments());
    std::size_t chars = 0;
    // Counts characters and not bytes, because segment_cursor does. With the typed cursor at the
    // end, it must equal the length of the corrected text.
    for (const auto& s : segments) chars += veltrana::base::text::count_scalars(s.text);
    EXPECT_EQ(r.segment_cursor(), chars);
}

TEST(QueryResultPreedit, RawTextShowsTheTypedKeys) {
    QueryResult r = with_path({{"ni", true}, {"hao", true}}, "nihk", 2);
    r.raw_text = true;
    r.held = "我";
    // Raw text shows the composition as typed: the path ni, hao is ignored and no apostrophe is
    // added. The held text still comes first.
    EXPECT_EQ(r.preedit_text(), "我nihk");
    EXPECT_EQ(r.preedit_cursor(), 3u);
    // The offset is held at the four typed keys before the held character is added, hence 4 + 1 =
    // 5.
    r.cursor = 40;
    EXPECT_EQ(r.preedit_cursor(), 5u);
}

TEST(QueryResultCandidatePreedit, RawSegments) {
    QueryResult r = with_path({{"ni", true}}, "nihk", 0);
    r.raw_segments = true;
    // The cursor divides raw segments: what lies before it is Typed and what follows is Rest. At
    // offset 0 everything is Rest.
    EXPECT_EQ(r.preedit_for_candidate(std::nullopt), (CandidatePreedit{{{"nihk", SegmentKind::Rest}}, 0}));
    r.held = "我们";
    EXPECT_EQ(r.preedit_for_candidate(std::nullopt),
              (CandidatePreedit{{{"我们", SegmentKind::Typed}, {"nihk", SegmentKind::Rest}}, 2}));
    r.held.clear();
    r.cursor = 2;
    r.aux_code = AuxCodeInput{"a", U';'};
    // The auxiliary code goes in at the split, between ni and hk. The cursor stands after it, at 2
    // + 1 + 1 = 4.
    EXPECT_EQ(r.preedit_for_candidate(std::nullopt), (CandidatePreedit{{{"ni", SegmentKind::Typed},
                                                                         {";", SegmentKind::Typed},
                                                                         {"a", SegmentKind::AuxCode},
                                                                         {"hk", SegmentKind::Rest}},
                                                                        4}));
}

TEST(QueryResultCandidatePreedit, FollowsTheHighlightedReading) {
    QueryResult r = with_path({{"ni", true}, {"hao", true}, {"ma", true}}, "nihaoma", 7);
    const std::vector<std::string> fits{"nǐ", "hǎo"};
    // The reading covers two of the three syllables, so ma stays as typed. The cursor counts
    // nǐ'hǎo'ma as 2 + 1 + 3 + 1 + 2 = 9 characters, however many bytes the tone marks take.
    EXPECT_EQ(r.preedit_for_candidate(fits), (CandidatePreedit{{{"nǐ'hǎo'ma", SegmentKind::Typed}}, 9}));
    const std::vector<std::string> wrong{"nǐ", "hē"};
    // One syllable that does not fit rejects the whole reading: nǐ is dropped along with hē, and
    // the plain text is shown.
    EXPECT_EQ(r.preedit_for_candidate(wrong), (CandidatePreedit{{{"ni'hao'ma", SegmentKind::Typed}}, 9}));
    EXPECT_EQ(r.preedit_for_candidate(std::nullopt), (CandidatePreedit{r.preedit_segments(), r.segment_cursor()}));
    // A reading of an incomplete syllable fits when it begins with it.
    QueryResult partial = with_path({{"ni", true}, {"h", false}}, "nih", 3);
    // The lone h is replaced by the full hǎo, so three typed letters give six characters and the
    // cursor goes to the end of them.
    EXPECT_EQ(partial.preedit_for_candidate(fits), (CandidatePreedit{{{"nǐ'hǎo", SegmentKind::Typed}}, 6}));
    // ü readings against the canonical lv.
    QueryResult lv = with_path({{"lv", true}}, "lv", 2);
    const std::vector<std::string> green{"lǜ"};
    EXPECT_EQ(lv.preedit_for_candidate(green).segments, (Segments{{"lǜ", SegmentKind::Typed}}));
}

Candidate with_syllables(std::vector<std::string> syllables) {
    Candidate c;
    c.syllables = SyllableList(syllables);
    return c;
}

TEST(QueryResultPaths, BestMatchingPath) {
    std::vector<SyllablePath> paths{
        {{"q", false}},
        {{"x", false}},
        {{"xian", true}},
        {{"xi", true}, {"an", true}},
    };
    // For xian, the path x scores 1 and the path xian scores 2, so index 2 wins. For xi, an the
    // last path scores 2 + 2 = 4. For xi, ang it still leads with 2 + 1 = 3, as an is a proper
    // prefix of ang.
    Candidate xian = with_syllables({"xian"});
    Candidate xie = with_syllables({"xie"});
    Candidate xi_an = with_syllables({"xi", "an"});
    Candidate xi_ang = with_syllables({"xi", "ang"});
    // An exact syllable counts 2, a proper prefix 1.
    EXPECT_EQ(result::best_matching_path(paths, &xian), 2u);
    EXPECT_EQ(result::best_matching_path(paths, &xie), 1u);
    EXPECT_EQ(result::best_matching_path(paths, &xi_an), 3u);
    EXPECT_EQ(result::best_matching_path(paths, &xi_ang), 3u);
    Candidate none = with_syllables({});
    EXPECT_EQ(result::best_matching_path(paths, &none), 0u);
    EXPECT_EQ(result::best_matching_path(paths, nullptr), 0u);
    // Index 0 is also the answer when there are no paths, so a caller cannot take it as proof that
    // a path exists.
    EXPECT_EQ(result::best_matching_path({}, &xian), 0u);
    // Equal sums: the earlier path.
    std::vector<SyllablePath> twins{{{"ni", true}}, {{"ni", true}}};
    Candidate ni = with_syllables({"ni"});
    EXPECT_EQ(result::best_matching_path(twins, &ni), 0u);

    QueryResult r;
    r.paths = paths;
    r.update_best_path(&xian);
    EXPECT_EQ(r.best_path, 2u);
}

TEST(QueryResultPaths, Joins) {
    std::vector<SyllablePath> paths{{{"lv", true}, {"xing", true}}};
    // The joined_syllables form keeps the canonical lv, while joined_parse_text and join_syllables
    // give the displayed lü. An empty tail adds no trailing apostrophe.
    EXPECT_EQ(result::joined_syllables(paths, ""), "lv'xing");
    EXPECT_EQ(result::joined_syllables(paths, "abc"), "lv'xing'abc");
    EXPECT_EQ(result::joined_syllables({}, "abc"), "abc");
    EXPECT_EQ(result::joined_parse_text(paths, "abc"), "lü'xing'abc");
    EXPECT_EQ(result::join_path_syllables(paths[0], ""), "lvxing");
    EXPECT_EQ(result::join_syllables(paths[0]), "lü'xing");
}

TEST(QueryResultPhraseCode, EverythingElseEmpty) {
    // The two last strings become the tail and the rest, which alone make up the preedit because
    // there is no path.
    QueryResult r = QueryResult::for_phrase_code("abcd", 2, true, false, true, "ab", "cd");
    EXPECT_EQ(r.composition_text, "abcd");
    EXPECT_EQ(r.tail, "ab");
    EXPECT_EQ(r.rest, "cd");
    EXPECT_EQ(r.cursor, 2u);
    EXPECT_TRUE(r.block_cursor);
    EXPECT_FALSE(r.raw_text);
    EXPECT_TRUE(r.raw_segments);
    EXPECT_TRUE(r.paths.empty());
    EXPECT_TRUE(r.candidates.empty());
    EXPECT_FALSE(r.correction);
    EXPECT_FALSE(r.aux_code);
    EXPECT_EQ(r.best_path, 0u);
    EXPECT_EQ(r.parse_time.count(), 0);
    EXPECT_EQ(r.preedit_segments(), (Segments{{"ab", SegmentKind::Typed}, {"'cd", SegmentKind::Rest}}));
}

TEST(PreeditSegmentKind, Names) {
    const std::vector<std::string_view> names{"Typed", "Rest", "Corrected", "AuxCode"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The cast ties each name to its enumerator's numeric value, so reordering SegmentKind
        // breaks this test. Lookup by name is case-sensitive.
        EXPECT_EQ(segment_kind_name(static_cast<SegmentKind>(i)), names[i]);
        EXPECT_EQ(segment_kind_from_name(names[i]), static_cast<SegmentKind>(i));
    }
    EXPECT_FALSE(segment_kind_from_name("typed"));
}

TEST(ToneAgreement, CountsAgainstTheToneTable) {
    using sentence::viterbi::ToneMark;
    const std::vector<ToneMark> none{{false, 0}, {false, 0}};
    // Syllables without a typed tone add nothing. Below, three marks against two characters also
    // give 0, as the lengths do not match.
    EXPECT_EQ(tone_agreement("你好", "ni hao", none), 0);
    const std::vector<ToneMark> three{{true, 3}, {true, 3}, {true, 3}};
    EXPECT_EQ(tone_agreement("你好", "ni hao ma", three), 0);
    // Characters the table does not know never disagree.
    const std::vector<ToneMark> two{{true, 1}, {true, 5}};
    // The bytes encode U+E000 and U+E001, two private-use characters. Two marks without a
    // disagreement give 1, not 2.
    EXPECT_EQ(tone_agreement("\xEE\x80\x80\xEE\x80\x81", "a b", two), 1);
}

TEST(QuestionCheck, DropsUnusableAnswers) {
    struct Case {
        std::string answer;
        std::string question;
        bool drop;
    };
    // 是今天天 shares the run 今天天 with its question and is dropped, while 今天 shares only two
    // characters and stays. The blank case includes an ideographic space. 好的 is longer than its
    // question 天 and still passes.
    const std::vector<Case> cases{
        {"  \t　", "今天天气", true},
        {"今天天气", "今天天气", true},
        {"晴天", "今天天气怎样", false},
        {"今天", "今天天气怎样", false},
        {"是今天天", "今天天气怎样", true},
        {"今天天气", "今天天气怎样", true},
        {"今天天气很好呀", "今天天气", true},
        {"晴朗无云", "明天天气", true},
        {"晴朗", "明天天气", false},
        {"你说什么", "天气", true},
        {"什么", "天气", false},
        {"好的吗", "天气", true},
        {"好的", "天", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(veltrana::core::engine::prediction::question_check(c.answer, c.question), c.drop) << c.answer << " / " << c.question;
    }
    // The answers that pass keep their order; the empty one and the one that asks back are
    // removed.
    EXPECT_EQ(veltrana::core::engine::prediction::drop_failing_answers({"晴", "", "下雨了吗", "多云"}, "天气"),
              (std::vector<std::string>{"晴", "多云"}));
}

}  // namespace
