#include "support.hpp"

#include "veltrana-core/parser/parser.hpp"
#include "veltrana-core/zhuyin/tone.hpp"

#include <cmath>

namespace converting_test {
namespace {

using veltrana::core::engine::RescoreWorker;
using veltrana::core::parser::syllable_spellings;

std::vector<converting::ConvertedSentence> convert(Engine& engine, const SyllablePath& p, std::size_t count,
                                                   bool typo = false) {
    auto spellings = syllable_spellings(p);
    return converting::convert_sentence(engine, spellings, typo, false, count);
}

TEST(ConvertSentence, BestSentenceFirst) {
    auto f = make_engine();
    auto results = convert(f.engine, path({{"ni", true}, {"hao", true}, {"ma", true}}), 1);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].text, "你好吗");
    EXPECT_EQ(results[0].syllables, (std::vector<std::string>{"ni", "hao", "ma"}));
    EXPECT_FALSE(converting::has_marked_word(results[0]));
    EXPECT_EQ(results[0].cost_sum, 0.0);
}

TEST(ConvertSentence, ReadSentencesAreTheCopiedOnes) {
    auto f = make_engine();
    const auto p = path({{"ni", true}, {"hao", true}, {"ma", true}});
    const auto spellings = syllable_spellings(p);
    for (const bool rescored : {false, true}) {
        if (rescored) f.engine.rescore_worker = RescoreWorker{};
        const auto copied = convert(f.engine, p, 3);
        // No search scope is open here: the sentences are the caller's.
        std::vector<converting::ConvertedSentence> owned;
        const auto read = converting::converted_sentences(f.engine, spellings, false, false, 3, owned);
        ASSERT_EQ(read.size(), copied.size()) << rescored;
        EXPECT_EQ(read.data(), owned.data());
        for (std::size_t i = 0; i < read.size(); ++i) {
            EXPECT_EQ(read[i].text, copied[i].text);
            EXPECT_EQ(read[i].score, copied[i].score);
        }
    }
}

TEST(ConvertSentence, RescoringRaisesTheCountToSix) {
    auto f = make_engine();
    const auto p = path({{"ni", true}, {"hao", true}, {"ma", true}});
    EXPECT_EQ(convert(f.engine, p, 1).size(), 1u);

    f.engine.rescore_worker = RescoreWorker{};
    EXPECT_EQ(convert(f.engine, p, 1).size(), 6u);
    const auto sixteen = convert(f.engine, p, 16).size();
    EXPECT_GT(sixteen, 6u);
    EXPECT_LE(sixteen, 16u);

    // A model that generates does not rescore.
    f.engine.rescore_can_generate = true;
    EXPECT_EQ(convert(f.engine, p, 1).size(), 1u);
}

TEST(ConvertSentence, NeuralScoresReorderOnlyWhenAllAreCached) {
    auto f = make_engine();
    f.engine.rescore_worker = RescoreWorker{};
    const auto p = path({{"ni", true}, {"hao", true}, {"ma", true}});

    auto plain = convert(f.engine, p, 1);
    ASSERT_EQ(plain.size(), 6u);
    {
        auto cache = f.engine.rescore_cache.borrow();
        EXPECT_EQ(cache->pinyin(), "nihaoma");
        EXPECT_EQ(cache->context(), "");
        EXPECT_EQ(cache->pending(), texts(plain));
    }
    EXPECT_FALSE(*f.engine.choice_applied.borrow());

    // Every text but the last scored: still the search's order, and only
    // the last one is queued.
    {
        auto cache = f.engine.rescore_cache.borrow();
        cache->take_pending();
        for (std::size_t i = 0; i + 1 < plain.size(); ++i) cache->insert(plain[i].text, -50.0);
    }
    EXPECT_EQ(texts(convert(f.engine, p, 1)), texts(plain));
    EXPECT_EQ(f.engine.rescore_cache.borrow()->pending(), std::vector<std::string>{plain.back().text});
    EXPECT_FALSE(*f.engine.choice_applied.borrow());

    // With every score the combined key decides: the last one gets a neural
    // score high enough to overtake.
    const auto& last = plain.back();
    const auto& first = plain.front();
    const double needed = (first.score - last.score) / 0.5 + (last.lm_score - first.lm_score) - 50.0 + 1.0;
    f.engine.rescore_cache.borrow()->insert(last.text, needed);
    auto sorted = convert(f.engine, p, 1);
    ASSERT_EQ(sorted.size(), plain.size());
    EXPECT_EQ(sorted.front().text, last.text);
    EXPECT_TRUE(*f.engine.choice_applied.borrow());
    EXPECT_TRUE(*f.engine.rescored.borrow());
}

