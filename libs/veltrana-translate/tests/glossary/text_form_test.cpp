/*
 * Checks the glossary built from tab-separated text, from the single sense field up to whole
 * lookups. Text goes through Glossary::from_tsv, and the tests then ask for words and compare the
 * senses, or compare the error when a line is refused. The remaining tests pin the error texts,
 * the path of the glossary file for a language, and how a glossary behaves when it is used through
 * the translator interface.
 */
#include "veltrana-translate/glossary.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace veltrana::translate {
namespace {

using core::PartOfSpeech;

struct SenseCase {
    std::string field;
    std::optional<PartOfSpeech> part;
    std::string text;
    std::optional<std::string> reading;
};

TEST(SenseField, LabelTextAndReading) {
    // A label is split off only when it is a known one, so "etc." stays in the text. A bar with
    // nothing but blanks after it gives no reading and is kept in the text. Blanks around both
    // parts go: "v.  run  | hashiru " yields "run" and "hashiru".
    const std::vector<SenseCase> cases = {
        {"n. apple|ringo", PartOfSpeech::Noun, "apple", "ringo"},
        {"apple", std::nullopt, "apple", std::nullopt},
        {"etc. and so on", std::nullopt, "etc. and so on", std::nullopt},
        {"apple|", std::nullopt, "apple|", std::nullopt},
        {"apple|   ", std::nullopt, "apple|   ", std::nullopt},
        {"noun. thing", PartOfSpeech::Noun, "thing", std::nullopt},
        {"v.  run  | hashiru ", PartOfSpeech::Verb, "run", "hashiru"},
    };
    for (const SenseCase& c : cases) {
        SCOPED_TRACE(c.field);
        const Sense sense = glossary::parse_sense_field(c.field);
        EXPECT_EQ(sense.part_of_speech, c.part);
        EXPECT_EQ(sense.text, c.text);
        EXPECT_EQ(sense.reading, c.reading);
    }
}

TEST(TextGlossary, KeepsTheFirstTwoNonEmptySenses) {
    // Empty fields do not use up the two places: x and y are kept, and z is the one dropped.
    auto g = Glossary::from_tsv(Language::English, "word\t\t\tn. x\tv. y\tz\n");
    ASSERT_TRUE(g) << g.error().to_string();
    auto t = g->lookup("word");
    ASSERT_TRUE(t);
    ASSERT_EQ(t->senses.size(), 2u);
    EXPECT_EQ(t->senses[0].text, "x");
    EXPECT_EQ(t->senses[0].part_of_speech, PartOfSpeech::Noun);
    EXPECT_EQ(t->senses[1].text, "y");
    EXPECT_EQ(t->senses[1].part_of_speech, PartOfSpeech::Verb);
    EXPECT_EQ(t->language, Language::English);
}

TEST(TextGlossary, LinesWithoutSensesFailWithTheirNumber) {
    const std::vector<std::pair<std::string, std::size_t>> cases = {
        {"# comment\n\nlonely\n", 3},
        {"a\tb\nword\t \t\n", 2},
        {"a\tb\r\n\r\n#x\r\nword\n", 4},
    };
    for (const auto& [text, line] : cases) {
        SCOPED_TRACE(text);
        auto g = Glossary::from_tsv(Language::English, text);
        ASSERT_FALSE(g);
        EXPECT_EQ(g.error().kind(), GlossaryError::Kind::Line);
        EXPECT_EQ(g.error().to_string(), "line " + std::to_string(line) + ": missing senses");
    }
}

TEST(TextGlossary, TrimmingLaterLinesAndCase) {
    // The later "w" line replaces the earlier one, so four lines make three entries. U+3000, the
    // ideographic space, is trimmed like a blank.
    auto g = Glossary::from_tsv(Language::English, "\tfirst\tsecond\nw\told\nw\tnew\n\u3000pad\tx\u3000\n");
    ASSERT_TRUE(g) << g.error().to_string();
    // A leading TAB is trimmed away, so the first sense field is the word.
    ASSERT_TRUE(g->lookup("first"));
    EXPECT_EQ(g->lookup("first")->senses[0].text, "second");
    EXPECT_EQ(g->lookup("w")->senses[0].text, "new");
    EXPECT_EQ(g->lookup("pad")->senses[0].text, "x");
    EXPECT_FALSE(g->lookup("W"));
    EXPECT_EQ(g->entry_count(), 3u);
    EXPECT_EQ(g->language(), Language::English);
}

TEST(GlossaryError, DisplayTexts) {
    EXPECT_EQ(GlossaryError::io("gone").to_string(), "failed to read glossary: gone");
    EXPECT_EQ(GlossaryError::format("bad").to_string(), "glossary file: bad");
    EXPECT_EQ(GlossaryError::corrupt("x").to_string(), "corrupt glossary file: x");
}

TEST(GlossaryPath, FolderAndFileName) {
    EXPECT_EQ(glossary::glossary_path("/d", Language::English), std::filesystem::path("/d/glossaries/glossary-en.vt"));
    EXPECT_EQ(glossary::glossary_path("/d", Language::German), std::filesystem::path("/d/glossaries/glossary-de.vt"));
}

TEST(GlossaryAsTranslator, DropsEditsAndSavesNothing) {
    auto g = Glossary::from_tsv(Language::Japanese, "a\tb\n");
    ASSERT_TRUE(g);
    core::engine::Translator& t = *g;
    // The language matches the glossary's own, so a mismatch cannot be why the edit is dropped.
    t.set_personal_entries("c", Translation{Language::Japanese, {Sense{std::nullopt, "d", {}, {}, false}}});
    EXPECT_TRUE(t.save_personal_entries());
    EXPECT_FALSE(t.lookup("c"));
    EXPECT_EQ(t.language(), Language::Japanese);
}

}  // namespace
}  // namespace veltrana::translate
