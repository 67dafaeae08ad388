/*
 * Checks the engine as a record of dictionaries, collaborators, settings and caches, and the
 * helper types it holds: the model waker slot, the borrow cell, the choice ranker and the score
 * tables. Many tests follow one pattern: fill a cache, change something the cached values depend
 * on, and check that the old values are gone. Others count what a model was asked, which shows
 * whether an answer was computed or remembered. Caches sit in cells that allow one borrow at a
 * time, so the tests borrow within a single expression and let go at once.
 */
#include "veltrana-core/engine/engine.hpp"
#include "veltrana-core/ranking/phonetic.hpp"
#include "veltrana-core/sentence/user_ngram.hpp"

#include "../query-phonetic/fixtures.hpp"

#include "veltrana-base/text/utf8.hpp"
#include "veltrana-lm/trigram/model.hpp"
#include "veltrana-lm/trigram/writer.hpp"
#include "veltrana-testing/scratch.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iterator>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace veltrana::core;
using namespace veltrana::core::engine;
using veltrana::dictionary::Dictionary;

// Rows are word, pinyin and frequency, separated by tabs. A text that does not parse is reported,
// and the caller goes on with an empty dictionary.
Dictionary dict(std::string_view text) {
    auto parsed = Dictionary::parse_text(text);
    EXPECT_TRUE(parsed.ok());
    return parsed.ok() ? std::move(*parsed) : Dictionary();
}

Engine fresh() { return Engine::create(dict("你好\tni hao\t100\n")); }

// Offers a word list and leaves the other answers to the base class. It owns the dictionary and
// hands out its address, so the list is good for as long as the store lives.
class WordStore final : public UserDataStore {
public:
    explicit WordStore(Dictionary words) : words_(std::move(words)) {}
    const Dictionary* user_word_list() const override { return &words_; }

private:
    Dictionary words_;
};

TEST(EngineRecord, FreshEngineHasOnlyDefaults) {
    Engine e = fresh();
    EXPECT_EQ(e.dictionaries().size(), 1u);
    // The list points at the engine's own member. It has to be fetched again after the engine is
    // moved, since its addresses are those of the object that made it.
    EXPECT_EQ(e.dictionaries()[0].dictionary, &e.main_dictionary);
    EXPECT_FALSE(e.learning_translator->language());
    EXPECT_FALSE(e.predictor->is_active());
    EXPECT_FALSE(e.input_log->enabled());
    EXPECT_FALSE(e.usage->summary());
    EXPECT_TRUE(e.language_model->is_empty());
    EXPECT_FALSE(e.choice_ranker());
    EXPECT_FALSE(e.rescore_worker);
    EXPECT_FALSE(e.model_waker.has_callable());
    EXPECT_TRUE(e.composition.empty());
    EXPECT_EQ(e.span_cache.borrow()->size(), 0u);
}

// The default collaborators are real objects that do nothing, so the engine can call them without
// checking for null. Recording a choice and then asking for its count still gives zero.
TEST(EngineRecord, DoNothingCollaboratorsAnswerZeroFalseOrNone) {
    Engine e = fresh();
    Candidate c;
    c.text = "你好";
    e.user_data->record_choice(c);
    EXPECT_EQ(e.user_data->use_count("你好"), 0u);
    EXPECT_EQ(e.user_data->count_under_input("nihao", "你好"), 0u);
    EXPECT_EQ(e.user_data->typo_count("hoa", "hao"), 0u);
    EXPECT_EQ(e.user_data->demotion_count("nihao", "你好"), 0u);
    EXPECT_EQ(e.user_data->raw_commit_count("nihao"), 0u);
    EXPECT_FALSE(e.user_data->delete_word("你好"));
    EXPECT_FALSE(e.user_data->user_word_list());
    EXPECT_FALSE(e.user_data->english_words());
    EXPECT_FALSE(e.user_data->user_words());
    EXPECT_FALSE(e.user_data->user_code_table("wubi"));
    EXPECT_FALSE(e.glossary->lookup("hello"));

    PredictSettings expected;
    expected.lookback = 64;
    expected.lookahead = 32;
    expected.slots = 2;
    expected.item_limit = 4;
    EXPECT_EQ(e.predictor->settings(), expected);
    EXPECT_TRUE(e.predictor->settings().automatic);
    EXPECT_TRUE(e.predictor->settings().sentence);
    // A default predictor accepts a request and drops it: no reply ever becomes available.
    e.predictor->submit({});
    EXPECT_FALSE(e.predictor->take_reply());

    // The exception among these defaults: the largest 32-bit value instead of zero.
    EXPECT_EQ(e.vocabulary->seen_rounds(1, "apple"), 4294967295u);
    EXPECT_TRUE(e.vocabulary->statistics().words.empty());
    EXPECT_FALSE(e.gloss_fallback->enabled());
    EXPECT_TRUE(e.gloss_fallback->take_glosses().empty());
    EXPECT_TRUE(e.gloss_fallback->take_translations().empty());
    EXPECT_TRUE(e.panel_usage->most_used().empty());
}

// Pins the values a new engine starts with, so that a changed default shows up here and not as a
// ranking that has quietly moved.
TEST(EngineRecord, SettingsAndTuningDefaults) {
    Engine e = fresh();
    EXPECT_TRUE(e.phonetic_enabled);
    EXPECT_EQ(e.mode_keys, (ModeKeys{'v', 'u', false}));
    EXPECT_EQ(e.aux_code_key, U';');
    EXPECT_TRUE(e.spelling_correction);
    EXPECT_TRUE(e.english_in_chinese);
    EXPECT_EQ(e.english_max_in_chinese, 4u);
    EXPECT_EQ(e.english_min_position, 1u);
    EXPECT_EQ(e.emoji_count, 3u);
    EXPECT_EQ(e.kaomoji_count, 1u);
    EXPECT_EQ(e.symbol_count, 1u);
    EXPECT_EQ(e.choice_tier, 1);
    EXPECT_EQ(e.panel_category_kind, 4);
    EXPECT_EQ(e.panel_target_language, 6);
    EXPECT_DOUBLE_EQ(e.tuning.rescore_weight, 0.5);
    // With an infinite margin no finite gap between scores lies beyond it.
    EXPECT_TRUE(std::isinf(e.tuning.rescore_margin));
    EXPECT_EQ(e.tuning.rescore_context_chars, 64u);
    EXPECT_DOUBLE_EQ(e.tuning.search.ngram_blend.bigram_weight, 0.8);
    EXPECT_DOUBLE_EQ(e.tuning.search.ngram_blend.confidence_scale, 8.0);
    EXPECT_DOUBLE_EQ(e.tuning.search.ngram_blend.max_weight, 0.5);
    EXPECT_DOUBLE_EQ(e.tuning.search.ngram_blend.trigram_discount, 0.75);
    EXPECT_EQ(e.tuning.search.span_word_limit, 6u);
    EXPECT_EQ(e.tuning.search.syllable_word_limit, 12u);
    EXPECT_EQ(e.tuning.search.partial_span_word_limit, 20u);
    EXPECT_EQ(e.tuning.search.position_node_cap, 8u);
    EXPECT_EQ(e.tuning.typo_variant_costs, (std::array<double, 4>{5.0, 5.0, 5.5, 5.5}));
    EXPECT_DOUBLE_EQ(e.tuning.typo_bonus_cap, 3.0);
    EXPECT_DOUBLE_EQ(e.tuning.correction_cost, 5.0);
    EXPECT_DOUBLE_EQ(e.tuning.correction_discount, 1.0);
}

