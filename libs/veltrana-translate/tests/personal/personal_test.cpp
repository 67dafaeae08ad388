/*
 * Checks the user's own glossary, its layering over the shipped one, and the word level table.
 * Personal entries are set in memory, which marks the glossary dirty, and saving writes them as
 * text that the tests compare byte for byte or open again. Other tests use files that cannot be
 * read, written or fully parsed, and look at the captured log for the warnings. LayeredTranslator
 * takes over both glossaries, so those tests reach the personal one through it afterwards.
 */
#include "veltrana-translate/layered_translator.hpp"
#include "veltrana-translate/level_table.hpp"
#include "veltrana-translate/personal_glossary.hpp"

#include "veltrana-base/log/capture.hpp"
#include "veltrana-testing/scratch.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace veltrana::translate {
namespace {

namespace fs = std::filesystem;
using core::PartOfSpeech;
using ::testing::HasSubstr;

Sense sense(std::string text, std::optional<PartOfSpeech> part = std::nullopt,
            std::optional<std::string> reading = std::nullopt) {
    return Sense{part, std::move(text), std::move(reading), std::nullopt, false};
}

// Carries the language the Japanese glossaries here expect; set refuses a translation in another
// one.
Translation ja(std::vector<Sense> senses) { return Translation{Language::Japanese, std::move(senses)}; }

// The doubled backslash puts a backslash and the letter t into the file's heading, not a TAB.
const std::string ja_header =
    "# 岚栖个人释义表（ja）：释义兜底从云端写来的，格式同随包释义表，可手改。词\\t[词性. ]译词[|读音]\n";

TEST(PersonalGlossary, RefusedEditsChangeNothing) {
    PersonalGlossary p(Language::Japanese);
    // Each edit has one reason to be refused: another language, no senses, a sense of blanks only,
    // a word of blanks only.
    p.set("苹果", Translation{Language::English, {sense("apple")}});
    p.set("苹果", ja({}));
    p.set("苹果", ja({sense(" \t ")}));
    p.set("\n", ja({sense("x")}));
    EXPECT_FALSE(p.dirty());
    EXPECT_EQ(p.entry_count(), 0u);
    // With nothing to write and no path, saving still succeeds.
    EXPECT_TRUE(p.save());
}

TEST(PersonalGlossary, SavesInByteOrderAndReadsBack) {
    testing::ScratchDir dir;
    const fs::path path = dir / personal_glossary_file(Language::Japanese);
    EXPECT_EQ(path.filename(), "user-glossary-ja.tsv");
    PersonalGlossary p = PersonalGlossary::open(Language::Japanese, path);
    ASSERT_EQ(p.path(), path);
    // Words are set in the reverse of the saved order, so the file shows sorting by bytes: "a" is
    // 0x61, "b" is 0x62 and "苹" starts with 0xE8.
    p.set("苹果", ja({sense("りんご", PartOfSpeech::Noun, "ringo"), sense("林檎")}));
    p.set("b", ja({sense("ビー")}));
    // Only the first two senses reach the file.
    p.set("a", ja({sense("エー", std::nullopt, "ee"), sense("x"), sense("dropped")}));
    EXPECT_TRUE(p.dirty());
    ASSERT_TRUE(p.save());
    EXPECT_FALSE(p.dirty());
    EXPECT_EQ(testing::read_text(path), ja_header + "a\tエー|ee\tx\nb\tビー\n苹果\tn. りんご|ringo\t林檎\n");

    PersonalGlossary back = PersonalGlossary::open(Language::Japanese, path);
    EXPECT_EQ(back.entry_count(), 3u);
    auto apple = back.get("苹果");
    ASSERT_TRUE(apple);
    EXPECT_EQ(apple->senses[0].part_of_speech, PartOfSpeech::Noun);
    EXPECT_EQ(apple->senses[0].text, "りんご");
    EXPECT_EQ(apple->senses[0].reading, "ringo");
    EXPECT_EQ(apple->senses[1].text, "林檎");
    EXPECT_FALSE(back.dirty());
}

TEST(PersonalGlossary, ForgedRepliesCannotBreakLines) {
    testing::ScratchDir dir;
    const fs::path path = dir / "user-glossary-ja.tsv";
    PersonalGlossary p = PersonalGlossary::open(Language::Japanese, path);
    // The literals are split because "e" and "f" are hex digits and would otherwise join the
    // escape before them. The bytes C2 85 are U+0085, a line break in Unicode. In the text the bar
    // becomes a full-width one and every control character a space. The reading may keep its bar,
    // since a field is divided at its first bar: "…f|r|s" reads back as the reading "r|s".
    p.set("词\n伪造\t行", ja({sense("a|b\tc\nd\x7f" "e\xc2\x85" "f", std::nullopt, "r|s\r\n")}));
    ASSERT_TRUE(p.save());
    const std::string text = testing::read_text(path);
    EXPECT_EQ(text, ja_header + "词 伪造 行\ta｜b c d e f|r|s\n");
    PersonalGlossary back = PersonalGlossary::open(Language::Japanese, path);
    EXPECT_EQ(back.entry_count(), 1u);
    auto t = back.get("词 伪造 行");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->senses[0].text, "a｜b c d e f");
    EXPECT_EQ(t->senses[0].reading, "r|s");
}

