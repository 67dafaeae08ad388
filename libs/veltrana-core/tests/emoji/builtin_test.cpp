/*
 * Checks how the symbol, kaomoji, emoji and symbol-name tables are read from files, what bad lines
 * and bad files do to them, and how they are installed together. A global environment points the
 * resource folder at a fixture installation before the tests run, because the shared tables are
 * built once and would keep what they first read. The ScratchFolder tests write small files of
 * their own, load them by path and read the outcome from the table and from the captured log. A
 * capture has to be opened before the load it watches.
 */
#include "veltrana-core/emoji/builtin.hpp"

#include "veltrana-base/log/capture.hpp"
#include "veltrana-platform/resources.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace veltrana::core::emoji {
namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// A small installation; its dictionary data folder holds the fixtures.
const std::filesystem::path install = std::filesystem::path(VELTRANA_TEST_DIR) / "install";
const std::filesystem::path data = install / "data" / "generated" / "dicts";

// The shared tables are built once per process: point them at the fixtures
// before any test can ask for one.
class FixtureFolder : public ::testing::Environment {
public:
    // GoogleTest runs this after the static initialisers and before the first test, so a shared
    // table must not be asked for during static initialisation.
    void SetUp() override { platform::resources::set_resource_folder(install); }
};
// The variable exists so that the registration runs while globals are initialised. GoogleTest owns
// the environment and deletes it, so nothing here may free it.
const auto* const fixture_folder = ::testing::AddGlobalTestEnvironment(new FixtureFolder);

// A scratch folder of its own per test, removed afterwards.
class ScratchFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running side by side apart, and the test name keeps
        // the tests of one process apart.
        folder_ = std::filesystem::temp_directory_path() /
                  ("veltrana-emoji-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::filesystem::path write(std::string_view name, std::string_view bytes) {
        auto path = folder_ / name;
        // The stream is a temporary, so the file is flushed and closed before the path is
        // returned. Binary mode keeps "\r\n" as the two bytes given, which the size limits and
        // line tests count on.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    std::filesystem::path folder_;
};

// Flattens a lookup into "word frequency" strings so that one matcher checks both. Hits that are
// not complete are left out, so an empty result means that no word matches the whole syllable
// list.
std::vector<std::string> words_of(const dictionary::Dictionary& names, std::vector<std::string_view> syllables) {
    std::vector<std::string> words;
    for (const auto& hit : names.lookup_syllables(syllables, false)) {
        if (hit.complete) words.push_back(std::string(hit.word) + " " + std::to_string(hit.frequency));
    }
    return words;
}

TEST(SharedTables, AreReadFromTheDataFolder) {
    EXPECT_THAT(builtin::symbols().texts("书名号"), ElementsAre("《》", "〈〉"));
    EXPECT_THAT(builtin::symbols().texts("省略号"), ElementsAre("……", "…"));
    EXPECT_THAT(builtin::symbols().texts("omega"), ElementsAre("Ω"));
    EXPECT_THAT(builtin::kaomoji().texts("开心"), ElementsAre("(＾▽＾)", "( ^▽^ )"));
    EXPECT_THAT(builtin::kaomoji().texts("shrug"), ElementsAre("┐(￣_￣)┌"));
    EXPECT_THAT(builtin::emoji().texts("开心"), ElementsAre("😀", "😊"));
    // The same object every time.
    EXPECT_EQ(&builtin::symbols(), &builtin::symbols());
}

// The syllables are passed already split, and ü is written v, as in "lve" for 略.
TEST(SharedTables, SymbolNamesAreADictionaryOfFrequency300) {
    const auto& names = builtin::symbol_pinyin();
    EXPECT_THAT(words_of(names, {"shu", "ming", "hao"}), ElementsAre("书名号 300"));
    EXPECT_THAT(words_of(names, {"tu", "she", "mi", "yan"}), ElementsAre("吐舌眯眼 300"));
    EXPECT_THAT(words_of(names, {"sheng", "lve", "hao"}), ElementsAre("省略号 300"));
}

