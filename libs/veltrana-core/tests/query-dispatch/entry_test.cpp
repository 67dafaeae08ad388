// The query entry and the dispatch on a small engine: which branch answers,
// and the post-processing applied to what it answers.

#include "veltrana-core/engine/engine.hpp"
#include "veltrana-core/engine/query/query.hpp"

#include "candidate_lists.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace veltrana::core::engine::query {
namespace {

using namespace test;

// Word TAB pinyin TAB frequency. The contact tests need 尼豪 and 张伟 at index 2 or later before the
// contacts are added, so a new row or a higher frequency for either can break them.
constexpr std::string_view words =
    "你好\tni hao\t5000\n拟好\tni hao\t20\n你\tni\t3000\n泥\tni\t800\n好\thao\t4000\n号\thao\t900\n"
    "日期\tri qi\t700\n尼豪\tni hao\t1\n藏位\tzang wei\t80\n章伟\tzhang wei\t50\n张伟\tzhang wei\t1\n";

// Demotions and choices as a test sets them.
struct Learned final : UserDataStore {
    // Keyed by (input, word), so a demotion under one input does not touch the same word under
    // another.
    std::map<std::pair<std::string, std::string>, std::uint32_t> demotions;
    std::uint32_t demotion_count(std::string_view input, std::string_view word) const override {
        auto it = demotions.find({std::string(input), std::string(word)});
        return it == demotions.end() ? 0 : it->second;
    }
};

// Without a store the engine is built with no user data attached, so learned counts play no part
// in the tests that pass none.
Engine make_engine(std::unique_ptr<UserDataStore> store = nullptr) {
    auto dict = dictionary::Dictionary::parse_text(words);
    EXPECT_TRUE(dict.ok());
    std::vector<dictionary::word_list::WordListRow> rows;
    // All three share one frequency. "uuid" is here because the dispatch test expects it as a word
    // ahead of the identifiers.
    for (const char* w : {"hello", "help", "uuid"}) rows.push_back({w, w, 5000});
    auto english = dictionary::word_list::WordList::from_rows(std::move(rows), "too long", "english");
    EXPECT_TRUE(english.ok());
    Engine e = Engine::create(std::move(*dict)).with_english_words(std::move(*english));
    if (store) e = std::move(e).with_user_data(std::move(store));
    return e;
}

void type(Engine& e, std::string_view keys) {
    // The composition is replaced as a whole, so a setting made on it, such as single characters,
    // has to come after this call.
    e.composition = {};
    // The cast to unsigned char keeps a byte above 127 from being sign-extended into a huge code
    // point.
    for (char c : keys) e.composition.insert_char(static_cast<unsigned char>(c));
}

Texts query_texts(Engine& e, std::string_view keys) {
    type(e, keys);
    const auto r = query(e);
    // The marker tells "no result" apart from a result with an empty list.
    return r ? texts_of(r->candidates) : Texts{"<none>"};
}

bool contains(const Texts& texts, std::string_view t) { return std::find(texts.begin(), texts.end(), t) != texts.end(); }

TEST(Dispatch, ExpressionAndQuestionModesWithTheDefaultKeys) {
    Engine e = make_engine();
    // v opens expression mode and the rest, 1+2, is evaluated. Other forms of the answer may stand
    // beside 3, so the test looks for it anywhere in the list.
    const Texts sum = query_texts(e, "v1+2");
    EXPECT_TRUE(contains(sum, "3")) << ::testing::PrintToString(sum);

    // u opens the question mode, and 4e00 is read as a hexadecimal code point: U+4E00 is 一.
    type(e, "u4e00");
    const auto code_point = query(e);
    ASSERT_TRUE(code_point);
    ASSERT_EQ(code_point->candidates.size(), 1u);
    EXPECT_EQ(code_point->candidates[0].text, "一");
    EXPECT_EQ(code_point->candidates[0].kind, CandidateKind::Shortcut);
    // The mode key stays part of the tail, and the empty paths show that no pinyin reading was
    // made.
    EXPECT_EQ(code_point->tail, "u4e00");
    EXPECT_TRUE(code_point->paths.empty());

    // uuid: the English word first, then (the decomposition matches and) the
    // four identifiers.
    type(e, "uuid");
    const auto uuid = query(e);
    ASSERT_TRUE(uuid);
    // One English word and four identifiers make the least number; other matches may add to it.
    ASSERT_GE(uuid->candidates.size(), 5u);
    EXPECT_EQ(uuid->candidates[0].text, "uuid");
    EXPECT_EQ(uuid->candidates[0].kind, CandidateKind::English);
    EXPECT_EQ(uuid->tail, "uuid");
    const std::size_t shortcuts = std::count_if(uuid->candidates.begin(), uuid->candidates.end(),
                                                [](const Candidate& c) { return c.kind == CandidateKind::Shortcut; });
    EXPECT_EQ(shortcuts, 4u);
}

TEST(Dispatch, TheQuestionMarkStartsQuestionModeOnlyWhenSwitchedOn) {
    Engine e = make_engine();
    e.mode_keys.question_mark = true;
    type(e, "?hao");
    const auto r = query(e);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->paths.empty());
    // Without an English word the tail is the prefix and the rest's display form.
    EXPECT_EQ(r->tail, "?hao");

