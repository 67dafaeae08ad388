/*
 * Calls small list helpers directly with literal input and checks what comes back, where order,
 * dropped items and duplicates matter as much as content. No engine is built, and no test leaves
 * state for another. Several cases sit at the edges: null sources, a domain already typed whole,
 * an end position past the last word.
 */
#include "veltrana-core/engine/list_ops.hpp"

#include "veltrana-core/english/words.hpp"
#include "veltrana-core/fuzzy/fuzzy.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace veltrana::core {
namespace {

using Texts = std::vector<std::string>;
using dictionary::aux_code_table::AuxCodeTable;

TEST(ShortcutCandidates, EachTextBecomesAShortcut) {
    EXPECT_TRUE(shortcut::to_candidates({}).empty());
    const auto out = shortcut::to_candidates({"2026-12-27", "42", "星期日"});
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].text, "2026-12-27");
    EXPECT_EQ(out[2].text, "星期日");
    for (const Candidate& c : out) {
        EXPECT_EQ(c.kind, CandidateKind::Shortcut);
        EXPECT_TRUE(c.syllables.empty());
        EXPECT_FALSE(c.reading || c.translation || c.aux_code);
    }
}

// The text must parse, since the result is dereferenced right after the check. ASSERT_TRUE is not
// an option here, as it needs a function returning void.
std::shared_ptr<const AuxCodeTable> table(std::string_view text) {
    auto parsed = AuxCodeTable::parse_text(text);
    EXPECT_TRUE(parsed.ok());
    return std::make_shared<const AuxCodeTable>(std::move(*parsed));
}

TEST(FirstAuxCodes, FirstAnsweringTableWins) {
    std::vector<Candidate> list(3);
    list[0].text = "西";
    list[1].text = "无";
    list[2].text = "喜";
    using Tables = std::vector<std::shared_ptr<const AuxCodeTable>>;
    using Codes = std::vector<std::pair<std::size_t, std::string>>;
    EXPECT_TRUE(engine::query::phonetic::first_aux_codes(list, 5, Tables{}, "").empty());
    EXPECT_TRUE(engine::query::phonetic::first_aux_codes(list, 0, Tables{table("中\tzh\n")}, "").empty());
    const Tables two = {nullptr, table("西\tab\n"), table("西\tcd\n喜\tef\n")};
    // The second argument is added to the list index: 西 at 0 gives 5 and 喜 at 2 gives 7. 无 has no
    // code in either table and yields no pair, and the null table is passed over.
    EXPECT_EQ(engine::query::phonetic::first_aux_codes(list, 5, two, ""), (Codes{{5, "ab"}, {7, "ef"}}));
    // The typed code goes to every table as it stands; a table without a
    // matching code passes the candidate on to the next one.
    EXPECT_EQ(engine::query::phonetic::first_aux_codes(list, 0, two, "c"), (Codes{{0, "cd"}}));
    EXPECT_EQ(engine::query::phonetic::first_aux_codes(list, 0, two, "x"), (Codes{}));
    EXPECT_EQ(engine::query::phonetic::first_aux_codes(list, 0, two, "e"), (Codes{{2, "ef"}}));
}

TEST(PresentSources, OnlyListsThatArePresent) {
    auto words = english::WordList::parse_text("hello\t5\n");
    ASSERT_TRUE(words.ok());
    const english::WordList* list = &*words;
    EXPECT_TRUE(engine::query::present_sources(nullptr, nullptr).empty());
    EXPECT_EQ(engine::query::present_sources(nullptr, list), english::Sources{list});
    // The same list given for both sources is kept twice.
    EXPECT_EQ(engine::query::present_sources(list, list).size(), 2u);
}

TEST(MatchingDomains, Table) {
    const std::vector<std::string_view> domains = {"qq.com", "163.com", "gmail.com", "gmx.de", "qq"};
    using Matches = std::vector<std::pair<std::string, std::string_view>>;
    // Each pair holds the part still to be typed, then the full domain.
    EXPECT_EQ(email::matching_domains(domains, "gm"), (Matches{{"ail.com", "gmail.com"}, {"x.de", "gmx.de"}}));
    // The whole domain typed is no completion.
    EXPECT_EQ(email::matching_domains(domains, "qq"), (Matches{{".com", "qq.com"}}));
    EXPECT_EQ(email::matching_domains(domains, "gmail.com"), Matches{});
    const Matches all = email::matching_domains(domains, "");
    ASSERT_EQ(all.size(), domains.size());
    for (std::size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i].first, domains[i]);
}

TEST(ExpandCustom, OrderExclusionsAndDuplicates) {
    fuzzy::FuzzyRules rules;
    // Of five entries, "bad rule" has no equals sign and "en=eng" is switched off; the repeated
    // "an=ang" stays, which leaves three.
    rules.custom = {"an=ang", "bad rule", "en=eng", "an=ang", "in=ing"};
    rules.custom_off = {"en=eng"};
    const auto parsed = fuzzy::expand_custom(rules);
    ASSERT_EQ(parsed.size(), 3u);
    EXPECT_EQ(parsed[0], parsed[1]);
    EXPECT_NE(parsed[0], parsed[2]);
}

TEST(ChainSuffixes, Table) {
    const Texts words = {"a", "b", "c"};
    EXPECT_EQ(engine::commit::chain_suffixes(words, 0, 3), (Texts{"abc", "bc", "c"}));
    // One text per start position in [1, 4), each joining the words from there on; position 3 is
    // past the last word and gives an empty text.
    EXPECT_EQ(engine::commit::chain_suffixes(words, 1, 4), (Texts{"bc", "c", ""}));
    EXPECT_EQ(engine::commit::chain_suffixes(words, 2, 2), Texts{});
    EXPECT_EQ(engine::commit::chain_suffixes({}, 0, 1), Texts{""});
}

}  // namespace
}  // namespace veltrana::core