TEST(ConvertSentence, TypoAlternativesUseTheUsersCount) {
    auto f = make_engine();
    // hai typed for hao: the sentence takes the typo reading only with the
    // typo alternatives on.
    const auto p = path({{"ni", true}, {"hai", true}});
    auto plain = convert(f.engine, p, 1, false);
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].text, "你还");

    auto alternatives = converting::syllable_alternatives(f.engine, syllable_spellings(p), true);
    const auto& row = alternatives.rows[1].alternatives;
    auto hao = std::find_if(row.begin(), row.end(), [](const auto& a) { return a.text == "hao"; });
    ASSERT_NE(hao, row.end());
    const double base = hao->cost;
    EXPECT_TRUE(base == 5.0 || base == 5.5);

    f.store->typos[{"hai", "hao"}] = 19;
    alternatives = converting::syllable_alternatives(f.engine, syllable_spellings(p), true);
    hao = std::find_if(alternatives.rows[1].alternatives.begin(), alternatives.rows[1].alternatives.end(),
                       [](const auto& a) { return a.text == "hao"; });
    EXPECT_DOUBLE_EQ(hao->cost, base - std::log(20.0));

    auto corrected = convert(f.engine, p, 1, true);
    ASSERT_EQ(corrected.size(), 1u);
    EXPECT_EQ(corrected[0].text, "你好");
    EXPECT_GT(corrected[0].cost_sum, 0.0);

    // Under a shuangpin layout there are no typo alternatives.
    f.engine.shuangpin_layout = std::make_shared<veltrana::core::shuangpin::Layout>(
        veltrana::core::shuangpin::builtin_layout(veltrana::core::shuangpin::ShuangpinScheme::Xiaohe));
    alternatives = converting::syllable_alternatives(f.engine, syllable_spellings(p), true);
    EXPECT_EQ(alternatives.rows[1].alternatives.size(), 1u);
}

TEST(ConvertSentence, KeptSyllableRowsFollowTheFuzzyRulesAndTypoCosts) {
    auto f = make_engine();
    const auto spellings = syllable_spellings(path({{"zhi", true}, {"hai", true}}));
    const auto row = [&](std::size_t i) {
        const auto alternatives = converting::syllable_alternatives(f.engine, spellings, true);
        std::vector<std::pair<std::string, double>> out;
        for (const auto& a : alternatives.rows[i].alternatives) out.emplace_back(a.text, a.cost);
        return out;
    };
    const auto cost_of = [](const auto& alternatives, std::string_view text) {
        auto found = std::find_if(alternatives.begin(), alternatives.end(),
                                  [&](const auto& a) { return a.first == text; });
        return found == alternatives.end() ? std::nan("") : found->second;
    };
    // zi may be a typo variant of zhi, but only the rule prices it as fuzzy.
    EXPECT_NE(cost_of(row(0), "zi"), converting::fuzzy_alternative_penalty);
    veltrana::core::fuzzy::FuzzyRules rules;
    rules.z_zh = true;
    f.engine.set_fuzzy_rules(rules);
    EXPECT_DOUBLE_EQ(cost_of(row(0), "zi"), converting::fuzzy_alternative_penalty);
    // Rules assigned without the setter are seen too.
    f.engine.fuzzy_rules = {};
    EXPECT_NE(cost_of(row(0), "zi"), converting::fuzzy_alternative_penalty);

    const double base = cost_of(row(1), "hao");
    f.engine.tuning.typo_variant_costs = {base + 1.0, base + 1.0, base + 1.0, base + 1.0};
    EXPECT_DOUBLE_EQ(cost_of(row(1), "hao"), base + 1.0);
    // A slip learned after the row was kept lowers its price at once.
    f.store->typos[{"hai", "hao"}] = 1;
    EXPECT_DOUBLE_EQ(cost_of(row(1), "hao"), base + 1.0 - std::log(2.0));
}

