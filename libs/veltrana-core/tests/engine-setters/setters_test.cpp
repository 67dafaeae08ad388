/*
 * Checks what each engine setter stores and what it throws away. Most tests build a small engine
 * with fresh(), put something into a cache or the commit chain, call one setter and look at the
 * engine's public fields. Table-driven tests make a new engine for each row, so no row inherits
 * state from another. The expected values therefore also pin the engine's defaults, since an
 * "unchanged" row has to pass the value a new engine already holds. The last part covers aux code
 * tables and pronunciations, which a loader callback supplies on first need and which are then
 * kept.
 */
#include "veltrana-core/engine/config.hpp"
#include "veltrana-core/engine/engine.hpp"
#include "veltrana-core/english/candidate.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace veltrana::core;
using namespace veltrana::core::engine;
using veltrana::dictionary::Dictionary;
using veltrana::platform::config::TraditionalVariant;

// A parse failure is recorded with EXPECT rather than ASSERT, because ASSERT returns without a
// value and cannot stand in a function that returns one. The empty dictionary keeps the test
// running after the failure is reported.
Dictionary dict(std::string_view text) {
    auto parsed = Dictionary::parse_text(text);
    EXPECT_TRUE(parsed.ok());
    return parsed.ok() ? std::move(*parsed) : Dictionary();
}

Engine fresh() { return Engine::create(dict("你好\tni hao\t100\n")); }

// Puts one entry into the span cache so that a test can see it emptied.
void fill_span_cache(Engine& e) {
    sentence::viterbi::SearchContext context;
    // The context holds a pointer into the engine, so the engine must stay in place while the
    // request is computed.
    context.dictionaries = {&e.main_dictionary};
    std::vector<sentence::viterbi::SyllableRow> rows{{{"ni", true}}};
    sentence::span::SpanRequest request{context, rows, 0, std::nullopt, 6, false};
    e.span_cache.borrow()->get_or_compute("ni", request);
    ASSERT_EQ(e.span_cache.borrow()->size(), 1u);
}

// The entry records that "nihoa" has no correction. The cache still counts as filled, because
// correction_cache_empty looks at the outer optional and not at the result inside the entry.
void fill_correction_cache(Engine& e) { e.correction_cache.replace(CorrectionCacheEntry{"nihoa", std::nullopt}); }

bool span_cache_empty(const Engine& e) { return e.span_cache.borrow()->size() == 0; }
bool correction_cache_empty(const Engine& e) { return !e.correction_cache.borrow()->has_value(); }

// Pins the fallback to v and u. The accepted expression keys here are u, i and v, letters that
// begin no pinyin syllable; "a" and "ü" are replaced by v. Two equal keys cannot both stand, so
// u/u becomes v/u, while u/i is kept as given. The question mark flag passes through unchanged in
// each case.
TEST(EngineSetters, ModeKeys) {
    struct Case {
        char32_t expression;
        char32_t question;
        char expected_expression;
        char expected_question;
    };
    const Case cases[] = {
        {U'u', U'u', 'v', 'u'}, {U'i', U'v', 'i', 'v'}, {U'a', U'u', 'v', 'u'},
        {U'v', U'u', 'v', 'u'}, {U'u', U'i', 'u', 'i'}, {U'ü', U'u', 'v', 'u'},
    };
    for (const Case& c : cases) {
        for (bool question_mark : {false, true}) {
            Engine e = fresh();
            e.set_mode_keys({c.expression, c.question, question_mark});
            // The keys are printed as numbers because a char32_t has no readable stream output.
            EXPECT_EQ(e.mode_keys, (ModeKeys{c.expected_expression, c.expected_question, question_mark}))
                << static_cast<std::uint32_t>(c.expression) << "/" << static_cast<std::uint32_t>(c.question);
        }
    }
}

