#include "fixtures.hpp"

#include "veltrana-core/engine/engine.hpp"
#include "veltrana-core/engine/query/phonetic.hpp"

#include "veltrana-dictionary/aux_code_table.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace veltrana::core::test {
namespace {

using engine::Engine;
using engine::query::SchemeReading;
using engine::query::phonetic::Collaborators;
using engine::query::phonetic::collaborators;
using parser::PinyinParseError;

// Frequencies decide the order wherever the user's history does not.
constexpr std::string_view dictionary_text =
    "西\txi1\t1000\n"
    "喜\txi3\t800\n"
    "先\txian1\t900\n"
    "想\txiang3\t950\n"
    "小\txiao3\t2000\n"
    "西安\txi1 an1\t500\n"
    "你\tni3\t3000\n"
    "尼\tni2\t100\n"
    "你好\tni3 hao3\t2000\n"
    "拟好\tni3 hao3\t10\n"
    "好\thao3\t1000\n";

dictionary::Dictionary fixture_dictionary() {
    auto d = dictionary::Dictionary::parse_text(dictionary_text);
    EXPECT_TRUE(d.ok());
    return d.ok() ? std::move(*d) : dictionary::Dictionary();
}

std::vector<std::string> texts(const engine::query::QueryResult& result) {
    std::vector<std::string> out;
    for (const Candidate& c : result.candidates) out.push_back(c.text);
    return out;
}

Candidate english(std::string text) {
    Candidate c;
    c.kind = CandidateKind::English;
    c.text = std::move(text);
    return c;
}

// The n-th of 20,000 characters of the CJK block, for long generated lists.
std::string character(std::uint32_t n) {
    const char32_t c = U'\u4e00' + n % 20000;
    std::string out;
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
    return out;
}

// A dictionary of three letters: b with 3,000 words of one syllable and
// 3,000 of two, d with 300 and 3,000 (its longer words, in their order,
// into `longer_d` when given), g with 50 of one syllable; frequencies from
// 1 to `frequencies`, repeating.
std::string three_letters(std::uint32_t frequencies, std::vector<std::string>* longer_d = nullptr) {
    const std::vector<std::string> b{"ba", "bo", "bi"};
    std::string text;
    for (std::uint32_t i = 0; i < 3000; ++i) {
        const std::string frequency = std::to_string(1 + (i * 37) % frequencies);
        text += character(i) + "\t" + b[i % 3] + "\t" + frequency + "\n";
        text += character(i) + character(i * 7 + 11) + "\t" + b[i % 3] + " " + b[(i / 3) % 3] + "\t" + frequency + "\n";
        const std::string d = character(i + 5000) + character(i * 3 + 7);
        if (longer_d != nullptr) longer_d->push_back(d);
        text += d + "\tda " + b[i % 3] + "\t" + frequency + "\n";
        if (i % 10 == 0) text += character(i + 9000) + "\tda\t" + frequency + "\n";
        if (i % 60 == 0) text += character(i + 12000) + "\tge\t" + frequency + "\n";
    }
    return text;
}

shuangpin::KeySegment segment(std::string keys, std::string syllable) { return {std::move(keys), std::move(syllable), true}; }

class PhoneticQuery : public ::testing::Test {
protected:
    PhoneticQuery() : engine(fixture_dictionary()) {
        auto store = std::make_unique<ScriptedStore>();
        counts = &store->counts;
        scripted = store.get();
        engine.user_data = std::move(store);
        saved = collaborators();
        // The neighbours stay out unless a test scripts them.
        Collaborators& c = collaborators();
        c.english_tail = nullptr;
        c.correct_spelling = [this](Engine&, std::string_view text) {
            asked_corrections.emplace_back(text);
            return correction;
        };
        c.best_sentence_for_text = nullptr;
        c.path_score = nullptr;
        c.convert_with_spans = nullptr;
        c.english_words = nullptr;
        c.fill_extras = nullptr;
    }
    ~PhoneticQuery() override { collaborators() = saved; }

    base::Result<engine::query::QueryResult, PinyinParseError> run(std::string_view text) {
        engine.composition = {};
        for (char ch : text) engine.composition.insert_char(static_cast<char32_t>(ch));
        return engine::query::phonetic::query(engine, text, "", std::chrono::steady_clock::now());
    }

    // The three letters' lists (see three_letters) are those every record
    // kept gives.
    void expect_three_letters_whole(const std::string& label) {
        for (std::string_view typed : {"b", "d", "g"}) {
            auto [selected, whole] = selected_and_whole(typed);
            ASSERT_TRUE(selected.ok()) << label << " " << typed;
            ASSERT_TRUE(whole.ok()) << label << " " << typed;
            EXPECT_GE(whole->candidates.size(), typed == "g" ? 40u : 100u) << label << " " << typed;
            EXPECT_EQ(texts(*selected), texts(*whole)) << label << " " << typed;
        }
    }

    // The list of the typed text as the lookup gives it, then as it is when
    // every record is kept.
    std::pair<base::Result<engine::query::QueryResult, PinyinParseError>,
              base::Result<engine::query::QueryResult, PinyinParseError>>
    selected_and_whole(std::string_view typed) {
        engine.leading_words.borrow()->clear();
        auto selected = run(typed);
        const std::size_t keep = engine::query::phonetic::kept_records();
        engine::query::phonetic::kept_records() = 0;
        engine.leading_words.borrow()->clear();
        auto whole = run(typed);
        engine::query::phonetic::kept_records() = keep;
        return {std::move(selected), std::move(whole)};
    }

