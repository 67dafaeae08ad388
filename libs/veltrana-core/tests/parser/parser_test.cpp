#include "veltrana-core/parser/parser.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

using namespace veltrana::core::parser;
using Kind = PinyinParseError::Kind;

// Paths written as in the tests' tables: "xi an | xia n*".
std::string describe(const std::vector<SyllablePath>& paths) {
    std::string out;
    for (const auto& p : paths) {
        if (!out.empty()) out += " | ";
        out += describe_path(p);
    }
    return out;
}

// `count` texts of 1 to `max_length` letters drawn from `alphabet` (a
// letter twice in it is drawn twice as often), the same ones for one seed.
void add_random_texts(std::vector<std::string>& texts, std::uint32_t seed, std::string_view alphabet, int count,
                      std::size_t max_length) {
    std::uint32_t state = seed;
    auto next = [&] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    for (int k = 0; k < count; ++k) {
        std::string text;
        const std::size_t length = 1 + next() % max_length;
        for (std::size_t i = 0; i < length; ++i) text += alphabet[next() % alphabet.size()];
        texts.push_back(std::move(text));
    }
}

TEST(SyllableList, HoldsDistinctLowercaseSyllablesAndTheTrieHasTheirNodes) {
    std::set<std::string_view> distinct(builtin_syllables.begin(), builtin_syllables.end());
    EXPECT_EQ(distinct.size(), 431u);
    for (auto s : builtin_syllables) {
        EXPECT_GE(s.size(), 1u);
        EXPECT_LE(s.size(), 6u);
        EXPECT_TRUE(trie::SyllableTrie::shared().is_syllable(s)) << s;
    }
    EXPECT_EQ(trie::SyllableTrie::shared().node_count(), 519u);
    EXPECT_EQ(initials.front(), "b");
    EXPECT_EQ(initials.back(), "w");
}

TEST(SyllableTrie, SharedInstanceIsBuiltOnceUnderConcurrentFirstUse) {
    std::vector<const trie::SyllableTrie*> seen(4);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&, i] { seen[i] = &trie::SyllableTrie::shared(); });
    }
    for (auto& t : threads) t.join();
    for (auto* p : seen) EXPECT_EQ(p, seen[0]);
}

struct WalkCase {
    std::string text;
    std::vector<std::uint8_t> ends;
    bool continues;
};

TEST(SyllableTrie, PrefixWalk) {
    const WalkCase cases[] = {
        {"xian", {2, 3, 4}, true},
        {"x1", {}, false},
        {"zhuang", {3, 4, 5, 6}, false},
        {"zhuangzi", {3, 4, 5, 6}, false},
        {"ian", {}, false},
        {"", {}, true},
    };
    for (const auto& c : cases) {
        auto walk = trie::SyllableTrie::shared().prefix_ends(c.text);
        auto view = walk.view();
        std::vector<std::uint8_t> ends(view.begin(), view.end());
        EXPECT_EQ(ends, c.ends) << c.text;
        EXPECT_EQ(walk.continues, c.continues) << c.text;
    }
}

struct ParseCase {
    std::string input;
    std::string paths;
};

TEST(ParsePinyin, RanksPaths) {
    const ParseCase cases[] = {
        {"xian", "xian | xi an | xia n* | xi a n*"},
        {"xi'an", "xi an | xi a n*"},
        {"xi''an", "xi an | xi a n*"},
        {"'xi'an'", "xi an | xi a n*"},
        {"  xian \t", "xian | xi an | xia n* | xi a n*"},
        {"fangan", "fan gan | fang an | f* an gan | f* ang an | fa n* gan | fan g* an | fan ga n* | fang a n*"},
        {"nihao", "ni hao | ni ha o | ni h* ao | ni h* a o"},
        {"zhg", "zh* g* | z* h* g*"},
        {"sh", "sh* | s* h*"},
        {"zhon", "zhon* | z* hon* | zh* o n* | z* h* o n*"},
        {"biang", "biang | bi ang | bian g* | bi an g* | bi a n* g*"},
        {"lve", "lve | lv e"},
        {"zhon'guo", "zh* o n* guo | zh* o n* gu o | z* h* o n* guo | z* h* o n* gu o"},
        {"ng", "n* g*"},
    };
    for (const auto& c : cases) {
        auto r = parse_pinyin(c.input);
        ASSERT_TRUE(r.ok()) << c.input;
        EXPECT_EQ(describe(*r), c.paths) << c.input;
    }
}

