/*
 * Checks how the engine reads typed keys under full pinyin, shuangpin, zhuyin and code schemes,
 * and which modes the composition then counts as. Most tests insert keys straight into the
 * composition, switch scheme on the same engine and ask again, which shows that the answers are
 * worked out from the current settings. Further tests cover private mode, nine-key display,
 * character scores and the ranges in which two candidates differ.
 */
#include "veltrana-core/engine/char_score_table.hpp"
#include "veltrana-core/engine/differing_ranges.hpp"
#include "veltrana-core/engine/engine.hpp"
#include "veltrana-core/engine/mode_keys.hpp"
#include "veltrana-core/engine/nine_key_display.hpp"
#include "veltrana-core/parser/parser.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace veltrana::core;
using namespace veltrana::core::engine;
using veltrana::dictionary::Dictionary;

Engine fresh() {
    auto parsed = Dictionary::parse_text("你好\tni hao\t100\n");
    EXPECT_TRUE(parsed.ok());
    return Engine::create(parsed.ok() ? std::move(*parsed) : Dictionary());
}

// Inserts byte by byte, so it suits ASCII text only. The cast keeps a negative char from turning
// into a huge code point.
void type(Engine& e, std::string_view text) {
    for (char c : text) e.composition.insert_char(static_cast<unsigned char>(c));
}

// Foreign input is text the scheme cannot read as keys. A digit or a capital is foreign in pinyin,
// while the apostrophe separates syllables. Text that opens with a mode key is exempt, so "v3+4"
// passes, and "?abc" passes only with the question mark rule on. In zhuyin the digits and the
// space type sounds or tones, but the backslash types nothing.
TEST(ForeignInput, ByScheme) {
    const mode_keys::Rules plain{U'v', U'u', false};
    const mode_keys::Rules question_mark{U'v', U'u', true};
    struct Case {
        std::string text;
        mode_keys::Rules rules;
        bool zhuyin;
        bool foreign;
    };
    const Case cases[] = {
        {"ni3hao", plain, false, true},    {"ni'hao", plain, false, false}, {"Nihao", plain, false, true},
        {"vabc", plain, false, false},     {"v3+4", plain, false, false},   {"?abc", question_mark, false, false},
        {"?abc", plain, false, true},      {"", plain, false, false},       {"uabc", plain, false, false},
        {"su3cl", plain, true, false},     {"su3 cl", plain, true, false},  {"su3\\", plain, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mode_keys::has_foreign_input(c.text, c.rules, nullptr, c.zhuyin), c.foreign) << c.text;
    }
    Engine e = fresh();
    e.set_shuangpin_scheme(2);  // microsoft: ";" types a final
    EXPECT_FALSE(e.has_foreign_input("ui;"));
    EXPECT_TRUE(e.has_foreign_input("ui,"));
}

// Under a shuangpin layout each small letter is needed for typing, so the mode keys become V and
// U. is_mode_key is false for the small v even in full pinyin, where v is the effective expression
// key. Zhuyin turns the capitals off again. With a code scheme and phonetic input off, both
// letters are gone and the question mark is what remains.
TEST(SchemeKeys, EffectiveModeKeysAndModeKeyTest) {
    Engine e = fresh();
    EXPECT_EQ(e.effective_mode_keys(), (EffectiveModeKeys{U'v', U'u', false}));
    EXPECT_FALSE(e.is_mode_key(U'v'));
    EXPECT_FALSE(e.is_mode_key(U'V'));

    e.set_shuangpin_scheme(0);
    EXPECT_EQ(e.effective_mode_keys(), (EffectiveModeKeys{U'V', U'U', false}));
    EXPECT_TRUE(e.is_mode_key(U'V'));
    EXPECT_TRUE(e.is_mode_key(U'U'));
    EXPECT_FALSE(e.is_mode_key(U'v'));
    e.set_zhuyin(true);
    EXPECT_FALSE(e.is_mode_key(U'V'));

    Engine code = fresh();
    code.set_mode_keys({U'v', U'u', true});
    code.set_code_scheme(CodeScheme{"wubi", nullptr});
    EXPECT_TRUE(code.is_mode_key(U'V'));
    code.set_phonetic_enabled(false);
    EXPECT_EQ(code.effective_mode_keys(), (EffectiveModeKeys{std::nullopt, std::nullopt, true}));
    EXPECT_FALSE(code.is_mode_key(U'V'));
    EXPECT_TRUE(code.question_mark_enabled());
}