    Engine engine;
    ScriptedCounts* counts = nullptr;
    ScriptedStore* scripted = nullptr;
    Collaborators saved;
    std::vector<std::string> asked_corrections;
    std::optional<correction::Correction> correction;
};

TEST_F(PhoneticQuery, CompleteSyllableAlsoFindsLongerOnes) {
    // xi also finds xian, xiang and xiao, which rank after the entries read
    // xi; the longer word 西安 follows the whole-input words.
    auto result = run("xi");
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(texts(*result), (std::vector<std::string>{"西", "喜", "小", "想", "先", "西安"}));
    EXPECT_EQ(result->tail, "");
    EXPECT_TRUE(asked_corrections.empty());
    EXPECT_EQ(result->candidates[0].syllables, (std::vector<std::string>{"xi"}));
    EXPECT_EQ(result->candidates[5].syllables, (std::vector<std::string>{"xi", "an"}));
}

// The words of the leading syllables come from the engine's cache when an
// earlier keystroke looked them up; whichever runs it holds, the list is the
// one a query from nothing gives.
TEST_F(PhoneticQuery, LeadingWordsAreTheSameWhateverTheCacheHolds) {
    auto shown = [](const engine::query::QueryResult& result) {
        std::vector<std::pair<std::string, std::vector<std::string>>> out;
        for (const Candidate& c : result.candidates) out.emplace_back(c.text, c.syllables.to_vector());
        return out;
    };
    auto fresh = run("nihaoxi");
    ASSERT_TRUE(fresh.ok());
    EXPECT_GE(fresh->candidates.size(), 4u);
    for (const std::vector<std::string_view>& typed_before :
         std::vector<std::vector<std::string_view>>{{}, {"ni"}, {"nihao"}, {"nihaoxi"}}) {
        engine.leading_words.borrow()->clear();
        for (std::string_view text : typed_before) ASSERT_TRUE(run(text).ok());
        auto again = run("nihaoxi");
        ASSERT_TRUE(again.ok());
        EXPECT_EQ(shown(*again), shown(*fresh)) << typed_before.size();
    }
}

// Typed letter by letter, a path's lookup, and the walk of its leading runs
// the keystroke before did not look up, go on from where the previous key's
// walk stood before its last row; whatever was kept, with a backspace
// on the way and a dictionary put in place without a word to the frontiers'
// cache, the list is the one a lookup from nothing gives.
TEST_F(PhoneticQuery, ListsAreTheSameWhereTheLookupWentOnFromTheKeyBefore) {
    // Every word of up to three of the syllables: the ranges of the leading
    // syllables are too large to be scanned key by key.
    const std::vector<std::string> syllables{"ni", "hao", "xi", "an", "xian", "zhong", "guo", "ren", "shi", "jie"};
    auto dictionary_of = [&](std::uint32_t seed) {
        std::string text;
        std::uint32_t n = seed;
        auto add = [&](std::size_t length, const std::string& reading) {
            for (std::size_t i = 0; i < length; ++i) text += character(n++);
            text += "\t" + reading + "\t" + std::to_string(1 + n % 89) + "\n";
        };
        for (std::size_t a = 0; a < syllables.size(); ++a) {
            add(1, syllables[a]);
            for (std::size_t b = 0; b < syllables.size(); ++b) {
                const std::string two = syllables[a] + " " + syllables[b];
                add(2, two);
                for (std::size_t c = 0; c < syllables.size(); c += 1 + (a + b + seed) % 3) add(3, two + " " + syllables[c]);
            }
        }
        auto d = dictionary::Dictionary::parse_text(text);
        EXPECT_TRUE(d.ok());
        return d.ok() ? std::move(*d) : dictionary::Dictionary();
    };
    engine.main_dictionary = dictionary_of(0);
    auto shown = [](const engine::query::QueryResult& result) {
        std::vector<std::pair<std::string, std::vector<std::string>>> out;
        for (const Candidate& c : result.candidates) out.emplace_back(c.text, c.syllables.to_vector());
        return out;
    };
    // '<' takes the last letter back.
    const std::vector<std::string_view> typings{"nihaoxian", "zhongguorenshijie", "xianshix<jiean", "nihao<<haozh<xi"};
    std::size_t kept_after = 0;
    for (const std::string_view typing : typings) {
        std::string text;
        for (const char key : typing) {
            if (key == '<') {
                text.pop_back();
            } else {
                text.push_back(key);
            }
            auto resumed = run(text);
            ASSERT_TRUE(resumed.ok()) << text;
            kept_after += engine.path_frontiers.borrow()->frontiers.empty() ? 0 : 1;
            // The same query with no frontier and no leading words kept
            // (whose runs the walks go on from the frontiers to find); those
            // kept before come back for the next key.
            auto kept = std::exchange(engine.path_frontiers.borrow()->frontiers, {});
            engine::LeadingWordsCache kept_words;
            std::swap(static_cast<engine::LeadingWordsCache&>(*engine.leading_words.borrow()), kept_words);
            auto fresh = run(text);
            engine.path_frontiers.borrow()->frontiers = std::move(kept);
            std::swap(static_cast<engine::LeadingWordsCache&>(*engine.leading_words.borrow()), kept_words);
            ASSERT_TRUE(fresh.ok()) << text;
            EXPECT_GE(fresh->candidates.size(), 1u) << text;
            EXPECT_EQ(shown(*resumed), shown(*fresh)) << typing << ": " << text;
        }
        if (typing == typings[1]) {
            // The leading words' lists view the dictionary they came from.
            engine.main_dictionary = dictionary_of(7);
            engine.leading_words.borrow()->clear();
        }
    }
    EXPECT_GE(kept_after, 20u);
}

TEST_F(PhoneticQuery, ChosenWordLeadsItsInput) {
    // 喜 outranks the more frequent 西; 先 reads xian, a completion of the
    // typed syllable, and stays behind the words read xi however often it
    // was chosen.
    counts->under_input[{"xi", "喜"}] = 1;
    counts->under_input[{"xi", "先"}] = 5;
    auto result = run("xi");
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(texts(*result), (std::vector<std::string>{"喜", "西", "先", "小", "想", "西安"}));
}

TEST_F(PhoneticQuery, TrailingLetterBecomesTheTailAndAsksForACorrection) {
    auto result = run("xiv");
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result->tail, "v");
    EXPECT_EQ(asked_corrections, (std::vector<std::string>{"xiv"}));
    EXPECT_EQ(texts(*result), (std::vector<std::string>{"西", "喜", "小", "想", "先", "西安"}));
}

TEST_F(PhoneticQuery, CorrectionReplacesThePaths) {
    correction::Correction fix;
    fix.typed = "nihap";
    fix.corrected = "nihao";
    fix.syllables = {{"ni", true}, {"hao", true}};
    fix.edit.position = 4;
    correction = fix;
    // nih: the last syllable is a lone initial, so the input is doubtful.
    auto result = run("nih");
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(asked_corrections, (std::vector<std::string>{"nih"}));
    ASSERT_TRUE(result->correction.has_value());
    EXPECT_EQ(result->paths, (std::vector<parser::SyllablePath>{fix.syllables}));
    EXPECT_EQ(texts(*result), (std::vector<std::string>{"你好", "拟好", "你", "尼"}));
}

TEST_F(PhoneticQuery, TwoSyllablesPutFirstSyllableSinglesAfterTheWords) {
    auto result = run("nihao");
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(texts(*result), (std::vector<std::string>{"你好", "拟好", "你", "尼"}));
}

// The words of leading syllables that several paths begin with come once;
// a run a later path begins with is its own even where an earlier path's
// syllables begin with the same letters (xian before xi an).
TEST_F(PhoneticQuery, LeadingWordsOfRunsPathsShareComeOnce) {
    const std::vector<std::pair<std::string_view, std::vector<std::string>>> cases{
        {"xianxi", {"先", "西安", "西", "喜"}},
        {"xixian", {"西", "喜"}},
        {"nihaoxi", {"你好", "拟好", "你", "尼"}},
    };
    for (const auto& [typed, words] : cases) {
        auto result = run(typed);
        ASSERT_TRUE(result.ok()) << typed;
        const std::vector<std::string> shown = texts(*result);
        for (const std::string& word : words) {
            EXPECT_EQ(std::count(shown.begin(), shown.end(), word), 1) << typed << " " << word;
        }
    }
}

TEST_F(PhoneticQuery, EnglishTailKeptOnlyWhenTheMixedReadingWins) {
    Collaborators& c = collaborators();
    engine::query::TailMatch match{"hello", 5, -8.0, false};
    c.english_tail = [&](Engine&, std::string_view) { return std::optional(match); };
    std::optional<bool> handed_wins;
    c.convert_with_spans = [&](Engine&, std::vector<Candidate>&, std::span<const parser::SyllablePath>, bool,
                               const std::optional<engine::query::TailMatch>& tail, bool wins,
                               engine::query::PendingWords*) {
        EXPECT_TRUE(tail.has_value());
        handed_wins = wins;
    };
    // The whole text is no pinyin: the tail wins without any conversion.
    auto result = run("nihaohello");
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result->tail, "hello");
    EXPECT_EQ(handed_wins, true);
    EXPECT_EQ(texts(*result), (std::vector<std::string>{"你好", "拟好", "你", "尼"}));

    // Both readings convert and the plain one scores higher: pinyin it is.
    match.whole_parses = true;
    c.best_sentence_for_text = [](Engine&, std::string_view text, bool) {
        return std::optional(engine::query::phonetic::SentenceScore{std::string(text), text.size() > 5 ? -9.0 : -1.0,
                                                                     0.0, false});
    };
    result = run("nihaohello");
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result->tail, "");
    EXPECT_EQ(handed_wins, false);

    // -1 - 8 - 3 = -12 against a plain reading of -13: the tail wins.
    c.best_sentence_for_text = [](Engine&, std::string_view text, bool) {
        return std::optional(engine::query::phonetic::SentenceScore{std::string(text), text.size() > 5 ? -13.0 : -1.0,
                                                                     0.0, false});
    };
    result = run("nihaohello");
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result->tail, "hello");
    EXPECT_EQ(handed_wins, true);
}

