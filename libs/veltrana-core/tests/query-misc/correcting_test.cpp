// The decision of spelling correction, with the sentence search and the
// user's records replaced by a table of scores and counts.

#include "veltrana-core/engine/correcting.hpp"

#include "veltrana-base/log/capture.hpp"
#include "veltrana-base/log/log.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace veltrana::core::engine::correcting {
namespace {

using correction::EditKind;

// Scores by path ("ni hao", "ni h* o a"); typo conversions are looked up
// with a "+" in front. Paths not listed do not convert.
class FakeSource final : public detail::SpellingSource {
public:
    bool on = true;
    std::uint32_t raw_commits = 0;
    std::vector<std::string> english;
    std::map<std::pair<std::string, std::string>, std::uint32_t> typos;
    std::map<std::string, detail::PathScore> scores;
    mutable std::vector<std::string> converted;
    mutable std::vector<std::pair<std::string, std::string>> typo_asks;

    bool enabled() const override { return on; }
    std::uint32_t raw_commit_count(std::string_view) const override { return raw_commits; }
    bool is_english_word(std::string_view letters) const override {
        return std::find(english.begin(), english.end(), letters) != english.end();
    }
    std::uint32_t typo_count(std::string_view typed, std::string_view wanted) const override {
        typo_asks.emplace_back(typed, wanted);
        auto it = typos.find({std::string(typed), std::string(wanted)});
        return it == typos.end() ? 0 : it->second;
    }
    std::optional<detail::PathScore> convert(const parser::SyllablePath& path, bool typo) const override {
        std::string key = (typo ? "+" : "") + parser::describe_path(path);
        converted.push_back(key);
        auto it = scores.find(key);
        if (it == scores.end()) return std::nullopt;
        return it->second;
    }
};

TEST(Correcting, NihoaBecomesNihaoWithItsTypoPair) {
    FakeSource source;
    source.scores["ni hao"] = {-10.0, false};
    // The substitution ni hou scores better as a sentence but pays the full
    // penalty; the transposition pays one less.
    source.scores["ni hou"] = {-9.5, false};
    auto c = detail::compute("nihoa", source);
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->corrected, "nihao");
    EXPECT_EQ(c->edit.kind, EditKind::Transpose);
    EXPECT_EQ(parser::describe_path(c->syllables), "ni hao");
    EXPECT_THAT(source.typo_asks, testing::Contains(std::pair<std::string, std::string>{"hoa", "hao"}));
    // No raw score: the typed path, converted once a variant has, does not
    // convert here.
    EXPECT_EQ(source.converted.back(), "+ni h* o a");
}

TEST(Correcting, BothOutcomesAreLoggedAtDebugLevel) {
    const base::log::Filter previous = *base::log::current_filter();
    base::log::set_filter("info,veltrana_core::engine::correcting=debug");
    base::log::ScopedCapture capture(base::log::ScopedCapture::Others::Mute);
    FakeSource source;
    source.scores["ni hao"] = {-10.0, false};
    ASSERT_TRUE(detail::compute("nihoa", source).has_value());
    source.scores["+ni h* o a"] = {-1.0, false};
    ASSERT_FALSE(detail::compute("nihoa", source).has_value());
    base::log::set_filter(previous);
    EXPECT_THAT(capture.lines(),
                testing::ElementsAre(testing::HasSubstr("拼写纠正 original=nihoa corrected=nihao score=-15.0 raw=None"),
                                     testing::HasSubstr("原样已经说得通，不纠 original=nihoa corrected=nihao score=-15.0 raw=-1.0")));
}

TEST(Correcting, RecordedTypoTipsTheBalance) {
    FakeSource source;
    source.scores["ni hao"] = {-10.0, false};
    source.scores["ni hou"] = {-8.5, false};
    EXPECT_EQ(detail::compute("nihoa", source)->corrected, "nihou");
    // ln(3 + 1) ≈ 1.386 more for the transposition: −14 + 1.386 > −13.5.
    source.typos[{"hoa", "hao"}] = 3;
    EXPECT_EQ(detail::compute("nihoa", source)->corrected, "nihao");
}

TEST(Correcting, TheTypedPathWinsWhenItScoresAsWellAsThePlainScore) {
    FakeSource source;
    source.scores["ni hao"] = {-10.0, false};
    // Plain score of ni hao: −10 − 5 = −15; its rank score −14 is higher than
    // the raw −14.9, but the raw is compared with the plain score.
    source.scores["+ni h* o a"] = {-15.0, false};
    EXPECT_FALSE(detail::compute("nihoa", source).has_value());
    source.scores["+ni h* o a"] = {-15.01, false};
    EXPECT_TRUE(detail::compute("nihoa", source).has_value());
}

TEST(Correcting, EqualRankScoresKeepTheEarlierEdit) {
    FakeSource source;
    source.scores["ni o ha"] = {-10.0, false};
    source.scores["ni hao"] = {-10.0, false};
    EXPECT_EQ(detail::compute("nihoa", source)->corrected, "nioha");
}

TEST(Correcting, ASentenceWithAPlaceholderWordIsSkipped) {
    FakeSource source;
    source.scores["ni hao"] = {-1.0, true};
    source.scores["ni hou"] = {-20.0, false};
    EXPECT_EQ(detail::compute("nihoa", source)->corrected, "nihou");
}