TEST(PersonalGlossary, SkipsBadLinesWithAWarningEach) {
    // The capture has to be in place before load, which is when the warnings are logged.
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    PersonalGlossary p = PersonalGlossary::load(Language::English, "# h\na\tb\nlonely\nc\t\t\nd\te\n");
    EXPECT_EQ(p.entry_count(), 2u);
    EXPECT_TRUE(p.get("a"));
    EXPECT_TRUE(p.get("d"));
    const std::string log = capture.text();
    EXPECT_THAT(log, HasSubstr("个人释义表有坏行，跳过"));
    EXPECT_THAT(log, HasSubstr("line=3"));
    EXPECT_THAT(log, HasSubstr("line=4"));
}

TEST(PersonalGlossary, UnreadableFileStaysInMemoryOnly) {
    testing::ScratchDir dir;
    const fs::path folder = dir / "user-glossary-en.tsv";
    fs::create_directories(folder);
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    // A folder cannot be read as a file, so the glossary holds no path. Saving then succeeds
    // without writing, and what stands there is left alone.
    PersonalGlossary p = PersonalGlossary::open(Language::English, folder);
    EXPECT_FALSE(p.path());
    p.set("w", Translation{Language::English, {sense("x")}});
    EXPECT_TRUE(p.save());
    EXPECT_TRUE(fs::is_directory(folder));
}

TEST(PersonalGlossary, FailedSaveKeepsTheEditsForTheNextOne) {
    testing::ScratchDir dir;
    const fs::path path = dir / "user-glossary-en.tsv";
    PersonalGlossary p = PersonalGlossary::open(Language::English, path);
    // The path is kept for a file that does not exist yet. The folder must be made only after
    // opening, or the path would be dropped as in the test above.
    ASSERT_TRUE(p.path());
    // A folder in the file's place: the write is refused.
    fs::create_directories(path / "inside");
    p.set("w", Translation{Language::English, {sense("x")}});
    LayeredTranslator layered(Glossary(Language::English), std::move(p));
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    EXPECT_FALSE(layered.save_personal_entries());
    EXPECT_THAT(capture.text(), HasSubstr("个人释义表保存失败"));
    EXPECT_TRUE(layered.personal().dirty());
    fs::remove_all(path);
    // No edit is made in between: the entry from the failed save is still held and is written now.
    EXPECT_TRUE(layered.save_personal_entries());
    EXPECT_FALSE(layered.personal().dirty());
    EXPECT_TRUE(fs::exists(path));
}

TEST(LayeredTranslator, PersonalEntriesWin) {
    auto shipped = Glossary::from_tsv(Language::English, "both\tshipped\nonly\tshipped only\n");
    ASSERT_TRUE(shipped);
    PersonalGlossary personal = PersonalGlossary::load(Language::English, "both\tmine\n");
    LayeredTranslator t(std::move(*shipped), std::move(personal));
    EXPECT_EQ(t.lookup("both")->senses[0].text, "mine");
    EXPECT_EQ(t.lookup("only")->senses[0].text, "shipped only");
    EXPECT_FALSE(t.lookup("neither"));
    EXPECT_EQ(t.language(), Language::English);
    // The edit lands in the personal layer, which is asked first, and so hides the shipped sense
    // at once without a save.
    t.set_personal_entries("only", Translation{Language::English, {sense("edited")}});
    EXPECT_EQ(t.lookup("only")->senses[0].text, "edited");
}

TEST(LevelTable, LowerCaseAndJapaneseStems) {
    LevelTable table;
    table.levels = {"N5", "N4"};
    table.level_sizes = {3, 1};
    // Each word maps to an index into levels, and level_of returns that index: "APPLE" is lowered
    // to "apple" and gives 0, "勉強する" loses "する" and gives 1. The empty key is there for "する"
    // itself, of which nothing is left once the ending is taken off.
    table.words = {{"apple", 0}, {"勉強", 1}, {"静か", 0}, {"", 1}};
    EXPECT_EQ(table.level_of("Apple"), 0u);
    EXPECT_EQ(table.level_of("APPLE"), 0u);
    EXPECT_EQ(table.level_of("勉強する"), 1u);
    EXPECT_EQ(table.level_of("静かな"), 0u);
    EXPECT_EQ(table.level_of("静かだ"), 0u);
    EXPECT_EQ(table.level_of("する"), 1u);
    EXPECT_FALSE(table.level_of("pear"));
    EXPECT_FALSE(LevelTable{}.level_of("apple"));
}

}  // namespace
}  // namespace veltrana::translate