// The order is main, extras as they were added, supplement, symbol names, contacts and the user's
// own list last. The two lists of names are marked as excluded, the others are not.
TEST(EngineRecord, DictionaryListOrderAndExclusion) {
    Engine e = Engine::create(dict("你好\tni hao\t100\n"))
                   .with_user_data(std::make_unique<WordStore>(dict("小明\txiao ming\t5\n")));
    e.extra_dictionaries.push_back(dict("中国\tzhong guo\t9\n"));
    e.extra_dictionaries.push_back(dict("北京\tbei jing\t9\n"));
    e.set_supplement_dictionary(dict("上海\tshang hai\t9\n"));
    auto list = e.dictionaries();
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[0].dictionary, &e.main_dictionary);
    EXPECT_EQ(list[1].dictionary, &e.extra_dictionaries[0]);
    EXPECT_EQ(list[2].dictionary, &e.extra_dictionaries[1]);
    EXPECT_EQ(list[3].dictionary, &*e.supplement_dictionary);
    EXPECT_EQ(list[4].dictionary, e.user_data->user_word_list());
    for (const auto& ref : list) EXPECT_FALSE(ref.excluded);

    // Names join the list but are never taken for words.
    Dictionary symbols = dict("笑脸\txiao lian\t1\n");
    // The engine stores a bare pointer here, so the dictionary has to outlive its use by the
    // engine; the local variable does so for this test.
    e.builtin_word_dictionary = &symbols;
    e.contacts = Contacts{{{"张三", "zhang san"}}, dict("张三\tzhang san\t1\n")};
    // The list is a snapshot and has to be asked for again after the change. The two new
    // dictionaries slip in at 4 and 5, which moves the user's list from 4 to 6.
    list = e.dictionaries();
    ASSERT_EQ(list.size(), 7u);
    EXPECT_EQ(list[4].dictionary, &symbols);
    EXPECT_TRUE(list[4].excluded);
    EXPECT_EQ(list[5].dictionary, &e.contacts->dictionary);
    EXPECT_TRUE(list[5].excluded);
    EXPECT_EQ(list[6].dictionary, e.user_data->user_word_list());
}

TEST(EngineRecord, DictionaryListLongerThanItsPlace) {
    // Lists shorter than, as long as and longer than the list holds in place.
    for (std::size_t extras : {std::size_t{0}, DictionaryList::held_in_place - 2, DictionaryList::held_in_place - 1,
                               DictionaryList::held_in_place, 3 * DictionaryList::held_in_place}) {
        Engine e = Engine::create(dict("你好\tni hao\t100\n"))
                       .with_user_data(std::make_unique<WordStore>(dict("小明\txiao ming\t5\n")));
        for (std::size_t i = 0; i < extras; ++i) e.extra_dictionaries.push_back(dict("中国\tzhong guo\t9\n"));
        const DictionaryList list = e.dictionaries();
        // Two come on top of the extras, the main dictionary and the user's list. With
        // held_in_place - 2 extras the list is exactly full, and with one more it has to hold its
        // entries elsewhere.
        ASSERT_EQ(list.size(), extras + 2) << extras;
        EXPECT_EQ(list[0].dictionary, &e.main_dictionary);
        for (std::size_t i = 0; i < extras; ++i) EXPECT_EQ(list[i + 1].dictionary, &e.extra_dictionaries[i]) << i;
        EXPECT_EQ(list[extras + 1].dictionary, e.user_data->user_word_list());
        // The iterators have to span the whole list in either way of holding it.
        EXPECT_EQ(static_cast<std::size_t>(list.end() - list.begin()), list.size());
        // A copy names the same dictionaries.
        const DictionaryList copy = list;
        ASSERT_EQ(copy.size(), list.size());
        EXPECT_TRUE(std::equal(copy.begin(), copy.end(), list.begin(), [](const auto& a, const auto& b) {
            return a.dictionary == b.dictionary && a.excluded == b.excluded;
        }));
    }
}

TEST(EngineRecord, PhraseInDictionaries) {
    Engine e = fresh();
    e.extra_dictionaries.push_back(dict("中国\tzhong guo\t9\n"));
    const std::vector<std::string> nihao{"ni", "hao"};
    const std::vector<std::string> zhongguo{"zhong", "guo"};
    const std::vector<std::string> none;
    // A phrase without syllables passes even when no dictionary has it, because there is no
    // reading to look up.
    EXPECT_TRUE(e.phrase_in_dictionaries("不在词典", none));
    EXPECT_TRUE(e.phrase_in_dictionaries("你好", nihao));
    EXPECT_TRUE(e.phrase_in_dictionaries("中国", zhongguo));
    EXPECT_FALSE(e.phrase_in_dictionaries("你号", nihao));
    // The reading has to match as a whole: the right word under its first syllable alone is not
    // found.
    EXPECT_FALSE(e.phrase_in_dictionaries("你好", std::vector<std::string>{"ni"}));
}

// The switch is copied from the main dictionary when the supplement is set, so the test sets the
// supplement again after turning the switch back.
TEST(EngineRecord, SupplementTakesTheBaseEntriesSwitch) {
    Engine e = fresh();
    e.main_dictionary.set_base_disabled(true);
    e.set_supplement_dictionary(dict("上海\tshang hai\t9\n"));
    EXPECT_TRUE(e.supplement_dictionary->base_disabled());
    e.main_dictionary.set_base_disabled(false);
    e.set_supplement_dictionary(dict("上海\tshang hai\t9\n"));
    EXPECT_FALSE(e.supplement_dictionary->base_disabled());
}

TEST(EngineRecord, WithUserDataEmptiesTheSpanCache) {
    Engine e = fresh();
    sentence::viterbi::SearchContext context;
    context.dictionaries = {&e.main_dictionary};
    // One position with the single complete syllable "ni", which is the smallest input that makes
    // the cache compute and keep a list.
    std::vector<sentence::viterbi::SyllableRow> rows{{{"ni", true}}};
    sentence::span::SpanRequest request{context, rows, 0, std::nullopt, 6, false};
    e.span_cache.borrow()->get_or_compute("ni", request);
    EXPECT_EQ(e.span_cache.borrow()->size(), 1u);
    // Cached lists may rest on the old user data, so a new store has to empty them even when, as
    // here, neither store knows any words.
    e = std::move(e).with_user_data(std::make_unique<UserDataStore>());
    EXPECT_EQ(e.span_cache.borrow()->size(), 0u);
}