TEST(ParsePinyin, FullSyllablesWinOverAnUnfinishedPieceBeforeAnApostrophe) {
    auto r = parse_pinyin("zhong'guo");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(describe_path(r->front()), "zhong guo");
}

TEST(ParsePinyin, KeepsAtMostEightPathsAndTheTextsCoverTheLetters) {
    for (std::string input : {"fangan", "xianxianxianxian", "a'a'a'a'a'a'a'a'a'a'a'a", "zhuangzhuangzhuang",
             "biangbiangfiao", "xiangzhongguorenmin", "zhonggu"}) {
        auto r = parse_pinyin(input);
        ASSERT_TRUE(r.ok()) << input;
        EXPECT_GE(r->size(), 1u);
        EXPECT_LE(r->size(), max_paths);
        // The parse's own order is the public ranking order.
        auto reranked = *r;
        prune_paths(reranked);
        EXPECT_EQ(reranked, *r) << input;
        std::string letters;
        for (char ch : input) {
            if (ch != '\'') letters += ch;
        }
        for (const auto& path : *r) {
            std::string joined;
            for (const auto& s : path) joined += s.text;
            EXPECT_EQ(joined, letters);
        }
    }
}

TEST(ParsePinyin, ManyApostrophePiecesStayBounded) {
    std::string input;
    for (int i = 0; i < 60; ++i) input += "xian'";
    auto r = parse_pinyin(input);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->size(), max_paths);
    EXPECT_EQ(r->front().size(), 60u);
}

struct ErrorCase {
    std::string input;
    PinyinParseError error;
};

TEST(ParsePinyin, Failures) {
    const ErrorCase cases[] = {
        {"", PinyinParseError::empty()},
        {"   ", PinyinParseError::empty()},
        {"'''", PinyinParseError::not_syllabic()},
        {"ni3", PinyinParseError::invalid_char(U'3', 3)},
        {"Ni", PinyinParseError::invalid_char(U'N', 1)},
        {"  n\xC3\xBC", PinyinParseError::invalid_char(U'\u00FC', 2)},
        {"ian", PinyinParseError::not_syllabic()},
        {"ve", PinyinParseError::not_syllabic()},
        {"v", PinyinParseError::not_syllabic()},
        {"ni'v", PinyinParseError::not_syllabic()},
    };
    for (const auto& c : cases) {
        auto r = parse_pinyin(c.input);
        ASSERT_FALSE(r.ok()) << c.input;
        EXPECT_EQ(r.error(), c.error) << c.input;
    }
}

TEST(ParsePinyin, RankKeyOrdersByCountsThenLengths) {
    SyllablePath fan_gan{{"fan", true}, {"gan", true}};
    SyllablePath fang_an{{"fang", true}, {"an", true}};
    SyllablePath bi_ang{{"bi", true}, {"ang", true}};
    SyllablePath biang_only{{"biang", true}};
    EXPECT_LT(path_rank_key(fan_gan), path_rank_key(fang_an));
    EXPECT_EQ(path_rank_key(biang_only).rare, 1u);
    EXPECT_EQ(path_rank_key(bi_ang).rare, 0u);
    std::vector<SyllablePath> paths{fang_an, fan_gan, fan_gan};
    prune_paths(paths);
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(paths[0], fan_gan);
}

TEST(ParseLongestPrefix, ShortensOnlyWhatIsNotSyllabic) {
    auto whole = parse_longest_prefix("nihao");
    ASSERT_TRUE(whole.has_value());
    EXPECT_EQ(whole->left_over, 0u);
    auto cut = parse_longest_prefix("niv");
    ASSERT_TRUE(cut.has_value());
    EXPECT_EQ(cut->left_over, 1u);
    EXPECT_EQ(describe_path(cut->paths.front()), "ni");
    EXPECT_FALSE(parse_longest_prefix("ni3").has_value());
    EXPECT_FALSE(parse_longest_prefix("vvv").has_value());
}

