// The catalogues on small real files, through the default dictionary kinds.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "veltrana-testing/scratch.hpp"
#include "veltrana-base/log/capture.hpp"
#include "veltrana-dictionary/aux_code_table.hpp"
#include "veltrana-dictionary/code_table.hpp"
#include "veltrana-dictionary/dictionary.hpp"
#include "veltrana-dictionary/word_list.hpp"
#include "veltrana-platform/code_schemes.hpp"
#include "veltrana-platform/code_schemes/entry.hpp"
#include "veltrana-platform/code_tables.hpp"
#include "veltrana-platform/extra_dictionaries.hpp"
#include "veltrana-platform/pronunciations.hpp"
#include "veltrana-platform/scheme/real_kinds.hpp"

namespace veltrana::platform::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using veltrana::testing::ScratchDir;

format::file::Metadata meta(const std::string& name) {
    format::file::Metadata m;
    m.name = name;
    m.license = "CC0";
    return m;
}

// Gives each test its own scratch folder and log capture. Files that fail to load are mostly just
// left out of a result, so the tests read the captured log to see why.
class RealKinds : public ::testing::Test {
protected:
    // A path inside the scratch folder, its folder made.
    fs::path path(const fs::path& relative) {
        // Only the parent folders are made. The file itself must not exist yet, because mkfifo and
        // create_symlink fail on a name that is taken.
        fs::path p = dir_ / relative;
        fs::create_directories(p.parent_path());
        return p;
    }
    fs::path put(const fs::path& relative, const std::string& bytes) {
        fs::path p = path(relative);
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before the path is returned.
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    std::string log_text() const { return capture_.text(); }

    ScratchDir dir_;
    base::log::ScopedCapture capture_{base::log::ScopedCapture::Others::Mute};
};

TEST_F(RealKinds, ExtraDictionariesLoadContainersAndText) {
    auto built = dictionary::Dictionary::parse_text("成语\tcheng yu\n一心一意\tyi xin yi yi\t9\n画蛇添足\thua she tian zu\n");
    ASSERT_TRUE(built.ok());
    ASSERT_TRUE(built->write_container(path("install/idioms.vt"), meta("成语词库")).ok());
    put("imported/mine.tsv", "# mine\n词库\tci2 ku4\n你好\tni hao\t5\n");
    // The second line lacks its pinyin. One bad line rejects the whole file, so the valid first
    // line is not loaded either.
    put("imported/broken.tsv", "词\tci\n词\n");

    config::DictionariesConfig config;
    std::vector<fs::path> user{dir_ / "imported"};
    auto list = extra_dictionaries::load_all(dir_ / "install", user, config);
    // Two of the three files load, the installed one ahead of the imported one; the checks below
    // rely on that order.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].dictionary->slot_count(), 3u);
    ASSERT_NE(list[0].dictionary->metadata(), nullptr);
    EXPECT_EQ(list[0].dictionary->metadata()->name, "成语词库");
    EXPECT_EQ(list[0].dictionary->metadata()->license, "CC0");
    EXPECT_EQ(list[1].dictionary->slot_count(), 2u);
    // Metadata is stored in the container; a text file has none, which shows as a null pointer and
    // not as empty fields.
    EXPECT_EQ(list[1].dictionary->metadata(), nullptr);

    // The catalogue returns an interface. The cast proves that the default kind was used and gives
    // access to lookups that the interface is not asked for here.
    const auto* real = dynamic_cast<const scheme::RealDictionary*>(list[1].dictionary.get());
    ASSERT_NE(real, nullptr);
    auto found = real->get().lookup({{{"ni"}}, {{"hao"}}}, true);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].word, "你好");

    // Lines are counted from 1, and the message names the line that lacks its pinyin.
    EXPECT_THAT(log_text(), HasSubstr("error=line 2: missing pinyin"));
}