// The semicolon counts as a shuangpin key while an initial waits for its final. After "x" it can
// complete the syllable; after "xi" the syllable is already complete, so it is free for other
// uses.
TEST(SchemeKeys, SemicolonUnderALayoutThatTypesIt) {
    Engine full = fresh();
    type(full, "x");
    EXPECT_FALSE(full.semicolon_is_shuangpin_key());

    Engine e = fresh();
    e.set_shuangpin_scheme(2);
    type(e, "x");
    EXPECT_TRUE(e.semicolon_is_shuangpin_key());
    e.composition.insert_char(U'i');
    EXPECT_FALSE(e.semicolon_is_shuangpin_key());
}

// Syllables are joined with apostrophes, and a rest that fits no syllable is set off the same way:
// "nihaoq" gives "ni'hao'q". Text that cannot be read, such as "ni3", is shown as typed. Under the
// layout "hc" spells "hao", unless raw preedit asks for the keys themselves.
TEST(SchemeKeys, DisplayText) {
    Engine e = fresh();
    EXPECT_EQ(e.display_text(""), "");
    EXPECT_EQ(e.display_text("nihao"), "ni'hao");
    EXPECT_EQ(e.display_text("nihaoq"), "ni'hao'q");
    EXPECT_EQ(e.display_text("i"), "i");
    EXPECT_EQ(e.display_text("ni3"), "ni3");

    e.set_shuangpin_scheme(0);  // xiaohe
    EXPECT_EQ(e.display_text("nihc"), "ni'hao");
    e.shuangpin_raw_preedit = true;
    EXPECT_EQ(e.display_text("nihc"), "nihc");
}

TEST(SchemeKeys, ParseWithSchemeAndEditableComposition) {
    Engine e = fresh();
    EXPECT_FALSE(e.parse_with_scheme("nihao"));
    EXPECT_TRUE(e.parse_scheme_keys("nihao").empty());
    e.set_shuangpin_scheme(0);
    auto one = e.parse_with_scheme("nihc");
    ASSERT_TRUE(one);
    EXPECT_EQ(std::get<shuangpin::Segmentation>(*one).pinyin, "ni'hao");
    e.set_shuangpin_full_pinyin(true);
    // With full pinyin allowed beside the layout, the same keys can be read in more than one way,
    // so at least two readings are expected.
    EXPECT_GE(e.parse_scheme_keys("nihao").size(), 2u);
    EXPECT_TRUE(e.parse_with_scheme("nihao"));

    Engine typed = fresh();
    typed.composition.insert_capital(U'N');
    type(typed, "ihao");
    typed.composition.set_cursor(2);
    // The second member is the cursor, left at 2 where it was set, and the capital N is kept in
    // the text.
    EXPECT_EQ(typed.editable_composition(), (std::pair<std::string, std::size_t>{"Nihao", 2}));
}

// In zhuyin "su" types two sounds and no tone, so the syllable is still open. Without zhuyin the
// same keys leave nothing open.
TEST(SchemeKeys, ZhuyinSyllableOpen) {
    Engine e = fresh();
    type(e, "su");
    EXPECT_FALSE(e.zhuyin_syllable_open());
    e.set_zhuyin(true);
    EXPECT_TRUE(e.zhuyin_syllable_open());
    e.composition.insert_char(U'3');  // a tone closes it
    EXPECT_FALSE(e.zhuyin_syllable_open());
    e.composition.insert_char(U'\'');
    EXPECT_FALSE(e.zhuyin_syllable_open());
}

// "nihaoi" is read up to "nihao", leaving one character over. "i" alone begins no syllable, so
// there is no prefix at all and the result is empty.
TEST(SchemeKeys, LongestPrefixOfATextThatDoesNotStartASyllable) {
    EXPECT_FALSE(parser::parse_longest_prefix("i"));
    auto prefix = parser::parse_longest_prefix("nihaoi");
    ASSERT_TRUE(prefix);
    EXPECT_EQ(prefix->left_over, 1u);
    EXPECT_EQ(fresh().display_text("nihaoi"), "ni'hao'i");
}