const SyllablePath ta = path({{"ta", true}, {"men", true}});
const SyllablePath wo = path({{"wo", true}, {"men", true}});

TEST(ConvertSentence, TypedZhuyinTonesWeighTheWords) {
    // A tone table of its own: the installed one is found only from a build
    // inside the source tree.
    namespace tone = veltrana::core::zhuyin::tone;
    tone::install_table(std::make_shared<const tone::ToneTable>(tone::load_table("号\thao4 hao2\n好\thao3 hao4\n")));
    struct Restore {
        ~Restore() { tone::install_table(nullptr); }
    } restore;
    auto f = make_engine({.words = "号\thao\t5000\n好\thao\t100\n", .language_model = false});
    const auto p = path({{"hao", true}});
    EXPECT_EQ(texts(convert(f.engine, p, 1)), std::vector<std::string>{"号"});

    // Dachen keys c l 3: ㄏㄠˇ, hao in the third tone, which 号 never takes.
    f.engine.zhuyin = true;
    type(f.engine, "cl3");
    EXPECT_EQ(texts(convert(f.engine, p, 1)), std::vector<std::string>{"好"});
    // Keys that spell other syllables give no tones.
    f.engine.composition = {};
    type(f.engine, "su3");
    EXPECT_EQ(texts(convert(f.engine, p, 1)), std::vector<std::string>{"号"});
}

TEST(ChoosePath, EarlierPathWinsATie) {
    // Without a language model both readings score by frequency alone.
    auto f = make_engine({.words = "他们\tta men\t100\n我们\two men\t100\n", .language_model = false});
    std::vector<SyllablePath> tie{wo, ta};
    EXPECT_EQ(converting::choose_path(f.engine, tie, false), wo);
    std::vector<SyllablePath> reversed{ta, wo};
    EXPECT_EQ(converting::choose_path(f.engine, reversed, false), ta);

    EXPECT_EQ(converting::choose_path(f.engine, {}, false), std::nullopt);
}

TEST(ChoosePath, HigherScoreWinsAmongComparablePaths) {
    constexpr std::string_view words =
        "他们\tta men\t10\n"
        "我们\two men\t1000\n"
        "我\two\t10\n";
    auto f = make_engine({.words = words, .language_model = false});
    const auto longer = path({{"wo", true}, {"men", true}, {"wo", true}});
    const auto broken = path({{"qiong", true}, {"qiong", true}});
    std::vector<SyllablePath> list{ta, wo};
    EXPECT_EQ(converting::choose_path(f.engine, list, false), wo);
    // A path of another length ends the comparison.
    std::vector<SyllablePath> mixed{longer, wo};
    EXPECT_EQ(converting::choose_path(f.engine, mixed, false), longer);
    // A path that converts only to placeholders counts as no result.
    std::vector<SyllablePath> unknown{broken, ta};
    EXPECT_EQ(converting::choose_path(f.engine, unknown, false), ta);
    std::vector<SyllablePath> nothing{broken, broken};
    EXPECT_EQ(converting::choose_path(f.engine, nothing, false), broken);
}

