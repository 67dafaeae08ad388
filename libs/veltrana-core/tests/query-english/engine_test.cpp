// The English and e-mail operations read through the engine: its lists,
// switches, learning store and composition.

#include "veltrana-core/email/candidates.hpp"
#include "veltrana-core/engine/engine.hpp"
#include "veltrana-core/engine/query/english_tail.hpp"
#include "veltrana-core/english/candidate.hpp"
#include "veltrana-core/english/words.hpp"

#include "fixtures.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace veltrana::core::engine {
namespace {

using ::testing::ElementsAre;

// These tests read the English and e-mail operations through a real Engine instead of hand-built
// lists. An in-memory store supplies the personal words and use counts, next to a one-word Chinese
// dictionary, the built-in English list and a pronunciation list. The engine takes ownership of
// the store, while the fixture keeps a raw pointer so that a test can change counts after
// construction. Switches are flipped on the same engine within a test, so later expectations rest
// on earlier settings.
class Store final : public UserDataStore {
public:
    dictionary::word_list::WordList personal = test::english_list(test::personal_words);
    std::map<std::string, std::uint32_t, std::less<>> uses;

    // The transparent comparator lets a string_view be looked up without building a string. The
    // match is exact on spelling and capitals, and a word never entered counts as 0.
    std::uint32_t use_count(std::string_view word) const override {
        auto it = uses.find(word);
        return it == uses.end() ? 0 : it->second;
    }
    const dictionary::word_list::WordList* english_words() const override { return &personal; }
};

// The store moves into the engine here, so a caller that still wants to reach it must take its
// pointer beforehand.
Engine make_engine(std::unique_ptr<Store> store) {
    auto main = dictionary::Dictionary::parse_text("你好\tni hao\t100\n");
    EXPECT_TRUE(main.ok());
    Engine engine = Engine(std::move(*main))
                        .with_english_words(test::english_list(test::builtin_words))
                        .with_user_data(std::move(store));
    engine.set_pronunciations(test::pronunciation_list());
    return engine;
}

class EngineBound : public ::testing::Test {
protected:
    // Must stay declared before engine: members are initialised in declaration order, and engine's
    // initialiser writes this pointer. Declared later, its own nullptr would overwrite the value.
    Store* store = nullptr;
    Engine engine = [this] {
        auto s = std::make_unique<Store>();
        store = s.get();
        return make_engine(std::move(s));
    }();
};

TEST_F(EngineBound, SourcesArePersonalThenBuiltIn) {
    english::Sources sources = english::sources_of(engine);
    ASSERT_EQ(sources.size(), 2u);
    // Both checks compare addresses, so a copied list with the same words would fail them.
    EXPECT_EQ(sources[0], &store->personal);
    EXPECT_EQ(sources[1], &*engine.english_words);
    EXPECT_THAT(english::lookup_words(engine, sources, "github", 18), ElementsAre("GitHub"));
    store->uses["hero"] = 2;
    // helo begins no word, so near misses fill the list. hero, used twice, passes hello despite
    // the weights 4000 against 5000, and the limit of 2 cuts off the rest.
    EXPECT_THAT(english::lookup_words(engine, sources, "helo", 2), ElementsAre("hero", "hello"));
}

TEST_F(EngineBound, PronunciationFollowsTheSwitch) {
    EXPECT_EQ(query::english_pronunciation(engine, "Hello"), std::nullopt);
    EXPECT_EQ(query::english_candidate(engine, "Hello").reading, std::nullopt);
    engine.show_english_pronunciation = true;
    EXPECT_EQ(query::english_pronunciation(engine, "Hello"), "həˈləʊ");
    Candidate c = query::english_candidate(engine, "Hello");
    EXPECT_EQ(c.kind, CandidateKind::English);
    EXPECT_EQ(c.reading, "həˈləʊ");
    auto exact = query::english_word_exact(engine, "GITHUB");
    ASSERT_TRUE(exact);
    // The personal spelling wins over the built-in Github, because the personal list is asked
    // first.
    EXPECT_EQ(exact->text, "GitHub");
}

TEST_F(EngineBound, EmailResultTakesTheComposition) {
    for (char c : std::string_view("me@gmx")) engine.composition.insert_char(static_cast<unsigned char>(c));
    engine.composition.set_cursor(5);
    query::QueryResult r =
        query::email_candidates(engine, "me@gm", "x", std::chrono::steady_clock::now() - std::chrono::milliseconds(1));
    ASSERT_EQ(r.candidates.size(), 2u);
    EXPECT_EQ(r.candidates[0].text, "me@gm");
    EXPECT_EQ(r.candidates[1].text, "me@gmail.com");
    // Candidates come from the text passed in, me@gm, while text and cursor come from the whole
    // composition.
    EXPECT_EQ(r.composition_text, "me@gmx");
    EXPECT_EQ(r.cursor, 5u);
    EXPECT_EQ(r.rest, "x");
    EXPECT_FALSE(r.block_cursor);
    EXPECT_GE(r.rank_time, std::chrono::milliseconds(1));
    engine.zhuyin = true;
    EXPECT_TRUE(query::email_candidates(engine, "me@gm", "x", std::chrono::steady_clock::now()).block_cursor);
}

TEST_F(EngineBound, EnglishTailThroughTheEngine) {
    auto match = query::split_english_tail(engine, "nihaohello");
    ASSERT_TRUE(match);
    EXPECT_EQ(match->word, "hello");
    EXPECT_EQ(match->head_length, 5u);
    // ni hao he l lo parses, but converts only with letters left over: far
    // worse than 你好 followed by hello.
    EXPECT_TRUE(match->whole_parses);
    EXPECT_TRUE(query::english_tail::tail_wins(engine, "nihaohello", *match));
    EXPECT_FALSE(query::split_english_tail(engine, "hello"));
    engine.english_in_chinese = false;
    EXPECT_FALSE(query::split_english_tail(engine, "nihaohello"));
}

TEST_F(EngineBound, ANewEnglishListIsSearchedAfresh) {
    // zebr begins no code of the first list; the next keystroke's tail is a
    // word of the list set in between.
    EXPECT_FALSE(query::split_english_tail(engine, "nihaozebr"));
    // If the tails ruled out by the search above outlived this call, the one starting at index 5
    // would be skipped and zebra missed.
    engine.set_english_words(test::english_list("zebra\t\t5000\n"));
    auto match = query::split_english_tail(engine, "nihaozebra");
    ASSERT_TRUE(match);
    EXPECT_EQ(match->word, "zebra");
    EXPECT_EQ(match->head_length, 5u);
}

}  // namespace
}  // namespace veltrana::core::engine