TEST(EngineSetters, AuxCodeKeyFallsBackToSemicolon) {
    struct Case {
        char32_t key;
        char32_t expected;
    };
    const Case cases[] = {
        {U';', U';'}, {U'/', U'/'}, {U'[', U';'}, {U']', U';'}, {U'a', U';'}, {U'Z', U';'},
        {U'5', U';'}, {U'\'', U';'}, {U' ', U';'}, {U'\x7f', U';'}, {U'；', U';'}, {U'!', U'!'}, {U'~', U'~'},
    };
    for (const Case& c : cases) {
        Engine e = fresh();
        // Starts from a key other than the semicolon, so that an expected ";" proves the setter
        // assigned the fallback instead of leaving the old value.
        e.aux_code_key = U'/';
        // The brackets are passed as keys already taken, which is why "[" and "]" fall back
        // although they are ASCII punctuation like "/" and "!". Letters, digits, the apostrophe,
        // the space, the delete character and the full-width semicolon fall back as well.
        e.set_aux_code_key(c.key, U'[', U']');
        EXPECT_EQ(e.aux_code_key, c.expected) << static_cast<std::uint32_t>(c.key);
    }
}

// One number n goes through all the setters, each with its own range: phrase length 2 to 10, the
// three extra counts 0 to 3, English words 1 to 4, English position 1 to 9. For n = 0 this gives
// 2, 0, 1 and 1; for n = 12 it gives 10, 3, 4 and 9. Zero is a valid value only for the extra
// counts.
TEST(EngineSetters, CountsAndPositionsAreClamped) {
    struct Case {
        std::uint64_t n;
        std::uint32_t max_chars;  // auto-phrase length
        std::uint32_t extra;      // emoji, kaomoji, symbols
        std::uint32_t english_max;
        std::uint32_t english_position;
    };
    const Case cases[] = {
        {0, 2, 0, 1, 1}, {1, 2, 1, 1, 1}, {2, 2, 2, 2, 2}, {3, 3, 3, 3, 3},  {5, 5, 3, 4, 5},
        {7, 7, 3, 4, 7}, {9, 9, 3, 4, 9}, {10, 10, 3, 4, 9}, {12, 10, 3, 4, 9}, {99, 10, 3, 4, 9},
    };
    for (const Case& c : cases) {
        Engine e = fresh();
        e.set_auto_phrase(true, static_cast<std::uint32_t>(c.n));
        e.set_emoji_count(c.n);
        e.set_kaomoji_count(c.n);
        e.set_symbol_count(c.n);
        e.set_english_max_in_chinese(c.n);
        e.set_english_min_position(c.n);
        EXPECT_EQ(e.auto_phrase_max_chars, c.max_chars) << c.n;
        EXPECT_EQ(e.emoji_count, c.extra) << c.n;
        EXPECT_EQ(e.kaomoji_count, c.extra) << c.n;
        EXPECT_EQ(e.symbol_count, c.extra) << c.n;
        EXPECT_EQ(e.english_max_in_chinese, c.english_max) << c.n;
        EXPECT_EQ(e.english_min_position, c.english_position) << c.n;
    }
}