TEST(ChoosePath, AVowelCutWithOneSyllableMoreIsWeighed) {
    const auto xian = path({{"xian", true}});
    const auto xi_an = path({{"xi", true}, {"an", true}});
    const auto xia_n = path({{"xia", true}, {"n", false}});
    const auto ji_e = path({{"ji", true}, {"e", true}, {"le", true}});
    const auto jie = path({{"jie", true}, {"le", true}});
    const auto qia = path({{"qia", true}});
    const auto qi_a = path({{"qi", true}, {"a", true}});
    const auto xian_quan = path({{"xian", true}, {"quan", true}});
    const auto xi_an_quan = path({{"xi", true}, {"an", true}, {"quan", true}});
    struct Case {
        const char* name;
        std::string words;
        std::vector<SyllablePath> paths;
        SyllablePath chosen;
    };
    const std::vector<Case> cases{
        {"the likelier cut wins", "先\txian\t10\n西安\txi an\t1000\n", {xian, xi_an}, xi_an},
        {"the likelier whole syllable stays", "先\txian\t1000\n西安\txi an\t10\n", {xian, xi_an}, xian},
        {"a cut inside a longer path", "饥饿\tji e\t1000\n了\tle\t500\n接\tjie\t10\n", {jie, ji_e}, ji_e},
        // Only a cut before a vowel is weighed: an unfinished tail is not one.
        {"no other cut", "先\txian\t10\n下\txia\t1000\n", {xian, xia_n}, xian},
        // The cut vowel must read as more than a character alone.
        {"a vowel ending the input", "恰\tqia\t1\n气\tqi\t100000\n啊\ta\t100000\n", {qia, qi_a}, qi_a},
        {"a vowel starting a word", "先\txian\t10\n全\tquan\t10\n西\txi\t1000\n安全\tan quan\t1000\n",
         {xian_quan, xi_an_quan}, xi_an_quan},
        {"a vowel alone inside", "急\tji\t100000\n饿\te\t100000\n了\tle\t1000\n接\tjie\t1\n", {jie, ji_e}, jie},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto f = make_engine({.words = c.words, .language_model = false});
        EXPECT_EQ(converting::choose_path(f.engine, c.paths, false), c.chosen);
    }
}

