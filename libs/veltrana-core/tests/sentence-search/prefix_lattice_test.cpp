// A search that starts from the lattice of an earlier one finds exactly what
// a search from nothing finds, while the rows change as typing changes them:
// a syllable more, a syllable completed, a backspace, a new syllable that
// turns a raw syllable into part of a word.

#include "fixtures.hpp"

namespace veltrana::core::sentence::testing {
namespace {

constexpr std::string_view words =
    "你\tni\t100\n泥\tni\t50\n里\tli\t60\n好\thao\t100\n号\thao\t40\n你好\tni hao\t500\n不\tbu\t80\n"
    "不好\tbu hao\t90\n好不\thao bu\t10\n容易\trong yi\t300\n一\tyi\t200\n好不容易\thao bu rong yi\t120\n";

struct Fixture {
    dictionary::Dictionary dict = dictionary_of(words);
    TableModel model;
    FakeNgram personal;
    viterbi::SearchContext context;

    Fixture() {
        model.pairs[{"你好", "不"}] = -0.5;
        model.triples[{"", "你好", "不"}] = -0.5;
        model.triples[{"", "", "你好"}] = -1.5;
        personal.word = "号";
        personal.bonus = 0.25;
        context.dictionaries = {&dict};
        context.language_model = &model;
        context.ngram_blend.model = &personal;
    }
};

// Types the steps in order through one store and checks every step, for one
// sentence and for the wide beam, against a search with nothing kept.
void expect_typing_matches(const viterbi::SearchContext& context, const std::vector<std::vector<SyllableRow>>& steps) {
    span::SpanCache cache;
    viterbi::PrefixLattices prefixes;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        for (std::size_t count : {1u, 9u}) {
            span::SpanCache fresh;
            expect_same_sentences(viterbi::search(context, steps[i], false, count, cache, &prefixes),
                                  viterbi::search(context, steps[i], false, count, fresh));
        }
    }
}

TEST(PrefixLattices, TypingFindsWhatAFreshSearchFinds) {
    const Fixture f;
    const std::vector<std::vector<std::vector<SyllableRow>>> sequences = {
        // Letter by letter, syllables incomplete and then complete.
        {rows_of({"n\u2026"}), rows_of({"ni"}), rows_of({"ni", "h\u2026"}), rows_of({"ni", "hao"}),
         rows_of({"ni", "hao", "b\u2026"}), rows_of({"ni", "hao", "bu"}), rows_of({"ni", "hao", "bu", "hao"})},
        // A backspace and a different syllable after it.
        {rows_of({"ni", "hao", "bu", "hao"}), rows_of({"ni", "hao", "bu"}), rows_of({"ni", "hao", "b\u2026"}),
         rows_of({"ni", "hao", "yi"})},
        // "rong" alone has no word and is raw until "yi" makes 容易 of it;
        // then 好不容易 reaches back over three kept positions.
        {rows_of({"hao", "bu", "rong"}), rows_of({"hao", "bu", "rong", "y\u2026"}),
         rows_of({"hao", "bu", "rong", "yi"}), rows_of({"hao", "bu", "rong", "yi", "ni"})},
        // Rows with alternatives, and a long input past the splice length.
        {rows_of({"ni|li", "hao", "bu", "hao", "ni|li", "hao", "bu", "hao", "ni|li", "hao", "bu", "hao", "ni"}),
         rows_of({"ni|li", "hao", "bu", "hao", "ni|li", "hao", "bu", "hao", "ni|li", "hao", "bu", "hao", "ni", "hao"})},
    };
    for (const auto& steps : sequences) expect_typing_matches(f.context, steps);
}

// Random typing: syllables added, taken back, completed, and changed in
// the middle of the input (rong yi becoming rong ni), each step searched
// from the lattices the earlier steps left. A word as long as a span may
// be makes the edits reach back as far as they can.
TEST(PrefixLattices, RandomEditsFindWhatAFreshSearchFinds) {
    Fixture f;
    // The second starts with a syllable no shorter word starts with.
    const dictionary::Dictionary longer =
        dictionary_of(std::string(words) + "好不容易你好不好\thao bu rong yi ni hao bu hao\t50\n" +
                      "容不好你好不好你\trong bu hao ni hao bu hao ni\t50\n");
    f.context.dictionaries = {&longer};
    static constexpr std::string_view long_words[][8] = {{"hao", "bu", "rong", "yi", "ni", "hao", "bu", "hao"},
                                                         {"rong", "bu", "hao", "ni", "hao", "bu", "hao", "ni"}};
    const std::string_view* long_word = long_words[0];
    static constexpr std::string_view spellings[] = {"ni", "li", "hao", "bu", "rong", "yi", "ni|li",
                                                     "n\u2026", "h\u2026", "y\u2026", "r\u2026", "b\u2026"};
    std::uint32_t state = 7;
    auto next = [&](std::size_t bound) {
        state = state * 1664525u + 1013904223u;
        return static_cast<std::size_t>(state >> 8) % bound;
    };
    auto row = [](std::string_view spelling) { return rows_of({spelling}).front(); };
    // Mostly the long word's syllable for the position, else any.
    auto spelling_at = [&](std::size_t position) {
        if (position < std::size(long_words[0]) && next(3) != 0) return long_word[position];
        return spellings[next(std::size(spellings))];
    };
    // The last syllable of a long word changed, and with it the word there.
    expect_typing_matches(f.context, {rows_of({"rong", "bu", "hao", "ni", "hao", "bu", "hao", "li"}),
                                      rows_of({"rong", "bu", "hao", "ni", "hao", "bu", "hao", "ni"}),
                                      rows_of({"rong", "bu", "hao", "ni", "hao", "bu", "hao", "li"})});
    for (int sequence = 0; sequence < 80; ++sequence) {
        long_word = long_words[sequence % 2];
        std::vector<std::vector<SyllableRow>> steps;
        std::vector<SyllableRow> rows;
        for (int step = 0; step < 16; ++step) {
            const std::size_t edit = rows.size() < 2 ? 0 : next(4);
            if (edit == 0) {
                rows.push_back(row(spelling_at(rows.size())));
            } else if (edit == 1) {
                rows.pop_back();
            } else {
                const std::size_t at = next(rows.size());
                rows[at] = row(spelling_at(at));
            }
            if (rows.size() > 10) rows.pop_back();
            steps.push_back(rows);
        }
        SCOPED_TRACE("sequence " + std::to_string(sequence));
        expect_typing_matches(f.context, steps);
    }
}

// Rows searched again, every position settled, read the kept lattice
// itself: nothing is built or copied, the store keeps one entry for them,
// and the sentences are a fresh search's.
TEST(PrefixLattices, TheSameRowsAgainShareTheKeptLattice) {
    const Fixture f;
    const std::vector<std::vector<SyllableRow>> cases = {
        rows_of({"ni", "hao"}), rows_of({"ni", "hao", "bu", "hao"}), rows_of({"hao", "bu", "rong", "yi"}),
        rows_of({"ni|li", "hao", "b\u2026"})};
    for (const auto& rows : cases) {
        SCOPED_TRACE(rows.size());
        span::SpanCache cache;
        viterbi::PrefixLattices prefixes;
        const auto first = viterbi::build_search_lattice(f.context, rows, false, 1, cache, &prefixes);
        const std::size_t kept = prefixes.size();
        const auto again = viterbi::build_search_lattice(f.context, rows, false, 1, cache, &prefixes);
        EXPECT_EQ(again.lattice, first.lattice);
        EXPECT_EQ(again.length, first.length);
        EXPECT_EQ(prefixes.size(), kept);
        span::SpanCache fresh;
        expect_same_sentences(viterbi::read_sentences(f.context, again, 1),
                              viterbi::search(f.context, rows, false, 1, fresh));
    }
}

// Rows handed over are kept as far as they were searched: a lone trailing
// vowel letter left out of the search is left out of the entry, so the
// searched rows again share the kept lattice.
TEST(PrefixLattices, HandedOverRowsAreKeptAsSearched) {
    const Fixture f;
    for (const bool trailing : {false, true}) {
        SCOPED_TRACE(trailing);
        const auto searched = rows_of({"ni", "hao"});
        auto handed = searched;
        if (trailing) handed.push_back(rows_of({"a\u2026"}).front());
        span::SpanCache cache;
        viterbi::PrefixLattices prefixes;
        const auto first = viterbi::build_search_lattice(f.context, std::move(handed), false, 1, cache, &prefixes);
        const auto again = viterbi::build_search_lattice(f.context, searched, false, 1, cache, &prefixes);
        EXPECT_EQ(again.lattice, first.lattice);
        EXPECT_EQ(prefixes.size(), 1u);
        span::SpanCache fresh;
        expect_same_sentences(viterbi::read_sentences(f.context, again, 1),
                              viterbi::search(f.context, searched, false, 1, fresh));
    }
}

TEST(PrefixLattices, TakesOnlyPositionsTheNewRowsCannotChange) {
    const Fixture f;
    span::SpanCache cache;
    viterbi::PrefixLattices prefixes;
    const auto stamp_of = [&](std::size_t count) {
        return viterbi::PrefixLattices::stamp_of(f.context, viterbi::search_beam(count));
    };
    viterbi::search(f.context, rows_of({"ni", "hao", "bu"}), false, 1, cache, &prefixes);
    viterbi::search(f.context, rows_of({"hao", "bu", "rong"}), false, 1, cache, &prefixes);
    struct Case {
        std::vector<SyllableRow> rows;
        std::size_t count;
        std::optional<std::size_t> taken;
    };
    const std::vector<Case> cases = {
        {rows_of({"ni", "hao", "bu", "hao"}), 1, 3},
        {rows_of({"ni", "hao", "yi"}), 1, 2},
        {rows_of({"ni", "hao", "bu"}), 1, 3},
        // Another beam is another search.
        {rows_of({"ni", "hao", "bu", "hao"}), 9, std::nullopt},
        // The raw "rong" stood only because nothing after it made a word.
        {rows_of({"hao", "bu", "rong", "yi"}), 1, 2},
        {rows_of({"li", "hao"}), 1, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto found = prefixes.longest_prefix(stamp_of(c.count), c.rows);
        ASSERT_EQ(found.has_value(), c.taken.has_value()) << c.rows.size();
        if (found) {
            EXPECT_EQ(found->second, *c.taken) << c.rows.size();
        }
    }
    // Another model is another search too.
    viterbi::PrefixLattices::Stamp other = stamp_of(1);
    other.language_model = nullptr;
    EXPECT_FALSE(prefixes.longest_prefix(other, rows_of({"ni", "hao", "bu", "hao"})));
    // A lattice of another beam that shares more rows is passed over for
    // the one of the same beam, and the other way round.
    viterbi::search(f.context, rows_of({"ni", "hao", "bu", "hao"}), false, 9, cache, &prefixes);
    for (const auto& [count, taken] : {std::pair<std::size_t, std::size_t>{1, 3}, {9, 4}}) {
        const auto found = prefixes.longest_prefix(stamp_of(count), rows_of({"ni", "hao", "bu", "hao", "bu"}));
        ASSERT_TRUE(found.has_value()) << count;
        EXPECT_EQ(found->second, taken) << count;
    }
}

// A keystroke searches several row sequences (typo readings, a vowel split,
// the spelling correction's variants): the next keystroke still starts from
// its own earlier lattice until the store is full, and then the oldest goes.
TEST(PrefixLattices, KeepsTheLatestSearchesAndDropsTheOldest) {
    const Fixture f;
    span::SpanCache cache;
    viterbi::PrefixLattices prefixes;
    const viterbi::PrefixLattices::Stamp stamp = viterbi::PrefixLattices::stamp_of(f.context, viterbi::search_beam(1));
    const std::vector<SyllableRow> next = rows_of({"ni", "hao", "bu"});
    viterbi::search(f.context, rows_of({"ni", "hao"}), false, 1, cache, &prefixes);
    // Rows of one "bu" more each time: all different.
    std::vector<SyllableRow> other;
    auto search_another = [&] {
        other.push_back(rows_of({"bu"}).front());
        viterbi::search(f.context, other, false, 1, cache, &prefixes);
    };
    for (std::size_t i = 1; i < viterbi::PrefixLattices::capacity; ++i) search_another();
    EXPECT_EQ(prefixes.size(), viterbi::PrefixLattices::capacity);
    const auto found = prefixes.longest_prefix(stamp, next);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->second, 2u);

    EXPECT_TRUE(prefixes.take_spare_rows().empty());
    search_another();
    EXPECT_EQ(prefixes.size(), viterbi::PrefixLattices::capacity);
    EXPECT_FALSE(prefixes.longest_prefix(stamp, next).has_value());
    // The rows pushed out serve the next search, once.
    EXPECT_EQ(prefixes.take_spare_rows(), rows_of({"ni", "hao"}));
    EXPECT_TRUE(prefixes.take_spare_rows().empty());
}

TEST(PrefixLattices, HintsAndTonesSearchFromNothing) {
    Fixture f;
    f.context.char_match = [](std::size_t, std::string_view text, std::span<const std::string>) {
        return text == "泥" ? 3.0 : 0.0;
    };
    expect_typing_matches(f.context, {rows_of({"ni", "hao"}), rows_of({"ni", "hao", "bu"})});
    f.context.char_match = nullptr;
    f.context.tone_marks = {{true, 2}, {false, 0}, {false, 0}};
    expect_typing_matches(f.context, {rows_of({"ni", "hao"}), rows_of({"ni", "hao", "bu"})});

    span::SpanCache cache;
    viterbi::PrefixLattices prefixes;
    viterbi::search(f.context, rows_of({"ni", "hao"}), false, 1, cache, &prefixes);
    EXPECT_EQ(prefixes.size(), 0u);
}

}  // namespace
}  // namespace veltrana::core::sentence::testing