TEST(EmojiFiles, MergeChineseThenEnglishAndSkipBadLines) {
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    auto table = load_emoji_files(data);
    ASSERT_TRUE(table);
    EXPECT_THAT(table->texts("开心"), ElementsAre("😆", "😀"));
    EXPECT_THAT(table->texts("笑"), ElementsAre("😄", "(^_^)"));
    EXPECT_THAT(table->texts("happy"), ElementsAre("😀", "😊"));
    EXPECT_THAT(table->texts("smile"), ElementsAre("🙂"));
    EXPECT_THAT(capture.lines(), Contains(AllOf(HasSubstr("WARN veltrana_core::emoji"), HasSubstr("emoji-en.tsv"),
                                                HasSubstr("emoji table line 2: malformed entry"))));
    EXPECT_THAT(capture.lines(), Contains(HasSubstr("emoji table loaded")));
}

TEST(EngineTables, PutTheBuiltInEmojiBehindTheFilesEmojiOnly) {
    auto installed = install_tables(load_emoji_files(data));
    // The files give 😆 😀 and the built-in table 😀 😊. The files' texts keep their places and the
    // repeated 😀 is dropped, which leaves three.
    EXPECT_THAT(installed.emoji.texts("开心"), ElementsAre("😆", "😀", "😊"));
    // The kaomoji of the data file went; the name holding only it too.
    EXPECT_THAT(installed.emoji.texts("笑"), ElementsAre("😄", "😀"));
    EXPECT_FALSE(installed.emoji.get("颜文字"));
    EXPECT_THAT(installed.emoji.texts("露齿笑"), ElementsAre("😁"));
    // These compare addresses: the installed set points at the process-wide tables instead of
    // holding copies.
    EXPECT_EQ(installed.symbols, &builtin::symbols());
    EXPECT_EQ(installed.kaomoji, &builtin::kaomoji());
    EXPECT_EQ(installed.symbol_names, &builtin::symbol_pinyin());
}

TEST_F(ScratchFolder, WithoutEmojiFilesTheBuiltInTablesStayInstalled) {
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    auto from_files = load_emoji_files(folder_);
    EXPECT_FALSE(from_files);
    // The log text says that the emoji table failed to load and is skipped. Both file names must
    // turn up, so a missing Chinese file does not stop the English one from being tried.
    EXPECT_THAT(capture.lines(), Contains(AllOf(HasSubstr("emoji 表加载失败，跳过"), HasSubstr("emoji-zh.tsv"))));
    EXPECT_THAT(capture.lines(), Contains(AllOf(HasSubstr("emoji 表加载失败，跳过"), HasSubstr("emoji-en.tsv"))));

    // Installing from an empty optional is allowed: the emoji then come from the built-in table
    // alone, here 😀 😊 without the 😆 of the fixture file.
    auto installed = install_tables(std::move(from_files));
    ASSERT_NE(installed.symbols, nullptr);
    ASSERT_NE(installed.kaomoji, nullptr);
    ASSERT_NE(installed.symbol_names, nullptr);
    EXPECT_THAT(installed.symbols->texts("书名号"), ElementsAre("《》", "〈〉"));
    EXPECT_THAT(installed.kaomoji->texts("大笑"), ElementsAre("(＾皿＾)"));
    EXPECT_THAT(installed.emoji.texts("开心"), ElementsAre("😀", "😊"));
    EXPECT_THAT(words_of(*installed.symbol_names, {"shu", "ming", "hao"}), ElementsAre("书名号 300"));
}