// A host that frees after its reply finds the caches empty at once, at most
// one composition's contents waiting, freed over a few replies.
TEST(EngineRecord, ReleaseAfterReplyEmptiesAtOnceAndFreesLater) {
    Engine e = fresh();
    e.release_after_reply = true;
    sentence::viterbi::SearchContext context;
    context.dictionaries = {&e.main_dictionary};
    std::vector<sentence::viterbi::SyllableRow> rows{{{"ni", true}}};
    sentence::span::SpanRequest request{context, rows, 0, std::nullopt, 6, false};
    // Puts one entry into each of the three caches that a composition fills, so that emptied() can
    // tell whether any of them was forgotten.
    auto fill = [&](const std::string& key) {
        e.span_cache.borrow()->get_or_compute(key, request);
        e.leading_words.borrow()->store(key, std::make_shared<const std::vector<veltrana::dictionary::EntryRef>>());
        e.prefix_lattices.borrow()->keep({});
    };
    auto emptied = [&] {
        return e.span_cache.borrow()->size() == 0 && e.leading_words.borrow()->lists.empty() &&
               e.prefix_lattices.borrow()->size() == 0;
    };
    fill("ni");
    e.release_composition_memory();
    EXPECT_TRUE(emptied());
    // The contents are not freed yet but moved aside, so the reply does not have to wait for the
    // freeing.
    EXPECT_TRUE(e.released_composition.borrow()->held);
    EXPECT_TRUE(e.released_composition.borrow()->spans.lists.contains("ni"));

    fill("hao");
    e.release_composition_memory();
    EXPECT_TRUE(emptied());
    // The first composition's contents are still waiting, so those of the second are not added to
    // them. This keeps the waiting memory at one composition.
    EXPECT_FALSE(e.released_composition.borrow()->spans.lists.contains("hao"));

    e.free_released_composition_memory();
    EXPECT_FALSE(e.released_composition.borrow()->held);
    EXPECT_TRUE(e.released_composition.borrow()->spans.lists.empty());
    EXPECT_TRUE(e.released_composition.borrow()->prefix_lattices.empty());

    // They go a few hundred lists after each reply.
    const std::size_t count = Engine::released_lists_per_reply + 10;
    // The request is the same throughout. The key alone tells the entries apart, so the cache
    // really holds count lists.
    for (std::size_t i = 0; i < count; ++i) e.span_cache.borrow()->get_or_compute("ni" + std::to_string(i), request);
    e.release_composition_memory();
    e.free_released_composition_memory();
    EXPECT_TRUE(e.released_composition.borrow()->held);
    // One call frees released_lists_per_reply lists and leaves the 10 extra ones. held stays true
    // until the second call has taken those as well.
    EXPECT_EQ(e.released_composition.borrow()->spans.lists.size(), 10u);
    e.free_released_composition_memory();
    EXPECT_FALSE(e.released_composition.borrow()->held);
}

// Words of one and two of a few syllables, each its own characters: enough
// distinct spans over many compositions to fill the caches past their bounds.
constexpr std::string_view some_syllables[] = {"ni", "hao", "zhong", "guo", "wo", "men", "shi", "de",
                                               "zai", "you", "ta", "ren", "da", "xiao", "shang", "xia",
                                               "lai", "qu", "dian", "hua", "jia", "xue", "sheng", "huo"};

// Builds 24 words of one syllable and 24 x 24 = 576 of two, 600 in all. The characters are taken
// in sequence from U+4E00, so no two words share one, and the falling frequencies leave no ties
// that could make the order of a page uncertain.
std::string many_words() {
    std::string text;
    char32_t next = 0x4E00;
    auto word = [&](std::size_t chars) {
        std::string out;
        for (std::size_t i = 0; i < chars; ++i) veltrana::base::text::append_utf8(out, next++);
        return out;
    };
    std::uint32_t frequency = 90000;
    for (const std::string_view a : some_syllables) {
        text += word(1) + "\t" + std::string(a) + "\t" + std::to_string(frequency -= 7) + "\n";
        for (const std::string_view b : some_syllables) {
            text += word(2) + "\t" + std::string(a) + " " + std::string(b) + "\t" + std::to_string(frequency -= 3) +
                    "\n";
        }
    }
    return text;
}

// A query without a result and one without candidates both give an empty list, so two engines can
// be compared without looking at the optional first.
std::vector<std::string> texts_of(const std::optional<query::QueryResult>& result) {
    std::vector<std::string> out;
    if (result) {
        for (const Candidate& c : result->candidates) out.push_back(c.text);
    }
    return out;
}

// A dropped composition leaves its caches to the next: the next one's pages
// are a fresh engine's, and over many compositions each cache is emptied
// once past half its bound, so that the next line finds room.
TEST(EngineRecord, DroppedCompositionsKeepTheirCachesBoundedAndThePagesFresh) {
    const std::string words = many_words();
    Engine kept = Engine::create(dict(words));
    std::uint32_t seed = 12345;
    // A small generator with a fixed start, so each run types the same lines. The unsigned
    // arithmetic wraps by definition, and the upper bits are used because the low bits of such a
    // generator repeat quickly.
    auto pick = [&](std::size_t n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<std::size_t>(seed >> 16) % n;
    };
    std::size_t most_lists = 0;
    bool left_some = false;
    bool emptied_when_full = false;
    for (int line = 0; line < 240; ++line) {
        std::string input;
        // Takes 3 to 7 syllables. n is drawn once in the loop header; drawing it in the condition
        // would change the length while the line is built.
        for (std::size_t i = 0, n = 3 + pick(5); i < n; ++i) input += some_syllables[pick(std::size(some_syllables))];
        // Sometimes a letter of the next syllable, as a line is while typed.
        if (pick(3) == 0) input += some_syllables[pick(std::size(some_syllables))].front();
        kept.type_text(input);
        const std::vector<std::string> page = texts_of(kept.query());
        // Building a new engine is costly, so 6 of the 240 lines, numbers 0, 40 and so on up to
        // 200, are compared with one that has no caches from earlier lines.
        if (line % 40 == 0) {
            Engine fresh_engine = Engine::create(dict(words));
            fresh_engine.type_text(input);
            EXPECT_EQ(page, texts_of(fresh_engine.query())) << input;
        }
        // The size is read before the reset and again after it. A smaller number afterwards shows
        // that the reset emptied the cache, a number above zero that it left the lists to the next
        // line.
        const std::size_t before = kept.span_cache.borrow()->size();
        most_lists = std::max(most_lists, before);
        kept.reset_composition();
        const std::size_t lists = kept.span_cache.borrow()->size();
        if (lists > 0) left_some = true;
        if (lists < before) emptied_when_full = true;
        // Each cache left to the next composition has room for a line.
        EXPECT_LE(lists, sentence::span::max_cached_keys / 2);
        EXPECT_LE(kept.span_cache.borrow()->bytes(), sentence::span::max_cached_bytes / 2);
        EXPECT_LE(kept.leading_words.borrow()->lists.size(), LeadingWordsCache::max_keys / 2);
        EXPECT_LE(kept.leading_words.borrow()->bytes, LeadingWordsCache::max_bytes / 2);
        EXPECT_LE(kept.path_frontiers.borrow()->frontiers.size(), PathFrontiers::max_keys / 2);
        EXPECT_LE(kept.path_frontiers.borrow()->bytes, PathFrontiers::max_bytes / 2);
        EXPECT_LE(kept.prefix_lattices.borrow()->size(), sentence::viterbi::PrefixLattices::capacity);
    }
    // Without these two checks the limits above would also hold for caches that were emptied at
    // each reset or that never filled up.
    EXPECT_TRUE(left_some);
    EXPECT_TRUE(emptied_when_full) << "the span lists never passed half their bound: " << most_lists;
}