    e.mode_keys.question_mark = false;
    type(e, "nihao");
    const auto pinyin = query(e);
    ASSERT_TRUE(pinyin);
    // Paths are filled when pinyin answers, which is how the test tells this branch from the
    // question mode above.
    EXPECT_FALSE(pinyin->paths.empty());
    EXPECT_EQ(pinyin->candidates.front().text, "你好");
}

TEST(Dispatch, EnglishModeWordsComeBeforeTheirExtras) {
    Engine e = make_engine();
    // The variable may share its name with the namespace: before :: the compiler looks up
    // namespaces and types, not variables.
    auto emoji = emoji::Table::parse_builtin("hello\t👋\nhelp\t🆘\n");
    ASSERT_TRUE(emoji.ok());
    e.emoji_table = std::move(*emoji);
    e.english_typing = true;
    type(e, "hel");
    const auto r = query(e);
    ASSERT_TRUE(r);
    const Texts texts = texts_of(r->candidates);
    // "hel" matches hello and help but not uuid, and each of the two brings one emoji. Both words
    // come first; they are not interleaved with their emoji.
    ASSERT_EQ(texts.size(), 4u) << ::testing::PrintToString(texts);
    EXPECT_EQ(r->candidates[0].kind, CandidateKind::English);
    EXPECT_EQ(r->candidates[1].kind, CandidateKind::English);
    EXPECT_EQ(r->candidates[2].kind, CandidateKind::Emoji);
    EXPECT_EQ(r->candidates[3].kind, CandidateKind::Emoji);
    EXPECT_EQ(r->tail, "hel");
}

// Nine-key input comes before every mode: with it on, digits are read as
// keypad letters.
TEST(Dispatch, NineKeyModeAnswersBeforeTheModes) {
    Engine e = make_engine();
    Seams& s = seams();
    // The seams are shared by the whole process, so the old function is put back before the check.
    // An ASSERT in between could return early and leave nine-key mode on for later tests.
    const auto saved = s.nine_key_mode;
    s.nine_key_mode = [](const Engine&) { return true; };
    // n, i, h, a and o lie on the keys 6, 4, 4, 2 and 6.
    const Texts texts = query_texts(e, "64426");
    s.nine_key_mode = saved;
    EXPECT_TRUE(contains(texts, "你好")) << ::testing::PrintToString(texts);
}