TEST(ChoosePath, AVowelCutReadsTheDictionariesAsTheyAreNow) {
    // A lone vowel inside reads as no word until a dictionary spells the
    // pair it makes: the cut is then weighed, and wins.
    const auto jie = path({{"jie", true}, {"le", true}});
    const auto ji_e = path({{"ji", true}, {"e", true}, {"le", true}});
    const std::vector<SyllablePath> paths{jie, ji_e};
    constexpr std::string_view words = "急\tji\t100000\n饿\te\t100000\n了\tle\t1000\n接\tjie\t1\n";
    constexpr std::string_view pair = "饥饿\tji e\t1000\n";
    struct Case {
        const char* name;
        void (*add_pair)(Fixture&);
    };
    const Case cases[] = {
        {"a learned word", [](Fixture& f) {
             f.store->user_words = dictionary(pair);
             f.engine.empty_span_cache_after_learning();
         }},
        {"a dictionary added", [](Fixture& f) {
             std::vector<veltrana::dictionary::Dictionary> extra;
             extra.push_back(dictionary(pair));
             f.engine.set_extra_dictionaries(std::move(extra));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto f = make_engine({.words = words, .language_model = false});
        EXPECT_EQ(converting::choose_path(f.engine, paths, false), jie);
        c.add_pair(f);
        EXPECT_EQ(converting::choose_path(f.engine, paths, false), ji_e);
    }
}

TEST(ChoosePath, ACutThatLostWideIsWeighedAgainOnlyOnceTheLatticesGo) {
    const auto whole = [](const char* last) { return path({{"xian", true}, {"quan", true}, {last, true}}); };
    const auto cut = [](const char* last) {
        return path({{"xi", true}, {"an", true}, {"quan", true}, {last, true}});
    };
    auto f = make_engine({.words = "先\txian\t1000000\n西\txi\t1\n全\tquan\t1000\n安全\tan quan\t10\n"
                                   "带\tdai\t1\n安全带\tan quan dai\t1000000000\n",
                          .language_model = false});
    // Alone, the cut wins after quan dai.
    const std::vector<SyllablePath> belt{whole("dai"), cut("dai")};
    EXPECT_EQ(converting::choose_path(f.engine, belt, false), cut("dai"));
    f.engine.empty_span_cache();
    // After quan quan it lost by far more than the margin, with two
    // syllables after it: it is passed over while the lattices stay.
    const std::vector<SyllablePath> twice{whole("quan"), cut("quan")};
    EXPECT_EQ(converting::choose_path(f.engine, twice, false), whole("quan"));
    EXPECT_EQ(converting::choose_path(f.engine, belt, false), whole("dai"));
    EXPECT_EQ(converting::choose_path(f.engine, belt, true), cut("dai"));
    f.engine.empty_span_cache();
    EXPECT_EQ(converting::choose_path(f.engine, belt, false), cut("dai"));
}

TEST(ChoosePath, AFirstPathWithNoOtherToWeighIsChosenUnconverted) {
    auto f = make_engine({.words = "他们\tta men\t100\n我们\two men\t100\n", .language_model = false});
    const auto lattices = [&] { return f.engine.prefix_lattices.borrow()->size(); };
    const auto longer = path({{"wo", true}, {"men", true}, {"wo", true}});
    struct Case {
        const char* name;
        std::vector<SyllablePath> paths;
    };
    const std::vector<Case> alone{
        {"one path", {ta}},
        {"the others of another length", {ta, longer}},
        // Only the first three paths of one shape are weighed.
        {"the same shape past the first three", {ta, longer, longer, wo}},
    };
    for (const Case& c : alone) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(converting::choose_path(f.engine, c.paths, false), ta);
        EXPECT_EQ(lattices(), 0u);
    }
    // Two to weigh are both converted.
    EXPECT_EQ(converting::choose_path(f.engine, std::vector<SyllablePath>{ta, wo}, false), ta);
    EXPECT_EQ(lattices(), 2u);
}

TEST(BestSentenceForText, ParsesAsFullPinyin) {
    auto f = make_engine();
    auto best = converting::best_sentence_for_text(f.engine, "nihaoma", false);
    ASSERT_TRUE(best.has_value());
    EXPECT_EQ(best->text, "你好吗");
    EXPECT_FALSE(converting::best_sentence_for_text(f.engine, "", false).has_value());
    EXPECT_FALSE(converting::best_sentence_for_text(f.engine, "ni1hao", false).has_value());
}

// The path is chosen without keeping a trailing letter and then converted
// keeping it; where no letter is left out (a trailing a is a whole
// syllable) both read one lattice and give one sentence.
TEST(BestSentenceForText, KeepingALetterThatIsAWholeSyllableChangesNothing) {
    const std::string words = std::string(base_words) + "啊\ta\t500\n";
    EngineOptions options;
    options.words = words;
    auto f = make_engine(options);
    for (const char* text : {"nihaoa", "nihaoma"}) {
        SCOPED_TRACE(text);
        const auto plain = converting::best_sentence_for_text(f.engine, text, false);
        const auto kept = converting::best_sentence_for_text(f.engine, text, true);
        ASSERT_TRUE(plain && kept);
        EXPECT_EQ(plain->text, kept->text);
        EXPECT_EQ(plain->score, kept->score);
    }
    EXPECT_EQ(converting::best_sentence_for_text(f.engine, "nihaoa", true)->text, "你好啊");
}

// Within one text's conversion the lattices and the sentences read from
// them are kept and read again; every answer is the one a fresh engine
// gives for the chosen path, whatever was converted before it.
// Typing letter by letter, taking letters back and typing others: each
// conversion starts from what the ones before it kept and answers as an
// engine that kept nothing, for one sentence and for the wide beam, with
// typo readings and without. A learned typo count the engine is told of
// counts at once.
TEST(ConvertSentence, TypingLetterByLetterConvertsAsAFreshEngine) {
    auto kept = make_engine();
    std::vector<std::string> steps;
    auto type_in = [&](std::string_view letters) {
        for (const char c : letters) steps.push_back((steps.empty() ? std::string() : steps.back()) + c);
    };
    auto take_back = [&](std::size_t letters) {
        for (std::size_t i = 0; i < letters; ++i) steps.push_back(steps.back().substr(0, steps.back().size() - 1));
    };
    type_in("nihaoma");
    take_back(2);
    type_in("zaizhongguorenmin");
    take_back(5);
    type_in("hairenmin");
    const std::size_t learned_at = steps.size();
    take_back(9);
    type_in("hai");
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(steps[i]);
        if (i == learned_at) {
            kept.store->typos[{"hai", "hao"}] = 19;
            kept.engine.empty_span_cache();
        }
        const auto parsed = veltrana::core::parser::parse_pinyin(steps[i]);
        ASSERT_TRUE(parsed.ok());
        ASSERT_FALSE(parsed->empty());
        for (const bool typo : {false, true}) {
            for (const std::size_t count : {1u, 9u}) {
                auto fresh = make_engine();
                if (i >= learned_at) fresh.store->typos[{"hai", "hao"}] = 19;
                const auto expected = convert(fresh.engine, parsed->front(), count, typo);
                const auto got = convert(kept.engine, parsed->front(), count, typo);
                ASSERT_EQ(texts(got), texts(expected)) << typo << count;
                for (std::size_t k = 0; k < got.size(); ++k) {
                    EXPECT_EQ(got[k].segments, expected[k].segments);
                    EXPECT_EQ(got[k].score, expected[k].score);
                    EXPECT_EQ(got[k].cost_sum, expected[k].cost_sum);
                }
            }
        }
    }
}