TEST(EngineRecord, ContextScoresAskTheModelOncePerWordAndContext) {
    class Counting final : public veltrana::lm::LanguageModel {
    public:
        std::optional<double> pair_score(std::optional<std::string_view> previous, std::string_view word) const override {
            // Notes each question as previous>word, with ^ for no previous word, and as
            // older>>word for a triple. The order of the notes shows which calls reached the
            // model.
            asked.push_back(std::string(previous.value_or("^")) + ">" + std::string(word));
            if (word == "无") return std::nullopt;
            return previous ? -1.0 : -2.0;
        }
        std::optional<double> triple_score(std::optional<std::string_view> older, std::optional<std::string_view>,
                                           std::string_view word) const override {
            // older is read without a check because a triple is asked for when there is an older
            // word; without one the question goes to pair_score.
            asked.push_back(std::string(*older) + ">>" + std::string(word));
            return -3.0;
        }
        std::vector<std::string> successors(std::string_view, std::size_t) const override { return {}; }
        bool is_empty() const override { return false; }
        mutable std::vector<std::string> asked;
    };
    Counting model;
    Counting other;
    ContextScores scores;
    EXPECT_EQ(scores.score(model, std::nullopt, std::nullopt, "你"), -2.0);
    EXPECT_EQ(scores.score(model, std::nullopt, std::nullopt, "你"), -2.0);
    EXPECT_EQ(scores.score(model, std::nullopt, std::nullopt, "无"), std::nullopt);
    // "No score" is an answer as well and has to be remembered: 无 is asked twice but reaches the
    // model once.
    EXPECT_EQ(scores.score(model, std::nullopt, std::nullopt, "无"), std::nullopt);
    EXPECT_EQ(scores.score(model, std::nullopt, "我", "你"), -1.0);
    EXPECT_EQ(scores.score(model, "他", "我", "你"), -3.0);
    EXPECT_EQ(scores.score(model, "他", "我", "你"), -3.0);
    // The same words under another model are a new question, so the answer must not come from what
    // the first model said.
    EXPECT_EQ(scores.score(other, "他", "我", "你"), -3.0);
    EXPECT_EQ(model.asked, (std::vector<std::string>{"^>你", "^>无", "我>你", "他>>你"}));
    EXPECT_EQ(other.asked, (std::vector<std::string>{"他>>你"}));
    scores.clear();
    EXPECT_EQ(scores.score(other, "他", "我", "你"), -3.0);
    EXPECT_EQ(other.asked.size(), 2u);

    // Another word where a word was (a rebuilt table) is asked for anew, and
    // a thousand words more keep every answer.
    std::string place = "你";
    scores.score(model, std::nullopt, std::nullopt, place);
    // Reuses the string that held 你. Its characters may now lie at the same address, so a table
    // that trusted the address would hand out the old word's score.
    place = "好";
    scores.score(model, std::nullopt, std::nullopt, place);
    EXPECT_EQ(model.asked.back(), "^>好");
    std::vector<std::string> many;
    for (int i = 0; i < 3000; ++i) many.push_back("w" + std::to_string(i));
    for (const std::string& w : many) scores.score(model, std::nullopt, std::nullopt, w);
    const std::size_t asked = model.asked.size();
    for (const std::string& w : many) scores.score(model, std::nullopt, std::nullopt, w);
    EXPECT_EQ(model.asked.size(), asked);
    // The 3000 words and 你 and 好. The entry asked of the other model before them is not counted,
    // because the table holds one context at a time.
    EXPECT_EQ(scores.size(), 3002u);

    // A caller holding a ticket skips comparing its context only while the
    // table still holds that context: another context or a clear in between
    // and its words are asked under its own context again.
    model.asked.clear();
    // Zero is the value for having no ticket yet; the first call replaces it.
    std::uint64_t ticket = 0;
    EXPECT_EQ(scores.score(model, std::nullopt, "我", "你", ticket), -1.0);
    EXPECT_NE(ticket, 0u);
    EXPECT_EQ(scores.score(model, std::nullopt, "我", "你", ticket), -1.0);
    EXPECT_EQ(scores.score(model, std::nullopt, std::nullopt, "你"), -2.0);
    EXPECT_EQ(scores.score(model, std::nullopt, "我", "你", ticket), -1.0);
    scores.clear();
    EXPECT_EQ(scores.score(model, std::nullopt, "我", "你", ticket), -1.0);
    std::uint64_t other_ticket = 0;
    EXPECT_EQ(scores.score(model, "他", "我", "你", other_ticket), -3.0);
    EXPECT_NE(other_ticket, ticket);
    // The second call with the ticket is answered from the table. The empty context in between and
    // the clear each make 我>你 a new question, so it appears three times in all.
    EXPECT_EQ(model.asked, (std::vector<std::string>{"我>你", "^>你", "我>你", "我>你", "他>>你"}));
}

// A model scoring a word by its length in bytes, none for one starting
// with 无, that lists the words it was asked.
class LengthModel final : public veltrana::lm::LanguageModel {
public:
    std::optional<double> pair_score(std::optional<std::string_view>, std::string_view word) const override {
        asked.push_back(std::string(word));
        if (word.starts_with("无")) return std::nullopt;
        // The score depends on the word alone: 你 takes three bytes in UTF-8 and gives -3, 你好 gives
        // -6. Expected values can therefore be worked out without a second model.
        return -static_cast<double>(word.size());
    }
    std::optional<double> triple_score(std::optional<std::string_view>, std::optional<std::string_view>,
                                       std::string_view word) const override {
        return pair_score(std::nullopt, word);
    }
    std::vector<std::string> successors(std::string_view, std::size_t) const override { return {}; }
    bool is_empty() const override { return false; }
    mutable std::vector<std::string> asked;
};

// Ranking asks for thousands of words under one context; the table starts
// again rather than grow past its byte bound, and every answer stays the
// model's.
TEST(EngineRecord, ContextScoresStayWithinTheirByteBound) {
    LengthModel model;
    ContextScores scores;
    std::vector<std::string> words;
    for (int i = 0; i < 60000; ++i) words.push_back("词" + std::to_string(i));
    std::size_t most = 0;
    for (const std::string& w : words) {
        ASSERT_EQ(scores.score(model, std::nullopt, "我", w), -static_cast<double>(w.size()));
        most = std::max(most, scores.bytes());
    }
    EXPECT_EQ(model.asked.size(), words.size());
    // The table may pass its bound before it starts again, so the test allows twice the bound for
    // the highest point.
    EXPECT_LE(most, 2 * ContextScores::max_bytes);
    EXPECT_GT(scores.size(), 0u);
    // With 60000 different words asked, fewer than 32768 held ones show that the table did start
    // again.
    EXPECT_LT(scores.size(), 32768u);
    // The last words are still held.
    const std::size_t asked = model.asked.size();
    scores.score(model, std::nullopt, "我", words.back());
    EXPECT_EQ(model.asked.size(), asked);
    scores.clear();
    EXPECT_EQ(scores.bytes(), 0u);
}