TEST(EngineSetters, HalfWidthSymbolsKeepOnlyTheTwentyTwoMarks) {
    Engine e = fresh();
    e.set_half_width_symbols(R"(!"$'(),.:;<>?[\]^_`{}~)");
    EXPECT_EQ(e.half_width_symbols.size(), 22u);
    // Letters, digits, other ASCII signs and full-width marks are dropped, while a repeated mark
    // stays repeated: the two "!" at the end give two entries.
    e.set_half_width_symbols("a1#%&*+-/=@|，。!!");
    EXPECT_EQ(e.half_width_symbols, (std::vector<char32_t>{U'!', U'!'}));
    e.set_half_width_symbols("");
    EXPECT_TRUE(e.half_width_symbols.empty());
}

// The rows rely on a new engine having auto phrases on with length 4, learning on, zhuyin off and
// no shuangpin layout. Passing those values again must keep the pending code texts; a real change
// empties them.
TEST(EngineSetters, ChainPendingTextsGoOnlyWhenAValueChanges) {
    struct Case {
        const char* name;
        // The lambdas in the table capture nothing, so they convert to plain function pointers.
        void (*apply)(Engine&);
        bool empties;
    };
    const Case cases[] = {
        {"auto phrase unchanged", [](Engine& e) { e.set_auto_phrase(true, 4); }, false},
        {"auto phrase length", [](Engine& e) { e.set_auto_phrase(true, 7); }, true},
        {"auto phrase off", [](Engine& e) { e.set_auto_phrase(false, 4); }, true},
        {"auto phrase length clamped to the same", [](Engine& e) { e.set_auto_phrase(true, 4); }, false},
        {"learning unchanged", [](Engine& e) { e.set_learning(true); }, false},
        {"learning off", [](Engine& e) { e.set_learning(false); }, true},
        {"zhuyin unchanged", [](Engine& e) { e.set_zhuyin(false); }, false},
        {"zhuyin on", [](Engine& e) { e.set_zhuyin(true); }, true},
        {"no layout to none", [](Engine& e) { e.set_shuangpin_scheme(9); }, false},
        {"layout", [](Engine& e) { e.set_shuangpin_scheme(0); }, true},
    };
    for (const Case& c : cases) {
        Engine e = fresh();
        e.commit_chain.code_texts = {"五笔"};
        e.commit_chain.previous = CommitChain::Piece{"你好", {}};
        c.apply(e);
        EXPECT_EQ(e.commit_chain.code_texts.empty(), c.empties) << c.name;
        // Only the pending texts go; the last words stay the context.
        EXPECT_TRUE(e.commit_chain.previous) << c.name;
    }
}

// The chain and the correction cache follow different rules. Setting scheme 2 twice keeps the
// chain, since the layouts compare equal, yet it empties the correction cache each time. Numbers
// without a layout, such as 9 and 200, remove the layout, and losing it counts as a change for the
// chain.
TEST(EngineSetters, SameLayoutKeepsTheChainAndNewOneResetsTheCorrection) {
    Engine e = fresh();
    e.set_shuangpin_scheme(2);
    ASSERT_TRUE(e.shuangpin_layout);
    EXPECT_EQ(e.shuangpin_layout->name, "microsoft");
    e.commit_chain.code_texts = {"五笔"};
    fill_correction_cache(e);
    e.set_shuangpin_scheme(2);  // an equal layout built anew
    EXPECT_EQ(e.commit_chain.code_texts.size(), 1u);
    EXPECT_TRUE(correction_cache_empty(e));

    e.set_shuangpin_scheme(9);
    EXPECT_FALSE(e.shuangpin_layout);
    EXPECT_TRUE(e.commit_chain.code_texts.empty());
    e.set_shuangpin_scheme(200);
    EXPECT_FALSE(e.shuangpin_layout);
}

// Each row states which of the two caches must be empty after one setter call. Both are filled
// first, so false means the entry survived. Some setters compare and keep the caches when nothing
// changes (fuzzy rules, spelling correction, the base switch), while others empty them even for
// the same value (phonetic, zhuyin). A stale span or correction would otherwise be served under
// the new settings.
TEST(EngineSetters, CachesFollowTheirSettings) {
    struct Case {
        const char* name;
        void (*apply)(Engine&);
        bool span;
        bool correction;
    };
    const Case cases[] = {
        {"fuzzy unchanged", [](Engine& e) { e.set_fuzzy_rules({}); }, false, false},
        {"fuzzy z_zh", [](Engine& e) {
             fuzzy::FuzzyRules r;
             r.z_zh = true;
             e.set_fuzzy_rules(r);
         }, true, false},
        {"fuzzy custom", [](Engine& e) {
             fuzzy::FuzzyRules r;
             r.custom = {"zh=j"};
             e.set_fuzzy_rules(r);
         }, true, false},
        {"spelling unchanged", [](Engine& e) { e.set_spelling_correction(true); }, false, false},
        {"spelling off", [](Engine& e) { e.set_spelling_correction(false); }, true, true},
        {"phonetic unchanged", [](Engine& e) { e.set_phonetic_enabled(true); }, true, true},
        {"zhuyin unchanged", [](Engine& e) { e.set_zhuyin(false); }, true, false},
        {"code scheme", [](Engine& e) { e.set_code_scheme(CodeScheme{"wubi", nullptr}); }, true, true},
        {"full pinyin", [](Engine& e) { e.set_shuangpin_full_pinyin(false); }, false, true},
        {"base unchanged", [](Engine& e) { e.set_base_dictionary_enabled(true); }, false, false},
        {"base off", [](Engine& e) { e.set_base_dictionary_enabled(false); }, true, false},
        {"extra dictionaries", [](Engine& e) { e.set_extra_dictionaries({}); }, true, false},
        {"rescoring model", [](Engine& e) { e.set_rescoring_model(nullptr); }, true, false},
        {"emoji count", [](Engine& e) { e.set_emoji_count(2); }, false, false},
        {"main dictionary", [](Engine& e) { e.set_main_dictionary(dict("世界\tshi jie\t9\n")); }, true, true},
        {"english words", [](Engine& e) { e.set_english_words(std::nullopt); }, true, true},
        {"language model", [](Engine& e) { e.set_language_model(nullptr); }, true, true},
    };
    for (const Case& c : cases) {
        Engine e = fresh();
        fill_span_cache(e);
        fill_correction_cache(e);
        c.apply(e);
        EXPECT_EQ(span_cache_empty(e), c.span) << c.name;
        EXPECT_EQ(correction_cache_empty(e), c.correction) << c.name;
    }
}

// Here previous goes as well, unlike the setters that drop just the pending texts. Setting
// phonetic to the value it already has keeps the chain, but setting the code scheme resets it even
// when there was no scheme before and none after.
TEST(EngineSetters, PhoneticAndCodeSchemeResetTheWholeChain) {
    Engine e = fresh();
    e.commit_chain.previous = CommitChain::Piece{"你好", {"ni", "hao"}};
    e.set_phonetic_enabled(true);
    EXPECT_TRUE(e.commit_chain.previous);
    e.set_phonetic_enabled(false);
    EXPECT_FALSE(e.commit_chain.previous);
    EXPECT_FALSE(e.phonetic_enabled);

    e.commit_chain.previous = CommitChain::Piece{"你好", {"ni", "hao"}};
    e.set_code_scheme(std::nullopt);
    EXPECT_FALSE(e.commit_chain.previous);
}

// The switch is applied to both dictionaries in both directions, so the supplement cannot go on
// offering base entries after the main one stops.
TEST(EngineSetters, BaseEntriesSwitchCoversTheSupplement) {
    Engine e = fresh();
    e.set_supplement_dictionary(dict("上海\tshang hai\t9\n"));
    e.set_base_dictionary_enabled(false);
    EXPECT_TRUE(e.main_dictionary.base_disabled());
    EXPECT_TRUE(e.supplement_dictionary->base_disabled());
    e.set_base_dictionary_enabled(true);
    EXPECT_FALSE(e.main_dictionary.base_disabled());
    EXPECT_FALSE(e.supplement_dictionary->base_disabled());
}

TEST(EngineSetters, ANewMainDictionaryKeepsTheBaseSwitchAndForgetsTheLastQuery) {
    Engine e = fresh();
    e.set_base_dictionary_enabled(false);
    e.last_query.replace(LastQuery{"nihao", 5, {}});
    // The new dictionary arrives with its base entries enabled, so the setter has to carry the
    // engine's switch over to it. The entry is still stored, which is why slot_count is 1 while
    // the base is disabled.
    e.set_main_dictionary(dict("世界\tshi jie\t9\n"));
    EXPECT_TRUE(e.main_dictionary.base_disabled());
    EXPECT_EQ(e.main_dictionary.slot_count(), 1u);
    EXPECT_FALSE(e.last_query.borrow()->has_value());
    // No model stands for the placeholder, never for an absent one.
    e.set_language_model(nullptr);
    ASSERT_TRUE(e.language_model);
    EXPECT_TRUE(e.language_model->is_empty());
}

TEST(EngineSetters, DisabledDictionaryNamesDropEmptyOnes) {
    Engine e = fresh();
    e.set_disabled_dictionary_list({"", "names", "", "places"});
    EXPECT_EQ(e.disabled_dictionaries, (std::vector<std::string>{"names", "places"}));
}

// set_custom_phrases returns a problem text on refusal and nothing on success, so EXPECT_FALSE
// means the list was accepted. A refused list leaves the earlier one whole. An empty list is valid
// and clears the phrases.
TEST(EngineSetters, InvalidCustomPhrasesKeepThePreviousList) {
    Engine e = fresh();
    const std::vector<query::CustomPhrase> good{{"dz", "地址", 10, true}};
    EXPECT_FALSE(e.set_custom_phrases(good));
    EXPECT_EQ(e.custom_phrases, good);
    const auto problem = e.set_custom_phrases({{"ab1", "错", 10, true}});
    ASSERT_TRUE(problem);
    EXPECT_FALSE(problem->empty());
    EXPECT_EQ(e.custom_phrases, good);
    EXPECT_FALSE(e.set_custom_phrases({}));
    EXPECT_TRUE(e.custom_phrases.empty());
}

// Switching on keeps the selections already held; switching off discards them along with the flag.
TEST(EngineSetters, HoldSelections) {
    Engine e = fresh();
    e.held_selections.resize(2);
    e.set_hold_selections(true);
    EXPECT_EQ(e.held_selections.size(), 2u);
    e.set_hold_selections(false);
    EXPECT_TRUE(e.held_selections.empty());
    EXPECT_FALSE(e.hold_selections);
}

TEST(EngineSetters, TraditionalVariantBuildsAConverterOnlyOnChange) {
    Engine e = fresh();
    e.set_traditional_variant(TraditionalVariant::Off);
    EXPECT_EQ(e.traditional.variant(), TraditionalVariant::Off);
    EXPECT_FALSE(e.traditional.active());
    e.set_traditional_variant(TraditionalVariant::Taiwan);
    EXPECT_EQ(e.traditional.variant(), TraditionalVariant::Taiwan);
    e.set_traditional_variant(TraditionalVariant::Off);
    EXPECT_FALSE(e.traditional.active());
}

// A rescoring model brings a worker with it, and its can_generate answer is kept in an engine
// flag. Installing a model also empties the queue of texts waiting for rescoring, which were
// queued before that model was there. Passing null removes the worker and resets the flag.
TEST(EngineSetters, LocalModels) {
    struct Generating final : SentenceScorer {
        bool can_generate() const override { return true; }
    };
    Engine e = fresh();
    e.rescore_cache.borrow()->queue("你好");
    e.set_rescoring_model(std::make_unique<Generating>());
    EXPECT_TRUE(e.rescore_worker);
    EXPECT_TRUE(e.rescore_can_generate);
    EXPECT_TRUE(e.rescore_cache.borrow()->pending().empty());
    e.set_rescoring_model(nullptr);
    EXPECT_FALSE(e.rescore_worker);
    EXPECT_FALSE(e.rescore_can_generate);

    e.set_choice_model(std::make_shared<ChoiceScorer>());
    EXPECT_TRUE(e.choice_ranker());
    e.set_choice_model(nullptr);
    EXPECT_FALSE(e.choice_ranker());
}

}  // namespace

