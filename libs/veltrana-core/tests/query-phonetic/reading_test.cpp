/*
 * Checks how the tones of a run of characters are found, at two levels. The Readings tests call
 * lookup_readings with small dictionaries parsed from text and compare tone numbers, while the
 * ReadingDisplay tests pass candidates to reading_of and compare syllables with tone marks. The
 * second group also depends on a character tone table that is installed outside the engine, so its
 * fixture installs the table before each test and removes it afterwards.
 */
#include "veltrana-core/engine/engine.hpp"
#include "veltrana-core/engine/reading.hpp"
#include "veltrana-core/zhuyin/tone.hpp"

#include "veltrana-dictionary/dictionary.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace veltrana::core::test {
namespace {

using dictionary::Dictionary;
using engine::reading::lookup_readings;
using engine::reading::RunTones;

Dictionary parse(std::string_view text) {
    // Bad text records a test failure but still yields an empty dictionary, so a failed result is
    // never dereferenced.
    auto d = Dictionary::parse_text(text);
    EXPECT_TRUE(d.ok());
    return d.ok() ? std::move(*d) : Dictionary();
}

class Readings : public ::testing::Test {
protected:
    // 银行 without tones, 行长 with; 一二三四五六 six toned syllables.
    Dictionary main = parse(
        "银行\tyin hang\t50\n"
        "行长\thang2 zhang3\t40\n"
        "航长\thang zhang\t90\n"
        "一二三四五六\tyi1 er4 san1 si4 wu3 liu4\t1\n"
        "长大\tzhang3 da4\t30\n");
    // Both words are also in main: 银行 gains tones here, and 长大 gets different ones, so results
    // show which dictionary supplied them.
    Dictionary extra = parse(
        "银行\tyin2 hang2\t10\n"
        "长大\tzhang4 da1\t10\n");

    // The run is half-open: 0, 2 covers the first two characters. Dictionaries go in as pointers,
    // so a test can change their order without copying them.
    std::optional<RunTones> lookup(const std::u32string& chars, std::vector<std::string> syllables,
                                   std::size_t start, std::size_t end,
                                   std::vector<const Dictionary*> dictionaries) {
        return lookup_readings(chars, start, syllables, dictionaries, end);
    }
};

TEST_F(Readings, UntonedEntryGivesZerosUnlessALaterOneHasTones) {
    const std::u32string chars = U"银行长";
    const std::vector<std::string> syllables{"yin", "hang", "zhang"};
    // Zeros mean the word was found without tones; a word that is not found gives nullopt instead.
    EXPECT_EQ(lookup(chars, syllables, 0, 2, {&main}), (RunTones{2, {0, 0}}));
    EXPECT_EQ(lookup(chars, syllables, 0, 2, {&main, &extra}), (RunTones{2, {2, 2}}));
}

// 航长 has the larger number, 90 against 40, and no tones, so matching by syllables alone could give
// zeros instead of {2, 3}.
TEST_F(Readings, OnlyTheSameWordCounts) {
    // 航长 shares the syllables hang zhang but is another word.
    EXPECT_EQ(lookup(U"行长", {"hang", "zhang"}, 0, 2, {&main}), (RunTones{2, {2, 3}}));
    EXPECT_EQ(lookup(U"杭长", {"hang", "zhang"}, 0, 2, {&main}), std::nullopt);
}

// The dictionary stores the tones of words longer than five syllables as
// digits, so all six come back.
TEST_F(Readings, SixCharactersKeepTheirTones) {
    const std::u32string chars = U"一二三四五六";
    const std::vector<std::string> syllables{"yi", "er", "san", "si", "wu", "liu"};
    EXPECT_EQ(lookup(chars, syllables, 0, 6, {&main}), (RunTones{6, {1, 4, 1, 4, 3, 4}}));
}

TEST_F(Readings, FirstDictionaryWithTonesWins) {
    EXPECT_EQ(lookup(U"长大", {"zhang", "da"}, 0, 2, {&main, &extra}), (RunTones{2, {3, 4}}));
    EXPECT_EQ(lookup(U"长大", {"zhang", "da"}, 0, 2, {&extra, &main}), (RunTones{2, {4, 1}}));
}

TEST_F(Readings, RunOutsideTheCandidateGivesNone) {
    const std::u32string chars = U"银行";
    // An empty run, then an end past the last character, then fewer syllables than the run needs.
    EXPECT_EQ(lookup(chars, {"yin", "hang"}, 1, 1, {&main}), std::nullopt);
    EXPECT_EQ(lookup(chars, {"yin", "hang"}, 0, 3, {&main}), std::nullopt);
    EXPECT_EQ(lookup(chars, {"yin"}, 0, 2, {&main}), std::nullopt);
}

class ReadingDisplay : public ::testing::Test {
protected:
    ReadingDisplay() : engine(parse("银行\tyin hang\t50\n行长\thang2 zhang3\t40\n")) {
        engine.show_tones = true;
        // 行 and 长 each list another reading first, so getting háng and zhǎng proves that the
        // candidate's syllable selects the reading.
        zhuyin::tone::install_table(std::make_shared<const zhuyin::tone::ToneTable>(
            zhuyin::tone::load_table("银\tyin2\r\n行\txing2 hang2\r\n长\tchang2 zhang3\r\n")));
    }
    ~ReadingDisplay() override { zhuyin::tone::install_table(nullptr); }

    static Candidate candidate(std::string text, std::vector<std::string> syllables,
                               CandidateKind kind = CandidateKind::Chinese) {
        Candidate c;
        c.kind = kind;
        c.text = std::move(text);
        c.syllables = SyllableList(syllables);
        return c;
    }

    // The member shares its name with a namespace. engine::reading still compiles because lookup
    // before :: ignores variables.
    engine::Engine engine;
};

TEST_F(ReadingDisplay, UntonedWordTakesTheWholeRunFromTheCharacterTable) {
    // 银行 is found without tones, so 行长 (which has tones) is never tried:
    // all three characters take the table's tones.
    EXPECT_EQ(engine::reading::reading_of(engine, candidate("银行长", {"yin", "hang", "zhang"})),
              (std::vector<std::string>{"yín", "háng", "zhǎng"}));
    // A word's own tones win over the table's.
    EXPECT_EQ(engine::reading::reading_of(engine, candidate("行长", {"hang", "zhang"}, CandidateKind::Sentence)),
              (std::vector<std::string>{"háng", "zhǎng"}));
}

TEST_F(ReadingDisplay, OnlyForToneDisplayAndMatchingSyllables) {
    EXPECT_EQ(engine::reading::reading_of(engine, candidate("银行", {"yin"})), std::nullopt);
    EXPECT_EQ(engine::reading::reading_of(engine, candidate("银行", {"yin", "hang"}, CandidateKind::English)),
              std::nullopt);
    EXPECT_EQ(engine::reading::reading_of(engine, candidate("", {})), std::nullopt);
    // Kept last because the flag stays off for the rest of the test; the same candidate shape has
    // a reading when it is on.
    engine.show_tones = false;
    EXPECT_EQ(engine::reading::reading_of(engine, candidate("银行", {"yin", "hang"})), std::nullopt);
}

}  // namespace
}  // namespace veltrana::core::test
