#include "veltrana-learning/frequency_learner/files.hpp"
#include "veltrana-learning/frequency_learner/learner_impl.hpp"
#include "veltrana-learning/frequency_learner/tables.hpp"
#include "veltrana-learning/record_file.hpp"

#include "veltrana-platform/fs_util.hpp"

#include "veltrana-base/clock/clock.hpp"
#include "veltrana-base/log/capture.hpp"

#include "veltrana-testing/scratch.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>

#include <sys/stat.h>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace veltrana::learning::frequency_learner {
namespace {

namespace fs = std::filesystem;
using core::sentence::NgramContext;
using testing::read_text;
using testing::write_text;

constexpr std::uint64_t day0 = 20'000;

base::clock::WallTime at_day(std::uint64_t day) {
    return base::clock::WallTime{std::chrono::seconds(static_cast<std::int64_t>(day) * 86400 + 3600)};
}

void set_mtime_day(const fs::path& path, std::uint64_t day) {
    fs::last_write_time(path, std::chrono::file_clock::from_sys(at_day(day)));
}

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    if (!fs::exists(folder)) return names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Every table of two learners, compared as the files would hold them.
void expect_same_tables(const FrequencyLearner& a, const FrequencyLearner& b) {
    auto sorted_frequencies = [](const FrequencyLearner& l) {
        std::map<std::string, WordUse> m(l.frequencies().begin(), l.frequencies().end());
        return m;
    };
    auto nested = [](const auto& table) {
        std::map<std::string, std::map<std::string, typename std::decay_t<decltype(table)>::mapped_type::mapped_type>>
            m;
        for (const auto& [k, inner] : table) m[k] = {inner.begin(), inner.end()};
        return m;
    };
    EXPECT_EQ(sorted_frequencies(a), sorted_frequencies(b));
    EXPECT_EQ(nested(a.input_choices()), nested(b.input_choices()));
    EXPECT_EQ(nested(a.typos()), nested(b.typos()));
    EXPECT_EQ(nested(a.demotions()), nested(b.demotions()));
    EXPECT_EQ(a.user_words(), b.user_words());
    EXPECT_EQ(a.english(), b.english());
    EXPECT_EQ(a.code_words().rows(), b.code_words().rows());
    EXPECT_EQ(a.ngram().to_tsv(), b.ngram().to_tsv());
}

class FilesTest : public ::testing::Test {
protected:
    base::clock::ManualClock clock{at_day(day0)};
    base::clock::ScopedOverride use_clock{clock};
    testing::ScratchDir dir;
    fs::path folder = dir / "learning";
    fs::path user_tsv = folder / "user.tsv";
};

TEST_F(FilesTest, MissingFolderLoadsEmptyAndTheFirstSaveWritesOnlyWhatChanged) {
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    FrequencyLearner learner = load_learning_files(folder);
    EXPECT_EQ(learner.path(), user_tsv);
    EXPECT_TRUE(learner.frequencies().empty());
    EXPECT_FALSE(learner.is_dirty());
    EXPECT_EQ(capture.text(), "");

    learner.save_learning_files();
    EXPECT_FALSE(fs::exists(folder));  // nothing changed, nothing touched

    learner.record_choice("你好");
    learner.demote("ni", "泥");
    learner.save_learning_files();
    EXPECT_EQ(names_in(folder), (std::vector<std::string>{"user-days.tsv", "user-demoted.tsv", "user.tsv"}));
    EXPECT_EQ(read_text(user_tsv), "# 岚栖用户词频：词\\t选择次数\n你好\t1\n");
    EXPECT_EQ(read_text(folder / "user-days.tsv"), "# 岚栖用户词频最近使用日：词\\t天数（unix 天）\n你好\t20000\n");
    EXPECT_EQ(read_text(folder / "user-demoted.tsv"), "# 岚栖候选降权：输入串\t词\t降了几次\nni\t泥\t1\n");
    EXPECT_FALSE(learner.is_dirty());
    EXPECT_NE(capture.text().find("user frequencies saved"), std::string::npos);
    EXPECT_NE(capture.text().find("demoted words saved"), std::string::npos);
}

TEST_F(FilesTest, EveryFileStartsWithItsHeader) {
    FrequencyLearner learner(user_tsv);
    const std::vector<std::string> syllables = {"ni", "hao"};
    learner.record_choice("你好");
    learner.record_code_word("wubi86", "工人", "aaww");
    learner.record_user_word("你好", syllables);
    learner.record_english_word("Hello");
    learner.record_transition(NgramContext{}, "你好", 1);
    learner.record_input_choice("nh", "", "你好");
    learner.demote("ni", "泥");
    learner.record_typo("nk", "ni");
    learner.save_learning_files();
    const std::vector<std::pair<std::string, std::string_view>> headers = {
        {"user.tsv", tables::user_frequencies_header},     {"user-days.tsv", tables::user_days_header},
        {"user-code-words.tsv", tables::code_words_header}, {"user-words.tsv", tables::user_words_header},
        {"user-ngram.tsv", tables::ngram_header},           {"user-choices.tsv", tables::input_choices_header},
        {"user-english.tsv", tables::english_header},       {"user-english-days.tsv", tables::english_days_header},
        {"user-typos.tsv", tables::typos_header},           {"user-typos-days.tsv", tables::typo_days_header},
        {"user-demoted.tsv", tables::demoted_header},
    };
    for (const auto& [name, header] : headers) {
        const std::string text = read_text(folder / name);
        EXPECT_EQ(text.substr(0, text.find('\n')), header) << name;
    }
    EXPECT_EQ(tables::ngram_header, "# 岚栖个人 n-gram：前词\t后词\t次数，句首用 <s>");
    EXPECT_EQ(read_text(folder / "user-words.tsv"), std::string(tables::user_words_header) + "\n你好\tni hao\t100\n");
    EXPECT_EQ(read_text(folder / "user-code-words.tsv"), std::string(tables::code_words_header) + "\nwubi86\t工人\taaww\n");
    EXPECT_EQ(read_text(folder / "user-ngram.tsv"), std::string(tables::ngram_header) + "\n<s>\t你好\t1\n");
    EXPECT_EQ(names_in(folder).size(), 11u);  // no temporary file left
}

TEST_F(FilesTest, CountFieldsReadAsUnsignedWithOptionalPlus) {
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    fs::create_directories(folder);
    write_text(user_tsv,
               "# header\n"
               "加\t+7\n零\t0\n"
               "无制表符\n负\t-1\n加号\t+\n字母\t12a\n太大\t4294967296\n"
               "重复\t1\n重复\t5\n"
               "  \n# comment\n");
    FrequencyLearner learner = load_learning_files(folder);
    EXPECT_EQ(learner.frequencies().size(), 2u);
    EXPECT_EQ(learner.frequencies().at("加").count, 7u);
    EXPECT_EQ(learner.frequencies().at("重复").count, 5u);
    EXPECT_NE(capture.text().find("学习数据里有格式不对的行，已跳过"), std::string::npos);
    EXPECT_NE(capture.text().find("skipped=5"), std::string::npos) << capture.text();
}

TEST_F(FilesTest, HeaderOnlyAndCrLfFilesReadCleanly) {
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    fs::create_directories(folder);
    write_text(user_tsv, "# 岚栖用户词频：词\\t选择次数\r\n");
    write_text(folder / "user-choices.tsv", "# h\r\nnh\t你好\t3\r\nnh\t拟好\t1\r\n");
    write_text(folder / "user-ngram.tsv", "# h\n今天\t天气\t2\n今天\t天气\t3\n<s>\t今天\t1\n");
    FrequencyLearner learner = load_learning_files(folder);
    EXPECT_EQ(capture.text(), "");
    EXPECT_TRUE(learner.frequencies().empty());
    EXPECT_EQ(learner.input_choice_count("nh", "你好"), 3u);
    EXPECT_EQ(learner.ngram().bigram_count(std::string_view("今天"), "天气"), 5u);
}

TEST_F(FilesTest, EnglishKeysFoldAndDaysJoinByKey) {
    fs::create_directories(folder);
    write_text(folder / "user-english.tsv", "# h\nHello\t3\nhello\t5\n");
    write_text(folder / "user-english-days.tsv", "# h\nHELLO\t19990\nabsent\t1\n");
    FrequencyLearner learner = load_learning_files(folder);
    ASSERT_EQ(learner.english().size(), 1u);
    EXPECT_EQ(learner.english().at("hello"), (EnglishEntry{"hello", 19990, 5}));
    learner.record_english_word("Hello");
    learner.save_learning_files();
    EXPECT_EQ(read_text(folder / "user-english.tsv"), std::string(tables::english_header) + "\nHello\t6\n");
    EXPECT_EQ(read_text(folder / "user-english-days.tsv"), std::string(tables::english_days_header) + "\nhello\t20000\n");
}

TEST_F(FilesTest, DaysRowsJoinTheirWordsAndMissingOnesTakeTheFileDay) {
    fs::create_directories(folder);
    write_text(user_tsv, "# h\n有日子\t2\n没日子\t3\n");
    write_text(folder / "user-days.tsv", "# h\n有日子\t19000\n不存在\t5\n坏\tx\n");
    write_text(folder / "user-typos.tsv", "# h\nnk\tni\t4\nnk\tnu\t1\n");
    write_text(folder / "user-typos-days.tsv", "# h\nnk\tni\t19500\n");
    set_mtime_day(user_tsv, 19900);
    set_mtime_day(folder / "user-typos.tsv", 19800);
    FrequencyLearner learner = load_learning_files(folder);
    EXPECT_EQ(learner.frequencies().at("有日子").last_day, 19000u);
    EXPECT_EQ(learner.frequencies().at("没日子").last_day, 19900u);
    EXPECT_FALSE(learner.frequencies().contains("不存在"));
    EXPECT_EQ(learner.typos().at("nk").at("ni"), (WordUse{4, 19500}));
    EXPECT_EQ(learner.typos().at("nk").at("nu"), (WordUse{1, 19800}));
}

TEST_F(FilesTest, DemotionsReadCappedAndWriteBackCapped) {
    fs::create_directories(folder);
    write_text(folder / "user-demoted.tsv", "# h\nni\t泥\t250\nni\t你\t0\n");
    FrequencyLearner learner = load_learning_files(folder);
    EXPECT_EQ(learner.demotion_count("ni", "泥"), 99u);
    EXPECT_EQ(learner.demotion_count("ni", "你"), 0u);
    learner.demote("ni", "泥");
    learner.save_learning_files();
    EXPECT_EQ(read_text(folder / "user-demoted.tsv"), std::string(tables::demoted_header) + "\nni\t泥\t99\n");
}

TEST_F(FilesTest, BadCodeWordRowsAreCounted) {
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    fs::create_directories(folder);
    write_text(folder / "user-code-words.tsv",
               "# h\nwubi86\t工人\taaww\nwubi86\t工人\nwubi86\t工人\taaww\tx\nwubi86\t工人\tAAWW\nwubi86\t工\taa\n"
               "wubi 86\t工人\taaww\nzhengma\t工人\tdd\n");
    FrequencyLearner learner = load_learning_files(folder);
    EXPECT_EQ(learner.code_words().row_count(), 2u);
    EXPECT_NE(learner.user_code_table("wubi86"), nullptr);
    EXPECT_NE(learner.user_code_table("zhengma"), nullptr);
    EXPECT_NE(capture.text().find("skipped=5"), std::string::npos) << capture.text();
}

TEST_F(FilesTest, RowsAreWrittenInDecayedCountOrder) {
    fs::create_directories(folder);
    write_text(user_tsv, "# h\n旧的\t100\n新的\t40\nb\t3\na\t3\n");
    write_text(folder / "user-days.tsv", "# h\n旧的\t19910\n新的\t20000\nb\t20000\na\t20000\n");
    write_text(folder / "user-typos.tsv", "# h\nx\tb\t2\nx\ta\t2\nw\tz\t9\n");
    write_text(folder / "user-typos-days.tsv", "# h\nx\tb\t20000\nx\ta\t20000\nw\tz\t19000\n");
    write_text(folder / "user-choices.tsv", "# h\nb\t乙\t1\na\t丙\t1\na\t甲\t5\n");
    {
        FrequencyLearner learner = load_learning_files(folder);
        EXPECT_EQ(learner.choice_count("旧的"), 37u);
        learner.record_choice("b");  // b becomes 4
        learner.record_typo("x", "a");
        learner.record_input_choice("b", "", "乙");
        learner.save_learning_files();
    }
    EXPECT_EQ(read_text(user_tsv), std::string(tables::user_frequencies_header) + "\n新的\t40\n旧的\t100\nb\t4\na\t3\n");
    // Typo w/z is 1000 days old: gone from both files.
    EXPECT_EQ(read_text(folder / "user-typos.tsv"), std::string(tables::typos_header) + "\nx\ta\t3\nx\tb\t2\n");
    EXPECT_EQ(read_text(folder / "user-choices.tsv"),
              std::string(tables::input_choices_header) + "\na\t甲\t5\na\t丙\t1\nb\t乙\t2\n");

    FrequencyLearner raw = load_learning_files(folder);
    raw.set_decay_days(0);
    raw.record_choice("a");
    raw.save_learning_files();
    EXPECT_EQ(read_text(user_tsv), std::string(tables::user_frequencies_header) + "\n旧的\t100\n新的\t40\na\t4\nb\t4\n");
}

TEST_F(FilesTest, SavePrunesEntriesUnusedForMoreThanAYear) {
    fs::create_directories(folder);
    write_text(user_tsv, "# h\n一年\t1\n一年多\t1\n");
    write_text(folder / "user-days.tsv", "# h\n一年\t19635\n一年多\t19634\n");
    write_text(folder / "user-english.tsv", "# h\nold\t1\n");
    write_text(folder / "user-english-days.tsv", "# h\nold\t19634\n");
    FrequencyLearner learner = load_learning_files(folder);
    learner.record_choice("今天");
    learner.record_english_word("new");
    learner.save_learning_files();
    EXPECT_FALSE(learner.frequencies().contains("一年多"));
    EXPECT_TRUE(learner.frequencies().contains("一年"));
    EXPECT_EQ(read_text(folder / "user-days.tsv").find("一年多"), std::string::npos);
    EXPECT_NE(read_text(folder / "user-days.tsv").find("一年\t19635"), std::string::npos);
    EXPECT_FALSE(learner.english().contains("old"));
    EXPECT_EQ(learner.english_list()->word_text("old"), std::nullopt);
}

TEST_F(FilesTest, AFailedGroupKeepsItsFlagAndTheOthersProceed) {
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    fs::create_directories(folder);
    write_text(user_tsv, "# h\n旧\t1\n");
    // A folder where the file should be: the replacement cannot land.
    fs::create_directories(folder / "user-choices.tsv" / "blocker");
    FrequencyLearner learner(user_tsv);
    learner.record_choice("新");
    learner.record_input_choice("x", "", "新");
    learner.save_learning_files();
    EXPECT_NE(capture.text().find("failed to save input choices"), std::string::npos);
    EXPECT_NE(capture.text().find("failed to read or write user learning file: "), std::string::npos);
    EXPECT_NE(capture.text().find("user frequencies saved"), std::string::npos);
    EXPECT_TRUE(learner.is_dirty());
    EXPECT_FALSE(fs::exists(platform::fs_util::temp_path(folder / "user-choices.tsv")));

    fs::remove_all(folder / "user-choices.tsv");
    EXPECT_TRUE(learner.save_if_dirty());
    EXPECT_FALSE(learner.is_dirty());
    EXPECT_EQ(read_text(folder / "user-choices.tsv"), std::string(tables::input_choices_header) + "\nx\t新\t1\n");
    EXPECT_FALSE(learner.save_if_dirty());
}

TEST_F(FilesTest, ACrashBeforeTheRenameLeavesTheOldFile) {
    fs::create_directories(folder);
    write_text(user_tsv, "# h\n旧\t2\n");
    // What a crash between writing the temporary file and moving it leaves.
    write_text(platform::fs_util::temp_path(user_tsv), "# h\n半截\t");
    FrequencyLearner learner = load_learning_files(folder);
    EXPECT_EQ(learner.frequencies().size(), 1u);
    EXPECT_EQ(learner.frequencies().at("旧").count, 2u);
    learner.record_choice("旧");
    learner.save_learning_files();
    EXPECT_EQ(read_text(user_tsv), std::string(tables::user_frequencies_header) + "\n旧\t3\n");
    EXPECT_FALSE(fs::exists(platform::fs_util::temp_path(user_tsv)));
}

TEST_F(FilesTest, AnUnreadableFileDropsTheWholeLoad) {
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    fs::create_directories(folder / "user-choices.tsv");
    write_text(user_tsv, "# h\n词\t5\n");
    FrequencyLearner learner = load_learning_files(folder);
    EXPECT_TRUE(learner.frequencies().empty());
    EXPECT_EQ(learner.path(), std::nullopt);
    EXPECT_NE(capture.text().find("学习数据读取失败，本次只在内存里学习"), std::string::npos);
    EXPECT_NE(capture.text().find("user.tsv"), std::string::npos);
    learner.record_choice("新");
    learner.save_learning_files();
    EXPECT_EQ(read_text(user_tsv), "# h\n词\t5\n");
}

TEST_F(FilesTest, FileDayAndErrorText) {
    EXPECT_EQ(file_day(folder / "missing.tsv"), day0);
    fs::create_directories(folder);
    write_text(user_tsv, "");
    fs::last_write_time(user_tsv, std::chrono::file_clock::from_sys(base::clock::WallTime{std::chrono::hours(24)}));
    EXPECT_EQ(file_day(user_tsv), 1u);
    EXPECT_EQ(LearningFileError(platform::IoError::from_errno(EACCES)).to_string(),
              "failed to read or write user learning file: " + platform::IoError::from_errno(EACCES).to_string());
    EXPECT_NE(LearningFileError(platform::IoError::from_errno(EACCES)).to_string().find("ermission denied"),
              std::string::npos);
}

// Everything recorded comes back from the files exactly, including texts
// that look like file syntax but are safe, while the unsafe ones were never
// taken.
TEST_F(FilesTest, RecordSaveLoadGivesTheSameTables) {
    const std::vector<std::string> words = {
        "你好", "a b", "a#b", "<raw>", "中\u00a0间", "x\t", "\n#\tinject\t9", "#注释", " 边", "坏\xff",
    };
    FrequencyLearner learner(user_tsv);
    for (const std::string& w : words) {
        const std::vector<std::string> syllables = {"ni", w};
        learner.record_choice(w);
        learner.record_input_choice("in", "ni'hao", w);
        learner.record_input_choice(w, "", "好");
        learner.record_user_word(w, std::vector<std::string>{"ni", "hao"});
        learner.record_user_word("词" + w, syllables);
        learner.record_code_word("wubi86", w + "词", "ab");
        learner.record_english_word(w);
        learner.record_transition(NgramContext{w, std::nullopt}, "好", 2);
        learner.record_transition(NgramContext{"好", w}, "好", 1);
        learner.record_typo(w, "ni");
        learner.record_typo("nk", w);
        learner.demote("ni", w);
        learner.demote(w, "你");
    }
    learner.record_english_word("Hello");
    learner.record_english_word("hello");
    EXPECT_EQ(learner.frequencies().size(), 5u);  // the first five are safe
    learner.save_learning_files();
    FrequencyLearner loaded = load_learning_files(folder);
    expect_same_tables(learner, loaded);
    EXPECT_FALSE(loaded.is_dirty());

    // A second round trip writes the same rows; the days files keep no
    // order, so their lines are compared as sets.
    auto snapshot = [&] {
        std::vector<std::string> texts;
        for (const std::string& name : names_in(folder)) {
            std::string text = read_text(folder / name);
            if (name.find("days") != std::string::npos) {
                std::vector<std::string> lines;
                std::size_t pos = 0;
                while (pos < text.size()) {
                    const std::size_t end = text.find('\n', pos);
                    lines.push_back(text.substr(pos, end - pos));
                    pos = end + 1;
                }
                std::sort(lines.begin(), lines.end());
                text.clear();
                for (const std::string& l : lines) text += l + "\n";
            }
            texts.push_back(name + ":" + text);
        }
        return texts;
    };
    const auto before = snapshot();
    loaded.record_choice("你好");
    loaded.undo_choice("你好");
    loaded.record_typo("nk", "ni");
    loaded.undo_typo("nk", "ni");
    loaded.demote("zz", "新");
    loaded.undemote("zz", "新");
    EXPECT_TRUE(loaded.save_if_dirty());
    EXPECT_EQ(before.size(), 11u);
    EXPECT_EQ(before, snapshot());
}

}  // namespace
}  // namespace veltrana::learning::frequency_learner