TEST_F(PhoneticQuery, AuxCodeFiltersAndOrdersByCode) {
    auto table = dictionary::aux_code_table::AuxCodeTable::parse_text("西\tr\n喜\trb\n小\trbc\n先\trb\n想\tx\n");
    ASSERT_TRUE(table.ok());
    engine.aux_code_tables = {std::make_shared<const dictionary::aux_code_table::AuxCodeTable>(std::move(*table))};

    engine.aux_code_input = "r";
    auto result = run("xi");
    ASSERT_TRUE(result.ok());
    // The code as long as the typed letters first, then longer codes first;
    // equal codes keep the ranking's order.
    EXPECT_EQ(texts(*result), (std::vector<std::string>{"西", "小", "喜", "先"}));
    EXPECT_EQ(result->candidates[1].aux_code, "rbc");
    ASSERT_TRUE(result->aux_code.has_value());
    EXPECT_EQ(result->aux_code->code, "r");

    engine.aux_code_input = "q";
    result = run("xi");
    ASSERT_TRUE(result.ok());
    EXPECT_TRUE(result->candidates.empty());

    // The aux key typed, no letter yet: every word shows its code.
    engine.aux_code_input = "";
    result = run("xi");
    ASSERT_TRUE(result.ok());
    ASSERT_EQ(texts(*result).size(), 6u);
    EXPECT_EQ(result->candidates[0].aux_code, "r");
    EXPECT_EQ(result->candidates[5].aux_code, std::nullopt);
}

TEST_F(PhoneticQuery, EnglishWordsMoveToTheMinimumPosition) {
    collaborators().english_words = [](Engine&, std::vector<Candidate>& candidates, bool) {
        candidates.insert(candidates.begin(), english("See"));
    };
    engine.english_min_position = 3;
    auto result = run("xi");
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(texts(*result), (std::vector<std::string>{"西", "喜", "See", "小", "想", "先", "西安"}));
    // Without a Chinese candidate the English words stay where they are.
    result = run("qiong");
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(texts(*result), (std::vector<std::string>{"See"}));
}

TEST_F(PhoneticQuery, NoPathFallsBackToEnglishWordsOrFails) {
    auto result = run("x1");
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind, PinyinParseError::Kind::InvalidChar);

    collaborators().english_words = [](Engine&, std::vector<Candidate>& candidates, bool doubtful) {
        if (doubtful) candidates.push_back(english("x1"));
    };
    result = run("x1");
    ASSERT_TRUE(result.ok());
    EXPECT_TRUE(result->paths.empty());
    EXPECT_EQ(result->tail, "x1");
    EXPECT_EQ(texts(*result), (std::vector<std::string>{"x1"}));
}

TEST_F(PhoneticQuery, SchemeReadingsGiveOnePathPerSyllableList) {
    collaborators().scheme_readings = [](const Engine&, std::string_view) {
        return std::vector<SchemeReading>{shuangpin::Segmentation::from_parts({segment("xm", "xian")}, ""),
                                          shuangpin::Segmentation::from_parts({segment("xm", "xian")}, "")};
    };
    auto result = run("xm");
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result->paths, (std::vector<parser::SyllablePath>{{{"xian", true}}}));
    EXPECT_EQ(result->reading_display, "xian");
    EXPECT_EQ(texts(*result), (std::vector<std::string>{"先"}));
}

TEST_F(PhoneticQuery, ReadingThatCoversMoreOrConvertsBetterComesFirst) {
    const SchemeReading whole = shuangpin::Segmentation::from_parts({segment("ab", "xian")}, "");
    const SchemeReading split = shuangpin::Segmentation::from_parts({segment("a", "xi"), segment("b", "an")}, "");
    const SchemeReading part = shuangpin::Segmentation::from_parts({segment("a", "xi")}, "b");
    std::vector<SchemeReading> readings;
    collaborators().scheme_readings = [&](const Engine&, std::string_view) { return readings; };
    std::map<std::string, double> scores;
    collaborators().path_score = [&](Engine&, std::span<const std::pair<std::string, bool>> spellings, bool, bool) {
        std::optional<double> out;
        if (auto it = scores.find(spellings.back().first); it != scores.end()) out = it->second;
        return out;
    };
    const parser::SyllablePath xian{{"xian", true}};
    const parser::SyllablePath xi_an{{"xi", true}, {"an", true}};

    readings = {part, whole};
    auto result = run("ab");
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result->paths.front(), xian);
    // The preedit shows the reading of the path put first.
    EXPECT_EQ(result->reading_display, "xian");
    EXPECT_EQ(result->path_readings, (std::vector<std::string>{"xian", "xi'b"}));

    readings = {whole, split};
    scores = {{"xian", -5.0}, {"an", -4.0}};
    result = run("ab");
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result->paths.front(), xi_an);

    scores = {{"xian", -4.0}, {"an", -4.0}};
    result = run("ab");
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result->paths.front(), xian);
}


// Thousands of words under one letter: the lookup keeps only the records the
// ranking's first selection can pick, and the list is the one every record
// kept until the ranking gives, with the user's choices, equal keys and the
// words a second reading (z'h for zh) finds.
TEST_F(PhoneticQuery, LongListsAreTheSameWithOnlyTheRecordsThatCanReachThem) {
    const std::vector<std::string> syllables{"sa", "shi", "shang", "su", "zhi", "zhong", "ze", "hu", "si"};
    std::string text;
    std::vector<std::string> words;
    for (std::uint32_t i = 0; i < 12000; ++i) {
        // One character or two from the CJK block; frequencies repeat so
        // that many keys tie and the order they came in decides.
        std::string word = character(i);
        std::string reading = syllables[i % syllables.size()];
        if (i % 3 == 0) {
            word += character(i * 7 + 11);
            reading += " " + syllables[(i / 3) % syllables.size()];
        }
        const std::uint32_t frequency = 1 + (i * 37) % 97;
        text += word + "\t" + reading + "\t" + std::to_string(frequency) + "\n";
        words.push_back(word);
    }
    // The rarest characters of s and zh, which only the user's choice brings
    // into the list.
    const std::string rare_s = "龢";
    const std::string rare_zh = "龤";
    text += rare_s + "\tsa\t1\n" + rare_zh + "\tzhi\t1\n";
    auto big = dictionary::Dictionary::parse_text(text);
    ASSERT_TRUE(big.ok());
    engine.main_dictionary = std::move(*big);
    // Rare words the user chose under the letters stay whatever their keys.
    counts->under_input[{"s", rare_s}] = 2;
    counts->under_input[{"zh", rare_zh}] = 1;
    counts->uses[words[11986]] = 3;

    for (std::string_view typed : {"s", "z", "sh", "zh", "h"}) {
        auto [bounded, whole] = selected_and_whole(typed);
        ASSERT_TRUE(bounded.ok()) << typed;
        ASSERT_TRUE(whole.ok()) << typed;
        EXPECT_GE(whole->candidates.size(), 100u) << typed;
        EXPECT_EQ(texts(*bounded), texts(*whole)) << typed;
        if (typed == "s" || typed == "zh") {
            EXPECT_EQ(whole->candidates.front().text, typed == "s" ? rare_s : rare_zh) << typed;
        }
    }
}

