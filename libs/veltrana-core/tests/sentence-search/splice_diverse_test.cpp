#include "fixtures.hpp"

#include "veltrana-core/sentence/diverse.hpp"
#include "veltrana-core/sentence/splice.hpp"

namespace veltrana::core::sentence::testing {
namespace {

using viterbi::Lattice;
using viterbi::LatticeNode;
using viterbi::Sentence;

// Best path 甲 丙 戊; 乙 can replace 甲 and 丁 can replace 丙.
Lattice three_words() {
    Lattice lattice(4);
    lattice[0].push_back(LatticeNode{});
    lattice[1] = {lattice_node("甲", 0, -1.0, 0), lattice_node("乙", 0, -2.0, 0)};
    lattice[2] = {lattice_node("丙", 1, -3.0, 0), lattice_node("丁", 1, -4.0, 1)};
    lattice[3] = {lattice_node("戊", 2, -5.0, 0)};
    return lattice;
}

TEST(Splice, ReplacesThePrefixBeforeEachBoundary) {
    const auto lattice = three_words();
    const NgramBlend blend;
    // Without a model every transition is the word's own score, so only the
    // replaced node's score changes the sentence's.
    auto plain = viterbi::splice::search(lattice, 3, 10, nullptr, blend);
    ASSERT_EQ(texts_of(plain), (std::vector<std::string>{"乙丁戊", "乙丙戊"}));
    EXPECT_DOUBLE_EQ(plain[0].score, -6.0);
    EXPECT_DOUBLE_EQ(plain[0].lm_score, -6.0);
    EXPECT_DOUBLE_EQ(plain[0].cost_sum, 0.6);
    ASSERT_EQ(plain[0].segments.size(), 3u);
    EXPECT_EQ(plain[1].syllables, (std::vector<std::string>{"x", "x", "x"}));

    // A history-dependent model moves the boundary-1 splice ahead.
    TableModel model;
    model.triples[{"", "乙", "丙"}] = -1.0;
    model.pairs[{"乙", "丙"}] = -0.5;
    auto scored = viterbi::splice::search(lattice, 3, 10, &model, blend);
    ASSERT_EQ(texts_of(scored), (std::vector<std::string>{"乙丙戊", "乙丁戊"}));
    EXPECT_DOUBLE_EQ(scored[0].score, -5.0 - 2.0 + 1.0 + (-1.0 - -2.0));
    EXPECT_DOUBLE_EQ(scored[0].lm_score, -5.0 - 2.0 + 1.0 + (-0.5 - -2.0));

    EXPECT_EQ(viterbi::splice::search(lattice, 3, 1, &model, blend).size(), 1u);
    EXPECT_TRUE(viterbi::splice::search(lattice, 3, 0, &model, blend).empty());
}

TEST(Splice, NoCandidateWithoutAlternatives) {
    const NgramBlend blend;
    // A one-word best path.
    Lattice one(2);
    one[0].push_back(LatticeNode{});
    one[1] = {lattice_node("甲", 0, -1.0, 0), lattice_node("乙", 0, -2.0, 0)};
    EXPECT_TRUE(viterbi::splice::search(one, 1, 10, nullptr, blend).empty());
    // A boundary that holds only the path's own node.
    Lattice lone(3);
    lone[0].push_back(LatticeNode{});
    lone[1] = {lattice_node("甲", 0, -1.0, 0)};
    lone[2] = {lattice_node("丙", 1, -3.0, 0)};
    EXPECT_TRUE(viterbi::splice::search(lone, 2, 10, nullptr, blend).empty());
    EXPECT_TRUE(viterbi::splice::search(Lattice(3), 2, 10, nullptr, blend).empty());
}

TEST(Splice, AtMostThreeCandidatesPerBoundary) {
    Lattice lattice(3);
    lattice[0].push_back(LatticeNode{});
    for (int i = 0; i < 6; ++i) lattice[1].push_back(lattice_node(ideograph(static_cast<unsigned>(i)), 0, -1.0 - i, 0));
    lattice[2] = {lattice_node("尾", 1, -5.0, 0)};
    const auto sentences = viterbi::splice::search(lattice, 2, 10, nullptr, NgramBlend{});
    EXPECT_EQ(texts_of(sentences),
              (std::vector<std::string>{ideograph(1) + "尾", ideograph(2) + "尾", ideograph(3) + "尾"}));
}

Sentence sentence(std::string text) {
    Sentence s;
    s.text = std::move(text);
    return s;
}

TEST(Diverse, DefersSentencesThatRepeatTwoKeptDifferences) {
    std::vector<Sentence> list;
    for (const char* t : {"甲乙丙丁", "子乙丙丁", "甲子丙丁", "丑乙丙丁", "寅乙丙丁", "甲乙丙", "甲乙丑丁", "卯子丙丁"}) {
        list.push_back(sentence(t));
    }
    viterbi::diverse::alternatives(list);
    // 丑乙丙丁 overlaps one kept difference and stays; 寅乙丙丁 overlaps two
    // and moves; a shorter sentence is never deferred; 卯子丙丁 differs at
    // 0 and 1, each covered by at least two kept lists.
    EXPECT_EQ(texts_of(list), (std::vector<std::string>{"甲乙丙丁", "子乙丙丁", "甲子丙丁", "丑乙丙丁", "甲乙丙",
                                                        "甲乙丑丁", "寅乙丙丁", "卯子丙丁"}));
    std::vector<Sentence> empty;
    viterbi::diverse::alternatives(empty);
    EXPECT_TRUE(empty.empty());
}

}  // namespace
}  // namespace veltrana::core::sentence::testing
