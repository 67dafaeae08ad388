#include "fixtures.hpp"

#include "veltrana-core/sentence/pronouns.hpp"

#include <string>
#include <vector>

namespace veltrana::core::sentence::testing {
namespace {

TEST(Pronouns, OnlyThePronounsOfThingsGainTheMostOpeningAClause) {
    struct Case {
        bool opening;
        std::string_view word;
        double bonus;
    };
    const std::vector<Case> cases = {
        {true, "它", 1.2},
        {true, "它们", 1.2},
        {false, "它", 0.4},
        {false, "它们", 0.4},
        // A person's pronoun keeps the model's own preference.
        {true, "他", 0.0},
        {false, "他们", 0.0},
        {true, "她", 0.0},
        {false, "她们", 0.0},
        // Words that merely contain one are not pronouns.
        {true, "其它", 0.0},
        {false, "它的", 0.0},
        {true, "", 0.0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(pronouns::pronoun_bonus(c.opening, c.word), c.bonus)
            << c.word << (c.opening ? " opening" : " later");
        EXPECT_EQ(pronouns::is_thing_pronoun(c.word), c.bonus != 0.0) << c.word;
    }
}

// The words' own scores prefer 他 by less than the opening bonus and more
// than the later one: 它 wins where it opens the composition only, and a
// clear preference for 他 (or 她) stands everywhere.
TEST(Pronouns, TheSearchChoosesThePronounOfThingsWhereItsPriorOutweighsTheModel) {
    struct Case {
        std::string_view entries;
        std::vector<SyllableRow> rows;
        std::string_view first;
    };
    const std::vector<Case> cases = {
        {"他\tta\t200\n它\tta\t100\n是\tshi\t100\n", rows_of({"ta", "shi"}), "它是"},
        {"他\tta\t200\n它\tta\t100\n是\tshi\t100\n", rows_of({"shi", "ta"}), "是他"},
        {"他\tta\t400\n它\tta\t100\n是\tshi\t100\n", rows_of({"ta", "shi"}), "他是"},
        {"她\tta\t200\n它\tta\t100\n是\tshi\t100\n", rows_of({"shi", "ta"}), "是她"},
        {"他们\tta men\t200\n它们\tta men\t100\n是\tshi\t100\n", rows_of({"ta", "men", "shi"}), "它们是"},
    };
    for (const Case& c : cases) {
        const auto dict = dictionary_of(c.entries);
        viterbi::SearchContext context;
        context.dictionaries = {&dict};
        span::SpanCache cache;
        const auto sentences = viterbi::search(context, c.rows, false, 1, cache);
        ASSERT_FALSE(sentences.empty()) << c.first;
        EXPECT_EQ(sentences.front().text, c.first);
    }
}

}  // namespace
}  // namespace veltrana::core::sentence::testing