TEST(PrivateMode, SwitchesOnceAndDropsHostText) {
    struct Counting final : CloudPredictor {
        explicit Counting(int& cancels) : cancels(cancels) {}
        void cancel() override { ++cancels; }
        int& cancels;
    };
    // Declared before the engine because the predictor keeps a reference to it and the engine,
    // destroyed first, owns that predictor.
    int cancels = 0;
    Engine e = fresh();
    e.set_predictor(std::make_unique<Counting>(cancels));
    e.surrounding_text = "密码是";
    e.session_record = SessionRecord{"abc", {"x"}};
    e.pending_requests[3] = PendingRequest{};
    e.commit_chain.previous = CommitChain::Piece{"你好", {}};
    const std::uint64_t generation = e.prediction_generation;

    e.set_private_mode(true);
    // The repeated call must do nothing: one cancel and one step of prediction_generation are
    // expected for the two calls.
    e.set_private_mode(true);
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(e.prediction_generation, generation + 1);
    EXPECT_TRUE(e.private_mode);
    EXPECT_TRUE(e.learning_suppressed);
    EXPECT_TRUE(e.input_log_suppressed);
    EXPECT_FALSE(e.surrounding_text);
    EXPECT_EQ(e.session_record, SessionRecord{});
    EXPECT_TRUE(e.pending_requests.empty());
    EXPECT_FALSE(e.commit_chain.previous);

    // Put in after the switch to show that leaving private mode neither cancels nor drops
    // requests; it just lifts the two suppressions.
    e.pending_requests[4] = PendingRequest{};
    e.set_private_mode(false);
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(e.pending_requests.size(), 1u);
    EXPECT_FALSE(e.learning_suppressed);
    EXPECT_FALSE(e.input_log_suppressed);
}

TEST(PairedPunctuation, FollowsTheSwitchOfItsMode) {
    Engine e = fresh();
    EXPECT_EQ(e.paired_punctuation("（", 0).kind, punctuation::PairOutcome::Kind::Pair);
    EXPECT_EQ(e.paired_punctuation("(", 1).kind, punctuation::PairOutcome::Kind::Pass);
    e.english_pair_punctuation = true;
    EXPECT_EQ(e.paired_punctuation("(", 1).kind, punctuation::PairOutcome::Kind::Pair);
}

TEST(CompositionQueries, ModesAndPhraseCodes) {
    Engine e = fresh();
    type(e, "vabc");
    EXPECT_TRUE(e.expression_mode_active());
    EXPECT_TRUE(e.starts_with_mode_key());
    EXPECT_FALSE(e.is_plain_composition());
    e.set_shuangpin_scheme(0);
    EXPECT_FALSE(e.expression_mode_active());

    Engine q = fresh();
    // A custom phrase code wins over the question mode: "uu" is the phrase, and one more letter
    // makes it "uua", which matches no code and becomes a question.
    q.set_custom_phrases({{"uu", "问", 10, true}});
    type(q, "uu");
    EXPECT_FALSE(q.question_mode_active());
    q.composition.insert_char(U'a');
    EXPECT_TRUE(q.question_mode_active());

    Engine mark = fresh();
    type(mark, "?");
    EXPECT_TRUE(mark.composition_is_lone_question_mark());
    EXPECT_FALSE(mark.question_mode_active());
    mark.mode_keys.question_mark = true;
    EXPECT_TRUE(mark.question_mode_active());
}

// A code point query is u, an optional plus sign and hexadecimal digits, which may still be absent
// while typing. Seven digits are too many, and "g" is not a digit.
TEST(CompositionQueries, CodePointQuery) {
    struct Case {
        std::string text;
        bool code_point;
    };
    const Case cases[] = {
        {"u4e00", true}, {"u", true}, {"u+", true}, {"u+abc", true}, {"u1234567", false}, {"ug", false},
        {"nihao", false},
    };
    for (const Case& c : cases) {
        Engine e = fresh();
        type(e, c.text);
        EXPECT_EQ(e.is_code_point_query(), c.code_point) << c.text;
    }
}

TEST(CompositionQueries, CompletenessAndAuxCode) {
    Engine e = fresh();
    type(e, "nihao");
    EXPECT_TRUE(e.composition_is_complete());
    EXPECT_FALSE(e.aux_key_starts_aux_code(U';'));  // aux code off
    e.aux_code_enabled = true;
    e.aux_code_tables.push_back(nullptr);
    e.aux_code_tables.clear();
    EXPECT_FALSE(e.aux_key_starts_aux_code(U';'));  // no table

    Engine zh = fresh();
    type(zh, "zh");
    EXPECT_FALSE(zh.composition_is_complete());

    e.begin_aux_code();
    // Letters are taken only between begin_aux_code and leave_aux_code, and a capital is refused
    // without changing the input.
    EXPECT_TRUE(e.push_aux_code_letter(U'a'));
    EXPECT_FALSE(e.push_aux_code_letter(U'A'));
    EXPECT_EQ(e.aux_code_input, "a");
    e.leave_aux_code();
    EXPECT_FALSE(e.aux_code_input);
    EXPECT_FALSE(e.push_aux_code_letter(U'b'));
}