TEST(Entry, DemotionsBlockedWordsAndCustomPhrases) {
    auto store = std::make_unique<Learned>();
    store->demotions[{"nihao", "你好"}] = 2;
    Engine e = make_engine(std::move(store));
    const Texts demoted = query_texts(e, "nihao");
    // Index 2 is read below, so a shorter list has to end the test here.
    ASSERT_GE(demoted.size(), 3u);
    EXPECT_NE(demoted[0], "你好");
    // Undemoted, 你好 leads for nihao; a count of 2 puts it two places lower.
    EXPECT_EQ(demoted[2], "你好") << ::testing::PrintToString(demoted);

    e.blocked_words = {"好"};
    // The blocked word is 好 alone, yet 你好 goes too: a candidate is dropped when it contains a
    // blocked word.
    EXPECT_FALSE(contains(query_texts(e, "nihao"), "你好"));
    e.blocked_words.clear();

    // Code, text, weight and whether the phrase is enabled. The higher weight comes first, and b
    // and 你 with equal weights keep the order they have here.
    e.custom_phrases = {{"nihao", "a", 10, true}, {"nihao", "b", 50, true}, {"nihao", "你", 50, true}};
    type(e, "nihao");
    auto r = query(e);
    ASSERT_TRUE(r);
    ASSERT_GE(r->candidates.size(), 3u);
    EXPECT_EQ((Texts{r->candidates[0].text, r->candidates[1].text, r->candidates[2].text}), (Texts{"b", "你", "a"}));
    // Custom positions count from 1, list indexes from 0.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(r->candidates[i].custom_position, i + 1);
    const Texts with_phrases = texts_of(r->candidates);
    // 你 also comes from the dictionary for this input; it must appear once, as the phrase.
    EXPECT_EQ(std::count(with_phrases.begin(), with_phrases.end(), "你"), 1);

    // A non-empty aux code keeps the phrases out; an empty one does not, and
    // either way the result carries it with its key.
    e.aux_code_input = "ab";
    // The composition is still nihao, so the query can be repeated without typing again.
    r = query(e);
    ASSERT_TRUE(r);
    EXPECT_FALSE(contains(texts_of(r->candidates), "b"));
    ASSERT_TRUE(r->aux_code);
    EXPECT_EQ(r->aux_code->code, "ab");
    EXPECT_EQ(r->aux_code->key, U';');
    e.aux_code_input = "";
    EXPECT_TRUE(contains(query_texts(e, "nihao"), "b"));
}

TEST(Entry, HeldSelectionsSingleCharactersAndTheSnapshot) {
    Engine e = make_engine();
    HeldSelection held;
    held.candidate = make("我们");
    e.held_selections.push_back(held);
    type(e, "nihao");
    // After type, which would otherwise replace the composition and lose the setting.
    e.composition.set_single_chars(true);
    const auto r = query(e);
    ASSERT_TRUE(r);
    // The held text is reported on its own; 我们 is not among the candidates, all of which are
    // single characters here.
    EXPECT_EQ(r->held, "我们");
    // Three bytes are one Chinese character in UTF-8.
    for (const Candidate& c : r->candidates) EXPECT_EQ(c.text.size(), 3u) << c.text;
    // Copies the snapshot out of the borrowed cell, so no borrow is left open for a later query to
    // run into.
    const auto snapshot = *e.query_snapshot.borrow();
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->input, "nihao");
    EXPECT_EQ(snapshot->preedit, "ni'hao");
    EXPECT_FALSE(snapshot->corrected);
    EXPECT_FALSE(snapshot->choice_applied);
    EXPECT_EQ(snapshot->top_texts, texts_of(r->candidates));
}

// Scores the candidates as the worker would, once asked.
struct Scorer final : ChoiceScorer {
    std::optional<std::vector<std::uint32_t>> build_inputs(std::string_view,
                                                           std::span<const std::string> syllables) const override {
        return std::vector<std::uint32_t>(syllables.size(), 1);
    }
};