// The records of a long input's leading syllables are built alike whether
// or not any word has a use count: a count of a word no input here finds
// leaves every list as it was.
TEST_F(PhoneticQuery, LeadingWordsAreBuiltAlikeWithCountsOfOtherWords) {
    const std::vector<std::string> syllables{"shi", "zhong", "sa", "su", "zhi", "shang"};
    std::string text;
    for (std::uint32_t i = 0; i < 600; ++i) {
        std::string word = character(i);
        std::string reading = syllables[i % syllables.size()];
        for (std::uint32_t more = 0; more < i % 3; ++more) {
            word += character(i * 7 + 11 + more);
            reading += " " + syllables[(i / 3 + more) % syllables.size()];
        }
        text += word + "\t" + reading + "\t" + std::to_string(1 + (i * 37) % 97) + "\n";
    }
    text += "他\tta\t5\n";
    auto dict = dictionary::Dictionary::parse_text(text);
    ASSERT_TRUE(dict.ok());
    engine.main_dictionary = std::move(*dict);
    const std::vector<std::string_view> typed{"shizh", "zhongshis", "sasuzhi", "shangzhongs", "shizhongsa", "zhis"};
    std::vector<std::vector<std::string>> uncounted;
    for (std::string_view t : typed) {
        auto result = run(t);
        ASSERT_TRUE(result.ok()) << t;
        uncounted.push_back(texts(*result));
    }
    counts->uses["他"] = 3;
    for (std::size_t i = 0; i < typed.size(); ++i) {
        auto result = run(typed[i]);
        ASSERT_TRUE(result.ok()) << typed[i];
        EXPECT_GE(uncounted[i].size(), 5u) << typed[i];
        EXPECT_EQ(texts(*result), uncounted[i]) << typed[i];
    }
}

// Two readings of a second letter (zh as zh and as z'h, za as za and as
// z'a, where the keys of za lie among those of zan): the runs of keys
// whose best slot cannot reach the kept records are never built, and the
// list is the one every record kept gives, with the user's words, learned
// use counts, choices under the letters, an extra dictionary, and a
// dictionary too small to drop anything.
TEST_F(PhoneticQuery, TwoReadingListsAreTheSameWithOnlyTheRunsThatCanReachThem) {
    const std::vector<std::string> first{"zha", "zhi", "zhong", "za", "zan", "ze", "zi", "zu", "sha", "shan", "shi", "sa", "su"};
    const std::vector<std::string> second{"ha", "he", "hu", "hao", "zhi", "shi", "an"};
    auto make = [&](std::uint32_t count) {
        std::string text;
        for (std::uint32_t i = 0; i < count; ++i) {
            // Keys of one, two and three syllables, several words under many
            // of them; frequencies repeat so that ties are decided by the
            // order the records came in.
            std::string word = character(i);
            std::string reading = first[i % first.size()];
            if (i % 4 != 0) {
                word += character(i * 7 + 11);
                reading += " " + second[(i / 5) % second.size()];
            }
            if (i % 9 == 0) {
                word += character(i * 13 + 5);
                reading += " " + second[(i / 7) % second.size()];
            }
            text += word + "\t" + reading + "\t" + std::to_string(1 + (i * 37) % 97) + "\n";
        }
        return text;
    };
    const std::string rare_pair = "龤龥";
    const std::string rare_long = "龠龡龢";
    const std::string rare_tail = rare_pair + "\tze hu\t1\n" + rare_long + "\tzhong hao he\t1\n";

    struct Case {
        std::string_view label;
        std::uint32_t words;
        // The rare pair of z'h: its use count, chosen under "zh", chosen
        // under "z" (where the words of z alone are kept).
        std::uint32_t pair_uses;
        std::uint32_t pair_chosen;
        std::uint32_t z_chosen;
        bool user_words;
        bool extra;
        // A word the list of zh must hold, if any.
        std::string_view held;
        // The store bounds its counts, and a word of one syllable (of zan)
        // is counted too.
        bool bounded = false;
    };
    const std::vector<Case> cases{
        {"nothing learned", 14000, 0, 0, 0, false, false, ""},
        {"user words", 14000, 0, 0, 0, true, false, "龣"},
        {"learned", 14000, 5, 0, 0, false, false, ""},
        {"learned, bounded", 14000, 5, 0, 0, false, false, "", true},
        {"learned, bounded, user words", 14000, 5, 0, 0, true, false, "龣", true},
        {"chosen under zh", 14000, 0, 2, 0, false, false, ""},
        {"chosen under z", 14000, 0, 0, 3, false, false, ""},
        {"extra dictionary", 14000, 0, 0, 0, true, true, ""},
        {"short list", 600, 0, 0, 0, false, false, ""},
        {"many runs", 40000, 0, 0, 0, false, false, ""},
    };
    for (const Case& c : cases) {
        auto big = dictionary::Dictionary::parse_text(make(c.words) + rare_tail);
        ASSERT_TRUE(big.ok()) << c.label;
        engine.main_dictionary = std::move(*big);
        std::vector<dictionary::Dictionary> extras;
        if (c.extra) {
            auto general = dictionary::Dictionary::parse_text("龦\tzhi\t90\n龦龧\tze he\t95\n龧龧\tsha\t80\n");
            ASSERT_TRUE(general.ok());
            general->set_exact_only(true);
            extras.push_back(std::move(*general));
        }
        engine.extra_dictionaries = std::move(extras);
        counts->uses.clear();
        counts->under_input.clear();
        if (c.pair_uses != 0) counts->uses[rare_pair] = c.pair_uses;
        if (c.pair_chosen != 0) counts->under_input[{"zh", rare_pair}] = c.pair_chosen;
        if (c.z_chosen != 0) counts->under_input[{"z", "乙"}] = c.z_chosen;
        if (c.bounded) counts->uses[character(4)] = 2;
        scripted->bounds_counts = c.bounded;
        scripted->words.reset();
        if (c.user_words) {
            auto words = dictionary::Dictionary::parse_text("龣\tzhi\t1\n龣龣\tze he\t50\n龣龤\tsha hu\t2\n");
            ASSERT_TRUE(words.ok());
            scripted->words = std::move(*words);
        }
        for (std::string_view typed : {"zh", "sh", "zho", "za", "sha", "zha"}) {
            const std::string label = std::string(c.label) + " " + std::string(typed);
            auto [bounded, whole] = selected_and_whole(typed);
            ASSERT_TRUE(bounded.ok()) << label;
            ASSERT_TRUE(whole.ok()) << label;
            EXPECT_EQ(texts(*bounded), texts(*whole)) << label;
            if (typed == "zh") {
                EXPECT_GE(whole->candidates.size(), c.words < 1000 ? 50u : 400u) << label;
                const std::vector<std::string> shown = texts(*whole);
                if (!c.held.empty()) {
                    EXPECT_NE(std::find(shown.begin(), shown.end(), c.held), shown.end()) << label;
                }
            }
        }
    }
}