TEST(BestSentenceForText, KeptConversionsAnswerAsFreshOnes) {
    auto f = make_engine();
    const char* texts[] = {"nihaoma", "nihaoma", "nihao", "women", "nihaozai", "nihaom", "zhongguorenmin", "nihaoma"};
    for (const char* text : texts) {
        for (const bool keep_unfinished : {false, true}) {
            SCOPED_TRACE(std::string(text) + (keep_unfinished ? " keeping" : ""));
            const auto kept = converting::best_sentence_for_text(f.engine, text, keep_unfinished);
            auto fresh_engine = make_engine();
            const auto parsed = veltrana::core::parser::parse_pinyin(text);
            ASSERT_TRUE(parsed.ok());
            const auto chosen = converting::choose_path(fresh_engine.engine, *parsed, true);
            ASSERT_TRUE(chosen.has_value());
            const auto spellings = syllable_spellings(*chosen);
            auto bare = make_engine();
            const auto fresh = converting::convert_sentence(bare.engine, spellings, true, keep_unfinished, 1);
            ASSERT_EQ(kept.has_value(), !fresh.empty());
            if (!kept) continue;
            EXPECT_EQ(kept->text, fresh.front().text);
            EXPECT_EQ(kept->syllables, fresh.front().syllables);
            EXPECT_EQ(kept->segments, fresh.front().segments);
            EXPECT_EQ(kept->score, fresh.front().score);
            EXPECT_EQ(kept->lm_score, fresh.front().lm_score);
            EXPECT_EQ(kept->cost_sum, fresh.front().cost_sum);
        }
    }
}

TEST(DictionaryHasWord, ExcludedDictionariesDoNotCount) {
    auto f = make_engine();
    using S = std::vector<std::string>;
    EXPECT_TRUE(converting::dictionary_has_word(f.engine, "你好", S{"ni", "hao"}));
    EXPECT_FALSE(converting::dictionary_has_word(f.engine, "你好", S{"ni", "hai"}));
    EXPECT_FALSE(converting::dictionary_has_word(f.engine, "李雷", S{"li", "lei"}));

    f.engine.contacts = veltrana::core::engine::Contacts{{{"李雷", "li lei"}}, dictionary("李雷\tli lei\t1\n")};
    EXPECT_FALSE(converting::dictionary_has_word(f.engine, "李雷", S{"li", "lei"}));
    f.store->user_words = dictionary("李雷\tli lei\t1\n");
    EXPECT_TRUE(converting::dictionary_has_word(f.engine, "李雷", S{"li", "lei"}));

    // Known: the language model scores it, or without one a dictionary has it.
    EXPECT_TRUE(converting::is_known_word(f.engine, "你好", S{"ni", "hao"}));
    EXPECT_FALSE(converting::is_known_word(f.engine, "号", S{"hao"}));
    auto plain = make_engine({.language_model = false});
    EXPECT_TRUE(converting::is_known_word(plain.engine, "号", S{"hao"}));
}

}  // namespace
}  // namespace converting_test