TEST(Entry, AChoiceModelRanksOnlyOnceItsReplyIsCached) {
    Engine e = make_engine();
    // The test plays the worker's part itself: it reads the pending request and stores the answer,
    // so the result does not depend on timing.
    e.choice_worker.emplace();
    e.choice_worker->scorer = std::make_shared<Scorer>();
    e.choice_tier = 0;
    const Texts before = query_texts(e, "nihao");
    ASSERT_GE(before.size(), 2u);
    const auto& pending = e.choice_worker->ranker.pending_request();
    ASSERT_TRUE(pending);
    // The first query leaves a request behind but does not count as ranked by the model.
    EXPECT_FALSE(*e.choice_applied.borrow());

    // The reply makes the second candidate the model's clear favourite.
    std::vector<float> scores(pending->texts.size(), 0.0f);
    scores[1] = 50.0f;
    // The answer belongs to this request. Typing the same keys again builds an equal one, which
    // then finds it.
    ASSERT_TRUE(e.choice_worker->ranker.store_answer(*pending, scores, 3));
    const Texts after = query_texts(e, "nihao");
    EXPECT_EQ(after[0], before[1]);
    EXPECT_EQ(after[1], before[0]);
    EXPECT_TRUE(*e.choice_applied.borrow());
    // The winner rose from index 1 to index 0.
    EXPECT_EQ(e.last_choice.borrow()->shift, 1u);
    EXPECT_EQ(e.choice_scores.borrow()->size(), pending->texts.size());
    const auto snapshot = *e.query_snapshot.borrow();
    ASSERT_TRUE(snapshot);
    EXPECT_TRUE(snapshot->choice_applied);
}

TEST(Entry, AContactThatCoversTheInputMovesToSecondPlace) {
    Engine e = make_engine();
    // The order without contacts, against which the move is measured.
    const Texts plain = query_texts(e, "nihao");
    const auto at = std::find(plain.begin(), plain.end(), "尼豪");
    ASSERT_NE(at, plain.end());
    // A word already at index 0 or 1 would prove nothing about a move to second place.
    ASSERT_GE(at - plain.begin(), 2);
    // 你 is a contact too, but its one syllable does not cover nihao.
    e.contacts.emplace();
    // Maps the contact's text to its pinyin, with the syllables separated by spaces.
    e.contacts->names["你"] = "ni";
    e.contacts->names["尼豪"] = "ni hao";
    const Texts moved = query_texts(e, "nihao");
    // A contact goes behind the first candidate and never replaces it here.
    EXPECT_EQ(moved[0], plain[0]);
    EXPECT_EQ(moved[1], "尼豪");
    const auto snapshot = *e.query_snapshot.borrow();
    ASSERT_TRUE(snapshot);
    // Contact names are kept out of the snapshot, and this holds for 你 as well, although it was
    // not moved.
    EXPECT_FALSE(contains(snapshot->top_texts, "尼豪"));
    EXPECT_FALSE(contains(snapshot->top_texts, "你"));
}

// The contact's syllables cover the input as the engine segments it, so a
// contact typed through a fuzzy spelling (z for zh) is found too.
TEST(Entry, AContactTypedThroughAFuzzySpellingMovesToSecondPlace) {
    Engine e = make_engine();
    fuzzy::FuzzyRules rules;
    rules.z_zh = true;
    // Set before the first query, so that both lists are made under the same rules and differ by
    // the contact alone.
    e.set_fuzzy_rules(rules);
    // 藏位 matches zang wei as typed; 章伟 and 张伟 are reached through the z for zh rule.
    const Texts plain = query_texts(e, "zangwei");
    const auto at = std::find(plain.begin(), plain.end(), "张伟");
    ASSERT_NE(at, plain.end()) << ::testing::PrintToString(plain);
    ASSERT_GE(at - plain.begin(), 2) << ::testing::PrintToString(plain);
    e.contacts.emplace();
    // The contact is stored as zhang wei while the input has zang, so comparing the raw letters
    // would miss it.
    e.contacts->names["张伟"] = "zhang wei";
    const Texts moved = query_texts(e, "zangwei");
    EXPECT_EQ(moved[0], plain[0]);
    EXPECT_EQ(moved[1], "张伟");
}