// A batch gives what asking its words one by one gives, held words and
// misses mixed, a miss twice in the batch asked of the model once, and a
// batch past the table's bound still right in every answer.
TEST(EngineRecord, ContextScoresOfABatchAreItsWordsScores) {
    LengthModel model;
    ContextScores scores;
    const std::vector<std::string> texts = {"你", "无", "好", "你好", "无人", "好"};
    std::uint64_t ticket = 0;
    EXPECT_EQ(scores.score(model, std::nullopt, "我", texts[0], ticket), -3.0);
    EXPECT_EQ(scores.score(model, std::nullopt, "我", texts[1], ticket), std::nullopt);
    std::vector<std::string_view> batch(texts.begin(), texts.end());
    // Appends the view of texts[4] a second time, so 无人 stands in the batch twice as the same
    // view.
    batch.push_back(texts[4]);
    std::vector<std::optional<double>> out(batch.size());
    scores.scores_into(model, std::nullopt, "我", batch, out, ticket);
    EXPECT_EQ(out, (std::vector<std::optional<double>>{-3.0, std::nullopt, -3.0, -6.0, std::nullopt, -3.0,
                                                       std::nullopt}));
    // The first two come from the single calls and are not asked again. 无人 is asked once for its
    // two places, while 好, present as two separate strings, is asked twice.
    EXPECT_EQ(model.asked, (std::vector<std::string>{"你", "无", "好", "你好", "无人", "好"}));

    std::vector<std::string> many;
    // The numbers start over after 40000, so later words can repeat earlier ones. Every seventh
    // word begins with 无 and has no score, which mixes both sorts of answer across the table's
    // restarts.
    for (int i = 0; i < 70000; ++i) many.push_back((i % 7 == 0 ? "无" : "词") + std::to_string(i % 40000));
    std::vector<std::string_view> views(many.begin(), many.end());
    // Filled with 0.0, which is neither "no score" nor the score of any word here, so a slot the
    // batch failed to write is noticed.
    out.assign(views.size(), 0.0);
    scores.scores_into(model, std::nullopt, "我", views, out, ticket);
    for (std::size_t i = 0; i < views.size(); ++i) {
        const std::optional<double> expected =
            views[i].starts_with("无") ? std::nullopt : std::optional<double>(-static_cast<double>(views[i].size()));
        ASSERT_EQ(out[i], expected) << views[i];
    }
    EXPECT_LE(scores.bytes(), 2 * ContextScores::max_bytes);
}

// With a trigram model the table scores its misses by the model's word
// numbers, the context's found once: every answer is the model's text score,
// whichever of the context's words the model knows.
TEST(EngineRecord, ContextScoresOfANumberedModelAreItsTextScores) {
    // Declared before the model, so it is destroyed after it: the folder stays until the mapping
    // of the file inside it is gone.
    veltrana::testing::ScratchDir dir;
    veltrana::lm::trigram::NgramBuilder b;
    for (const char* w : {"我", "爱", "北京", "天安门", "<unk>"}) b.add_unigram(w, -1.5, -0.25);
    b.add_bigram("我", "爱", -0.75, -0.125);
    b.add_bigram("爱", "北京", -0.5, -0.0625);
    b.add_trigram("我", "爱", "北京", -0.25);
    ASSERT_TRUE(veltrana::lm::trigram::write_ngram(dir / "m.ngram", b.build()).ok());
    auto model = veltrana::lm::trigram::TrigramModel::map(dir / "m.ngram");
    ASSERT_TRUE(model.ok());
    ASSERT_NE(model->numbered(), nullptr);
    // Covers an absent word, two known ones and 无, which the model does not contain, for both
    // places of the context. With four words to score that makes 4 x 4 x 4 = 64 questions a round.
    const std::vector<std::optional<std::string_view>> context_words = {std::nullopt, "我", "爱", "无"};
    const std::vector<std::string_view> words = {"北京", "爱", "天安门", "无"};
    ContextScores scores;
    // The second round comes back to contexts that others have replaced since, so an answer kept
    // under the wrong context would show.
    for (int round = 0; round < 2; ++round) {
        for (const auto& older : context_words) {
            for (const auto& previous : context_words) {
                for (std::string_view w : words) {
                    // A missing older word decides for the pair score. An older word with no
                    // previous one still goes to the triple score, and the table has to choose in
                    // the same way.
                    const auto expected =
                        older ? model->triple_score(older, previous, w) : model->pair_score(previous, w);
                    ASSERT_EQ(scores.score(*model, older, previous, w), expected)
                        << older.value_or("-") << " " << previous.value_or("-") << " " << w;
                }
            }
        }
    }
}

TEST(EngineRecord, LeadingWordsStayWithinTheirByteBound) {
    LeadingWordsCache cache;
    // One shared list serves all the keys, so the test itself uses little memory while the cache
    // counts the list for each key it stores.
    const auto hits = std::make_shared<const std::vector<veltrana::dictionary::EntryRef>>(500);
    std::size_t most = 0;
    for (int i = 0; i < 1000; ++i) {
        cache.store("k" + std::to_string(i), hits);
        most = std::max(most, cache.bytes);
        // The entry just stored has to be there even when storing it made the cache drop the
        // earlier ones.
        ASSERT_TRUE(cache.lists.contains("k" + std::to_string(i)));
    }
    EXPECT_LE(most, LeadingWordsCache::max_bytes);
    // Fewer keys than were stored show that the bound was reached, so the check on the highest
    // byte count was not an idle one.
    EXPECT_LT(cache.lists.size(), 1000u);
    cache.clear();
    EXPECT_EQ(cache.bytes, 0u);
}

TEST(EngineRecord, EmptyRunsKeepTheirKeysExactlyAndWithinTheirBound) {
    LeadingWordsCache::EmptyRuns runs;
    EXPECT_FALSE(runs.contains("a"));
    runs.insert("ab");
    EXPECT_TRUE(runs.contains("ab"));
    // A key's prefix, a longer key and one of the same length are others.
    EXPECT_FALSE(runs.contains("a"));
    EXPECT_FALSE(runs.contains("abc"));
    EXPECT_FALSE(runs.contains("ba"));
    // A key longer than the buffer is left out, the others stay.
    runs.insert(std::string(LeadingWordsCache::EmptyRuns::max_text + 1, 'x'));
    EXPECT_FALSE(runs.contains(std::string(LeadingWordsCache::EmptyRuns::max_text + 1, 'x')));
    EXPECT_TRUE(runs.contains("ab"));
    // Full, the keys are cleared before the next one: the last is always kept.
    for (std::size_t i = 0; i <= LeadingWordsCache::EmptyRuns::max_keys; ++i) {
        const std::string key = "k" + std::to_string(i);
        runs.insert(key);
        ASSERT_TRUE(runs.contains(key)) << key;
    }
    EXPECT_FALSE(runs.contains("ab"));
    // Releasing drops the keys, but the object stays usable: the next insert has to work again
    // from the empty state.
    runs.release();
    EXPECT_FALSE(runs.contains("k0"));
    runs.insert("ab");
    EXPECT_TRUE(runs.contains("ab"));
}

TEST(EngineRecord, ANewModelEmptiesWhatNamesTheOldOne) {
    Engine e = fresh();
    e.context_scores.borrow()->score(*e.language_model, std::nullopt, std::nullopt, "你");
    e.prefix_lattices.borrow()->keep({});
    // Null stands for the default model without data. Even this change empties both caches, since
    // their values were computed with the model that is going away.
    e = std::move(e).with_language_model(nullptr);
    EXPECT_EQ(e.prefix_lattices.borrow()->size(), 0u);
    EXPECT_EQ(e.context_scores.borrow()->size(), 0u);
}