// A second letter whose own syllables have a few hundred words while its
// initial alone begins thousands (za beside z'a): the initial's words wait
// until the list ends, and the list is the one every record kept gives,
// whether the first selection takes some of them, all of them or none,
// with words of several characters read as one syllable, equal keys, a
// learned word of the initial and a list too short to drop any.
TEST_F(PhoneticQuery, LeadingWordsOfAnInitialAreTheSameWhileTheyWait) {
    const std::vector<std::string> others{"ze", "zi", "zu", "zhi", "zhong", "zan"};
    auto make = [&](std::uint32_t own, std::uint32_t initial) {
        std::string text;
        for (std::uint32_t i = 0; i < own; ++i) {
            text += character(i) + "\tza\t" + std::to_string(1 + (i * 37) % 97) + "\n";
            if (i % 5 == 0) text += character(i + 1000) + "\tze\t" + std::to_string(1 + (i * 41) % 83) + "\n";
        }
        for (std::uint32_t i = 0; i < initial; ++i) {
            std::string word = character(i + 3000);
            if (i % 7 == 0) word += character(i * 5 + 1);
            if (i % 11 == 0) word += character(i * 3 + 2) + character(i + 17);
            text += word + "\t" + others[i % others.size()] + "\t" + std::to_string(1 + (i * 53) % 89) + "\n";
        }
        return text;
    };
    struct Case {
        std::string_view label;
        std::uint32_t own;
        std::uint32_t initial;
        // The use count of one of the initial's words, learned.
        std::uint32_t uses = 0;
    };
    const std::vector<Case> cases{
        {"taken in part", 300, 3000},
        {"long", 300, 7000},
        {"too short to drop", 300, 1200},
        {"own words fill the selection", 1500, 4000},
        {"learned", 300, 3000, 4},
    };
    for (const Case& c : cases) {
        auto big = dictionary::Dictionary::parse_text(make(c.own, c.initial));
        ASSERT_TRUE(big.ok()) << c.label;
        engine.main_dictionary = std::move(*big);
        counts->uses.clear();
        if (c.uses != 0) counts->uses[character(3000 + 6 * 40 + 3)] = c.uses;
        scripted->bounds_counts = c.uses != 0;
        for (std::string_view typed : {"za", "ze", "zh"}) {
            const std::string label = std::string(c.label) + " " + std::string(typed);
            auto [bounded, whole] = selected_and_whole(typed);
            ASSERT_TRUE(bounded.ok()) << label;
            ASSERT_TRUE(whole.ok()) << label;
            EXPECT_GE(whole->candidates.size(), 100u) << label;
            EXPECT_EQ(texts(*bounded), texts(*whole)) << label;
        }
    }
}

// A lone letter whose words of one syllable are more than the ranking's
// first selection takes: the list is the one every record kept gives,
// whatever the user learned, added or chose under the letter, and for a
// letter with fewer such words as well (whose best longer words come in the
// dictionary's own order while nothing is learned), characters of several
// readings among them; also once another main dictionary took the place of
// the one the letter's keys were found in.
TEST_F(PhoneticQuery, LoneLetterListsAreTheSameWithoutTheLongerWords) {
    // b: 3,000 words of one syllable and 3,000 of two; d: 300 and 3,000, so
    // that longer words are shown too.
    // Frequencies repeat, so that many keys tie and the order they came in
    // decides.
    const std::vector<std::string> b{"ba", "bo", "bi"};
    std::string text;
    std::uint32_t n = 0;
    auto add = [&](std::string word, const std::string& reading) {
        text += word + "\t" + reading + "\t" + std::to_string(1 + (n * 37) % 97) + "\n";
        ++n;
    };
    for (std::uint32_t i = 0; i < 3000; ++i) {
        add(character(n), b[i % 3]);
        add(character(n) + character(n * 7 + 11), b[i % 3] + " " + b[(i / 3) % 3]);
        add(character(n) + character(n * 7 + 11), "da " + b[i % 3]);
        if (i % 10 == 0) add(character(n), "da");
    }
    // Characters read both ba and da, the share of each reading in their
    // scores: frequent enough under ba to be among those b takes.
    for (std::uint32_t k = 0; k < 40; ++k) {
        const std::string word = character(15000 + k);
        text += word + "\tba\t" + std::to_string(90 + k % 7) + "\n" + word + "\tda\t" + std::to_string(1 + k) + "\n";
    }
    // The rarest words: of b one of one syllable and one of two, of d one of
    // two.
    const std::string rare = "龢";
    const std::string rare_pair = "龤龥";
    const std::string rare_d = "龠龡";
    text += rare + "\tbo\t1\n" + rare_pair + "\tba bi\t1\n" + rare_d + "\tda bo\t1\n";
    auto big = dictionary::Dictionary::parse_text(text);
    ASSERT_TRUE(big.ok());
    engine.main_dictionary = std::move(*big);

    struct Case {
        std::string_view typed;
        std::uint32_t rare_uses;
        // The rare longer word of the letter: learned, chosen under it.
        std::uint32_t pair_uses;
        bool user_word;
        std::uint32_t pair_chosen;
        // A word the list must hold, if any.
        std::string_view held;
    };
    const std::vector<Case> cases{
        {"b", 0, 0, false, 0, ""},
        // Learned: the character rises among those of one syllable the
        // first selection takes; the longer word stays below them all.
        {"b", 3, 0, false, 0, ""},
        {"b", 0, 5, false, 0, ""},
        // A user word of one syllable is chosen whatever its frequency.
        {"b", 0, 0, true, 0, "龣"},
        // A longer word chosen under the letter is kept whatever its key,
        // though behind every word of one syllable.
        {"b", 0, 0, false, 2, ""},
        {"b", 2, 4, true, 1, "龣"},
        // Fewer words of one syllable than the first selection takes: the
        // best longer ones join them, a chosen one among them.
        {"d", 0, 0, false, 0, ""},
        {"d", 0, 3, false, 0, ""},
        {"d", 0, 0, false, 2, rare_d},
        // The user's longer word of the letter beside the dictionary's.
        {"d", 0, 0, true, 0, ""},
        {"d", 0, 3, true, 0, ""},
    };
    for (const Case& c : cases) {
        const std::string label = std::string(c.typed) + " " + std::to_string(c.rare_uses) + " " +
                                  std::to_string(c.pair_uses) + " " + std::to_string(c.user_word) + " " +
                                  std::to_string(c.pair_chosen);
        counts->uses.clear();
        counts->under_input.clear();
        const std::string& pair = c.typed == "d" ? rare_d : rare_pair;
        if (c.rare_uses != 0) counts->uses[rare] = c.rare_uses;
        if (c.pair_uses != 0) counts->uses[pair] = c.pair_uses;
        if (c.pair_chosen != 0) counts->under_input[{std::string(c.typed), pair}] = c.pair_chosen;
        scripted->words.reset();
        if (c.user_word) {
            auto words = dictionary::Dictionary::parse_text("龣\tbi\t1\n龣龣\tda ba\t50\n");
            ASSERT_TRUE(words.ok());
            scripted->words = std::move(*words);
        }
        auto [selected, whole] = selected_and_whole(c.typed);
        ASSERT_TRUE(selected.ok()) << label;
        ASSERT_TRUE(whole.ok()) << label;
        EXPECT_GE(whole->candidates.size(), 100u) << label;
        EXPECT_EQ(texts(*selected), texts(*whole)) << label;
        const std::vector<std::string> shown = texts(*whole);
        if (c.typed == "d") {
            auto longer = [](const std::string& w) { return w.size() > 3; };
            EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), longer)) << label;
        }
        if (!c.held.empty()) {
            EXPECT_NE(std::find(shown.begin(), shown.end(), c.held), shown.end()) << label;
        }
    }

    // The same words with one longer word of d more frequent than any: put
    // in place through the setter and without it, its keys are found anew.
    counts->uses.clear();
    counts->under_input.clear();
    scripted->words.reset();
    const std::string frequent = "龦龧";
    for (const bool through_setter : {true, false}) {
        auto other = dictionary::Dictionary::parse_text(text + frequent + "\tda ba\t500\n");
        ASSERT_TRUE(other.ok());
        if (through_setter) {
            engine.set_main_dictionary(std::move(*other));
        } else {
            engine.main_dictionary = std::move(*other);
        }
        auto [selected, whole] = selected_and_whole("d");
        ASSERT_TRUE(selected.ok()) << through_setter;
        ASSERT_TRUE(whole.ok()) << through_setter;
        EXPECT_EQ(texts(*selected), texts(*whole)) << through_setter;
        const std::vector<std::string> shown = texts(*selected);
        EXPECT_NE(std::find(shown.begin(), shown.end(), frequent), shown.end()) << through_setter;
        text += frequent + "\tda bi\t400\n";
    }
}