TEST(IsFullySyllabic, AcceptsOnlyWholeSyllables) {
    EXPECT_TRUE(is_fully_syllabic("xian"));
    EXPECT_TRUE(is_fully_syllabic("nihao"));
    EXPECT_FALSE(is_fully_syllabic("zhg"));
    EXPECT_FALSE(is_fully_syllabic(""));
    EXPECT_FALSE(is_fully_syllabic("xi'an"));
    EXPECT_FALSE(is_fully_syllabic("nih"));
}

// A syllable may run past a prefix's end (xian over xia|n): each prefix
// must be judged as is_fully_syllabic judges it alone.
TEST(FullySyllabicPrefixes, AgreeWithEachPrefixAlone) {
    for (std::string_view text : {"xianhello", "nihaogithub", "zhg", "", "xi'an", "changanjie", "kumore"}) {
        const std::vector<bool> prefixes = fully_syllabic_prefixes(text);
        ASSERT_EQ(prefixes.size(), text.size() + 1) << text;
        for (std::size_t n = 0; n <= text.size(); ++n) {
            EXPECT_EQ(prefixes[n], is_fully_syllabic(text.substr(0, n))) << text << " " << n;
        }
    }
}

TEST(DisplaySyllable, ShowsUmlautOrU) {
    const std::pair<std::string, std::string> cases[] = {
        {"lv", "lü"}, {"nve", "nüe"}, {"lue", "lüe"}, {"LV", "LÜ"}, {"jv", "ju"}, {"xvan", "xuan"},
        {"qu", "qu"}, {"v", "v"}, {"", ""}, {"Lue", "Lüe"}, {"JV", "JU"}, {"nu", "nu"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(display_syllable(in), out) << in;
    EXPECT_EQ(display_syllables_plain({"lv", "jv", "ni"}), (std::vector<std::string>{"lü", "jü", "ni"}));
}

TEST(SyllableSpellings, NormalisesEachSyllable) {
    SyllablePath path{{"jv", true}, {"lue", true}, {"zh", false}};
    auto spellings = syllable_spellings(path);
    ASSERT_EQ(spellings.size(), 3u);
    EXPECT_EQ(spellings[0], (std::pair<std::string, bool>{"ju", true}));
    EXPECT_EQ(spellings[1], (std::pair<std::string, bool>{"lve", true}));
    EXPECT_EQ(spellings[2], (std::pair<std::string, bool>{"zh", false}));
}

}  // namespace

namespace {

using namespace veltrana::core::parser;

// The longest-prefix parse skips the prefixes that cannot parse without
// trying them; it must still find what trying every cut finds.
// The cheap test must let through every text whose parses include one of
// whole syllables, or whole syllables and then one unfinished one.
TEST(MaySplitIntoSyllables, PassesEveryTextAParseSplitsSo) {
    auto wanted = [](std::string_view text) {
        auto parsed = parse_pinyin(text);
        if (!parsed.ok()) return false;
        for (const SyllablePath& path : *parsed) {
            const auto incomplete = std::count_if(path.begin(), path.end(), [](const Syllable& s) { return !s.complete; });
            if (incomplete == 0 || (incomplete == 1 && path.size() >= 2 && !path.back().complete)) return true;
        }
        return false;
    };
    std::vector<std::string> texts = {"nihao", "nihaok", "nihaozh", "xian", "xiang", "ownem", "zhg", "niv", "lve",
                                      "nvez", "shuangi", "ihao", "gn", "ng", "a", "ni'hao", "NiHao", "jiangx"};
    add_random_texts(texts, 777, "aeiouvngzhsxqjlmbpdtkrwyc", 3000, 12);
    std::size_t rejected = 0;
    for (const std::string& text : texts) {
        const bool may = may_split_into_syllables(text);
        if (wanted(text)) {
            EXPECT_TRUE(may) << text;
        }
        if (!may) ++rejected;
    }
    // The test is worth having only if it turns texts away.
    EXPECT_GT(rejected, texts.size() / 4);
    EXPECT_FALSE(may_split_into_syllables("zhg"));
    EXPECT_FALSE(may_split_into_syllables(""));
    EXPECT_TRUE(may_split_into_syllables("nihaozh"));
    EXPECT_TRUE(may_split_into_syllables("ni'hao"));
}

TEST(ParseLongestPrefix, AgreesWithTryingEveryCut) {
    auto every_cut = [](std::string_view text) -> std::optional<std::size_t> {
        auto whole = parse_pinyin(text);
        if (whole.ok()) return 0;
        if (whole.error().kind != PinyinParseError::Kind::NotSyllabic) return std::nullopt;
        for (std::size_t cut = 1; cut < text.size(); ++cut) {
            if (parse_pinyin(text.substr(0, text.size() - cut)).ok()) return cut;
        }
        return std::nullopt;
    };
    std::vector<std::string> texts = {"niv",      "nihaov",   "ni'v",     "ni''v",    "'v",       "v'ni",
                                      "xian'gvv", "zhgvvvv",  "nihao'",   "ni'hao'v", "shuang'i", "aaaaav",
                                      "zh'v",     "''",       "iiii",     "woaiv'ni", "lve'v",    "nvev"};
    // Random letters weighted towards the ones pinyin cannot start with, so
    // that many texts fail somewhere in the middle.
    add_random_texts(texts, 12345, "aeiouvnghzsxqjlmbpdt'iuv", 400, 14);
    for (const std::string& text : texts) {
        const auto expected = every_cut(text);
        const auto got = parse_longest_prefix(text);
        ASSERT_EQ(got.has_value(), expected.has_value()) << text;
        if (!got) continue;
        EXPECT_EQ(got->left_over, *expected) << text;
        const auto reference = parse_pinyin(text.substr(0, text.size() - *expected));
        ASSERT_TRUE(reference.ok()) << text;
        EXPECT_EQ(got->paths, *reference) << text;
    }
}

}  // namespace

namespace {

using namespace veltrana::core::parser;

// The preferred split by a plain search over every split, without the
// per-position cap: at each position every syllable of the list, every
// initial that no syllable of its length covers, and at the end an
// unfinished syllable; the best by the ranking key, found from the end.
struct ReferenceSplit {
    std::size_t syllables = 0;
    std::size_t incomplete = 0;
    std::size_t rare = 0;
    std::vector<std::size_t> lengths;
    std::vector<bool> complete;

    auto order() const { return std::tie(syllables, incomplete, rare, lengths); }
};

std::optional<ReferenceSplit> reference_split(std::string_view text) {
    static const std::set<std::string_view> syllables(builtin_syllables.begin(), builtin_syllables.end());
    static const std::set<std::string_view> initial_set(initials.begin(), initials.end());
    auto continues = [&](std::string_view rest) {
        return std::any_of(builtin_syllables.begin(), builtin_syllables.end(),
                           [&](std::string_view s) { return s.size() > rest.size() && s.starts_with(rest); });
    };
    const std::size_t n = text.size();
    std::vector<std::optional<ReferenceSplit>> best(n + 1);
    best[n] = ReferenceSplit{};
    for (std::size_t i = n; i-- > 0;) {
        const std::string_view rest = text.substr(i);
        std::vector<std::pair<std::size_t, bool>> ends;
        for (std::size_t length = 1; length <= std::min<std::size_t>(6, rest.size()); ++length) {
            const std::string_view head = rest.substr(0, length);
            if (syllables.contains(head)) {
                ends.emplace_back(length, true);
            } else if (initial_set.contains(head)) {
                ends.emplace_back(length, false);
            } else if (length == rest.size() && continues(rest)) {
                ends.emplace_back(length, false);
            }
        }
        for (const auto& [length, complete] : ends) {
            if (!best[i + length]) continue;
            const ReferenceSplit& after = *best[i + length];
            ReferenceSplit split;
            split.syllables = after.syllables + 1;
            split.incomplete = after.incomplete + (complete ? 0 : 1);
            const std::string_view head = rest.substr(0, length);
            split.rare = after.rare + (head == "biang" || head == "fiao" ? 1 : 0);
            split.lengths.push_back(length);
            split.lengths.insert(split.lengths.end(), after.lengths.begin(), after.lengths.end());
            split.complete.push_back(complete);
            split.complete.insert(split.complete.end(), after.complete.begin(), after.complete.end());
            if (!best[i] || split.order() < best[i]->order()) best[i] = std::move(split);
        }
    }
    return best[0];
}

// Long inputs fill the positions with more than eight paths, so the cap
// decides what survives; it must never cost the best split.
TEST(ParsePinyin, TheFirstPathOfLongInputsIsTheBestSplitOfAll) {
    std::vector<std::string> texts = {"xianxianxianxianxianxian", "zhuangzhuangzhuangzhuang", "fanganfanganfanganfangan",
                                      "biangbiangfiaobiangfiao",  "xiangzhongguorenminzhg",   "shangshangshangshangsh",
                                      "nihaonihaonihaonihaoniha", "changanjiechanganjieng"};
    // Whole syllables, initials and stray letters strung together.
    std::uint32_t state = 20240521;
    auto next = [&] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    // Syllables that split in many ways, for positions crowded with paths
    // of the same length.
    static constexpr std::string_view splittable[] = {"xian", "xi", "an", "a", "fang", "gan", "biang", "fiao",
                                                       "zhuang", "shang", "chang", "e", "er", "n", "g"};
    for (int k = 0; k < 4000; ++k) {
        std::string text;
        const std::size_t pieces = 4 + next() % 12;
        const bool crowded = k % 2 == 1;
        for (std::size_t p = 0; p < pieces; ++p) {
            const std::uint32_t pick = next() % 20;
            if (crowded && pick < 12) {
                text += splittable[next() % std::size(splittable)];
            } else if (pick < 16) {
                text += builtin_syllables[next() % builtin_syllables.size()];
            } else if (pick < 19) {
                text += initials[next() % initials.size()];
            } else {
                text += "aeioung"[next() % 7];
            }
        }
        texts.push_back(std::move(text));
    }
    for (const std::string& text : texts) {
        const auto expected = reference_split(text);
        const auto parsed = parse_pinyin(text);
        ASSERT_EQ(parsed.ok(), expected.has_value()) << text;
        if (!expected) continue;
        const SyllablePath& first = parsed->front();
        std::vector<std::size_t> lengths;
        std::vector<bool> complete;
        for (const Syllable& s : first) {
            lengths.push_back(s.text.size());
            complete.push_back(s.complete);
        }
        EXPECT_EQ(lengths, expected->lengths) << text << ": " << describe_path(first);
        EXPECT_EQ(complete, expected->complete) << text << ": " << describe_path(first);
    }
}

}  // namespace

namespace {

// Every parse of `texts` in a thread of its own, which has kept nothing from
// earlier parses.
std::vector<std::string> parsed_afresh(const std::vector<std::string>& texts) {
    std::vector<std::string> out;
    for (const std::string& text : texts) {
        std::thread([&] {
            const auto parsed = parse_pinyin(text);
            out.push_back(parsed.ok() ? describe(*parsed) : "error");
        }).join();
    }
    return out;
}

// A parse resumes from what an earlier parse of the same first letters kept:
// typed letter by letter, taken back, retyped differently, with apostrophes
// and with texts that share only their beginnings in between, every parse
// must equal the parse of the text alone.
TEST(ParsePinyin, ResumedParsesEqualParsesAfresh) {
    // A resumed parse redoes only the positions whose steps a longer text
    // can change, which holds while no step spans more than six letters.
    for (std::string_view syllable : builtin_syllables) EXPECT_LE(syllable.size(), 6u) << syllable;
    for (std::string_view initial : initials) EXPECT_LE(initial.size(), 2u) << initial;
    std::vector<std::string> texts;
    auto type = [&](std::string_view line) {
        for (std::size_t i = 1; i <= line.size(); ++i) texts.emplace_back(line.substr(0, i));
    };
    type("womenxuexilezhongguorenminzhg");
    type("xianxianxianxianxianxianxiang");
    // Steps of six letters, the longest there are, ending all along.
    type("zhuangshuangchuangazhuangshuangachuang");
    // Long enough that a parse's lists stop being the thread's own, then
    // shorter ones again.
    type("zhonghuarenmingongheguoguowuyuanbangongtingxian");
    type("zhonghuarenmin");
    // Taken back to a shorter text, then typed on with other letters.
    for (std::size_t i = 20; i >= 5; --i) texts.emplace_back(std::string("xianxianxianxianxianxian").substr(0, i));
    type("xianxianxianfangangan'e'nihaozhuang");
    type("fanganfanganfangan'fangan");
    // Texts sharing a beginning, in turns, as a head and the whole are.
    for (std::size_t i = 9; i <= 24; ++i) {
        texts.push_back(std::string("shangshangshangshangshanghai").substr(0, i));
        texts.push_back(std::string("shangshangshangshangshanghai").substr(0, i + 3));
        texts.push_back(std::string("shangshangshangxiangshanghai").substr(0, i));
    }
    add_random_texts(texts, 7, "aeiouangzhshxnbfy'", 300, 30);
    const std::vector<std::string> expected = parsed_afresh(texts);
    // In one thread: each parse may resume from one before it.
    std::vector<std::string> resumed;
    std::thread([&] {
        for (const std::string& text : texts) {
            const auto parsed = parse_pinyin(text);
            resumed.push_back(parsed.ok() ? describe(*parsed) : "error");
        }
    }).join();
    ASSERT_EQ(resumed.size(), expected.size());
    for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(resumed[i], expected[i]) << texts[i];
}

// Paths of more syllables than a path holds in place before it needs the
// heap, typed letter by letter so that each parse resumes from the one
// before: every parse equals a fresh one, the best path reads each syllable
// right, and every path still spells the letters.
TEST(ParsePinyin, PathsOfManySyllablesKeepEverySyllable) {
    auto repeated = [](std::string_view text, std::size_t times) {
        std::string out;
        for (std::size_t i = 0; i < times; ++i) out += text;
        return out;
    };
    struct LongCase {
        std::string text;
        std::string first;
    };
    const LongCase cases[] = {
        {repeated("ni", 24), describe_path(SyllablePath(24, Syllable{"ni", true}))},
        {repeated("woaini", 8), repeated("wo ai ni ", 8).substr(0, 8 * 9 - 1)},
        {repeated("nh", 11), repeated("n* h* ", 11).substr(0, 11 * 6 - 1)},
        {repeated("xian", 6) + repeated("ba", 16), repeated("xian ", 6) + repeated("ba ", 16).substr(0, 16 * 3 - 1)},
    };
    for (const LongCase& c : cases) {
        std::vector<std::string> texts;
        for (std::size_t i = 1; i <= c.text.size(); ++i) texts.push_back(c.text.substr(0, i));
        const std::vector<std::string> expected = parsed_afresh(texts);
        std::thread([&] {
            for (std::size_t i = 0; i < texts.size(); ++i) {
                const auto parsed = parse_pinyin(texts[i]);
                ASSERT_TRUE(parsed.ok()) << texts[i];
                EXPECT_EQ(describe(*parsed), expected[i]) << texts[i];
                for (const SyllablePath& path : *parsed) {
                    std::string joined;
                    for (const Syllable& s : path) joined += s.text;
                    EXPECT_EQ(joined, texts[i]);
                }
            }
            const auto whole = parse_pinyin(c.text);
            ASSERT_TRUE(whole.ok()) << c.text;
            EXPECT_EQ(describe_path(whole->front()), c.first) << c.text;
        }).join();
    }
}

}  // namespace