TEST_F(RealKinds, PronunciationListsFromContainerAndText) {
    auto built = dictionary::word_list::WordList::parse_text("hello\thəˈləʊ\nworld\twɜːld\n");
    ASSERT_TRUE(built.ok());
    ASSERT_TRUE(built->write_container(path("english-ipa.vt"), meta("ipa")).ok());
    // Same stem as the container but one entry instead of two, so the counts below tell which of
    // the two files was opened.
    put("english-ipa.tsv", "hello\thəˈləʊ\n");

    auto mapped = pronunciations::load(dir_ / "english-ipa.vt");
    ASSERT_NE(mapped, nullptr);
    EXPECT_EQ(mapped->entry_count(), 2u);
    auto text = pronunciations::load(dir_ / "english-ipa.tsv");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->entry_count(), 1u);
    const auto* real = dynamic_cast<const scheme::RealWordList*>(mapped.get());
    ASSERT_NE(real, nullptr);
    EXPECT_EQ(real->get().word_text("world"), "wɜːld");
}

TEST_F(RealKinds, AuxSchemeTableOpensWithItsWordRules) {
    // The rule applies to words of two characters. In each letter pair the capital picks the
    // character and the small letter picks a position in its code, with A counting from the front
    // and Z from the back.
    put("custom/schemes/cang/scheme.toml", "type = \"aux\"\nname = \"仓颉\"\nwords = { 2 = \"AaZz\" }");
    put("custom/schemes/cang/table.tsv", "你\tonf\n好\tvnd\n");
    code_tables::AuxFolders folders;
    folders.custom = dir_ / "custom";
    config::AuxCodeConfig config;
    // The scheme is chosen by its folder name, not by the display name in scheme.toml.
    config.scheme = "cang";

    auto tables = code_tables::load_aux_table(folders, config);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0]->entry_count(), 2u);
    // "Aa" becomes {0, 0} and "Zz" becomes {-1, -1}, where -1 means the last one.
    EXPECT_EQ(tables[0]->word_rules(), (scheme::WordRules{{2, {{0, 0}, {-1, -1}}}}));
    const auto* real = dynamic_cast<const scheme::RealAuxCodeTable*>(tables[0].get());
    ASSERT_NE(real, nullptr);
    // First letter of the first character's code, last of the last one's.
    auto codes = real->get().codes("你好");
    // The codes are "onf" and "vnd": the first letter of one and the last letter of the other give
    // "od".
    EXPECT_THAT(std::vector<std::string>(codes.begin(), codes.end()), ElementsAre("od"));
}

TEST_F(RealKinds, AuxTableFileIsAKind7Container) {
    std::vector<dictionary::aux_code_table::AuxCodePair> rows{{"一", "a"}, {"丁", "ab"}, {"七", "ac"}};
    auto built = dictionary::aux_code_table::AuxCodeTable::build(rows);
    ASSERT_TRUE(built.ok());
    ASSERT_TRUE(built->write_container(path("codes/box.vt"), meta("box")).ok());
    // Plain text under the container's extension, used below to show that the content decides and
    // not the name.
    put("codes/text.vt", "一\ta\n");
    code_tables::AuxFolders folders;
    folders.user_codes = dir_ / "codes";
    config::AuxCodeConfig config;

    config.scheme = "box";
    auto tables = code_tables::load_aux_table(folders, config);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0]->entry_count(), 3u);

    // A table file has to be a container.
    config.scheme = "text";
    // An unreadable table gives an empty list, the same shape as having no table at all.
    EXPECT_TRUE(code_tables::load_aux_table(folders, config).empty());
}

TEST_F(RealKinds, CodeSchemeMergesItsCodeWords) {
    put("custom/schemes/mine/scheme.toml", "type = \"code\"");
    put("custom/schemes/mine/table.tsv", "工\ta\n式\taa\n");
    // The "# scheme: mine" line ties the word file to the scheme; the file's own name plays no
    // part.
    put("custom/code_dicts/x.tsv", "# scheme: mine\n工式\taaaa\t9\n");
    put("custom/code_dicts/y.tsv", "# scheme: mine\n词\n");

    auto entry = code_schemes::find("mine", dir_ / "custom", std::nullopt);
    ASSERT_TRUE(entry.has_value());
    // Both files are listed, including the one with a bad line, because entries are first parsed
    // when the scheme is loaded.
    ASSERT_EQ(entry->code_dicts.size(), 2u);
    auto loaded = code_schemes::entry::load(*entry);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    // Two rows from table.tsv and one from x.tsv. The bad y.tsv costs only its own words and does
    // not make the scheme fail.
    EXPECT_EQ(loaded->table->entry_count(), 3u);
    EXPECT_THAT(log_text(), HasSubstr("error=line 2: missing code"));
    const auto* real = dynamic_cast<const scheme::RealCodeTable*>(loaded->table.get());
    ASSERT_NE(real, nullptr);
    // This code occurs only in x.tsv, so a match proves that the words went into the same table.
    auto matches = real->get().lookup("aaaa", 5);
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_EQ(matches[0].word, "工式");
}

