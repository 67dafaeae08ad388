#include "veltrana-learning/frequency_learner/learner_impl.hpp"
#include "veltrana-learning/frequency_learner/user_data_store.hpp"
#include "veltrana-learning/tsv_text.hpp"

#include "veltrana-base/clock/clock.hpp"
#include "veltrana-base/log/capture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace veltrana::learning::frequency_learner {
namespace {

using core::sentence::NgramContext;

constexpr std::uint64_t day0 = 20'000;

base::clock::WallTime at_day(std::uint64_t day) {
    return base::clock::WallTime{std::chrono::seconds(static_cast<std::int64_t>(day) * 86400 + 3600)};
}

class LearnerTest : public ::testing::Test {
protected:
    base::clock::ManualClock clock{at_day(day0)};
    base::clock::ScopedOverride use_clock{clock};
};

TEST(DecayedCount, FollowsTheAgeTable) {
    struct Case {
        std::uint32_t count;
        std::uint64_t age;
        double decay;
        std::uint32_t expected;
    };
    const std::uint32_t max = std::numeric_limits<std::uint32_t>::max();
    const std::vector<Case> cases = {
        {10, 90, 90.0, 4},  {1, 62, 90.0, 1},   {1, 63, 90.0, 0}, {100, 90, 90.0, 37},
        {7, 500, 0.0, 7},   {7, 500, -3.0, 7},  {max, 0, 90.0, max}, {0, 0, 90.0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decayed_count(c.count, day0 - c.age, day0, c.decay), c.expected)
            << c.count << " aged " << c.age << " decay " << c.decay;
    }
    // A last use after today counts as today.
    EXPECT_EQ(decayed_count(10, day0 + 5, day0, 90.0), 10u);
}

TEST_F(LearnerTest, ChoicesCountSaturateAndFade) {
    FrequencyLearner learner;
    EXPECT_EQ(learner.today(), day0);
    learner.record_choice("你好");
    learner.record_choice("你好");
    EXPECT_EQ(learner.choice_count("你好"), 2u);
    EXPECT_EQ(learner.choice_count("别的"), 0u);

    EXPECT_EQ(learner.load_frequencies("满\t4294967295\n旧\t1\n", day0 - 63), 0u);
    learner.record_choice("满");
    EXPECT_EQ(learner.frequencies().at("满").count, std::numeric_limits<std::uint32_t>::max());
    EXPECT_EQ(learner.frequencies().at("满").last_day, day0);
    // Faded to nothing but still kept.
    EXPECT_EQ(learner.choice_count("旧"), 0u);
    EXPECT_TRUE(learner.frequencies().contains("旧"));

    learner.set_decay_days(0);
    EXPECT_EQ(learner.choice_count("旧"), 1u);
    learner.set_decay_days(-1);
    EXPECT_EQ(learner.choice_count("旧"), 1u);

    learner.undo_choice("旧");
    EXPECT_FALSE(learner.frequencies().contains("旧"));
    learner.mark_clean();
    clock.advance(std::chrono::hours(48));
    learner.undo_choice("不认识");
    EXPECT_EQ(learner.today(), day0 + 2);
    EXPECT_FALSE(learner.is_dirty());
}

// Nearly every word asked for was never chosen, which the learner tells
// before it looks the word up: every counted word must still be found,
// however it came (chosen one by one past any room kept for them, read
// from the file, read again over what was chosen, taken back).
TEST_F(LearnerTest, EveryCountedWordIsFoundAmongTheUncounted) {
    auto word = [](std::string_view kind, std::uint32_t i) { return std::string(kind) + std::to_string(i); };
    FrequencyLearner learner;
    for (std::uint32_t i = 0; i < 5000; ++i) learner.record_choice(word("选", i));
    std::string file;
    for (std::uint32_t i = 0; i < 3000; ++i) file += word("读", i) + "\t3\n";
    EXPECT_EQ(learner.load_frequencies(file, day0), 0u);
    learner.record_choice("后来");
    learner.undo_choice(word("选", 7));
    for (std::uint32_t i = 0; i < 5000; ++i) {
        EXPECT_EQ(learner.choice_count(word("选", i)), i == 7 ? 0u : 1u) << i;
        EXPECT_EQ(learner.choice_count(word("没选", i)), 0u) << i;
    }
    for (std::uint32_t i = 0; i < 3000; ++i) EXPECT_EQ(learner.choice_count(word("读", i)), 3u) << i;
    EXPECT_EQ(learner.choice_count("后来"), 1u);
    // Short and empty texts too.
    for (const std::string_view text : {"", "a", "ab", "abc", "好"}) {
        EXPECT_EQ(learner.choice_count(text), 0u) << text;
        learner.record_choice(text);
        EXPECT_EQ(learner.choice_count(text), text.empty() ? 0u : 1u) << text;
    }
}

// The bound lets a query stop reading words that no count can lift past
// those it has: no count may ever pass it, however it came.
TEST_F(LearnerTest, NoChoiceCountPassesTheBound) {
    FrequencyLearner learner;
    EXPECT_EQ(learner.choice_count_bound(), 0u);
    learner.record_choice("你好");
    learner.record_choice("你好");
    EXPECT_EQ(learner.choice_count_bound(), 2u);
    EXPECT_EQ(learner.load_frequencies("多\t40\n少\t1\n", day0), 0u);
    EXPECT_EQ(learner.choice_count_bound(), 40u);
    learner.undo_choice("多");
    for (const std::string_view word : {"你好", "多", "少"}) {
        EXPECT_LE(learner.choice_count(word), learner.choice_count_bound()) << word;
    }
}

// What a query found of the counts holds while the generation stands: every
// way a count can rise gives a new one, and no other learner has it.
TEST_F(LearnerTest, EveryRiseOfACountGivesANewGeneration) {
    FrequencyLearner learner;
    FrequencyLearner other;
    std::set<std::uint64_t> seen{learner.choice_count_generation()};
    auto fresh = [&](const char* how) {
        EXPECT_TRUE(seen.insert(learner.choice_count_generation()).second) << how;
    };
    learner.record_choice("你好");
    fresh("a new word");
    learner.record_choice("你好");
    fresh("a word chosen again");
    EXPECT_EQ(learner.load_frequencies("多\t40\n", day0), 0u);
    fresh("a load");
    other.record_choice("你好");
    EXPECT_TRUE(seen.insert(other.choice_count_generation()).second);
}

TEST_F(LearnerTest, InputChoicesRecordUnderInputAndReading) {
    FrequencyLearner learner;
    clock.advance(std::chrono::hours(24));
    learner.record_input_choice("", "ni", "你");
    learner.record_input_choice("ni", "ni", "");
    EXPECT_TRUE(learner.input_choices().empty());
    EXPECT_EQ(learner.today(), day0);  // nothing recorded, nothing refreshed
    EXPECT_FALSE(learner.is_dirty());

    learner.record_input_choice("nh", "ni'hao", "你好");
    learner.record_input_choice("ni", "ni", "你");  // reading equal to the input
    learner.record_input_choice("n", "ni", "你");   // one-byte input
    EXPECT_EQ(learner.today(), day0 + 1);
    EXPECT_EQ(learner.input_choice_count("nh", "你好"), 1u);
    EXPECT_EQ(learner.input_choice_count("ni'hao", "你好"), 1u);
    EXPECT_EQ(learner.input_choice_count("ni", "你"), 1u);
    EXPECT_EQ(learner.input_choice_count("n", "你"), 1u);
    EXPECT_EQ(learner.input_choices().size(), 4u);

    learner.record_raw_choice("abc");
    EXPECT_EQ(learner.raw_choice_count("abc"), 1u);
    EXPECT_EQ(learner.input_choice_count("abc", "<raw>"), 1u);

    learner.undo_input_choice("nh", "ni'hao", "你好");
    EXPECT_FALSE(learner.input_choices().contains("nh"));
    EXPECT_FALSE(learner.input_choices().contains("ni'hao"));
}

// The query leaves the per-candidate lookups out while nothing was chosen
// under any input; an undone last choice empties the table again.
TEST_F(LearnerTest, HasInputChoicesFollowsTheTable) {
    FrequencyLearner learner;
    EXPECT_FALSE(learner.has_input_choices());
    learner.record_input_choice("", "ni", "你");
    EXPECT_FALSE(learner.has_input_choices());
    learner.record_input_choice("nh", "ni'hao", "你好");
    EXPECT_TRUE(learner.has_input_choices());
    learner.undo_input_choice("nh", "ni'hao", "你好");
    EXPECT_FALSE(learner.has_input_choices());
    learner.record_raw_choice("abc");
    EXPECT_TRUE(learner.has_input_choices());
}

TEST_F(LearnerTest, TheFiftyThousandFirstPairHalvesEveryCount) {
    FrequencyLearner learner;
    for (int i = 0; i < 50'000; ++i) learner.record_input_choice("in" + std::to_string(i), "", "w");
    learner.record_input_choice("in0", "", "w");                                   // 2
    for (int i = 0; i < 2; ++i) learner.record_input_choice("in1", "", "w");       // 3
    EXPECT_EQ(learner.input_choices().size(), 50'000u);
    learner.record_input_choice("new", "", "w");
    EXPECT_EQ(learner.input_choice_count("in0", "w"), 1u);
    EXPECT_EQ(learner.input_choice_count("in1", "w"), 1u);
    EXPECT_EQ(learner.input_choice_count("in2", "w"), 0u);
    EXPECT_EQ(learner.input_choice_count("new", "w"), 0u);
    EXPECT_EQ(learner.input_choices().size(), 2u);
}

TEST_F(LearnerTest, UserWordsRebuildOnlyWhenTheyChange) {
    FrequencyLearner learner;
    const std::vector<std::string> syllables = {"ni", "hao"};
    learner.record_user_word("", syllables);
    learner.record_user_word("你好", {});
    EXPECT_EQ(learner.user_dictionary(), nullptr);

    learner.record_user_word("你好", syllables);
    ASSERT_NE(learner.user_dictionary(), nullptr);
    EXPECT_EQ(learner.user_words().at("你好"), "ni hao");
    learner.mark_clean();
    const auto* built = learner.user_dictionary();
    learner.record_user_word("你好", syllables);
    EXPECT_FALSE(learner.is_dirty());
    EXPECT_EQ(learner.user_dictionary(), built);

    const std::vector<std::string> other = {"ni3", "hao3"};
    learner.record_user_word("你好", other);
    EXPECT_TRUE(learner.is_dirty());
    EXPECT_EQ(learner.user_words().at("你好"), "ni3 hao3");

    EXPECT_EQ(learner.delete_word("你好"), (Forgotten{true, false}));
    EXPECT_EQ(learner.user_dictionary(), nullptr);
}

TEST_F(LearnerTest, OneBadUserWordDoesNotBlockTheOthers) {
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    FrequencyLearner learner;
    // The second word is longer than the dictionary can hold.
    const std::string huge(70'000, 'a');
    EXPECT_EQ(learner.load_user_words("好人\thao ren\t100\n" + huge + "\tda\t100\n中国\tzhong guo\t100\n"), 0u);
    ASSERT_NE(learner.user_dictionary(), nullptr);
    const std::vector<std::string> syllables = {"ni", "hao"};
    learner.record_user_word("你好", syllables);
    EXPECT_EQ(learner.user_words().size(), 4u);
    ASSERT_NE(learner.user_dictionary(), nullptr);
    EXPECT_EQ(capture.text().find("用户词库重建失败"), std::string::npos);
}

TEST_F(LearnerTest, EnglishWordsFoldAsciiCase) {
    FrequencyLearner learner;
    learner.record_english_word("");
    EXPECT_EQ(learner.english_list(), nullptr);
    learner.record_english_word("Hello");
    learner.record_english_word("HELLO");
    ASSERT_EQ(learner.english().size(), 1u);
    const EnglishEntry& e = learner.english().at("hello");
    EXPECT_EQ(e.word, "HELLO");
    EXPECT_EQ(e.count, 2u);
    ASSERT_NE(learner.english_list(), nullptr);
    EXPECT_EQ(learner.english_list()->word_text("hello"), "HELLO");
    EXPECT_TRUE(learner.delete_english_word("hello"));
    EXPECT_FALSE(learner.delete_english_word("hello"));
    EXPECT_EQ(learner.english_list(), nullptr);
}

TEST_F(LearnerTest, AFadedEnglishWordStillEntersTheListWithWeightOne) {
    FrequencyLearner learner;
    learner.load_english("Ancient\t1\n", day0 - 300);
    learner.rebuild_english_list();
    EXPECT_EQ(learner.english_list_text(), "Ancient\tancient\t1\n");
    ASSERT_NE(learner.english_list(), nullptr);
    EXPECT_EQ(learner.english_list()->frequency_of("ancient"), 1u);
}

TEST_F(LearnerTest, TyposCountFadeAndUndo) {
    FrequencyLearner learner;
    learner.record_typo("", "ni");
    learner.record_typo("nk", "");
    EXPECT_FALSE(learner.has_typos());
    learner.record_typo("nk", "ni");
    learner.record_typo("nk", "ni");
    EXPECT_EQ(learner.typo_count("nk", "ni"), 2u);
    learner.undo_typo("nk", "nu");
    EXPECT_EQ(learner.typo_count("nk", "ni"), 2u);
    EXPECT_TRUE(learner.has_typos());
    learner.undo_typo("nk", "ni");
    learner.undo_typo("nk", "ni");
    EXPECT_FALSE(learner.has_typos());
}

TEST_F(LearnerTest, DemotionsStopAtNinetyNine) {
    FrequencyLearner learner;
    for (int i = 0; i < 100; ++i) learner.demote("ni", "泥");
    EXPECT_EQ(learner.demotion_count("ni", "泥"), 99u);
    EXPECT_FALSE(learner.undemote("hao", "泥"));
    EXPECT_FALSE(learner.undemote("ni", "你"));
    EXPECT_TRUE(learner.undemote("ni", "泥"));
    EXPECT_TRUE(learner.demotions().empty());
}

// The query asks for each candidate's demotions only under an input that has
// some; the answer follows demoting and undemoting, learned choices aside.
TEST_F(LearnerTest, HasDemotionsUnderFollowsTheTable) {
    FrequencyLearner learner;
    learner.record_choice("你");
    learner.record_input_choice("ni", "", "你");
    EXPECT_FALSE(learner.has_demotions_under("ni"));
    learner.demote("ni", "泥");
    EXPECT_TRUE(learner.has_demotions_under("ni"));
    EXPECT_FALSE(learner.has_demotions_under("n"));
    EXPECT_FALSE(learner.has_demotions_under("nih"));
    learner.demote("hao", "号");
    EXPECT_TRUE(learner.undemote("ni", "泥"));
    EXPECT_FALSE(learner.has_demotions_under("ni"));
    EXPECT_TRUE(learner.has_demotions_under("hao"));
    EXPECT_TRUE(learner.undemote("hao", "号"));
    EXPECT_FALSE(learner.has_demotions_under("hao"));
}

TEST_F(LearnerTest, DeleteWordForgetsWhatItKnew) {
    FrequencyLearner learner;
    learner.record_choice("选过");
    learner.record_input_choice("xg", "", "选过");
    learner.record_transition(NgramContext{"我", std::nullopt}, "选过", 1);
    learner.record_typo("x", "选过");
    learner.demote("xg", "选过");
    learner.mark_clean();
    EXPECT_EQ(learner.delete_word("选过"), (Forgotten{false, true}));
    EXPECT_TRUE(learner.frequencies().empty());
    EXPECT_TRUE(learner.input_choices().empty());
    EXPECT_EQ(learner.user_ngram(), nullptr);
    // Typos and demotions keep it.
    EXPECT_EQ(learner.typo_count("x", "选过"), 1u);
    EXPECT_EQ(learner.demotion_count("xg", "选过"), 1u);

    learner.mark_clean();
    EXPECT_EQ(learner.delete_word("没见过"), (Forgotten{false, false}));
    EXPECT_FALSE(learner.is_dirty());
}

TEST_F(LearnerTest, NgramPresentOnlyWithCounts) {
    FrequencyLearner learner;
    EXPECT_EQ(learner.user_ngram(), nullptr);
    learner.record_transition(NgramContext{}, "你好", 0);
    learner.record_transition(NgramContext{}, "", 1);
    EXPECT_EQ(learner.user_ngram(), nullptr);
    learner.record_transition(NgramContext{"今天", std::nullopt}, "天气", 2);
    ASSERT_NE(learner.user_ngram(), nullptr);
    EXPECT_EQ(learner.user_ngram()->bigram_count(std::string_view("今天"), "天气"), 2u);
    learner.forget_transition(NgramContext{"今天", std::nullopt}, "天气", 5);
    EXPECT_EQ(learner.user_ngram(), nullptr);
}

TEST_F(LearnerTest, CodeWordsKeepOneTablePerScheme) {
    FrequencyLearner learner;
    learner.record_code_word("wubi86", "工人", "aaww");
    const auto* table = learner.user_code_table("wubi86");
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->size(), 1u);
    EXPECT_EQ(table->entries()[0].frequency, 100u);

    learner.mark_clean();
    learner.record_code_word("wubi86", "工人", "aaww");
    EXPECT_FALSE(learner.is_dirty());

    learner.record_code_word("wubi86", "工人", "aawa");
    EXPECT_TRUE(learner.is_dirty());
    EXPECT_TRUE(learner.user_code_table("wubi86")->lookup("aaww", 5).empty());
    EXPECT_EQ(learner.user_code_table("wubi86")->lookup("aawa", 5).size(), 1u);

    learner.record_code_word("zhengma", "工人", "dd");
    learner.mark_clean();
    EXPECT_EQ(learner.delete_word("工人"), (Forgotten{true, false}));
    EXPECT_EQ(learner.user_code_table("wubi86"), nullptr);
    EXPECT_EQ(learner.user_code_table("zhengma"), nullptr);
    EXPECT_TRUE(learner.is_dirty());
}

TEST(CodeWordRows, RefuseWhatTheRulesForbid) {
    struct Case {
        std::string scheme, word, code;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"wubi86", "工人", "aaww", true},         {"my_scheme-2", "一二三四五六七八九十", "abcdefghij", true},
        {"wubi86", "工人", "abcdefghijk", false}, {"wubi86", "工人", "aa1", false},
        {"wubi86", "工", "aa", false},            {"wubi86", "一二三四五六七八九十一", "aa", false},
        {"wubi86", "工\u0085人", "aa", false},    {"Wubi86", "工人", "aa", false},
        {"wubi 86", "工人", "aa", false},         {"", "工人", "aa", false},
        {"wubi86", "工人", "AA", false},          {"wubi86", "工人", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CodeWordTable::is_valid_row(c.scheme, c.word, c.code), c.valid)
            << c.scheme << " / " << c.word << " / " << c.code;
    }
}

// Texts that a record file could not hold as they are: every recorder
// refuses them and records nothing at all.
TEST_F(LearnerTest, HostileTextsAreRefusedByEveryRecorder) {
    const std::vector<std::string> hostile = {
        "a\tb", "a\nb", "a\rb", "#注释", " 前空格", "后空格 ", "\u3000全角", "坏\xff字节", "x\n#\tinject\t9",
    };
    for (const std::string& bad : hostile) {
        FrequencyLearner learner;
        const std::vector<std::string> syllables = {bad};
        learner.record_choice(bad);
        learner.record_input_choice(bad, "", "好");
        learner.record_input_choice("hao", "", bad);
        learner.record_input_choice("hao", bad, "好");
        learner.record_raw_choice(bad);
        learner.record_user_word(bad, std::vector<std::string>{"hao"});
        learner.record_user_word("好", syllables);
        learner.record_code_word("wubi86", bad, "aa");
        learner.record_english_word(bad);
        learner.record_transition(NgramContext{}, bad, 1);
        learner.record_transition(NgramContext{bad, std::nullopt}, "好", 1);
        learner.record_transition(NgramContext{"好", bad}, "好", 1);
        learner.record_typo(bad, "hao");
        learner.record_typo("hao", bad);
        learner.demote(bad, "好");
        learner.demote("hao", bad);
        EXPECT_FALSE(learner.is_dirty()) << bad;
        EXPECT_TRUE(learner.frequencies().empty() && learner.input_choices().empty() &&
                    learner.user_words().empty() && learner.code_words().rows().empty() &&
                    learner.english().empty() && learner.ngram().total() == 0 && learner.typos().empty() &&
                    learner.demotions().empty())
            << bad;
    }
}

TEST_F(LearnerTest, StoreAnswersThroughTheEngineInterface) {
    LearnerStore store{FrequencyLearner()};
    core::engine::UserDataStore& engine_side = store;
    core::Candidate candidate;
    candidate.text = "你好";
    engine_side.record_choice(candidate);
    engine_side.record_input_choice("nh", "ni'hao", "你好");
    engine_side.record_typo("nk", "ni");
    engine_side.demote("ni", "泥");
    const std::vector<std::string> syllables = {"ni", "hao"};
    engine_side.record_user_word("你好", syllables);
    engine_side.record_transition(NgramContext{}, "你好", 1);
    engine_side.record_english_word("Hello");
    EXPECT_EQ(engine_side.use_count("你好"), 1u);
    EXPECT_EQ(engine_side.use_count_bound(), 1u);
    // Every word with a use count is among those it tells it counted.
    candidate.text = "再见";
    engine_side.record_choice(candidate);
    std::vector<std::string> counted;
    EXPECT_TRUE(engine_side.visit_counted_words([&](std::string_view word) { counted.emplace_back(word); }));
    std::sort(counted.begin(), counted.end());
    EXPECT_EQ(counted, (std::vector<std::string>{"你好", "再见"}));
    EXPECT_EQ(engine_side.count_under_input("ni'hao", "你好"), 1u);
    EXPECT_EQ(engine_side.typo_count("nk", "ni"), 1u);
    EXPECT_EQ(engine_side.demotion_count("ni", "泥"), 1u);
    EXPECT_TRUE(engine_side.has_demotions_under("ni"));
    EXPECT_FALSE(engine_side.has_demotions_under("nh"));
    EXPECT_NE(engine_side.user_word_list(), nullptr);
    EXPECT_NE(engine_side.user_words(), nullptr);
    EXPECT_NE(engine_side.english_words(), nullptr);
    store.record_raw_choice("abc");
    EXPECT_EQ(engine_side.raw_commit_count("abc"), 1u);
    EXPECT_TRUE(engine_side.remove_demotion("ni", "泥"));
    EXPECT_FALSE(engine_side.has_demotions_under("ni"));
    engine_side.forget_typo("nk", "ni");
    EXPECT_EQ(engine_side.typo_count("nk", "ni"), 0u);
    EXPECT_TRUE(engine_side.delete_word("你好"));
    // Without a path nothing is saved, however much changed.
    EXPECT_FALSE(store.save_if_dirty());
}

TEST(TsvText, FieldFaultsAndSanitising) {
    using tsv_text::FieldFault;
    struct Case {
        std::string text;
        std::optional<FieldFault> fault;
    };
    const std::vector<Case> cases = {
        {"你好", std::nullopt},       {"a b", std::nullopt},   {"a#b", std::nullopt},
        {"<raw>", std::nullopt},      {"", FieldFault::Empty}, {"\xc3", FieldFault::InvalidUtf8},
        {"a\nb", FieldFault::LineBreak}, {"a\rb", FieldFault::LineBreak}, {"a\tb", FieldFault::Tab},
        {"#a", FieldFault::LeadingHash}, {" a", FieldFault::EdgeWhitespace}, {"a\u3000", FieldFault::EdgeWhitespace},
    };
    for (const Case& c : cases) EXPECT_EQ(tsv_text::field_fault(c.text), c.fault) << c.text;

    EXPECT_EQ(tsv_text::sanitized(" #\t# a\tb\r\nc "), "a b  c");
    EXPECT_EQ(tsv_text::sanitized("\xff"), "\uFFFD");
    EXPECT_EQ(tsv_text::sanitized(" # \t"), std::nullopt);
    EXPECT_TRUE(tsv_text::storable(*tsv_text::sanitized("x\n#\tinject\t9")));

    auto n = tsv_text::parse_number<std::uint32_t>(" +7 ");
    ASSERT_TRUE(n);
    EXPECT_EQ(*n, 7u);
    for (std::string_view bad : {"", "+", "-", "-1", "12a", "4294967296"}) {
        EXPECT_FALSE(tsv_text::parse_number<std::uint32_t>(bad)) << bad;
    }
    std::vector<std::size_t> numbers;
    tsv_text::for_each_record("# head\r\n\n  \na\tb\r\n  #x\nc", [&](std::size_t number, std::string_view line) {
        numbers.push_back(number);
        EXPECT_TRUE(line == "a\tb" || line == "c") << line;
    });
    EXPECT_EQ(numbers, (std::vector<std::size_t>{4, 6}));
}

}  // namespace
}  // namespace veltrana::learning::frequency_learner
