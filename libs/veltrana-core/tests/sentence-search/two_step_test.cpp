// The search in two steps (one lattice, read for several result counts)
// gives what the one-call search gives, beam, splices and all.

#include "fixtures.hpp"

namespace veltrana::core::sentence::testing {
namespace {

constexpr std::string_view words =
    "你\tni\t100\n泥\tni\t50\n好\thao\t100\n号\thao\t40\n你好\tni hao\t500\n不\tbu\t80\n"
    "不好\tbu hao\t90\n好不\thao bu\t10\n";

TEST(TwoStepSearch, ReadsWhatTheSearchFinds) {
    const dictionary::Dictionary dict = dictionary_of(words);
    TableModel model;
    model.pairs[{"你好", "不"}] = -0.5;
    model.triples[{"", "你好", "不"}] = -0.5;
    model.triples[{"", "", "你好"}] = -1.5;
    FakeNgram personal;
    personal.word = "号";
    personal.bonus = 0.25;
    viterbi::SearchContext context;
    context.dictionaries = {&dict};
    context.language_model = &model;
    context.ngram_blend.model = &personal;

    // Short and long (splices from 13 syllables), whole and ending in an
    // initial, with a lone trailing vowel.
    std::vector<std::vector<SyllableRow>> inputs = {rows_of({"ni", "hao", "bu"}), rows_of({"ni", "hao", "b\u2026"}),
                                                    rows_of({"ni", "hao", "i\u2026"})};
    std::vector<SyllableRow> long_rows;
    for (int k = 0; k < 7; ++k) {
        for (const auto& row : rows_of({"ni|li", "hao", "bu"})) long_rows.push_back(row);
    }
    inputs.push_back(long_rows);

    for (const auto& rows : inputs) {
        for (bool keep : {false, true}) {
            span::SpanCache cache;
            for (std::size_t count : {0u, 1u, 3u, 9u, 16u}) {
                const auto expected = viterbi::search(context, rows, keep, count, cache);
                const auto built = viterbi::build_search_lattice(context, rows, keep, count, cache);
                EXPECT_EQ(built.beam, viterbi::search_beam(count));
                expect_same_sentences(viterbi::read_sentences(context, built, count), expected);
                // A lattice built for one count reads any count of its beam.
                if (count == 3) expect_same_sentences(viterbi::read_sentences(context, built, 1), viterbi::search(context, rows, keep, 1, cache));
            }
        }
    }
}

}  // namespace
}  // namespace veltrana::core::sentence::testing