TEST_F(RealKinds, SingleFileCodeSchemeIsAKind8Container) {
    ASSERT_TRUE(
        dictionary::code_table::write_container(path("builtin/wubi86.vt"), "工\ta\n式\taaad\n", meta(" 五笔 86 ")).ok());
    auto entry = code_schemes::read_table_file(dir_ / "builtin/wubi86.vt");
    ASSERT_TRUE(entry.has_value());
    // Outer spaces of the stored name are trimmed and the inner one is kept.
    EXPECT_EQ(entry->name, "五笔 86");
    EXPECT_EQ(entry->meta.license, "CC0");
    auto loaded = code_schemes::entry::load(*entry);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    // The key differs from the file stem: wubi86 is loaded under "wubi".
    EXPECT_EQ(loaded->scheme_key, "wubi");
    EXPECT_EQ(loaded->table->entry_count(), 2u);

    // A container of another kind is refused.
    auto list = dictionary::word_list::WordList::parse_text("a\tb\n");
    ASSERT_TRUE(list.ok());
    ASSERT_TRUE(list->write_container(path("builtin/other.vt"), meta("x")).ok());
    EXPECT_FALSE(code_schemes::read_table_file(dir_ / "builtin/other.vt").has_value());
    EXPECT_THAT(log_text(), HasSubstr("code scheme table unreadable, skipped"));
}

// What lies in a scanned folder and is no regular file (a FIFO would block
// the open, a link to /dev/zero would be read without end) is skipped at
// once, and said; what is beside it still loads.
TEST_F(RealKinds, ScansPassOverFifosAndDevicesAndSaySo) {
    const fs::path fifo_dict = path("dicts/blocked.vt");
    const fs::path zero_dict = path("dicts/endless.tsv");
    const fs::path fifo_code = path("codes/blocked.vt");
    const fs::path fifo_scheme = path("builtin/blocked.vt");
    const fs::path zero_words = path("custom/code_dicts/endless.tsv");
    // Opening a FIFO for reading blocks until a writer appears, and none ever does here. If the
    // type check were lost, the test would hang instead of reporting a failed expectation.
    for (const fs::path& p : {fifo_dict, fifo_code, fifo_scheme}) ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0) << p;
    for (const fs::path& p : {zero_dict, zero_words}) fs::create_symlink("/dev/zero", p);
    put("dicts/good.tsv", "成语\tcheng yu\n");

    const auto found = extra_dictionaries::scan_dir(dir_ / "dicts");
    // The regular file beside the two special ones is still found, so skipping does not end the
    // scan.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].id, "good");
    EXPECT_TRUE(code_tables::scan(dir_ / "codes").empty());
    EXPECT_FALSE(code_schemes::read_table_file(fifo_scheme).has_value());
    EXPECT_TRUE(code_schemes::list_code_dicts(dir_ / "custom" / "code_dicts").empty());
    // Each skipped path must be named in the log; an empty result alone would not tell the user
    // which file was ignored.
    for (const fs::path& p : {fifo_dict, zero_dict, fifo_code, fifo_scheme, zero_words}) {
        EXPECT_THAT(log_text(), HasSubstr("不是普通文件，跳过 path=" + p.string()));
    }
    // Opened by name all the same, they are refused as well, at once.
    EXPECT_FALSE(extra_dictionaries::open_dictionary_file(fifo_dict));
    EXPECT_FALSE(extra_dictionaries::open_dictionary_file(zero_dict));
}

}  // namespace
}  // namespace veltrana::platform::testing