// Nothing learned: a lone letter's words of one syllable are selected in
// an order kept from the letter's first query, and the list is the one
// every record kept gives, however many records the lookup keeps, for a
// letter with more such words than the selection takes, one with fewer and
// one with too few words to drop any, asked again after each; also once
// the user chose a word under other letters. A second dictionary's longer
// words vie with the main one's, a few above its best and most below.
TEST_F(PhoneticQuery, LoneLetterListsAreTheSameInTheKeptOrder) {
    auto big = dictionary::Dictionary::parse_text(three_letters(97));
    ASSERT_TRUE(big.ok());
    engine.main_dictionary = std::move(*big);
    std::string extra_text;
    for (std::uint32_t i = 0; i < 600; ++i) {
        const std::string frequency = std::to_string(i % 50 == 0 ? 200 : 1 + (i * 13) % 97);
        extra_text += character(i + 15000) + character(i + 16000) + "\tda ba\t" + frequency + "\n";
        extra_text += character(i + 17000) + character(i + 18000) + "\tbo bi\t" + frequency + "\n";
    }
    auto extra = dictionary::Dictionary::parse_text(extra_text);
    ASSERT_TRUE(extra.ok());
    engine.extra_dictionaries.push_back(std::move(*extra));
    counts->uses.clear();
    counts->under_input.clear();
    scripted->words.reset();
    const std::size_t saved_keep = engine::query::phonetic::kept_records();
    for (const std::size_t keep : {saved_keep, std::size_t{3001}, saved_keep, std::size_t{0}}) {
        if (keep == 0) counts->under_input[{"x", character(1)}] = 2;
        engine::query::phonetic::kept_records() = keep == 0 ? saved_keep : keep;
        for (int round = 0; round < 2; ++round) expect_three_letters_whole(std::to_string(keep));
    }
    engine::query::phonetic::kept_records() = saved_keep;
    counts->under_input.clear();
}

// A complete syllable with fewer words of one syllable than the first
// selection takes: its longer words rank above those of the longer
// syllables it begins, however few or many they are, and the list is the
// one every record kept gives (the others' frequencies are higher, so that
// the kept order of all the letter's longer words puts them first).
TEST_F(PhoneticQuery, CompleteSyllableListsAreTheSameWhateverItsLongerWords) {
    const std::vector<std::string> others{"duan", "dui", "duo"};
    for (const std::uint32_t own_longer : {0u, 5u, 150u, 3000u}) {
        std::string text;
        for (std::uint32_t i = 0; i < 30; ++i) text += character(i) + "\tdu\t" + std::to_string(1 + i % 7) + "\n";
        for (std::uint32_t i = 0; i < own_longer; ++i) {
            text += character(i + 1000) + character(i * 3 + 7) + "\tdu ba\t" + std::to_string(1 + (i * 37) % 97) + "\n";
        }
        for (std::uint32_t i = 0; i < 3000; ++i) {
            text += character(i + 5000) + character(i * 7 + 11) + "\t" + others[i % 3] + " bo\t" +
                    std::to_string(100 + (i * 37) % 97) + "\n";
        }
        auto big = dictionary::Dictionary::parse_text(text);
        ASSERT_TRUE(big.ok()) << own_longer;
        engine.main_dictionary = std::move(*big);
        for (int round = 0; round < 2; ++round) {
            auto [selected, whole] = selected_and_whole("du");
            ASSERT_TRUE(selected.ok()) << own_longer;
            ASSERT_TRUE(whole.ok()) << own_longer;
            EXPECT_GE(whole->candidates.size(), 100u) << own_longer;
            EXPECT_EQ(texts(*selected), texts(*whole)) << own_longer << " " << round;
        }
    }
}

// A letter's kept keys and orders made, then the options change under
// them: the base dictionary off and on again, fuzzy rules on and off, a
// word learned after, its count worn down again. Each list is the one every
// record kept gives, for a letter with more words of one syllable than the
// first selection takes, one with fewer and one with too few to drop any.
TEST_F(PhoneticQuery, LoneLetterListsAreTheSameAfterTheOptionsChange) {
    // Few frequencies, so that many slots tie with the worst kept.
    std::vector<std::string> longer_d;
    auto big = dictionary::Dictionary::parse_text(three_letters(7, &longer_d));
    ASSERT_TRUE(big.ok());
    engine.main_dictionary = std::move(*big);
    counts->uses.clear();
    counts->under_input.clear();
    scripted->words.reset();
    struct Step {
        std::string label;
        std::function<void()> change;
    };
    auto fuzzy_rules = [this](std::vector<std::string> custom) {
        fuzzy::FuzzyRules rules;
        rules.custom = std::move(custom);
        engine.set_fuzzy_rules(rules);
    };
    const std::vector<Step> steps{
        {"prepared", [] {}},
        {"base off", [this] { engine.set_base_dictionary_enabled(false); }},
        {"base on", [this] { engine.set_base_dictionary_enabled(true); }},
        {"fuzzy on", [&] { fuzzy_rules({"b=d"}); }},
        {"fuzzy off", [&] { fuzzy_rules({}); }},
        {"a word learned", [&] { counts->uses[longer_d[2999]] = 3; }},
        {"its count worn down", [&] { counts->uses[longer_d[2999]] = 0; }},
        {"nothing learned", [&] { counts->uses.clear(); }},
    };
    for (const Step& step : steps) {
        step.change();
        expect_three_letters_whole(step.label);
    }
    fuzzy_rules({});
}