// A ranking reuses what it computed under the same scores ticket, so the
// ticket must change with whatever the scores read: the committed words and
// the model. Without a model, where no word has a score, one ticket for
// all, but none when the user's n-gram data reads the context; n-gram data
// that cannot tell its generation gives no adjust ticket.
TEST(EngineRecord, TheScoresTicketChangesWithTheCommittedWordsAndTheModel) {
    // Has n-gram data that changes no score and does not say which generation it is, so a ranking
    // cannot tell whether the counts have changed since it was made.
    class Personal final : public UserDataStore {
    public:
        class Counts final : public sentence::PersonalNgram {
        public:
            double bigram_score(const sentence::NgramContext&, std::string_view, double base,
                                const sentence::NgramBlend&) const override {
                return base;
            }
            std::uint32_t follower_count(std::string_view) const override { return 1; }
        };
        const sentence::PersonalNgram* user_words() const override { return &counts; }
        Counts counts;
    };
    // Builds a new scoring object for each question, so two equal tickets come from the engine's
    // state and not from something the scoring object remembered.
    auto ticket = [](const Engine& e) { return query::EngineScoring(e).scores_ticket(); };
    EXPECT_EQ(ticket(fresh()), 0u);

    Engine e = fresh().with_language_model(std::make_unique<LengthModel>());
    const std::optional<std::uint64_t> first = ticket(e);
    ASSERT_TRUE(first);
    EXPECT_NE(*first, 0u);
    EXPECT_EQ(ticket(e), first);
    e.commit_chain.previous = CommitChain::Piece{"我", {}};
    const std::optional<std::uint64_t> after_one = ticket(e);
    EXPECT_NE(after_one, first);
    e.commit_chain.before_previous = "他";
    // Each of the two committed words counts: the ticket changes with the previous one and again
    // with the one before it.
    EXPECT_NE(ticket(e), after_one);
    EXPECT_NE(ticket(e), first);
    const std::optional<std::uint64_t> before_new_model = ticket(e);
    // The new model is of the same type and gives the same scores, but the ticket has to differ
    // because it stands for the model object and not for its answers.
    e = std::move(e).with_language_model(std::make_unique<LengthModel>());
    EXPECT_NE(ticket(e), before_new_model);

    auto adjust_ticket = [](const Engine& e) { return query::EngineScoring(e).adjust_ticket(); };
    EXPECT_EQ(adjust_ticket(e), ranking::AdjustTicket{});
    e = std::move(e).with_user_data(std::make_unique<Personal>());
    EXPECT_TRUE(ticket(e));
    EXPECT_EQ(adjust_ticket(e), std::nullopt);
    e = std::move(e).with_language_model(nullptr);
    // Compare this with the fresh engine, whose ticket is 0. With n-gram data reading the context
    // there is no ticket at all, so nothing may be reused.
    EXPECT_EQ(ticket(e), std::nullopt);
}

// The user's own counts, asked through a counter of the words they score,
// and no choices under an input.
class LearnedStore final : public UserDataStore {
public:
    bool has_input_choices() const override { return false; }
    // Passes each question on to the real counts and notes the words asked for. It passes on the
    // generation too; without it the rankings could not be reused and the test would have nothing
    // to check.
    class Asked final : public sentence::PersonalNgram {
    public:
        explicit Asked(const sentence::UserNgram& model) : model_(&model) {}
        double bigram_score(const sentence::NgramContext& context, std::string_view word, double base,
                            const sentence::NgramBlend& blend) const override {
            words.emplace_back(word);
            return model_->bigram_score(context, word, base, blend);
        }
        std::uint32_t follower_count(std::string_view word) const override { return model_->follower_count(word); }
        std::uint32_t follower_bound() const override { return model_->follower_bound(); }
        std::optional<std::uint64_t> generation() const override { return model_->generation(); }
        mutable std::vector<std::string> words;

    private:
        const sentence::UserNgram* model_;
    };
    const sentence::PersonalNgram* user_words() const override { return &asked; }
    // Must stay declared before asked, which keeps its address. For the same reason a store must
    // not be copied or moved; the test holds it in a unique_ptr, whose moves leave the object in
    // place.
    sentence::UserNgram model;
    Asked asked{model};
};

// A scoring as `inner` scores, with no tickets: a ranking of its own.
class Unticketed final : public ranking::WordScoring {
public:
    explicit Unticketed(const ranking::WordScoring& inner) : inner_(&inner) {}
    std::uint32_t use_count(std::string_view w) const override { return inner_->use_count(w); }
    std::uint32_t count_under_input(std::string_view i, std::string_view w) const override {
        return inner_->count_under_input(i, w);
    }
    bool has_input_choices() const override { return inner_->has_input_choices(); }
    bool has_choices_under(std::string_view i) const override { return inner_->has_choices_under(i); }
    std::optional<double> context_score(std::string_view w) const override { return inner_->context_score(w); }
    void context_scores(std::span<const std::string_view> words,
                        std::span<std::optional<double>> scores) const override {
        inner_->context_scores(words, scores);
    }
    double adjust(std::string_view w, double l) const override { return inner_->adjust(w, l); }
    bool adjusts() const override { return inner_->adjusts(); }
    bool takes_model_marks() const override { return inner_->takes_model_marks(); }

private:
    const ranking::WordScoring* inner_;
};

// The first syllable's characters are ranked again from what the key
// before kept only while the user's counts and the blend's settings are
// those it was ranked under: after a commit's counts, a forgotten count,
// counts read or copied anew, or another blend setting, the list is what
// ranking anew gives, and the change moves it.
TEST(EngineRecord, TheRankingKeptForTheNextKeyFollowsTheUsersCounts) {
    // One way in which the user's counts or the blend can change between two keys, applied to the
    // engine or to the counts in place.
    struct Case {
        const char* name;
        std::function<void(Engine&, sentence::UserNgram&)> change;
    };
    const sentence::NgramContext start;
    const Case cases[] = {
        {"a commit's counts learned", [&](Engine&, auto& m) { m.record(start, "拟", 200); }},
        {"a count forgotten", [&](Engine&, auto& m) { m.forget(start, "泥", 35); }},
        {"the counts read anew", [](Engine&, auto& m) { m = sentence::UserNgram::parse("<s>\t拟\t50\n").model; }},
        {"another's counts copied",
         [](Engine&, auto& m) {
             const sentence::UserNgram other = sentence::UserNgram::parse("<s>\t尼\t9\n").model;
             m = other;
         }},
        {"the blend's weight", [](Engine& e, auto&) { e.tuning.search.ngram_blend.max_weight = 1e-9; }},
    };
    // The characters cover the first syllable's 2 letters.
    const std::vector<query::PhoneticCandidate> records{
        test::record("你好", "ni hao", 100, 5), test::record("尼", "ni", 50, 2), test::record("泥", "ni", 40, 2),
        test::record("拟", "ni", 30, 2), test::record("你", "ni", 9000, 2)};
    const std::vector<parser::SyllablePath> paths{{{"ni", true}, {"hao", true}}};
    auto ranked = [&](const ranking::WordScoring& scoring) {
        return test::words_of(ranking::rank_phonetic(records, test::nihao_context(paths, scoring)));
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto store = std::make_unique<LearnedStore>();
        // Taken before the store moves into the engine. The object itself does not move, so the
        // test can change the counts behind the engine's back.
        LearnedStore& learned = *store;
        learned.model = sentence::UserNgram::parse("<s>\t泥\t40\n<s>\t尼\t30\n").model;
        Engine e = fresh().with_language_model(std::make_unique<LengthModel>()).with_user_data(std::move(store));
        // The reference result, ranked without tickets. The engine's scoring is a named local
        // because the wrapper holds a pointer to it.
        auto anew = [&] {
            const query::EngineScoring scoring(e);
            return ranked(Unticketed(scoring));
        };
        auto again = [&] { return ranked(query::EngineScoring(e)); };
        const std::vector<std::string> before = anew();
        ASSERT_EQ(again(), before);
        // Nothing changed: the characters are not scored again.
        learned.asked.words.clear();
        ASSERT_EQ(again(), before);
        // 拟 is one of the first syllable's characters, so a second scoring of them would have to
        // ask for it. A count of zero shows that the kept ranking was used.
        EXPECT_EQ(std::count(learned.asked.words.begin(), learned.asked.words.end(), "拟"), 0);

        k.change(e, learned.model);
        const std::vector<std::string> after = anew();
        // Makes sure that the change moves the order at all; otherwise a stale ranking would pass
        // the next check as well.
        EXPECT_NE(after, before);
        EXPECT_EQ(again(), after);
    }
}