// With the expression key moved to i, vvv is pinyin that reads as nothing.
TEST(Entry, ACodeOnlyAPhraseKnowsGivesJustThePhrasesAndNothingElseKeepsTheSnapshot) {
    Engine e = make_engine();
    e.mode_keys.expression_key = 'i';
    // Fills the snapshot, so that the failed query below has something to leave untouched.
    query_texts(e, "nihao");
    type(e, "vvv");
    EXPECT_FALSE(query(e));
    auto snapshot = *e.query_snapshot.borrow();
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->input, "nihao");

    // "off" has the highest weight but is disabled, so it must not appear; the other two come out
    // by weight, 20 before 10.
    e.custom_phrases = {{"vvv", "甲", 10, true}, {"vvv", "乙", 20, true}, {"vvv", "off", 30, false}};
    type(e, "vvv");
    const auto r = query(e);
    ASSERT_TRUE(r);
    EXPECT_EQ(texts_of(r->candidates), (Texts{"乙", "甲"}));
    // No syllables were read, so the tail and the composition text are the letters as typed.
    EXPECT_EQ(r->tail, "vvv");
    EXPECT_EQ(r->composition_text, "vvv");
    EXPECT_TRUE(r->paths.empty());
    snapshot = *e.query_snapshot.borrow();
    ASSERT_TRUE(snapshot);
    // Phrases alone are enough of a result to replace the snapshot, unlike the empty answer above.
    EXPECT_EQ(snapshot->input, "vvv");
    EXPECT_EQ(snapshot->preedit, "vvv");
}

TEST(CodeScheme, ShortcutsFollowTheFullCodesAndThePinyinJoinsWhenOn) {
    Engine e = make_engine();
    // rq is the full code of 人 and the beginning of rqa, so one input tests both an exact code and
    // a longer one.
    auto table = dictionary::code_table::CodeTable::parse_text("人\trq\t100\n认\trqa\t50\n你\tnihao\t10\n");
    ASSERT_TRUE(table.ok());
    CodeScheme scheme;
    scheme.name = "test";
    scheme.table = std::make_shared<const dictionary::code_table::CodeTable>(std::move(*table));
    e.code_scheme = scheme;
    e.phonetic_enabled = false;
    const Texts codes = query_texts(e, "rq");
    ASSERT_GE(codes.size(), 3u) << ::testing::PrintToString(codes);
    EXPECT_EQ(codes[0], "人");
    type(e, "rq");
    const auto r = query(e);
    ASSERT_TRUE(r);
    // The order is full codes, then shortcuts, then words whose code goes on beyond the input: 人,
    // the shortcuts, 认.
    EXPECT_EQ(r->candidates[1].kind, CandidateKind::Shortcut);
    EXPECT_EQ(r->candidates.back().text, "认");

    // A mode key starts no mode without pinyin: v is typed as a code.
    type(e, "v1");
    const auto v = query(e);
    // Both outcomes are accepted, no result or one without shortcuts, because a shortcut would
    // show that the expression mode had answered.
    EXPECT_TRUE(!v || std::none_of(v->candidates.begin(), v->candidates.end(),
                                   [](const Candidate& c) { return c.kind == CandidateKind::Shortcut; }));

    e.phonetic_enabled = true;
    const Texts mixed = query_texts(e, "nihao");
    ASSERT_GE(mixed.size(), 2u) << ::testing::PrintToString(mixed);
    // 你 has nihao as its code in the table and is also a pinyin candidate. The code puts it first,
    // and the pinyin copy is dropped.
    EXPECT_EQ(mixed[0], "你");
    EXPECT_EQ(std::count(mixed.begin(), mixed.end(), "你"), 1);
    // The code table has no 你好, so its presence shows that pinyin results were joined in.
    EXPECT_TRUE(contains(mixed, "你好"));
}

}  // namespace
}  // namespace veltrana::core::engine::query

