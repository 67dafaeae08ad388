// The whole per-keystroke query on a small engine: a fixture dictionary, a
// bigram model and an English word list, typed key by key as a user would.

#include "veltrana-core/engine/engine.hpp"
#include "veltrana-core/engine/query/query.hpp"

#include "veltrana-lm/bigram_model.hpp"
#include "veltrana-base/text/utf8.hpp"
#include "veltrana-testing/scratch.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace veltrana::core::engine::query {
namespace {

std::string fixture(std::string_view name) {
    return testing::read_text(std::filesystem::path(VELTRANA_TEST_DIR) / name);
}

Engine make_engine() {
    auto dict = dictionary::Dictionary::parse_text(fixture("dict.tsv"));
    EXPECT_TRUE(dict.ok());
    auto model = lm::BigramModel::from_tsv(fixture("lm-unigram.tsv"), fixture("lm-bigram.tsv"));
    EXPECT_TRUE(model.ok());
    std::vector<dictionary::word_list::WordListRow> rows;
    for (const char* w : {"apple", "application", "apply", "hello"}) rows.push_back({w, w, 6000});
    auto words = dictionary::word_list::WordList::from_rows(std::move(rows), "word too long", "english");
    EXPECT_TRUE(words.ok());
    return Engine::create(std::move(*dict))
        .with_language_model(std::make_unique<lm::BigramModel>(std::move(*model)))
        .with_english_words(std::move(*words));
}

void type(Engine& e, std::string_view keys) {
    for (char c : keys) e.composition.insert_char(static_cast<unsigned char>(c));
}

std::vector<std::string> texts_of(const QueryResult& r) {
    std::vector<std::string> out;
    for (const Candidate& c : r.candidates) out.push_back(c.text);
    return out;
}

// Typing the whole input key by key, querying after every key as the
// session does, ends with the expected word first.
TEST(QueryEndToEnd, WholeWordsRankFirst) {
    struct Case {
        const char* keys;
        const char* first;
    };
    for (const Case& c : {Case{"nihao", "你好"}, Case{"zhongguo", "中国"}}) {
        SCOPED_TRACE(c.keys);
        Engine e = make_engine();
        std::optional<QueryResult> r;
        for (char key : std::string_view(c.keys)) {
            e.composition.insert_char(static_cast<unsigned char>(key));
            r = query(e);
        }
        ASSERT_TRUE(r);
        ASSERT_FALSE(r->candidates.empty());
        EXPECT_EQ(r->candidates.front().text, c.first);

        // The snapshot records this query.
        const auto snapshot = *e.query_snapshot.borrow();
        ASSERT_TRUE(snapshot);
        EXPECT_EQ(snapshot->input, c.keys);
        EXPECT_EQ(snapshot->top_texts.front(), c.first);
    }
}

TEST(QueryEndToEnd, PinyinFollowedByAnEnglishWordOffersTheMixedSentence) {
    Engine e = make_engine();
    type(e, "woaiapple");
    const auto r = query(e);
    ASSERT_TRUE(r);
    const auto texts = texts_of(*r);
    ASSERT_FALSE(texts.empty());
    // The Chinese head converted, the English word as typed behind it; the
    // word candidates cover the head only.
    EXPECT_EQ(texts.front(), "我爱apple");
    EXPECT_EQ(r->candidates.front().kind, CandidateKind::Sentence);
    EXPECT_EQ(r->tail, "apple");
    EXPECT_NE(std::find(texts.begin(), texts.end(), "我爱"), texts.end());

}

TEST(QueryEndToEnd, PostProcessingRunsOnTheRealList) {
    Engine e = make_engine();
    e.blocked_words = {"拟"};
    e.custom_phrases = {{"nihao", "您好", 10, true}};
    type(e, "nihao");
    const auto r = query(e);
    ASSERT_TRUE(r);
    const auto texts = texts_of(*r);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front(), "您好");
    EXPECT_EQ(r->candidates.front().kind, CandidateKind::Custom);
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "拟好"), texts.end());
}

// English mode with a code no English word matches: the custom phrase is
// all there is.
TEST(QueryEndToEnd, AnAsciiPhraseIsAllEnglishModeOffersForItsCode) {
    Engine e = make_engine();
    e.custom_phrases = {{"qqq", "1234567", 10, true}, {"qqq", "中文", 10, true}};
    e.english_typing = true;
    type(e, "qqq");
    const auto r = query(e);
    ASSERT_TRUE(r);
    EXPECT_EQ(texts_of(*r), std::vector<std::string>{"1234567"});
    EXPECT_EQ(r->tail, "qqq");
}

// The words far down the list wait to be made until read. The list reads the
// same place by place as whole, and still does once the dictionary its words
// came from is replaced while the list is held.
TEST(QueryEndToEnd, TheWordsFarDownReadTheSameWhenMadeLater) {
    std::string text;
    for (char32_t c = U'\u4e00'; c < U'\u4e00' + 60; ++c) {
        text += base::text::encode_utf8(c) + "\tyi\t" + std::to_string(1000 + (c - U'\u4e00')) + "\n";
    }
    text += "一一\tyi yi\t900\n";
    auto dict = dictionary::Dictionary::parse_text(text);
    ASSERT_TRUE(dict.ok());
    // A store that knows it holds no demotion, as the user's data does.
    struct NoDemotions final : UserDataStore {
        bool has_demotions_under(std::string_view) const override { return false; }
    };
    Engine e = Engine::create(std::move(*dict)).with_user_data(std::make_unique<NoDemotions>());
    type(e, "yi");
    std::optional<QueryResult> r = query(e);
    ASSERT_TRUE(r);
    const CandidateList& list = r->candidates;
    ASSERT_TRUE(list.pending());
    ASSERT_GE(list.size(), 60u);
    std::vector<std::string> read;
    for (std::size_t i = 0; i < list.size(); ++i) read.emplace_back(list.text_at(i));

    auto other = dictionary::Dictionary::parse_text("\u4e8c\ter\t10\n");
    ASSERT_TRUE(other.ok());
    e.set_main_dictionary(std::move(*other));
    std::vector<std::string> made;
    for (const Candidate& c : list) {
        made.push_back(c.text);
        if (c.text.size() == 3) {
            EXPECT_EQ(c.syllables, std::vector<std::string>{"yi"}) << c.text;
        }
    }
    EXPECT_EQ(made, read);
}

}  // namespace
}  // namespace veltrana::core::engine::query
