// Words never chosen for the input make way for the single characters when
// these would otherwise start at the tenth position or later.

#include "veltrana-core/ranking/first_page.hpp"

#include "veltrana-core/engine/collaborators.hpp"
#include "veltrana-core/engine/engine.hpp"
#include "veltrana-core/engine/query/query.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace veltrana::core::ranking {
namespace {

using Texts = std::vector<std::string>;

// Choices under an input, as a test sets them.
struct Choices final : engine::UserDataStore {
    // The key is the pair of input and word, in that order; the value is how often the word was
    // chosen under exactly that input.
    std::map<std::pair<std::string, std::string>, std::uint32_t> counts;
    // A pair that was not set counts as 0, meaning not chosen. The lookup uses find because
    // operator[] would insert an entry and cannot be called in a const method.
    std::uint32_t count_under_input(std::string_view input, std::string_view word) const override {
        auto it = counts.find({std::string(input), std::string(word)});
        return it == counts.end() ? 0 : it->second;
    }
};

// "e:" emoji, "k:" kaomoji, "s:" symbol, "E:" English, "C:" Custom, "S:"
// Sentence, "L:" Cloud, "D:" Code, each followed by the text; anything else
// a Chinese candidate of that text. texts_of writes the prefix back, so an
// expected order reads like the list.
const std::map<char, CandidateKind>& kinds() {
    // The table is built once, on first use. Each letter must stay tied to one kind and each kind
    // to one letter, or texts_of could not turn a candidate back into the text that make read.
    static const std::map<char, CandidateKind> table = {
        {'e', CandidateKind::Emoji},   {'k', CandidateKind::Kaomoji}, {'s', CandidateKind::Symbol},
        {'E', CandidateKind::English}, {'C', CandidateKind::Custom},  {'S', CandidateKind::Sentence},
        {'L', CandidateKind::Cloud},   {'D', CandidateKind::Code},
    };
    return table;
}

Candidate make(const std::string& spec) {
    Candidate c;
    c.text = spec;
    // At least one byte must follow the colon for a prefix to count. "W1" has no colon and stays
    // whole, as does a text whose first letter is not in the table.
    if (spec.size() > 2 && spec[1] == ':') {
        if (auto it = kinds().find(spec[0]); it != kinds().end()) {
            c.kind = it->second;
            c.text = spec.substr(2);
        }
        if (c.kind == CandidateKind::Custom) c.custom_position = 1;
    }
    return c;
}

// W1 … Wn, the multi-character words.
Texts words(int from, int to) {
    // Both ends are included, so words(1, 10) gives ten words; a start beyond the end gives an
    // empty list.
    Texts out;
    for (int i = from; i <= to; ++i) out.push_back("W" + std::to_string(i));
    return out;
}

Texts join(std::initializer_list<Texts> parts) {
    Texts out;
    for (const Texts& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

std::vector<Candidate> list_of(const Texts& specs) {
    std::vector<Candidate> out;
    for (const auto& s : specs) out.push_back(make(s));
    return out;
}

Texts texts_of(const std::vector<Candidate>& list) {
    Texts out;
    for (const Candidate& c : list) {
        std::string prefix;
        // A kind missing from the table leaves the prefix empty, so the text comes back bare.
        // "E:en" becomes an English candidate "en" and is written out as "E:en" again.
        for (const auto& [letter, kind] : kinds()) {
            if (kind == c.kind) prefix = std::string(1, letter) + ":";
        }
        out.push_back(prefix + c.text);
    }
    return out;
}

// The learned words are chosen under the input's first two letters.
Choices learned_under(std::string_view input, const std::set<std::string>& learned) {
    Choices store;
    // For "nihao" the choice is stored under "ni", not under the full input, so the golden cases
    // also depend on the rule looking at shorter prefixes. substr counts bytes, which suits the
    // ASCII input used here.
    for (const auto& w : learned) store.counts[{std::string(input.substr(0, 2)), w}] = 1;
    return store;
}

TEST(FirstPage, GoldenOrders) {
    struct Case {
        const char* name;
        Texts list;
        std::set<std::string> learned;
        Texts expected;
    };
    // The aim is a first single character at index 8 or earlier. In the first case 甲 is at index
    // 10, so the last two unlearned words before it, W9 and W10, go behind the run 甲 乙. With W10
    // learned the search passes over it and takes W9 and W8. Emoji, kaomoji and symbols count with
    // their word: moving W8, "ka" and "sy" takes three places at once, and 甲 lands at index 7.
    const std::vector<Case> cases = {
        {"two words make way",
         join({words(1, 10), {"甲", "乙", "W11"}}),
         {},
         join({words(1, 8), {"甲", "乙", "W9", "W10", "W11"}})},
        {"a learned word is passed over",
         join({words(1, 10), {"甲", "乙", "W11"}}),
         {"W10"},
         join({words(1, 7), {"W10", "甲", "乙", "W8", "W9", "W11"}})},
        {"first single character at index 8",
         join({words(1, 8), {"甲", "W9"}}),
         {},
         join({words(1, 8), {"甲", "W9"}})},
        {"no single character", words(1, 15), {}, words(1, 15)},
        {"every word learned",
         join({words(1, 10), {"甲"}}),
         {"W1", "W2", "W3", "W4", "W5", "W6", "W7", "W8", "W9", "W10"},
         join({words(1, 10), {"甲"}})},
        {"other kinds stay or move up with the single characters",
         join({{"E:en"}, words(1, 9), {"L:cloud", "甲"}}),
         {},
         join({{"E:en"}, words(1, 6), {"L:cloud", "甲", "W7", "W8", "W9"}})},
        {"an English word between moved words",
         join({words(1, 10), {"E:x", "甲"}}),
         {},
         join({words(1, 7), {"E:x", "甲", "W8", "W9", "W10"}})},
        {"custom, sentence and code candidates are never removed",
         join({words(1, 7), {"D:code", "C:pin", "S:whole", "甲"}}),
         {},
         join({words(1, 5), {"D:code", "C:pin", "S:whole", "甲", "W6", "W7"}})},
        {"an emoji moves with its word",
         join({words(1, 9), {"e:笑", "甲"}}),
         {},
         join({words(1, 8), {"甲", "W9", "e:笑"}})},
        {"kaomoji and symbols move with it too",
         join({words(1, 8), {"k:ka", "s:sy", "甲"}}),
         {},
         join({words(1, 7), {"甲", "W8", "k:ka", "s:sy"}})},
        {"an emoji after a learned word stays",
         join({words(1, 9), {"e:笑", "甲"}}),
         {"W9"},
         join({words(1, 6), {"W9", "e:笑", "甲", "W7", "W8"}})},
        {"groups land behind the whole run of single characters",
         join({words(1, 9), {"甲", "乙", "W10", "丙"}}),
         {},
         join({words(1, 8), {"甲", "乙", "W9", "W10", "丙"}})},
        {"a one-character sentence is no single character",
         join({words(1, 9), {"S:字", "甲"}}),
         {},
         join({words(1, 7), {"S:字", "甲", "W8", "W9"}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own store, so words learned in one do not affect the next.
        const Choices store = learned_under("nihao", c.learned);
        std::vector<Candidate> list = list_of(c.list);
        // The list is reordered in place. The second argument is the switch, and the input and the
        // store together decide which words are learned.
        first_page(list, true, "nihao", store);
        EXPECT_EQ(texts_of(list), c.expected);
    }
}

TEST(FirstPage, NothingMovesWhenOffOrEmpty) {
    // With the switch on, this list would change, because 甲 is at index 10. An unchanged order
    // therefore shows that the switch is respected.
    const Texts long_run = join({words(1, 10), {"甲"}});
    const Choices store;
    std::vector<Candidate> list = list_of(long_run);
    first_page(list, false, "nihao", store);
    EXPECT_EQ(texts_of(list), long_run);

    std::vector<Candidate> empty;
    first_page(empty, true, "nihao", store);
    EXPECT_TRUE(empty.empty());
}

// A choice under any leading part of the input counts, and only there.
TEST(FirstPage, LearnedMeansChosenUnderAPrefixOfTheInput) {
    struct Case {
        const char* name;
        std::string input;
        std::string chosen_under;
        bool moves;
    };
    // The flag is about W10, not about the list, which changes in every case. The empty input has
    // no prefix to look up, so a choice under "n" does not protect W10. In "ㄋㄧ" each character
    // takes three bytes, so prefixes have to be cut between characters for "ㄋ" to be found.
    const std::vector<Case> cases = {
        {"first letter", "nihao", "n", false},
        {"whole input", "nihao", "nihao", false},
        {"not a prefix", "nihao", "hao", true},
        {"longer than the input", "nihao", "nihaoa", true},
        {"empty input", "", "n", true},
        {"prefixes by character", "ㄋㄧ", "ㄋ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Choices store;
        // The count is 3 here and 1 in the golden cases; both make the word learned.
        store.counts[{c.chosen_under, "W10"}] = 3;
        std::vector<Candidate> list = list_of(join({words(1, 10), {"甲"}}));
        first_page(list, true, c.input, store);
        // 甲 has to move up two places either way. An unlearned W10 goes together with W9; a
        // learned one stays, and W8 and W9 go in its place.
        const Texts moved = join({words(1, 8), {"甲", "W9", "W10"}});
        const Texts kept = join({words(1, 7), {"W10", "甲", "W8", "W9"}});
        EXPECT_EQ(texts_of(list), c.moves ? moved : kept);
    }
}

engine::Engine engine_with(std::unique_ptr<engine::UserDataStore> store) {
    // One tab-separated entry is enough to create an engine. The candidates under test are
    // supplied by the caller and do not come from this dictionary.
    auto dict = dictionary::Dictionary::parse_text("你\tni\t10\n");
    EXPECT_TRUE(dict.ok());
    // The engine takes over the store, so the caller has to fill it before handing it in.
    return engine::Engine::create(std::move(*dict)).with_user_data(std::move(store));
}

// The query reaches the rule through its seam, with the engine's store.
TEST(FirstPage, TheQuerySeamRunsTheRuleWithTheEnginesStore) {
    auto store = std::make_unique<Choices>();
    // This must come before the move below, which leaves the local pointer null.
    store->counts[{"ni", "W10"}] = 1;
    engine::Engine e = engine_with(std::move(store));
    CandidateList list = list_of(join({words(1, 10), {"甲", "乙", "W11"}}));
    engine::query::seams().first_page(list, true, "nihao", e);
    // W10 keeps its place only if the seam reads the engine's own store. With an empty store, W9
    // and W10 would go behind 乙 instead.
    EXPECT_EQ(texts_of(list.all()), join({words(1, 7), {"W10", "甲", "乙", "W8", "W9", "W11"}}));
}

}  // namespace
}  // namespace veltrana::core::ranking
