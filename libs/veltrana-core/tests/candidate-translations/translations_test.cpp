/*
 * Builds an engine with two in-memory translators, runs attach_translations over small candidate
 * lists and reads back what each candidate was given. The Chinese-language table is set as the
 * glossary and answers English words; the English-language table is set as the learning translator
 * and answers Chinese words. The tests then add a vocabulary book or a pronunciation list to the
 * same engine and check the freshness and pronunciation of single senses. Results are written into
 * the list passed in; the return value holds just the counts.
 */
#include "veltrana-core/engine/engine.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace veltrana::core::engine {
namespace {

using veltrana::dictionary::Dictionary;
using veltrana::dictionary::word_list::WordList;

// Keys are matched byte for byte, with no change of case and no trimming, so whatever normalising
// a lookup needs has to happen in the engine. An unknown key gives nullopt, which is not the same
// as a Translation without senses.
class TableTranslator final : public Translator {
public:
    TableTranslator(Language language, std::map<std::string, std::vector<std::string>> senses)
        : language_(language), senses_(std::move(senses)) {}
    std::optional<Language> language() const override { return language_; }
    std::optional<Translation> lookup(std::string_view key) const override {
        auto found = senses_.find(std::string(key));
        if (found == senses_.end()) return std::nullopt;
        Translation t;
        t.language = language_;
        for (const std::string& s : found->second) t.senses.push_back(Sense{std::nullopt, s, std::nullopt, std::nullopt, false});
        return t;
    }

private:
    Language language_;
    std::map<std::string, std::vector<std::string>> senses_;
};

// Puts the two senses of 你好 on different sides of the freshness limit: "hi" has 5 rounds, "hello "
// falls to the default of 1.
class SeenBook final : public VocabularyRecorder {
public:
    std::uint32_t seen_rounds(std::uint8_t, std::string_view word) const override { return word == "hi" ? 5 : 1; }
};

Candidate make(std::string text, CandidateKind kind) {
    Candidate c;
    c.text = std::move(text);
    c.kind = kind;
    return c;
}

Engine translating_engine() {
    Engine e = Engine::create(Dictionary());
    e.set_glossary(std::make_unique<TableTranslator>(Language::Chinese,
                                                     std::map<std::string, std::vector<std::string>>{{"happy", {"快乐"}}}));
    e.set_learning_translator(std::make_unique<TableTranslator>(
        Language::English, std::map<std::string, std::vector<std::string>>{{"你好", {"hello ", "hi"}}, {"软件", {"software"}}}));
    return e;
}

TEST(CandidateTranslations, EachKindFindsItsTranslation) {
    Engine e = translating_engine();
    // "Happy" is capitalised while the glossary holds "happy": it is found because the engine
    // folds the case first. 无 is in neither table.
    std::vector<Candidate> list = {make("你好", CandidateKind::Chinese), make("Happy", CandidateKind::English),
                                   make("你好", CandidateKind::Custom), make("无", CandidateKind::Chinese)};
    // An empty translation is set beforehand to show that a Custom candidate loses what it had,
    // though its text 你好 has an entry.
    list[2].translation = Translation{};
    const TranslationCount count = e.attach_translations(list);
    EXPECT_EQ(count.candidates, 4u);
    EXPECT_EQ(count.translated, 2u);
    ASSERT_TRUE(list[0].translation);
    EXPECT_EQ(list[0].translation->senses[0].text, "hello ");
    // The do-nothing vocabulary book has seen everything.
    EXPECT_FALSE(list[0].translation->senses[0].fresh);
    ASSERT_TRUE(list[1].translation);
    EXPECT_EQ(list[1].translation->senses[0].text, "快乐");
    EXPECT_FALSE(list[2].translation);
    EXPECT_FALSE(list[3].translation);
}

TEST(CandidateTranslations, RarelySeenSensesAreFresh) {
    Engine e = std::move(translating_engine()).with_vocabulary_book(std::make_unique<SeenBook>());
    std::vector<Candidate> list = {make("你好", CandidateKind::Chinese)};
    e.attach_translations(list);
    ASSERT_TRUE(list[0].translation);
    EXPECT_TRUE(list[0].translation->senses[0].fresh);
    EXPECT_FALSE(list[0].translation->senses[1].fresh);
}

TEST(CandidateTranslations, EnglishSensesGetTheirPronunciation) {
    Engine e = translating_engine();
    e.show_english_pronunciation = true;
    // The row is keyed "hello" while the sense reads "hello " with a space at its end, so the two
    // must still meet. "hi" has no row and stays without a pronunciation.
    e.set_pronunciations(WordList::from_rows({{"hello", "həˈləʊ", 0}}, "too long", "pronunciations").value());
    std::vector<Candidate> list = {make("你好", CandidateKind::Chinese)};
    e.attach_translations(list);
    ASSERT_TRUE(list[0].translation);
    EXPECT_EQ(list[0].translation->senses[0].pronunciation, "həˈləʊ");
    EXPECT_FALSE(list[0].translation->senses[1].pronunciation);
}

}  // namespace
}  // namespace veltrana::core::engine
