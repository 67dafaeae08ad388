/*
 * Checks the steps that turn typed text into model input: parsing the unified vocabulary, mapping
 * syllables or letters to unit ids, and laying out context, units and candidates in one id
 * sequence. The small vocabularies built here hold duplicates and empty entries on purpose, and
 * the expected ids are positions in them.
 */
#include "veltrana-neural/tavun/input.hpp"

#include <gtest/gtest.h>

namespace {

using namespace veltrana::neural;
using namespace veltrana::neural::tavun;
using Ids = std::vector<std::uint32_t>;

UnitTable table() {
    auto v = parse_unified_vocab(R"({"units": ["", "f:ni", "f:hao", "p:h", "p:ha", "f:ni"], "letters": "nihao",
                                     "chars": ["你", "", "好", "你"], "other": true})");
    EXPECT_TRUE(v) << v.error();
    return UnitTable(std::move(*v));
}

TEST(UnifiedVocab, IsReadStrictly) {
    // The array form gives the members by position, and `chars` may be left out; `letters` may
    // not, as the next line shows.
    EXPECT_TRUE(parse_unified_vocab(R"([["a"], "ab"])"));
    EXPECT_FALSE(parse_unified_vocab(R"({"units": []})"));
    EXPECT_FALSE(parse_unified_vocab(R"({"units": [], "letters": ""} x)"));
    EXPECT_FALSE(parse_unified_vocab(R"({"units": [1], "letters": ""})"));
}

TEST(UnitTable, TypedSyllablesBecomeWholeOrPrefixUnits) {
    const UnitTable t = table();
    using Syl = std::vector<std::string>;
    // "f:ni" given twice keeps its later index.
    EXPECT_EQ(t.encode_syllables("nihao", Syl{"ni", "hao"}), (Ids{5, 2}));
    // The last syllable may be typed in part: "h" begins "hao" and maps to "p:h", index 3.
    EXPECT_EQ(t.encode_syllables("nih", Syl{"ni", "hao"}), (Ids{5, 3}));
    EXPECT_EQ(t.encode_syllables("nix", Syl{"ni", "hao"}), std::nullopt);
    // Text and syllables must use each other up: here "ma" is left over, and in the next case
    // nothing is left for "hao".
    EXPECT_EQ(t.encode_syllables("nihaoma", Syl{"ni", "hao"}), std::nullopt);
    EXPECT_EQ(t.encode_syllables("ni", Syl{"ni", "hao"}), std::nullopt);
    EXPECT_EQ(t.encode_syllables("", Syl{}), Ids{});
    EXPECT_EQ(t.encode_syllables("ni", Syl{}), std::nullopt);
    // Five distinct units: letters start at 5.
    EXPECT_EQ(t.encode_text("NiHao"), t.encode_text("nihao"));
    // Letters n, i, h take 5, 6, 7; the space and the digit are dropped.
    EXPECT_EQ(t.encode_text("ni 1h"), (Ids{5, 6, 7}));
    EXPECT_EQ(t.chars()->at(U'你'), 3u);
    // The empty entry adds no character but still takes index 1, so 好 stays at 2.
    EXPECT_EQ(t.chars()->at(U'好'), 2u);
    EXPECT_EQ(t.chars()->size(), 2u);
}

bpe::Tokenizer tokenizer() {
    auto t = bpe::Tokenizer::from_json(
        R"({"added_tokens": [], "model": {"vocab": {"▁": 10, "n": 11, "i": 12, "▁n": 13, "▁ni": 14, "a": 15},
           "merges": [["▁", "n"], ["▁n", "i"]]}})",
        "tokenizer.json");
    EXPECT_TRUE(t);
    return std::move(*t);
}

TEST(ChoiceInputs, LayOutContextUnitsAndCandidates) {
    const auto tok = tokenizer();
    const std::vector<std::string> ni_nin = {"ni", "nin"};
    auto in = input::build(tok, "", {}, ni_nin);
    // Reads as 2, empty context, 1, empty units, 1, then a 4 before each candidate's tokens, and a
    // closing 1. Markers are the places of those 4s.
    EXPECT_EQ(in.input_ids, (Ids{2, 1, 1, 4, 14, 4, 14, 11, 1}));
    EXPECT_EQ(in.unit_ids, Ids(9, 0));
    EXPECT_EQ(in.markers, (Ids{3, 5}));
    EXPECT_TRUE(slot_positions(in.unit_ids).empty());

    // 200 context tokens keep their last 128; 30 units keep the first 24; a
    // 40-token candidate keeps 16; an empty one keeps the tokens of " ".
    const std::string context(200, 'a');
    Ids units;
    for (std::uint32_t u = 1; u <= 30; ++u) units.push_back(u == 3 ? 0 : u);
    const std::vector<std::string> candidates = {std::string(40, 'a'), ""};
    auto big = input::build(tok, context, units, candidates);
    // 2, ▁ + 127 a (the first token is cut), 1.
    EXPECT_EQ(big.input_ids[1], 15u);
    EXPECT_EQ(big.input_ids[129], 1u);
    // Unit places carry the same token 4 as candidate markers; only the non-zero unit_ids tell
    // them apart.
    EXPECT_EQ(std::count(big.input_ids.begin() + 130, big.input_ids.begin() + 154, 4u), 24);
    EXPECT_EQ(big.input_ids[154], 1u);
    EXPECT_EQ(big.markers, (Ids{155, 155 + 17}));
    // The first candidate takes a marker and 16 tokens, the empty one a marker and one token, then
    // comes the closing 1: 175 in all.
    EXPECT_EQ(big.input_ids.size(), 155u + 17 + 2 + 1);
    EXPECT_EQ(big.input_ids[big.markers[1] + 1], 10u);
    EXPECT_EQ(big.unit_ids.size(), big.input_ids.size());
    auto slots = slot_positions(big.unit_ids);
    EXPECT_EQ(slots.size(), 23u);  // the unit id 0 is no slot
    EXPECT_EQ(slots.front(), 130u);

    auto none = input::build(tok, "", {}, {});
    EXPECT_TRUE(none.markers.empty());
    EXPECT_EQ(none.input_ids, (Ids{2, 1, 1, 1}));
}

}  // namespace