// A null collaborator is replaced by the default one instead of being stored, so these pointers
// can be used without a check. This holds for the builder and for the setter.
TEST(EngineRecord, BuildersReplaceAndNullMeansDefault) {
    class English final : public Translator {
    public:
        std::optional<Language> language() const override { return Language::English; }
    };
    Engine e = fresh().with_learning_language(std::make_unique<English>()).with_language_model(nullptr);
    EXPECT_EQ(e.learning_translator->language(), Language::English);
    ASSERT_TRUE(e.language_model);
    EXPECT_TRUE(e.language_model->is_empty());
    e.set_learning_translator(nullptr);
    ASSERT_TRUE(e.learning_translator);
    EXPECT_FALSE(e.learning_translator->language());
}

TEST(EngineRecord, SetPredictorCancelsTheOldOneAndForgetsItsRequests) {
    struct Counting final : CloudPredictor {
        // The counter is a reference to the test's variable because the engine destroys the
        // predictor when it is replaced, and the count is read after that.
        explicit Counting(int& cancels) : cancels(cancels) {}
        void cancel() override { ++cancels; }
        bool is_active() const override { return true; }
        int& cancels;
    };
    int cancels = 0;
    Engine e = fresh();
    e.set_predictor(std::make_unique<Counting>(cancels));
    EXPECT_EQ(cancels, 0);
    EXPECT_TRUE(e.predictor->is_active());
    e.pending_requests[7] = PendingRequest{};
    e.sentence_translations[{Language::English, "你好"}] = "hello";
    e.set_predictor(nullptr);
    // The count is still one: the predictor is cancelled when it is replaced, not when it is
    // installed, and it is cancelled once.
    EXPECT_EQ(cancels, 1);
    EXPECT_FALSE(e.predictor->is_active());
    EXPECT_TRUE(e.pending_requests.empty());
    EXPECT_TRUE(e.sentence_translations.empty());
}

TEST(ModelWakerSlot, SecondCallableReplacesTheFirst) {
    Engine e = fresh();
    // Copied before any callable is set. The copy shares the slot with the engine's waker, so a
    // worker that took its copy early still reaches the callable set last.
    ModelWaker worker_copy = e.model_waker;
    int first = 0;
    int second = 0;
    e.set_model_waker([&] { ++first; });
    e.set_model_waker([&] { ++second; });
    EXPECT_TRUE(worker_copy.wake());
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_TRUE(worker_copy.same_slot(e.model_waker));
}

TEST(ModelWakerSlot, EmptySlotWakesNobodyAndPoisonedSlotKeepsItsCallable) {
    ModelWaker waker;
    EXPECT_FALSE(waker.wake());
    int calls = 0;
    ASSERT_TRUE(waker.set([&] {
        ++calls;
        throw std::runtime_error("boom");
    }));
    // The exception does not leave wake(), which still answers true because there was a callable.
    // It marks the slot as poisoned, and from then on a new callable is refused while the old one
    // goes on being called.
    EXPECT_TRUE(waker.wake());
    EXPECT_TRUE(waker.is_poisoned());
    EXPECT_FALSE(waker.set([] {}));
    waker.wake();
    EXPECT_EQ(calls, 2);
}

TEST(EngineRecord, CacheRules) {
    Engine e = fresh();
    // An entry for which no correction was found is still an entry, so the reset has to empty the
    // cell and not just the correction in it.
    e.correction_cache.replace(CorrectionCacheEntry{"nihoa", std::nullopt});
    e.reset_correction_cache();
    EXPECT_FALSE(*e.correction_cache.borrow());

    e.mode_cache.borrow()->entry = query::modes::ModeCacheEntry{"uuid;", {"a"}};
    e.typing_cache.borrow()->emplace("k", std::vector<std::string>{"v"});
    // Starting a composition drops what the mode and the typing caches kept from the one before.
    e.begin_composition();
    EXPECT_FALSE(e.mode_cache.borrow()->entry);
    EXPECT_TRUE(e.typing_cache.borrow()->empty());
}

TEST(BorrowCellDeathTest, NestedBorrowEndsTheProcess) {
    BorrowCell<int> cell(1);
    // The nested borrow runs in a child process, so it is the child that ends. The cell in this
    // process is untouched and can be borrowed afterwards.
    EXPECT_DEATH(
        {
            auto outer = cell.borrow();
            auto inner = cell.borrow();
            (void)outer;
            (void)inner;
        },
        "nested borrow");
    { auto once = cell.borrow(); }
    EXPECT_FALSE(cell.is_borrowed());
}

TEST(EngineRecord, LeftContextPrefersTheHostText) {
    Engine e = fresh();
    e.history.push("我们今天");
    // The limit counts characters and not bytes: 2 gives 今天, which takes six bytes. A limit beyond
    // the text gives the whole text.
    EXPECT_EQ(e.left_context(2), "今天");
    EXPECT_EQ(e.left_context(10), "我们今天");
    e.surrounding_text = "abc你好";
    // Text reported by the host replaces the engine's own history entirely; the two are not joined
    // even when the limit would leave room.
    EXPECT_EQ(e.left_context(3), "c你好");
    EXPECT_EQ(e.tier_context_chars(), 64u);
    e.choice_tier = 2;
    EXPECT_EQ(e.tier_context_chars(), 128u);
}

TEST(EngineRecord, EditSnapshotsKeepTheLastFourWithText) {
    EditSnapshot s = EditSnapshot::create("你好a");
    EXPECT_EQ(s.text, "你好a");
    // Characters again, not bytes: 你好a takes seven bytes and counts as three.
    EXPECT_EQ(s.char_count, 3u);
    EXPECT_EQ(s.last_char, U'a');
    EXPECT_TRUE(s.transitions.empty());
    EXPECT_FALSE(s.chosen_word);
    EXPECT_EQ(s.commit_id, 0u);
    EXPECT_FALSE(EditSnapshot::create("").last_char);

    Engine e = fresh();
    e.push_edit_snapshot(EditSnapshot::create(""));
    EXPECT_TRUE(e.edit_snapshots.empty());
    // Five go in and four stay, so the oldest, 一, falls out at the front. The empty snapshot
    // before them was not taken and used up no place.
    for (std::string t : {"一", "二", "三", "四", "五"}) e.push_edit_snapshot(EditSnapshot::create(t));
    ASSERT_EQ(e.edit_snapshots.size(), 4u);
    EXPECT_EQ(e.edit_snapshots.front().text, "二");
    EXPECT_EQ(e.edit_snapshots.back().text, "五");
}

TEST(ChoiceRanker, NoModelMeansNoHints) {
    Engine e = fresh();
    // The flag beside each syllable tells whether it is complete. With no choice model there is
    // nobody to ask, so the answer is "not known" and no request is made.
    std::vector<std::pair<std::string, bool>> syllables{{"ni", true}, {"hao", true}};
    EXPECT_FALSE(e.sentence_hints(syllables));
    EXPECT_FALSE(e.char_distribution(syllables));
}

