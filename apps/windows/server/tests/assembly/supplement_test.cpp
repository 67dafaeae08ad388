#include "assembly/supplement.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

namespace veltrana::server::supplement {
namespace {

class VectorWords final : public WordSource {
public:
    explicit VectorWords(std::vector<Candidate> words) : words_(std::move(words)) {}
    std::uint32_t word_count() const override { return static_cast<std::uint32_t>(words_.size()); }
    std::string_view word(std::uint32_t i) const override { return words_[i].word; }
    double score(std::uint32_t i) const override { return words_[i].score; }

private:
    std::vector<Candidate> words_;
};

// Two-character words made of distinct characters from one block, so that
// none splits into the others.
std::string han(std::uint32_t index) {
    std::string out;
    auto put = [&](char32_t c) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    };
    put(0x4E00 + 2 * index);
    put(0x4E01 + 2 * index);
    return out;
}

TEST(Supplement, CandidatesAreTwoToEightHanCharacters) {
    const VectorWords words({{"中文", 1}, {"中", 2}, {"abc", 3}, {"中文字典中文字典", 4}, {"中文字典中文字典中", 5},
                             {std::string("\xE4\xB8"), 6}, {"中a", 7},
                             // The block's edges (U+3400, U+4DBF, U+9FFF) and just past them.
                             {"\xE3\x90\x80\xE4\xB6\xBF", 8}, {"中\xE9\xBF\xBF", 9}, {"中\xE3\x8F\xBF", 10},
                             {"中\xE4\xB7\x80", 11}, {"中\xEA\x80\x80", 12}, {"中\xE4\x41\x80", 13},
                             {"中文\xE4\xB8", 14}, {"中，", 15}});
    const auto candidates = collect_candidates(words);
    ASSERT_EQ(candidates.size(), 4u);
    EXPECT_EQ(candidates[0].word, "中文");
    EXPECT_EQ(candidates[1].score, 4);
    EXPECT_EQ(candidates[2].score, 8);
    EXPECT_EQ(candidates[3].score, 9);
}

TEST(Supplement, ComposedWordsSplitIntoKnownWordsOfTwoOrMore) {
    const Known known{"中文", "字典", "中"};
    EXPECT_TRUE(is_composed("中文字典", known));
    EXPECT_FALSE(is_composed("中文字", known));  // a single character is no piece
    EXPECT_FALSE(is_composed("中", known));
    EXPECT_FALSE(is_composed("中文字典", Known{}));
}

TEST(Supplement, ReadingsKeepSyllablesWithAQuarterOfTheWeight) {
    CharReadings readings;
    readings["行"] = {{"xing", 75}, {"hang", 25}};
    readings["人"] = {{"ren", 76}, {"yin", 24}};
    EXPECT_EQ(readings_of("行", readings), (std::vector<std::string>{"xing", "hang"}));
    EXPECT_EQ(readings_of("人", readings), (std::vector<std::string>{"ren"}));
    EXPECT_EQ(readings_of("行人", readings), (std::vector<std::string>{"xing ren", "hang ren"}));
    EXPECT_TRUE(readings_of("行走", readings).empty());

    // Four characters of two readings each give the first four combinations.
    readings["银"] = {{"a", 1}, {"b", 1}};
    const auto four = readings_of("银银银银", readings);
    EXPECT_EQ(four, (std::vector<std::string>{"a a a a", "a a a b", "a a b a", "a a b b"}));
}

TEST(Supplement, FrequenciesAreClamped) {
    EXPECT_EQ(frequency_of({.intercept = -10, .slope = 0}, 0), 1u);
    EXPECT_EQ(frequency_of({.intercept = 100, .slope = 0}, 0), 4294967295u);
    EXPECT_EQ(frequency_of({.intercept = 0, .slope = 1}, std::log(41.6)), 42u);
}

// A main dictionary holding `overlap` of the list's words, and one more
// list word that only its characters' readings can spell.
struct Fixture {
    Dictionary main;
    std::vector<Candidate> words;
};

// Letters only: a digit in a reading would be taken for a tone.
std::string syllable(char first, std::uint32_t i) {
    return std::string{first, static_cast<char>('a' + i % 26), static_cast<char>('a' + i / 26)};
}

Fixture fixture(std::uint32_t overlap) {
    std::string text;
    Fixture f;
    for (std::uint32_t i = 0; i < overlap; ++i) {
        const std::uint32_t freq = 10 + i;
        text += han(i) + "\t" + syllable('x', i) + " " + syllable('y', i) + "\t" + std::to_string(freq) + "\n";
        f.words.push_back({han(i), std::log(static_cast<double>(freq))});
    }
    // 丁 (U+4E01) and 丂 (U+4E02) read as yaa and xba through the words above.
    f.words.push_back({"丁丂", std::log(100.0)});
    f.main = std::move(*Dictionary::parse_text(text));
    return f;
}

TEST(Supplement, NinetyNineOverlappingWordsGiveNothing) {
    const Fixture f = fixture(99);
    const Dictionary* list[] = {&f.main};
    auto built = build_from_word_list(VectorWords(f.words), list);
    ASSERT_TRUE(built);
    EXPECT_EQ(built->slot_count(), 0u);
}

TEST(Supplement, AHundredOverlappingWordsFitALineAndAddTheNewWord) {
    const Fixture f = fixture(100);
    const Dictionary* list[] = {&f.main};
    auto built = build_from_word_list(VectorWords(f.words), list);
    ASSERT_TRUE(built);
    ASSERT_EQ(built->slot_count(), 1u);
    const auto entry = *built->entries().begin();
    EXPECT_EQ(built->word_text(entry.slot), "丁丂");
    EXPECT_EQ(entry.key, "yaa xba");
    EXPECT_EQ(entry.slot.frequency, 100u);
}

// A word any of the dictionaries lists is no new word, whichever holds it,
// also where the source names it twice.
TEST(Supplement, WordsListedInAnyDictionaryAddNothing) {
    const Fixture f = fixture(100);
    const Dictionary holder = std::move(*Dictionary::parse_text("丁丂\tyaa xba\t3\n"));
    const Dictionary other = std::move(*Dictionary::parse_text("丂丁\txba yaa\t3\n"));
    std::vector<Candidate> twice = f.words;
    twice.push_back(twice.back());
    struct Case {
        const char* name;
        std::vector<Candidate> words;
        std::vector<const Dictionary*> dictionaries;
        std::size_t added;
    };
    const Case cases[] = {
        {"listed in the second dictionary", f.words, {&f.main, &holder}, 0},
        {"listed in the first of three", f.words, {&holder, &other, &f.main}, 0},
        {"named twice by the source", twice, {&f.main, &holder}, 0},
        {"listed nowhere", f.words, {&f.main, &other}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto built = build_from_word_list(VectorWords(c.words), c.dictionaries);
        ASSERT_TRUE(built);
        EXPECT_EQ(built->slot_count(), c.added);
    }
}

TEST(Supplement, NoDictionariesGiveAnEmptySupplement) {
    auto built = build_from_word_list(VectorWords({{"中文", 1}}), {});
    ASSERT_TRUE(built);
    EXPECT_EQ(built->slot_count(), 0u);
}

}  // namespace
}  // namespace veltrana::server::supplement