TEST_F(ScratchFolder, AMissingOrOversizedFileTurnsItsTableOff) {
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    EXPECT_FALSE(load_table_file(folder_ / "builtin-symbols.tsv", "symbols", Syntax::Builtin));
    EXPECT_THAT(capture.lines(), Contains(AllOf(HasSubstr("table=symbols"), HasSubstr("file not found"))));

    // Two lines of five bytes each, ten in all. A limit of 9 refuses the file and a limit of 10
    // takes it, so the limit itself is still allowed.
    auto path = write("big.tsv", "a\tb\r\nc\td\r\n");
    EXPECT_FALSE(load_table_file(path, "symbols", Syntax::Builtin, 9));
    EXPECT_THAT(capture.lines(), Contains(HasSubstr("file too large")));
    EXPECT_TRUE(load_table_file(path, "symbols", Syntax::Builtin, 10));

    // A folder exists but cannot be read as a table, so it gets a message different from the one
    // for a missing file.
    EXPECT_FALSE(load_table_file(folder_, "symbols", Syntax::Builtin));
    EXPECT_THAT(capture.lines(), Contains(HasSubstr("not a regular file")));
    EXPECT_FALSE(builtin::load_symbol_pinyin(folder_ / "symbol-pinyin.tsv"));
}

TEST_F(ScratchFolder, BadTableLinesAreSkippedWithTheirNumbers) {
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    auto path = write("builtin-symbols.tsv", "书名号\t《》\r\nno tab\r\n\r\n省略号\t…\x1b\r\n破折号\t——\r\n");
    auto table = load_table_file(path, "symbols", Syntax::Builtin);
    ASSERT_TRUE(table);
    EXPECT_THAT(table->texts("书名号"), ElementsAre("《》"));
    EXPECT_THAT(table->texts("破折号"), ElementsAre("——"));
    EXPECT_FALSE(table->get("省略号"));
    EXPECT_THAT(capture.lines(), Contains(HasSubstr("built-in symbols table line 2: malformed entry")));
    EXPECT_THAT(capture.lines(), Contains(HasSubstr("built-in symbols table line 4: malformed entry")));
}

TEST_F(ScratchFolder, ManyBadLinesAreLoggedOnlyUpToALimit) {
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    std::string text;
    for (int i = 0; i < 50; ++i) text += "broken\r\n";
    text += "ok\tfine\r\n";
    auto table = load_table_file(write("t.tsv", text), "symbols", Syntax::Builtin);
    ASSERT_TRUE(table);
    EXPECT_THAT(table->texts("ok"), ElementsAre("fine"));
    EXPECT_LT(capture.lines().size(), 25u);
    EXPECT_THAT(capture.lines(), Contains(HasSubstr("more_lines=30")));
}

TEST_F(ScratchFolder, SymbolNameRowsTheReaderRejectsAreSkipped) {
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    auto path = write("symbol-pinyin.tsv",
                      "书名号\tshu ming hao\t300\r\n"
                      "坏\r\n"
                      "省略号\tsheng lve hao\tmany\r\n"
                      "间隔号\tjian ge hao\x01\t300\r\n"
                      "波浪号\tbo lang hao\t300\r\n");
    auto names = builtin::load_symbol_pinyin(path);
    ASSERT_TRUE(names);
    EXPECT_THAT(words_of(*names, {"shu", "ming", "hao"}), ElementsAre("书名号 300"));
    EXPECT_THAT(words_of(*names, {"bo", "lang", "hao"}), ElementsAre("波浪号 300"));
    EXPECT_THAT(words_of(*names, {"sheng", "lve", "hao"}), IsEmpty());
    EXPECT_THAT(words_of(*names, {"jian", "ge", "hao"}), IsEmpty());
    EXPECT_THAT(capture.lines(), Contains(HasSubstr("built-in words: line 2: missing pinyin")));
    EXPECT_THAT(capture.lines(), Contains(HasSubstr("built-in words: line 3: frequency is not a non-negative integer")));
    EXPECT_THAT(capture.lines(), Contains(HasSubstr("built-in words: line 4: malformed entry")));
}

}  // namespace
}  // namespace veltrana::core::emoji