TEST(ChoiceRanker, HintsAreQueuedOnceThenServedFromTheCache) {
    Engine e = fresh();
    e.choice_worker.emplace();
    e.history.push("今天");
    std::vector<std::pair<std::string, bool>> syllables{{"ni", true}, {"h", false}};
    EXPECT_FALSE(e.sentence_hints(syllables));
    // The same question again while its request is still waiting must not queue a second one,
    // since a query may repeat it with each key.
    EXPECT_FALSE(e.sentence_hints(syllables));
    choice::Ranker& ranker = *e.choice_ranker();
    ASSERT_EQ(ranker.pending_hints().size(), 1u);
    EXPECT_EQ(ranker.pending_hints()[0].context, "今天");
    // The key is the context, a control character and the syllables joined by |, with ~ behind an
    // incomplete one. Without the ~ a finished and an unfinished syllable would share one answer.
    EXPECT_EQ(ranker.pending_hints()[0].key, std::string("今天\x01ni|h~"));
    EXPECT_TRUE(ranker.has_pending_work());

    auto hints = std::make_shared<choice::CharDistribution>();
    hints->positions.push_back({{U'你', -0.5f}});
    hints->reference.push_back(-1.0f);
    // Taking the requests empties the queue. The key has to be kept, because the answer is filed
    // under it.
    std::string key = ranker.take_hint_requests()[0].key;
    ranker.store_hints(key, hints);
    auto got = e.sentence_hints(syllables);
    // Two levels: the optional tells whether an answer is there, the pointer inside it whether
    // that answer holds any hints.
    ASSERT_TRUE(got);
    ASSERT_TRUE(*got);
    EXPECT_EQ((*got)->log_probability(0, U'你'), -0.5f);
    // A character the hints do not list and a position past their end both give no value instead
    // of a low score.
    EXPECT_FALSE((*got)->log_probability(0, U'好'));
    EXPECT_FALSE((*got)->log_probability(1, U'你'));
    EXPECT_FALSE((*got)->reference_at(1));

    // "No hints" is an answer too: cached as null, not asked again.
    std::vector<std::pair<std::string, bool>> other{{"ta", true}};
    EXPECT_FALSE(e.sentence_hints(other));
    ranker.store_hints(ranker.take_hint_requests()[0].key, nullptr);
    auto none = e.sentence_hints(other);
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none);
    EXPECT_FALSE(ranker.has_pending_work());
}

TEST(ChoiceRanker, HintCacheKeepsTheNewestEight) {
    choice::Ranker ranker;
    auto syllables = [](int i) { return std::vector<std::pair<std::string, bool>>{{"s" + std::to_string(i), true}}; };
    // Ten answers for eight places: those of 0 and 1 are pushed out and those of 2 to 9 stay. The
    // repeated answer for 9 then pushes out nothing, so 2 is still found.
    for (int i = 0; i < 10; ++i) {
        EXPECT_FALSE(ranker.sentence_hints("", syllables(i)));
        ranker.store_hints(ranker.take_hint_requests().at(0).key, nullptr);
    }
    EXPECT_EQ(ranker.hint_entry_count(), 8u);
    // A repeated answer replaces its entry instead of adding one.
    ranker.store_hints(choice::request_key("", syllables(9)), nullptr);
    EXPECT_EQ(ranker.hint_entry_count(), 8u);
    EXPECT_TRUE(ranker.sentence_hints("", syllables(2)));
    EXPECT_FALSE(ranker.has_pending_work());
    // The two oldest went: asking for them queues requests again.
    EXPECT_FALSE(ranker.sentence_hints("", syllables(0)));
    EXPECT_FALSE(ranker.sentence_hints("", syllables(1)));
    EXPECT_EQ(ranker.pending_hints().size(), 2u);
    // A new query drops the requests still waiting, as they belong to the input before it.
    ranker.start_query();
    EXPECT_FALSE(ranker.has_pending_work());
}

TEST(EngineRecord, InPlaceSettersDropWhatTheOldValueMade) {
    Engine e = fresh();
    sentence::viterbi::SearchContext context;
    context.dictionaries = {&e.main_dictionary};
    std::vector<sentence::viterbi::SyllableRow> rows{{{"ni", true}}};
    sentence::span::SpanRequest request{context, rows, 0, std::nullopt, 6, false};
    // Fills the cache first, so that the emptiness checked after the new dictionary is the
    // setter's work.
    e.span_cache.borrow()->get_or_compute("ni", request);
    e.set_supplement_dictionary(dict("上海\tshang hai\t9\n"));
    EXPECT_EQ(e.span_cache.borrow()->size(), 0u);

    e.aux_code_input = "ab";
    e.set_aux_code_tables({});
    // The code typed so far was meant for the old tables, so it goes with them.
    EXPECT_FALSE(e.aux_code_input);

    const std::uint64_t generation = e.prediction_generation;
    e.set_predictor(nullptr);
    // The generation counts up even when the default predictor is replaced by another default one,
    // so work tied to the old number can be told from new work.
    EXPECT_EQ(e.prediction_generation, generation + 1);
}

TEST(ChoiceRanker, CachedResultNeedsAnIdenticalRequest) {
    choice::Ranker ranker;
    choice::ChoiceRequest request{"ctx", {1, 2}, {"你好", "拟好"}, false};
    EXPECT_FALSE(ranker.cached_result(request));
    // One score for two candidates does not fit, so the answer is refused and nothing is stored.
    // Scores are matched to candidates by position.
    EXPECT_FALSE(ranker.store_answer(request, {0.5f}, 3));
    EXPECT_FALSE(ranker.cached_result(request));
    EXPECT_TRUE(ranker.store_answer(request, {0.5f, 0.25f}, 3));
    auto cached = ranker.cached_result(request);
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->scores, (std::vector<float>{0.5f, 0.25f}));
    EXPECT_EQ(cached->reply_value, 3u);
    choice::ChoiceRequest host = request;
    // Differs from the stored request in this flag alone, which is enough for a miss: the whole
    // request is compared, not just its candidates.
    host.host_context = true;
    EXPECT_FALSE(ranker.cached_result(host));

    ranker.store_pending(request);
    // There is one place for a waiting request. The later one replaces the earlier, and taking it
    // leaves the place empty.
    ranker.store_pending(host);
    EXPECT_EQ(ranker.take_pending_request(), host);
    EXPECT_FALSE(ranker.pending_request());
}

TEST(EngineRecord, SearchTuningCarriesTheUsersModel) {
    struct Ngram final : sentence::PersonalNgram {
        double bigram_score(const sentence::NgramContext&, std::string_view, double base,
                            const sentence::NgramBlend&) const override {
            return base;
        }
        std::uint32_t follower_count(std::string_view) const override { return 0; }
    };
    struct Store final : UserDataStore {
        const sentence::PersonalNgram* user_words() const override { return &model; }
        Ngram model;
    };
    Engine e = fresh();
    EXPECT_EQ(e.search_tuning().ngram_blend.model, nullptr);
    e = std::move(e).with_user_data(std::make_unique<Store>());
    EXPECT_EQ(e.search_tuning().ngram_blend.model, e.user_data->user_words());
    // The user's model is put into the returned tuning and not into the stored settings, so the
    // settings hold no pointer that would dangle once the user data is replaced.
    EXPECT_EQ(e.tuning.search.ngram_blend.model, nullptr);
}

}  // namespace