// A lone letter with learned words among its longer ones: the slots of the
// words the store counted lead the dictionary's own order of the others,
// and the list is the one every record kept gives, whatever was learned
// (words of the letter and of others, counts worn down to 0, a word under
// two readings, more learned words than the first selection takes, a word
// chosen under the letter, a user word), and when the store cannot tell
// which words it counted.
TEST_F(PhoneticQuery, LoneLetterListsAreTheSameWithLearnedWords) {
    // d: 300 words of one syllable and 3,000 of two, so that the best
    // longer ones are shown; b: 3,000 of one syllable.
    const std::vector<std::string> b{"ba", "bo", "bi"};
    std::string text;
    std::vector<std::string> longer_d;
    std::vector<std::string> longer_b;
    for (std::uint32_t i = 0; i < 3000; ++i) {
        const std::string frequency = std::to_string(1 + (i * 37) % 97);
        text += character(i) + "\t" + b[i % 3] + "\t" + frequency + "\n";
        longer_b.push_back(character(i) + character(i * 7 + 11));
        text += longer_b.back() + "\t" + b[i % 3] + " " + b[(i / 3) % 3] + "\t" + frequency + "\n";
        longer_d.push_back(character(i + 5000) + character(i * 3 + 7));
        text += longer_d.back() + "\tda " + b[i % 3] + "\t" + frequency + "\n";
        if (i % 10 == 0) text += character(i + 9000) + "\tda\t" + frequency + "\n";
    }
    // The rarest longer word of d, under two readings.
    const std::string rare_d = "龠龡";
    text += rare_d + "\tda bo\t1\n" + rare_d + "\tdai bi\t1\n";
    auto big = dictionary::Dictionary::parse_text(text);
    ASSERT_TRUE(big.ok());
    engine.main_dictionary = std::move(*big);

    // The rarer half of d's longer words, by frequency, and of both
    // letters' words of one syllable.
    std::vector<std::string> rare_longer_d;
    std::vector<std::string> rare_shorter_b;
    std::vector<std::string> rare_shorter_d;
    for (std::uint32_t i = 0; i < 3000; ++i) {
        if ((i * 37) % 97 >= 48) continue;
        rare_longer_d.push_back(longer_d[i]);
        rare_shorter_b.push_back(character(i));
        if (i % 10 == 0) rare_shorter_d.push_back(character(i + 9000));
    }
    struct Case {
        std::string label;
        std::string_view typed;
        // Use counts: the first `learned` of the rarer longer words of d,
        // their counts cycling through 1 to `cycle`.
        std::size_t learned;
        std::uint32_t cycle;
        std::uint32_t rare_uses;
        // A longer word of b learned too (another letter's word for d).
        bool other_letter;
        // Counts listed but worn down to 0.
        bool worn;
        bool chosen_under_letter;
        bool user_word;
        bool store_tells;
        // The first `shorter_learned` of the rarer words of one syllable of
        // the typed letter learned too, counts cycling as the others'.
        std::size_t shorter_learned;
    };
    const std::vector<Case> cases{
        {"nothing learned", "d", 0, 1, 0, false, false, false, false, true, 0},
        {"one rare word under two readings", "d", 0, 1, 4, false, false, false, false, true, 0},
        {"a few rare words", "d", 12, 5, 0, false, false, false, false, true, 0},
        {"a few, equal counts", "d", 12, 1, 2, false, false, false, false, true, 0},
        {"another letter's words", "d", 3, 2, 0, true, false, false, false, true, 0},
        {"counts worn down", "d", 0, 1, 0, false, true, false, false, true, 0},
        {"more than the selection takes", "d", 900, 7, 3, true, true, false, false, true, 0},
        {"chosen under the letter", "d", 12, 5, 1, false, false, true, false, true, 0},
        {"a user word", "d", 12, 5, 0, false, false, false, true, true, 0},
        {"the store cannot tell", "d", 12, 5, 2, false, false, false, false, false, 0},
        {"many words of one syllable", "b", 40, 3, 0, true, false, false, false, true, 0},
        // Learned words of one syllable rise above the others of the
        // letter's own order: a few, more than the first selection takes,
        // for a letter with fewer such words than it takes, with worn counts
        // beside them, and when the store cannot tell.
        {"a few of one syllable", "b", 0, 4, 0, false, false, false, false, true, 20},
        {"a few of one syllable, equal counts", "b", 0, 1, 0, true, false, false, false, true, 20},
        {"more of one syllable than the selection takes", "b", 0, 6, 0, false, false, false, false, true, 1200},
        {"of one syllable and longer", "d", 12, 5, 0, false, false, false, false, true, 30},
        {"of one syllable, counts worn down", "b", 0, 3, 0, false, true, false, false, true, 20},
        {"of one syllable, the store cannot tell", "b", 0, 3, 0, false, false, false, false, false, 20},
    };
    ASSERT_GT(rare_longer_d.size(), 900u);
    // First with the letter's kept keys made afresh for each case, then
    // kept from case to case, so that the slots found for one case's
    // learned words must give way to the next one's.
    for (const bool kept : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(kept ? "kept from the case before" : "made afresh");
            counts->uses.clear();
            counts->under_input.clear();
            for (std::size_t i = 0; i < c.learned; ++i) counts->uses[rare_longer_d[i]] = 1 + i % c.cycle;
            if (c.rare_uses != 0) counts->uses[rare_d] = c.rare_uses;
            if (c.other_letter) counts->uses[longer_b[5]] = 9;
            const std::vector<std::string>& shorter = c.typed == "b" ? rare_shorter_b : rare_shorter_d;
            for (std::size_t i = 0; i < std::min(c.shorter_learned, shorter.size()); ++i) {
                counts->uses[shorter[i]] = 1 + i % c.cycle;
            }
            if (c.worn) {
                if (c.shorter_learned != 0) counts->uses[shorter[c.shorter_learned]] = 0;
                counts->uses[rare_longer_d[c.learned]] = 0;
                counts->uses[longer_d[1]] = 0;
            }
            if (c.chosen_under_letter) counts->under_input[{std::string(c.typed), rare_longer_d[1]}] = 2;
            scripted->words.reset();
            if (c.user_word) {
                auto words = dictionary::Dictionary::parse_text("龣\tdi\t1\n龣龣\tda ba\t50\n");
                ASSERT_TRUE(words.ok());
                scripted->words = std::move(*words);
            }
            scripted->tells_counted_words = c.store_tells;
            auto [selected, whole] = selected_and_whole(c.typed);
            ASSERT_TRUE(selected.ok()) << c.label;
            ASSERT_TRUE(whole.ok()) << c.label;
            EXPECT_GE(whole->candidates.size(), 100u) << c.label;
            EXPECT_EQ(texts(*selected), texts(*whole)) << c.label;
            // Where the store tells its counted words, the letter's slots got
            // their marks: the learned words were found through them.
            bool marked = false;
            for (const auto& [range, keys] : engine.lone_letters.borrow()->ranges) marked |= !keys.slot_marks.empty();
            if (!kept) {
                EXPECT_EQ(marked, c.store_tells && scripted->has_use_counts() && !c.chosen_under_letter) << c.label;
                engine.lone_letters.borrow()->clear();
            }
        }
    }
    scripted->tells_counted_words = true;
}

// A lone letter that is also a whole syllable: the longer words that begin
// with that syllable rank above the more frequent ones that begin with a
// longer syllable of the letter, and the list is the one every record kept
// gives, with nothing learned and with a word of either kind learned.
TEST_F(PhoneticQuery, WholeSyllableLetterListsAreTheSameWithoutTheLongerWords) {
    const std::vector<std::string> first{"a", "ai", "an"};
    const std::vector<std::string> second{"ba", "bo", "bi"};
    std::string text;
    for (std::uint32_t i = 0; i < 30; ++i) {
        text += character(i) + "\t" + first[i % 3] + "\t" + std::to_string(1 + (i * 37) % 97) + "\n";
    }
    std::vector<std::string> exact;
    std::vector<std::string> other;
    for (std::uint32_t i = 0; i < 3000; ++i) {
        const std::string word = character(i + 100) + character(i * 7 + 11);
        const bool whole = i % 2 == 1;
        (whole ? exact : other).push_back(word);
        const std::string frequency = std::to_string(whole ? 1 + (i * 37) % 40 : 50 + (i * 37) % 47);
        text += word + "\t" + (whole ? "a " : "ai ") + second[i % 3] + "\t" + frequency + "\n";
    }
    auto big = dictionary::Dictionary::parse_text(text);
    ASSERT_TRUE(big.ok());
    engine.main_dictionary = std::move(*big);
    counts->under_input.clear();
    scripted->words.reset();
    for (const std::string& learned : {std::string(), exact[1200], other[1400]}) {
        counts->uses.clear();
        if (!learned.empty()) counts->uses[learned] = 3;
        for (int round = 0; round < 2; ++round) {
            auto [selected, whole] = selected_and_whole("a");
            ASSERT_TRUE(selected.ok()) << learned;
            ASSERT_TRUE(whole.ok()) << learned;
            const std::vector<std::string> shown = texts(*whole);
            EXPECT_GE(shown.size(), 100u) << learned;
            EXPECT_NE(std::find(shown.begin(), shown.end(), exact.front()), shown.end()) << learned;
            EXPECT_EQ(texts(*selected), shown) << learned;
        }
    }
    counts->uses.clear();
}