namespace veltrana::learning::frequency_learner {
namespace {

// Two engines of one user: a desktop session and a remote login, each with
// its own learner on the same folder.
TEST_F(FilesTest, TwoLearnersOnOneFolderKeepEachOthersLearning) {
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    fs::create_directories(folder);
    write_text(user_tsv, "# h\n旧\t5\n走\t2\n");
    write_text(folder / "user-choices.tsv", "# h\nni\t你\t4\n");
    write_text(folder / "user-words.tsv", "# h\n两边\tliang bian\t100\n被删\tbei shan\t100\n");
    FrequencyLearner desk = load_learning_files(folder);
    FrequencyLearner remote = load_learning_files(folder);

    desk.record_choice("旧");
    desk.record_choice("旧");
    desk.record_input_choice("ni", "", "你");
    desk.record_user_word("桌面", std::vector<std::string>{"zhuo", "mian"});
    desk.delete_word("被删");
    desk.record_typo("nihoa", "nihao");
    desk.demote("ni", "泥");
    desk.record_transition(NgramContext{"你", std::nullopt}, "好", 2);
    remote.record_choice("旧");
    remote.record_choice("新");
    remote.undo_choice("走");
    remote.record_input_choice("ni", "", "你");
    remote.record_input_choice("hao", "", "好");
    remote.record_user_word("远程", std::vector<std::string>{"yuan", "cheng"});
    remote.record_english_word("Remote");
    remote.record_typo("nihoa", "nihao");
    remote.demote("ni", "泥");
    remote.record_transition(NgramContext{"你", std::nullopt}, "好", 1);

    desk.save_learning_files();
    remote.save_learning_files();
    EXPECT_NE(capture.text().find("merged what another program saved"), std::string::npos);

    FrequencyLearner both = load_learning_files(folder);
    EXPECT_EQ(both.frequencies().at("旧").count, 8u);
    EXPECT_EQ(both.frequencies().at("新").count, 1u);
    EXPECT_EQ(both.frequencies().at("走").count, 1u);
    EXPECT_EQ(both.input_choice_count("ni", "你"), 6u);
    EXPECT_EQ(both.input_choice_count("hao", "好"), 1u);
    EXPECT_EQ(both.user_words().count("桌面"), 1u);
    EXPECT_EQ(both.user_words().count("远程"), 1u);
    EXPECT_EQ(both.user_words().count("两边"), 1u);
    // Removed on one side and left alone on the other: it goes.
    EXPECT_EQ(both.user_words().count("被删"), 0u);
    EXPECT_EQ(both.english().at("remote").count, 1u);
    EXPECT_EQ(both.typos().at("nihoa").at("nihao").count, 2u);
    EXPECT_EQ(both.demotion_count("ni", "泥"), 2u);
    EXPECT_EQ(both.ngram().bigram_count(std::string_view("你"), "好"), 3u);
    // The second learner holds the merged tables too.
    expect_same_tables(both, remote);

    // Saving again without another change in between adds nothing twice.
    desk.record_choice("新");
    desk.save_learning_files();
    remote.record_choice("旧");
    remote.save_learning_files();
    FrequencyLearner later = load_learning_files(folder);
    EXPECT_EQ(later.frequencies().at("旧").count, 9u);
    EXPECT_EQ(later.frequencies().at("新").count, 2u);
    EXPECT_EQ(later.input_choice_count("ni", "你"), 6u);
}

TEST_F(FilesTest, ASaveWaitsForTheOtherEngineAndLeavesTheWriteForLaterWhenItKeepsTheLock) {
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    FrequencyLearner learner = load_learning_files(folder);
    learner.record_choice("你好");
    {
        auto held = record_file::FileLock::acquire(record_file::lock_path(folder));
        ASSERT_TRUE(held);
        learner.save_learning_files();
        EXPECT_FALSE(fs::exists(user_tsv));
        EXPECT_TRUE(learner.is_dirty());
        EXPECT_NE(capture.text().find("学习数据文件锁拿不到，这次先不存"), std::string::npos);
    }
    learner.save_learning_files();
    EXPECT_EQ(read_text(user_tsv), std::string(tables::user_frequencies_header) + "\n你好\t1\n");
    EXPECT_FALSE(learner.is_dirty());
}

TEST_F(FilesTest, PipesDevicesAndHugeFilesAreRefusedAndNeverOverwritten) {
    struct Case {
        const char* name;
        const char* what;
    };
    const Case cases[] = {
        {"user.tsv", "fifo"},         {"user-days.tsv", "zero"},     {"user-code-words.tsv", "fifo"},
        {"user-words.tsv", "zero"},   {"user-ngram.tsv", "fifo"},    {"user-choices.tsv", "huge"},
        {"user-english.tsv", "fifo"}, {"user-english-days.tsv", "zero"}, {"user-typos.tsv", "huge"},
        {"user-typos-days.tsv", "fifo"}, {"user-demoted.tsv", "zero"},
    };
    for (const Case& c : cases) {
        base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
        testing::ScratchDir scratch;
        const fs::path here = scratch / "learning";
        fs::create_directories(here);
        const fs::path path = here / c.name;
        if (std::string_view(c.what) == "fifo") {
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        } else if (std::string_view(c.what) == "zero") {
            fs::create_symlink("/dev/zero", path);
        } else {
            std::FILE* f = std::fopen(path.c_str(), "wb");
            ASSERT_NE(f, nullptr);
            ASSERT_EQ(std::fseek(f, static_cast<long>(record_file::table_max_bytes), SEEK_SET), 0);
            std::fputc('\n', f);
            std::fclose(f);
        }
        FrequencyLearner learner = load_learning_files(here);
        EXPECT_EQ(learner.path(), std::nullopt) << c.name;
        EXPECT_NE(capture.text().find("学习数据读取失败，本次只在内存里学习"), std::string::npos) << c.name;
        learner.record_choice("你好");
        learner.save_learning_files();
        const auto type = fs::symlink_status(path).type();
        EXPECT_EQ(type, std::string_view(c.what) == "fifo"   ? fs::file_type::fifo
                        : std::string_view(c.what) == "zero" ? fs::file_type::symlink
                                                              : fs::file_type::regular)
            << c.name;
        EXPECT_FALSE(fs::exists(here / "user.tsv") && std::string_view(c.name) != "user.tsv") << c.name;
    }
}

TEST_F(FilesTest, AFileWithUnreadableLinesIsKeptAsideOnceBeforeItIsReplaced) {
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    fs::create_directories(folder);
    const std::string original = std::string("# h\n你好\t3\n太多\t4294967296\n多一列\t5\t7\n") + "\xE4\xBD\t2\n" +
                                 "坏\xFF字\t9\n";
    write_text(user_tsv, original);
    write_text(folder / "user-days.tsv", "# h\n你好\t20000\n你好\t明天\n");
    write_text(folder / "user-choices.tsv", "# h\nni\t你\t4\n");
    FrequencyLearner learner = load_learning_files(folder);
    EXPECT_EQ(learner.frequencies().size(), 1u);
    EXPECT_EQ(learner.synced("user.tsv")->unreadable, 4u);
    EXPECT_NE(capture.text().find("skipped=4"), std::string::npos) << capture.text();

    learner.record_choice("你好");
    learner.record_input_choice("ni", "", "你");
    learner.save_learning_files();
    std::vector<std::string> copies;
    for (const std::string& name : names_in(folder)) {
        if (name.find(".bad-") != std::string::npos) copies.push_back(name);
    }
    ASSERT_EQ(copies.size(), 2u) << ::testing::PrintToString(copies);
    EXPECT_TRUE(copies[0].starts_with("user-days.tsv.bad-"));
    EXPECT_TRUE(copies[1].starts_with("user.tsv.bad-"));
    EXPECT_EQ(read_text(folder / copies[1]), original);
    EXPECT_NE(capture.text().find("学习记录有读不了的行，原文件另存了一份"), std::string::npos);
    const std::string now = read_text(user_tsv);
    EXPECT_EQ(now, std::string(tables::user_frequencies_header) + "\n你好\t4\n");

    // Once replaced the file reads cleanly: no second copy.
    learner.record_choice("你好");
    learner.save_learning_files();
    std::size_t after = 0;
    for (const std::string& name : names_in(folder)) after += name.find(".bad-") != std::string::npos;
    EXPECT_EQ(after, 2u);
}

}  // namespace
}  // namespace veltrana::learning::frequency_learner