TEST(Correcting, InputsThatAreNeverCorrected) {
    struct Case {
        const char* input;
        const char* why;
    };
    const Case cases[] = {
        {"nho", "3 letters"},
        {"nihoanihoanihoanihoanihoa", "25 letters"},
        {"ni'hoa", "apostrophe"},
        {"niHoa", "capital"},
        {"nihao", "complete syllables"},
        {"xian", "a complete path among the paths"},
    };
    for (const Case& c : cases) {
        FakeSource source;
        source.scores["ni hao"] = {-1.0, false};
        EXPECT_FALSE(detail::compute(c.input, source).has_value()) << c.why;
    }
}

TEST(Correcting, UserRecordsAndSwitchesStopIt) {
    FakeSource raw;
    raw.scores["ni hao"] = {-1.0, false};
    raw.raw_commits = 1;
    EXPECT_FALSE(detail::compute("nihoa", raw).has_value());
    EXPECT_TRUE(raw.converted.empty());

    FakeSource english;
    english.scores["ni hao"] = {-1.0, false};
    english.english = {"nihoa"};
    EXPECT_FALSE(detail::compute("nihoa", english).has_value());

    FakeSource off;
    off.scores["ni hao"] = {-1.0, false};
    off.on = false;
    EXPECT_FALSE(detail::compute("nihoa", off).has_value());
}

TEST(Correcting, LoneInitialTriesTranspositionsAndSkipsIncompletePaths) {
    // ni hao z*: nothing broken before the last syllable, so only the
    // transposition ni ha zo* is a variant, and its incomplete zo* is skipped
    // before conversion; with no variant left the typed path is not
    // converted either.
    FakeSource source;
    source.scores["ni ha zo*"] = {-1.0, false};
    source.scores["ni hao za"] = {-1.0, false};
    EXPECT_FALSE(detail::compute("nihaoz", source).has_value());
    EXPECT_TRUE(source.converted.empty());
}

TEST(Correcting, WholeSyllablesAndTheNextInitialAreNoMisspelling) {
    // gai bian d* er ranks before gai bian de r* (改变的 and the start of
    // 人), and mid-line deleting the d or adding a vowel won: it is read as
    // the lone initial it may be.
    for (const char* input : {"gaibiander", "zuoder", "yiger", "shenmer"}) {
        FakeSource source;
        source.scores["gai bian er"] = {-1.0, false};
        source.scores["gai bian de ri"] = {-1.0, false};
        source.scores["zuo er"] = {-1.0, false};
        source.scores["yi er"] = {-1.0, false};
        source.scores["shen me ri"] = {-1.0, false};
        EXPECT_FALSE(detail::compute(input, source).has_value()) << input;
        EXPECT_TRUE(source.converted.empty()) << input;
    }
    // A reading broken before its end is still corrected.
    FakeSource source;
    source.scores["gai bian de ren"] = {-1.0, false};
    EXPECT_EQ(detail::compute("gaibiandreen", source)->corrected, "gaibianderen");
}

TEST(Correcting, DeletingTheLastLetterIsNeverProposed) {
    // nihaov parses only as nihao with one letter left over.
    FakeSource source;
    source.scores["ni hao"] = {-1.0, false};
    source.scores["ni hao a"] = {-30.0, false};
    auto c = detail::compute("nihaov", source);
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->corrected, "nihaoa");
    EXPECT_NE(c->edit.kind, EditKind::Delete);
    EXPECT_THAT(source.converted, testing::Not(testing::Contains("ni hao")));
}

TEST(Correcting, PathShapes) {
    auto path = [](std::initializer_list<std::pair<const char*, bool>> s) {
        parser::SyllablePath p;
        for (auto [t, complete] : s) p.push_back({t, complete});
        return p;
    };
    EXPECT_TRUE(ends_with_lone_initial(path({{"ni", true}, {"hao", true}, {"z", false}})));
    EXPECT_FALSE(ends_with_lone_initial(path({{"z", false}})));
    EXPECT_FALSE(ends_with_lone_initial(path({{"ni", true}, {"a", true}})));
    EXPECT_FALSE(ends_with_lone_initial(path({{"n", false}, {"h", false}})));
    EXPECT_FALSE(ends_with_lone_initial(path({{"ni", true}, {"zh", false}})));

    EXPECT_TRUE(has_broken_syllable(path({{"ni", true}}), 1));
    EXPECT_TRUE(has_broken_syllable(path({{"ni", true}, {"h", false}, {"o", true}}), 0));
    EXPECT_FALSE(has_broken_syllable(path({{"ni", true}, {"h", false}}), 0));
    EXPECT_FALSE(has_broken_syllable(path({{"h", false}}), 0));
}

TEST(Correcting, Gate) {
    auto gate = [](bool shuangpin, std::optional<std::size_t> code_length, bool phonetic) {
        detail::Gate g;
        g.shuangpin = shuangpin;
        g.code_length = code_length;
        g.phonetic_enabled = phonetic;
        return g;
    };
    EXPECT_TRUE(detail::gate_allows(gate(false, std::nullopt, true), 5));
    EXPECT_FALSE(detail::gate_allows(gate(true, std::nullopt, true), 5));
    EXPECT_FALSE(detail::gate_allows(gate(false, 4, false), 6));
    EXPECT_FALSE(detail::gate_allows(gate(false, 4, true), 4));
    EXPECT_TRUE(detail::gate_allows(gate(false, 4, true), 5));
}

}  // namespace
}  // namespace veltrana::core::engine::correcting