// A syllable typed whole that begins no other ("bu"): its list comes from
// its own keys, and is the one every record kept gives, with nothing learned
// and with a longer word learned, asked again after each; the letter's other
// syllables, more frequent, give none of it. When the cache is full of other
// ranges, those asked for least recently make room, and the list is still
// the same.
TEST_F(PhoneticQuery, LoneSyllableListsAreTheSameFromTheSyllablesOwnKeys) {
    const std::vector<std::string> second{"ba", "bo", "bi"};
    std::string text;
    for (std::uint32_t i = 0; i < 30; ++i) text += character(i) + "\tbu\t" + std::to_string(1 + i % 7) + "\n";
    std::vector<std::string> longer;
    for (std::uint32_t i = 0; i < 3000; ++i) {
        longer.push_back(character(i + 100) + character(i * 7 + 11));
        text += longer.back() + "\tbu " + second[i % 3] + "\t" + std::to_string(1 + (i * 37) % 97) + "\n";
    }
    std::vector<std::string> others;
    for (std::uint32_t i = 0; i < 3000; ++i) {
        others.push_back(character(i + 5000) + character(i * 3 + 7));
        text += others.back() + "\t" + second[i % 3] + " bo\t" + std::to_string(100 + (i * 37) % 97) + "\n";
    }
    // Syllables "ba" begins, for "ba'" closed by the apostrophe.
    std::vector<std::string> begun;
    for (std::uint32_t i = 0; i < 200; ++i) {
        begun.push_back(character(i + 12000) + character(i + 13000));
        text += begun.back() + "\t" + (i % 2 == 0 ? "bai bo" : "ban bo") + "\t" + std::to_string(300 + i) + "\n";
        text += character(i + 14000) + "\t" + (i % 2 == 0 ? "bai" : "ban") + "\t" + std::to_string(300 + i) + "\n";
    }
    auto big = dictionary::Dictionary::parse_text(text);
    ASSERT_TRUE(big.ok());
    engine.main_dictionary = std::move(*big);
    counts->under_input.clear();
    scripted->words.reset();
    auto expect_whole = [&](const std::string& label) {
        auto [selected, whole] = selected_and_whole("bu");
        ASSERT_TRUE(selected.ok()) << label;
        ASSERT_TRUE(whole.ok()) << label;
        const std::vector<std::string> shown = texts(*whole);
        EXPECT_GE(shown.size(), 100u) << label;
        EXPECT_EQ(std::find_first_of(shown.begin(), shown.end(), others.begin(), others.end()), shown.end()) << label;
        EXPECT_EQ(texts(*selected), shown) << label;
        auto [closed, closed_whole] = selected_and_whole("ba'");
        ASSERT_TRUE(closed.ok()) << label;
        ASSERT_TRUE(closed_whole.ok()) << label;
        const std::vector<std::string> closed_shown = texts(*closed_whole);
        EXPECT_GE(closed_shown.size(), 100u) << label;
        EXPECT_EQ(std::find_first_of(closed_shown.begin(), closed_shown.end(), begun.begin(), begun.end()),
                  closed_shown.end())
            << label;
        EXPECT_EQ(texts(*closed), closed_shown) << label;
    };
    for (const std::string& learned : {std::string(), longer[1200]}) {
        counts->uses.clear();
        if (!learned.empty()) counts->uses[learned] = 3;
        for (int round = 0; round < 2; ++round) expect_whole(learned + " " + std::to_string(round));
    }
    counts->uses.clear();
    // Other ranges fill the cache, the syllable's own gone: the one asked for
    // least recently makes room for it.
    {
        auto cache = engine.lone_syllables.borrow();
        cache->ranges.clear();
        for (std::size_t i = 0; cache->ranges.size() < engine::LoneLetterCache::max_syllables; ++i) {
            cache->ranges[{1'000'000 + i, 1'000'000 + i}].used = ++cache->clock;
        }
    }
    expect_whole("after the cache made room");
    const auto cache = engine.lone_syllables.borrow();
    EXPECT_EQ(cache->ranges.size(), engine::LoneLetterCache::max_syllables);
    // "bu" and "ba'" took the places of the two asked for least recently.
    EXPECT_FALSE(cache->ranges.contains({1'000'000, 1'000'000}));
    EXPECT_FALSE(cache->ranges.contains({1'000'001, 1'000'001}));
    EXPECT_TRUE(cache->ranges.contains({1'000'002, 1'000'002}));
}

// A syllable typed whole beside other readings of its letters: split into
// an initial and more ("da" beside "d'a"), whose words are inferior, or into
// whole syllables ("xian" beside "xi'an"), whose words and first syllable's
// characters vie with the syllable's own. Its list is the one every record
// kept gives, with nothing learned, with a longer word learned, with a word
// of the other reading chosen, with too few of the syllable's words for the
// first selection to drop any without the initial's characters ("di", "du"),
// with fewer than it takes, and with too few words of any reading for it to
// drop any.
TEST_F(PhoneticQuery, SyllableBesideOtherReadingsListsAreTheSame) {
    const std::vector<std::string> second{"ba", "bo", "bi"};
    struct Reading {
        const char* typed;
        // Keys of the other readings' words, taken in turn, how many, the
        // syllable's own longer words, and whether the others can reach the
        // list unchosen while the syllable's are many (else one does only
        // if chosen).
        std::vector<std::string> other_keys;
        std::uint32_t others;
        std::vector<std::uint32_t> counts;
        bool other_shown;
    };
    const std::vector<Reading> readings{
        {"da", {"de ai", "di an", "di", "du"}, 5000, {3000, 1500, 300}, false},
        {"da", {"dan an", "dao ai"}, 200, {1200}, true},
        {"xian", {"xi an", "xi an ba", "xi"}, 2000, {3000, 1500, 300}, true},
    };
    for (const Reading& reading : readings) {
        for (const std::uint32_t count : reading.counts) {
            const std::string typed = reading.typed;
            std::string text;
            for (std::uint32_t i = 0; i < 30; ++i) {
                text += character(i) + "\t" + typed + "\t" + std::to_string(1 + i % 7) + "\n";
            }
            std::vector<std::string> longer;
            for (std::uint32_t i = 0; i < count; ++i) {
                longer.push_back(character(i + 100) + character(i * 7 + 11));
                text += longer.back() + "\t" + typed + " " + second[i % 3] + "\t" + std::to_string(1 + (i * 37) % 97) +
                        "\n";
            }
            std::vector<std::string> other;
            for (std::uint32_t i = 0; i < reading.others; ++i) {
                const std::string& key = reading.other_keys[i % reading.other_keys.size()];
                const bool one = key.find(' ') == std::string::npos;
                other.push_back(character(i + 5000) + (one ? std::string() : character(i * 3 + 7)));
                text += other.back() + "\t" + key + "\t" + std::to_string(20 + (i * 37) % 97) + "\n";
            }
            auto big = dictionary::Dictionary::parse_text(text);
            ASSERT_TRUE(big.ok());
            engine.main_dictionary = std::move(*big);
            engine.lone_syllables.borrow()->clear();
            scripted->words.reset();
            struct Case {
                const char* label;
                bool learned;
                bool chosen;
            };
            for (const Case& c : {Case{"nothing learned", false, false}, Case{"a longer word learned", true, false},
                                  Case{"a word of another reading chosen", false, true}}) {
                const std::string label = typed + " " + std::to_string(count) + " " + c.label;
                counts->uses.clear();
                counts->under_input.clear();
                if (c.learned) counts->uses[longer[longer.size() * 2 / 3]] = 3;
                // Of the first reading listed, which the typed letters cover.
                const std::size_t kinds = reading.other_keys.size();
                const std::string& chosen = other[other.size() * 3 / 4 / kinds * kinds];
                if (c.chosen) counts->under_input[{typed, chosen}] = 2;
                for (int round = 0; round < 2; ++round) {
                    auto [selected, whole] = selected_and_whole(typed);
                    ASSERT_TRUE(selected.ok()) << label;
                    ASSERT_TRUE(whole.ok()) << label;
                    const std::vector<std::string> shown = texts(*whole);
                    EXPECT_GE(shown.size(), 100u) << label;
                    if (!reading.other_shown && count >= 1000) {
                        EXPECT_EQ(std::find(shown.begin(), shown.end(), chosen) != shown.end(), c.chosen) << label;
                    } else if (reading.other_shown) {
                        EXPECT_NE(std::find_first_of(shown.begin(), shown.end(), other.begin(), other.end()),
                                  shown.end())
                            << label;
                    }
                    EXPECT_EQ(texts(*selected), shown) << label;
                }
            }
        }
    }
    counts->uses.clear();
    counts->under_input.clear();
}

}  // namespace
}  // namespace veltrana::core::test