// The third key "h" is an initial still waiting for its final, so it is reported as
// pending_initial while incomplete stays false.
TEST(CompositionQueries, ShuangpinPreedit) {
    Engine e = fresh();
    type(e, "nih");
    EXPECT_FALSE(e.shuangpin_preedit());
    e.set_shuangpin_scheme(0);
    auto preedit = e.shuangpin_preedit();
    ASSERT_TRUE(preedit);
    EXPECT_EQ(preedit->keys, "nih");
    EXPECT_FALSE(preedit->incomplete);
    EXPECT_EQ(preedit->pending_initial, U'h');
}

// Each position shows its first option unless a pin replaces it. One pin covers just the first
// position, so the second still shows "hao".
TEST(NineKeyDisplay, SpellingsPinsAndTail) {
    nine_key::NineKeyPath path(2);
    path[0].options = {"ni", "mi"};
    path[1].options = {"hao", "gao"};
    EXPECT_EQ(nine_key::display_text(path, std::nullopt, ""), "ni'hao");
    const std::vector<std::string> pins{"mi"};
    EXPECT_EQ(nine_key::display_text(path, pins, ""), "mi'hao");
    EXPECT_EQ(nine_key::display_text(path, std::nullopt, "9"), "ni'hao'9");
}

// The vocabulary maps a character to its column, so 好 reads column 2. NaN is skipped in the row
// maximum: 0.5, NaN and 2.0 give 2.0. A row that is empty or all NaN gives minus infinity. A
// character outside the vocabulary, a column beyond the row or a row past the end has no score.
TEST(CharScores, LookupAndRowMaxima) {
    auto vocabulary = std::make_shared<CharScoreTable::Vocabulary>(CharScoreTable::Vocabulary{{U'你', 0}, {U'好', 2}});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    CharScoreTable table({{0.5f, nan, 2.0f}, {}, {nan}}, vocabulary);
    EXPECT_EQ(table.row_max()[0], 2.0f);
    EXPECT_TRUE(std::isinf(table.row_max()[1]) && table.row_max()[1] < 0);
    EXPECT_TRUE(std::isinf(table.row_max()[2]) && table.row_max()[2] < 0);
    EXPECT_EQ(table.score(0, U'你'), 0.5f);
    EXPECT_EQ(table.score(0, U'好'), 2.0f);
    EXPECT_FALSE(table.score(0, U'他'));
    EXPECT_FALSE(table.score(1, U'你'));
    EXPECT_FALSE(table.score(3, U'你'));
}

// Ranges are byte offsets with the end excluded, and each of these Chinese characters takes three
// bytes. A difference in the fourth character gives 9 to 12; neighbouring differences in the
// second and third merge into 3 to 9. Nothing is marked when all characters differ, when the
// lengths differ, for the three-character pair or for the pair with an English candidate.
TEST(DifferingRanges, Cases) {
    auto candidate = [](std::string text, CandidateKind kind = CandidateKind::Sentence) {
        Candidate c;
        c.text = std::move(text);
        c.kind = kind;
        return c;
    };
    using extras::ByteRange;
    EXPECT_EQ(extras::differing_ranges(candidate("今天天气好"), candidate("今天天汽好")),
              (std::vector<ByteRange>{{9, 12}}));
    EXPECT_EQ(extras::differing_ranges(candidate("今天天气好"), candidate("今日晴气好")),
              (std::vector<ByteRange>{{3, 9}}));
    EXPECT_TRUE(extras::differing_ranges(candidate("你好世界"), candidate("我们再见")).empty());
    EXPECT_TRUE(extras::differing_ranges(candidate("你好吗"), candidate("你号吗")).empty());
    EXPECT_TRUE(extras::differing_ranges(candidate("今天天气好"), candidate("今天天气")).empty());
    EXPECT_TRUE(extras::differing_ranges(candidate("abcd", CandidateKind::English), candidate("abce")).empty());
}

}  // namespace
