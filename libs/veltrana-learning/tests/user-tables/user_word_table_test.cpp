// The user words and the user dictionary built from them: when a rebuild
// happens, what it holds, the reader of "user-words.tsv", and a word the
// dictionary parser refuses, which must not keep later words out.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support.hpp"

#include "veltrana-learning/user_tables/user_word_table.hpp"

#include "veltrana-base/log/capture.hpp"

#include <string>
#include <vector>

namespace veltrana::learning::user_tables {
namespace {

using test::dictionary_rows;
using test::DictRow;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using Syllables = std::vector<std::string>;

TEST(UserWords, RecordBuildsTheDictionaryAndSameSyllablesChangeNothing) {
    UserWordTable table;
    EXPECT_EQ(table.dictionary(), nullptr);
    EXPECT_TRUE(table.record("你好", Syllables{"ni", "hao"}));
    EXPECT_EQ(table.pinyin_of("你好"), "ni hao");
    EXPECT_THAT(dictionary_rows(table.dictionary()), ElementsAre(DictRow{"你好", "ni hao", 100}));

    const char* arena = table.dictionary()->text_arena().data();
    EXPECT_FALSE(table.record("你好", Syllables{"ni", "hao"}));
    // Not rebuilt: the dictionary is the very same one.
    EXPECT_EQ(table.dictionary()->text_arena().data(), arena);

    EXPECT_TRUE(table.record("你好", Syllables{"ni", "hao", "a"}));
    EXPECT_EQ(table.pinyin_of("你好"), "ni hao a");
    EXPECT_THAT(dictionary_rows(table.dictionary()), ElementsAre(DictRow{"你好", "ni hao a", 100}));
}

TEST(UserWords, EmptyOrUnstorableInputIsRefused) {
    struct Case {
        std::string word;
        Syllables syllables;
        std::string_view why;
    };
    const std::vector<Case> cases = {
        {"", {"ni"}, "an empty word"},
        {"你", {}, "no syllables"},
        {"你\t好", {"ni", "hao"}, "a TAB in the word"},
        {"你\n好", {"ni", "hao"}, "a line break in the word"},
        {"你\r好", {"ni", "hao"}, "a CR in the word"},
        {"#你好", {"ni", "hao"}, "a word read back as a comment"},
        {" 你好", {"ni", "hao"}, "white space before the word"},
        {"你好\u3000", {"ni", "hao"}, "an ideographic space after the word"},
        {"你好", {"ni\thao"}, "a TAB in a syllable"},
        {"你好", {"ni", ""}, "an empty last syllable leaves a trailing space"},
        {"你好", {"ni", "hao\n"}, "a line break in a syllable"},
        {"\xe4\xbd", {"ni"}, "bytes that are not UTF-8"},
    };
    UserWordTable table;
    for (const Case& c : cases) {
        EXPECT_FALSE(table.record(c.word, c.syllables)) << c.why;
    }
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(table.dictionary(), nullptr);
}

TEST(UserWords, EmptyingTheTableDropsTheDictionaryAndAddingBuildsItAnew) {
    UserWordTable table;
    table.record("你好", Syllables{"ni", "hao"});
    EXPECT_FALSE(table.remove("没有"));
    EXPECT_TRUE(table.remove("你好"));
    EXPECT_EQ(table.dictionary(), nullptr);
    table.record("世界", Syllables{"shi", "jie"});
    EXPECT_THAT(dictionary_rows(table.dictionary()), ElementsAre(DictRow{"世界", "shi jie", 100}));
}

TEST(UserWords, TextIsTheMainDictionaryFormInWordOrder) {
    UserWordTable table;
    table.record("世界", Syllables{"shi", "jie"});
    table.record("你好", Syllables{"ni", "hao"});
    // 世 (E4 B8 96) sorts before 你 (E4 BD A0).
    EXPECT_EQ(table.text(), "世界\tshi jie\t100\n你好\tni hao\t100\n");
}

TEST(UserWords, AWordTheParserRefusesIsSkippedAndLaterWordsStillArrive) {
    // The dictionary takes no word over 65535 bytes; before, that one row
    // failed every rebuild and the dictionary stopped following the table.
    const std::string huge(70000, 'a');
    UserWordTable table;
    table.record("你好", Syllables{"ni", "hao"});
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    EXPECT_TRUE(table.record(huge, Syllables{"a"}));
    EXPECT_THAT(capture.text(), HasSubstr("用户词里有一个词放不进用户词库，已跳过"));
    EXPECT_THAT(capture.text(), HasSubstr("word too long"));
    EXPECT_THAT(capture.text(), Not(HasSubstr("用户词库重建失败")));
    EXPECT_THAT(dictionary_rows(table.dictionary()), ElementsAre(DictRow{"你好", "ni hao", 100}));

    table.record("世界", Syllables{"shi", "jie"});
    EXPECT_THAT(dictionary_rows(table.dictionary()),
                ElementsAre(DictRow{"你好", "ni hao", 100}, DictRow{"世界", "shi jie", 100}));
    // The table itself still holds the word, so its file keeps it.
    EXPECT_EQ(table.size(), 3u);
}

TEST(UserWords, LoadReadsTheFileAndCountsBadLines) {
    const std::string text =
        "# 岚栖用户词：词\\t拼音\\t词频，与主词库同格式\n"
        "你好\tni hao\t100\r\n"
        "世界\tshi jie\n"           // no frequency
        "世界\tshi  jie  \t7\tx\n"  // replaces; pinyin trimmed, further fields ignored
        "孤单\n"                    // no pinyin
        "孤单\t \t100\n"            // pinyin of white space only
        "\n"
        "# comment\n";
    UserWordTable table;
    EXPECT_EQ(table.load_tsv(text), 2u);
    EXPECT_EQ(table.pinyin_of("你好"), "ni hao");
    EXPECT_EQ(table.pinyin_of("世界"), "shi  jie");
    EXPECT_EQ(table.pinyin_of("孤单"), std::nullopt);
    // The dictionary orders by key.
    EXPECT_THAT(dictionary_rows(table.dictionary()),
                ElementsAre(DictRow{"你好", "ni hao", 100}, DictRow{"世界", "shi jie", 100}));

    UserWordTable empty;
    EXPECT_EQ(empty.load_tsv("# header only\n"), 0u);
    EXPECT_EQ(empty.dictionary(), nullptr);
}

TEST(UserWords, WhatWasAcceptedReadsBackUnchanged) {
    const std::vector<std::pair<std::string, Syllables>> offered = {
        {"你好", {"ni", "hao"}},   {"你\t好", {"ni", "hao"}}, {"#号", {"hao"}},
        {"行\n", {"xing"}},        {"  空", {"kong"}},        {"乐", {"le\r"}},
        {"＃井", {"jing"}},        {"a b", {"a", "b"}},       {"心", {"xin", "", "qing"}},
    };
    UserWordTable table;
    for (const auto& [word, syllables] : offered) table.record(word, syllables);
    // The file as the save writes it: word, pinyin, "100".
    std::string file = "# header\n";
    for (const auto& [word, pinyin] : table.words()) file += word + '\t' + pinyin + "\t100\n";
    UserWordTable reread;
    EXPECT_EQ(reread.load_tsv(file), 0u);
    EXPECT_EQ(reread.words(), table.words());
    EXPECT_EQ(dictionary_rows(reread.dictionary()), dictionary_rows(table.dictionary()));
    EXPECT_EQ(table.size(), 4u);  // 你好, ＃井, a b, 心
}

}  // namespace
}  // namespace veltrana::learning::user_tables
