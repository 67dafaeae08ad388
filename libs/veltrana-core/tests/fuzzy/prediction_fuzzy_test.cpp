#include "veltrana-core/engine/prediction/fuzzy.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using veltrana::core::engine::prediction::fuzzy_match;
using veltrana::core::engine::prediction::no_fit;

TEST(PredictionFuzzyMatch, CheapestCutOfTheTypedLetters) {
    struct Case {
        const char* typed;
        std::vector<std::string> syllables;
        std::uint64_t cost;
    };
    const Case cases[] = {
        {"nihao", {"ni", "hao"}, 0},
        {"niho", {"ni", "hao"}, 1},       // a deleted letter
        {"nihap", {"ni", "hao"}, 1},      // a wrong one
        {"nhao", {"ni", "hao"}, 1},       // n | hao beats nh | ao
        {"wom", {"wo", "men"}, 2},        // wo | m
        {"ab", {"ni", "hao"}, 5},         // the only cut: a | b
        {"xyz", {"ni"}, 3},
        {"ni'hao", {"ni", "hao"}, 0},     // apostrophes are no letters
        {"n'i", {"ni", "hao"}, 4},        // n | i: one piece per syllable
        {"ni", {"n", "i", "a"}, no_fit},  // more syllables than letters
        {"", {"a"}, no_fit},
        {"'''", {"a"}, no_fit},
        {"", {}, 0},
        {"''", {}, 0},
        {"abc", {}, no_fit},              // letters left with no syllable
        {"abc", {""}, 3},                 // an empty syllable costs every letter
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fuzzy_match(c.typed, c.syllables), c.cost) << c.typed;
    }
    EXPECT_EQ(no_fit, 0x7FFFFFFFFFFFFFFFu);
}

}  // namespace