namespace {

using veltrana::dictionary::aux_code_table::AuxCodeTable;
using veltrana::dictionary::word_list::WordList;

// The leading null pointer is deliberate input: the test below expects one table from this list of
// two.
std::vector<std::shared_ptr<const AuxCodeTable>> one_aux_table() {
    auto table = AuxCodeTable::parse_text("你\tr\n");
    EXPECT_TRUE(table.ok());
    if (!table.ok()) return {};
    return {nullptr, std::make_shared<const AuxCodeTable>(std::move(*table))};
}

// The counter shows when the loader runs. A disabled feature or a key other than the aux key must
// be turned down before the tables are asked for, so that ordinary typing does not pay for reading
// them.
TEST(EngineSetters, AuxTablesAreReadWhenAnAuxCodeFirstNeedsThem) {
    Engine e = fresh();
    int loads = 0;
    e.set_aux_code_loader([&loads] {
        ++loads;
        return one_aux_table();
    });
    e.type_char('n');
    e.type_char('i');
    // Switched off, the aux key never asks for the tables.
    e.aux_code_enabled = false;
    EXPECT_FALSE(e.aux_key_starts_aux_code(e.aux_code_key));
    EXPECT_EQ(loads, 0);
    e.aux_code_enabled = true;
    EXPECT_FALSE(e.aux_key_starts_aux_code(U'x'));
    EXPECT_EQ(loads, 0);
    EXPECT_TRUE(e.aux_key_starts_aux_code(e.aux_code_key));
    EXPECT_EQ(loads, 1);
    // Read once, null tables dropped as the eager setter drops them.
    ASSERT_EQ(e.aux_tables().size(), 1u);
    EXPECT_EQ(loads, 1);

    // A loader that finds nothing is not asked again on every key.
    int failed = 0;
    e.set_aux_code_loader([&failed] {
        ++failed;
        return std::vector<std::shared_ptr<const AuxCodeTable>>{};
    });
    EXPECT_TRUE(e.aux_tables().empty());
    // This second request meets the remembered empty result, so the counter stays at 1.
    EXPECT_FALSE(e.aux_key_starts_aux_code(e.aux_code_key));
    EXPECT_EQ(failed, 1);

    // Tables set outright replace a pending loader.
    e.set_aux_code_loader([&loads] {
        ++loads;
        return one_aux_table();
    });
    // An empty list still counts as tables being set: the loader given just before is discarded
    // unrun, and loads stays at its earlier value of 1.
    e.set_aux_code_tables({});
    EXPECT_TRUE(e.aux_tables().empty());
    EXPECT_EQ(loads, 1);
}

// While pronunciations are hidden, the lookup gets a null list and answers with nothing, without
// running the loader. Once they are shown, the first lookup loads the list and the second reuses
// it. "Hello" finds the entry stored as "hello", so the lookup ignores case.
TEST(EngineSetters, PronunciationsAreReadOnlyOnceShown) {
    Engine e = fresh();
    int loads = 0;
    e.set_pronunciations_loader([&loads]() -> std::optional<WordList> {
        ++loads;
        return WordList::from_rows({{"hello", "həˈləʊ", 0}}, "too long", "pronunciations").value();
    });
    e.show_english_pronunciation = false;
    EXPECT_EQ(english::pronunciations_of(e).list, nullptr);
    EXPECT_EQ(english::pronunciation(english::pronunciations_of(e), "hello"), std::nullopt);
    EXPECT_EQ(loads, 0);
    e.show_english_pronunciation = true;
    EXPECT_EQ(english::pronunciation(english::pronunciations_of(e), "Hello"), "həˈləʊ");
    EXPECT_EQ(english::pronunciation(english::pronunciations_of(e), "hello"), "həˈləʊ");
    EXPECT_EQ(loads, 1);

    // A new loader replaces the list already read. Its empty result is remembered too: two
    // requests raise loads from 1 to 2, not to 3.
    e.set_pronunciations_loader([&loads]() -> std::optional<WordList> {
        ++loads;
        return std::nullopt;
    });
    EXPECT_EQ(e.pronunciation_list(), nullptr);
    EXPECT_EQ(e.pronunciation_list(), nullptr);
    EXPECT_EQ(loads, 2);
}

}  // namespace
