/*
 * Exercises the actions offered on a candidate: demoting, promoting, finding the text it is
 * learned under, and editing its translation. Each test builds an engine around two in-memory
 * doubles, types keys where the action depends on the input, runs the action and then looks at
 * what reached the doubles. The engine owns the doubles, so what they record lives in separate
 * state objects that the test shares with them. That lets a test seed data before an action and
 * read the results afterwards without asking the engine.
 */
#include "veltrana-core/engine/engine.hpp"
#include "veltrana-core/engine/menu_actions.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace veltrana::core::engine {
namespace {

using ::testing::ElementsAre;

// Both maps are keyed by input and word, so the same word under another input has its own count.
// The log takes writes and saves in the order they arrive, while reads leave no trace, so an
// ElementsAre on it fixes the exact sequence of changes.
struct StoreState {
    std::map<std::pair<std::string, std::string>, std::uint32_t> demotions;
    std::map<std::pair<std::string, std::string>, std::uint32_t> choices;
    std::vector<std::string> calls;
};

class CountingStore final : public UserDataStore {
public:
    explicit CountingStore(std::shared_ptr<StoreState> s) : s_(std::move(s)) {}
    void record_input_choice(std::string_view input, std::string_view key, std::string_view word) override {
        s_->calls.push_back("choose " + std::string(input) + "|" + std::string(key) + "|" + std::string(word));
        // The key goes into the log but not into the count: choices of one word under one input
        // add up whatever key they came with.
        ++s_->choices[{std::string(input), std::string(word)}];
    }
    // Looks up with find because operator[] would insert a zero entry, and could not be used in
    // this const method through a const map anyway.
    std::uint32_t count_under_input(std::string_view input, std::string_view word) const override {
        auto it = s_->choices.find({std::string(input), std::string(word)});
        return it == s_->choices.end() ? 0 : it->second;
    }
    void demote(std::string_view input, std::string_view word) override {
        s_->calls.push_back("demote " + std::string(input) + "|" + std::string(word));
        ++s_->demotions[{std::string(input), std::string(word)}];
    }
    // Logs before erasing, so an attempt on a word without a demotion still shows up in the log.
    // The erase drops the whole count at once, not one step of it, and the result tells whether
    // there was one.
    bool remove_demotion(std::string_view input, std::string_view word) override {
        s_->calls.push_back("undemote " + std::string(input) + "|" + std::string(word));
        return s_->demotions.erase({std::string(input), std::string(word)}) > 0;
    }
    std::uint32_t demotion_count(std::string_view input, std::string_view word) const override {
        auto it = s_->demotions.find({std::string(input), std::string(word)});
        return it == s_->demotions.end() ? 0 : it->second;
    }
    void save() override { s_->calls.push_back("save"); }

private:
    std::shared_ptr<StoreState> s_;
};

// The language is optional so that a test can clear it and act as if no learning language were
// set. The save counter shows whether an edit got as far as being saved.
struct GlossaryState {
    std::optional<Language> language = Language::English;
    std::map<std::string, Translation> entries;
    int saves = 0;
};

class FakeTranslator final : public Translator {
public:
    explicit FakeTranslator(std::shared_ptr<GlossaryState> s) : s_(std::move(s)) {}
    std::optional<Language> language() const override { return s_->language; }
    std::optional<Translation> lookup(std::string_view key) const override {
        auto it = s_->entries.find(std::string(key));
        if (it == s_->entries.end()) return std::nullopt;
        return it->second;
    }
    // Overwrites the whole entry, so senses that should survive an edit must be part of the
    // translation passed in.
    void set_personal_entries(std::string_view key, Translation t) override { s_->entries[std::string(key)] = std::move(t); }
    bool save_personal_entries() override {
        ++s_->saves;
        return true;
    }

private:
    std::shared_ptr<GlossaryState> s_;
};

// Member order matters: the default initialisers run in order of declaration, and the one for the
// engine copies both shared pointers, so the two states must come first.
struct Rig {
    std::shared_ptr<StoreState> store = std::make_shared<StoreState>();
    std::shared_ptr<GlossaryState> glossary = std::make_shared<GlossaryState>();
    Engine engine = Engine::create(dictionary::Dictionary())
                        .with_user_data(std::make_unique<CountingStore>(store))
                        .with_learning_language(std::make_unique<FakeTranslator>(glossary));

    // Inserts byte by byte, which suits ASCII keys; a CJK character would arrive as separate
    // bytes.
    void type(std::string_view keys) {
        for (char c : keys) engine.composition.insert_char(static_cast<unsigned char>(c));
    }
};

Candidate make(std::string text, CandidateKind kind = CandidateKind::Chinese) {
    Candidate c;
    c.text = std::move(text);
    c.kind = kind;
    return c;
}

Sense sense(std::string text, std::optional<PartOfSpeech> pos = std::nullopt) {
    return Sense{pos, std::move(text), std::nullopt, std::nullopt, true};
}

TEST(CandidateKeyText, CustomPhraseByWeightThenListOrder) {
    Rig rig;
    rig.type("nh");
    rig.engine.custom_phrases = {{"nh", "first ten", 10, true},
                                 {"nh", "fifty", 50, true},
                                 {"nh", "second ten", 10, true},
                                 {"nh", "disabled", 99, false},
                                 {"xx", "other code", 99, true}};
    struct Case {
        std::uint64_t position;
        std::string_view key;
    };
    // Positions count from 1 over the enabled phrases for the typed code: weight 50 first, then
    // the two of weight 10 in list order. Position 4 is past those three, so the candidate's own
    // text is returned.
    for (const Case& c : {Case{1, "fifty"}, Case{2, "first ten"}, Case{3, "second ten"}, Case{4, "shown"}}) {
        Candidate cand = candidate::custom("shown", c.position);
        EXPECT_EQ(rig.engine.candidate_key_text(cand), c.key) << c.position;
    }
    // While typing English only phrases without CJK text match.
    rig.engine.custom_phrases.push_back({"nh", "你好", 500, true});
    // Weight 500 puts the new phrase ahead of "fifty"; once English typing is on it no longer
    // counts and position 1 falls back to "fifty".
    EXPECT_EQ(rig.engine.candidate_key_text(candidate::custom("shown", 1)), "你好");
    rig.engine.english_typing = true;
    EXPECT_EQ(rig.engine.candidate_key_text(candidate::custom("shown", 1)), "fifty");
}

TEST(CandidateKeyText, TraditionalCandidateIsLearnedUnderItsSimplifiedText) {
    Rig rig;
    rig.engine.traditional = traditional::Converter::build(traditional::Variant::Taiwan);
    ASSERT_TRUE(rig.engine.traditional.active());
    std::vector<Candidate> shown{make("软件")};
    rig.engine.traditional.convert_candidates(shown);
    ASSERT_EQ(shown[0].text, "軟件");
    rig.type("ruanjian");
    rig.engine.demote_candidate(shown[0]);
    // The candidate shows 軟件 but the store sees 软件. Counting and undoing start from the shown text
    // too, so they must map it the same way to find this entry.
    EXPECT_THAT(rig.store->calls, ElementsAre("demote ruanjian|软件"));
    EXPECT_EQ(rig.engine.candidate_demotion_count(shown[0]), 1u);
    EXPECT_TRUE(rig.engine.undemote_candidate(shown[0]));
    EXPECT_EQ(rig.engine.candidate_demotion_count(shown[0]), 0u);
}

TEST(CodeForPhrase, OnlyPlainLowerCaseInput) {
    struct Case {
        std::string_view keys;
        bool english;
        bool some;
    };
    // The two long inputs mark the length limit: 26 letters plus 6 make 32, which is accepted, and
    // one more letter is refused. A digit, empty input or English typing also yields no code.
    const Case cases[] = {{"nihao", false, true},
                          {"ni3hao", false, false},
                          {"", false, false},
                          {"nihao", true, false},
                          {"abcdefghijklmnopqrstuvwxyzabcdef", false, true},
                          {"abcdefghijklmnopqrstuvwxyzabcdefg", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        Rig rig;
        rig.type(c.keys);
        rig.engine.english_typing = c.english;
        const auto got = rig.engine.code_for_phrase(make("你好"));
        ASSERT_EQ(got.has_value(), c.some);
        if (got) {
            EXPECT_EQ(*got, std::pair(std::string(c.keys), std::string("你好")));
        }
    }
}

TEST(InputActions, NeedInputAndNoCustomPhrase) {
    Rig rig;
    EXPECT_FALSE(rig.engine.candidate_takes_input_actions(make("你好")));
    rig.type("nihao");
    EXPECT_TRUE(rig.engine.candidate_takes_input_actions(make("你好")));
    EXPECT_FALSE(rig.engine.candidate_takes_input_actions(candidate::custom("你好", 1)));
}

TEST(InputString, BeforeTheCursorOrAllAtEitherEnd) {
    Rig rig;
    rig.type("nihao");
    rig.engine.composition.set_cursor(2);
    EXPECT_EQ(rig.engine.input_string(), "ni");
    rig.engine.composition.set_cursor(0);
    // With the cursor at 0 nothing stands before it, so the whole input is used instead of an
    // empty string.
    EXPECT_EQ(rig.engine.input_string(), "nihao");
}

// Nothing is typed into this rig: the input is passed as an argument, so these actions do not
// depend on the current composition.
TEST(SavedActions, WorkFromTheStoredInputAndSave) {
    Rig rig;
    rig.engine.demote_and_save("nihao", "你好");
    EXPECT_EQ(rig.engine.demotion_count("nihao", "你好"), 1u);
    EXPECT_TRUE(rig.engine.undemote_and_save("nihao", "你好"));
    EXPECT_FALSE(rig.engine.undemote_and_save("nihao", "你好"));
    rig.engine.promote_and_save("nihao", "你好");
    // The second undo finds nothing and returns false, yet it saves as well, hence two undemote
    // and save pairs. The promotion is recorded as a choice with an empty key, seen as the two
    // adjacent bars.
    EXPECT_THAT(rig.store->calls, ElementsAre("demote nihao|你好", "save", "undemote nihao|你好", "save",
                                              "undemote nihao|你好", "save", "choose nihao||你好", "save"));
    // Without learning the promotion is not recorded, but the data is saved.
    for (int variant = 0; variant < 2; ++variant) {
        // A new rig for each pass keeps the two switches apart, so each is shown to stop the
        // recording by itself.
        Rig off;
        if (variant == 0) off.engine.learning_off = true;
        if (variant == 1) off.engine.set_private_mode(true);
        off.engine.promote_and_save("nihao", "你好");
        EXPECT_THAT(off.store->calls, ElementsAre("save"));
    }
}

TEST(SortByInputCounts, DemotionsFirstThenChoicesThenListOrder) {
    Rig rig;
    rig.store->demotions[{"x", "A"}] = 1;
    rig.store->choices[{"x", "A"}] = 5;
    rig.store->choices[{"x", "B"}] = 1;
    rig.store->choices[{"x", "C"}] = 3;
    std::vector<Candidate> list{make("A"), make("B"), make("C"), make("D"), make("E")};
    rig.engine.sort_by_input_counts("x", list);
    std::vector<std::string> order;
    for (const auto& c : list) order.push_back(c.text);
    // A has the most choices, 5, but its single demotion puts it last. C with 3 comes before B
    // with 1, and D and E, with no counts, keep their list order.
    EXPECT_THAT(order, ElementsAre("C", "B", "D", "E", "A"));
}

TEST(Translations, KeyNeedsALearningLanguageAndNoEnglishCandidate) {
    Rig rig;
    EXPECT_EQ(rig.engine.translation_key_for(make("你好")), std::pair(std::string("你好"), Language::English));
    EXPECT_EQ(rig.engine.translation_key_for(make("hello", CandidateKind::English)), std::nullopt);
    // Takes effect at once, since the fake translator reads the shared state on each call. Without
    // a language the edit below is refused before anything is saved.
    rig.glossary->language.reset();
    EXPECT_EQ(rig.engine.translation_key_for(make("你好")), std::nullopt);
    EXPECT_FALSE(rig.engine.set_candidate_translation(make("你好"), "hello"));
    EXPECT_EQ(rig.glossary->saves, 0);
}

TEST(Translations, UserTextReplacesTheFirstSenseKeepsTwo) {
    Rig rig;
    Sense first = sense("hi", PartOfSpeech::Interjection);
    first.reading = "hai";
    rig.glossary->entries["你好"] = Translation{Language::English, {first, sense("hello"), sense("how do you do")}};
    ASSERT_TRUE(rig.engine.set_candidate_translation(make("你好"), "  greetings \n"));
    const Translation& stored = rig.glossary->entries["你好"];
    // Three senses go in and two remain: the edited first one, which keeps its reading and part of
    // speech, and "hello". The third is dropped.
    ASSERT_EQ(stored.senses.size(), 2u);
    EXPECT_EQ(stored.senses[0].text, "greetings");
    EXPECT_FALSE(stored.senses[0].fresh);
    EXPECT_EQ(stored.senses[0].reading, "hai");
    EXPECT_EQ(stored.senses[0].part_of_speech, PartOfSpeech::Interjection);
    EXPECT_EQ(stored.senses[1].text, "hello");
    EXPECT_EQ(rig.glossary->saves, 1);
    // Blank text is empty once trimmed, so the edit is refused and the save count stays at 1.
    EXPECT_FALSE(rig.engine.set_candidate_translation(make("你好"), "   "));
    EXPECT_EQ(rig.glossary->saves, 1);
}

TEST(Translations, SenseLines) {
    struct Case {
        std::string_view line;
        bool stored;
        std::optional<PartOfSpeech> pos;
        std::string_view text;
    };
    // A tab separates a part-of-speech label from the text, and both sides are trimmed. An unknown
    // label such as "blah" is dropped while its text is kept, " V " counts as a verb despite case
    // and spaces, and a label with no text stores nothing.
    const Case cases[] = {
        {"n.\tword", true, PartOfSpeech::Noun, "word"},
        {"  word  ", true, std::nullopt, "word"},
        {"n.\t", false, std::nullopt, ""},
        {"blah\tword", true, std::nullopt, "word"},
        {" V \t go on ", true, PartOfSpeech::Verb, "go on"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Rig rig;
        EXPECT_EQ(rig.engine.set_candidate_sense(make("你好"), c.line), c.stored);
        if (!c.stored) {
            EXPECT_TRUE(rig.glossary->entries.empty());
            continue;
        }
        // Uses at() so that a missing entry throws; operator[] would quietly create an empty one.
        const Translation& t = rig.glossary->entries.at("你好");
        ASSERT_EQ(t.senses.size(), 1u);
        EXPECT_EQ(t.senses[0].part_of_speech, c.pos);
        EXPECT_EQ(t.senses[0].text, c.text);
        EXPECT_EQ(t.language, Language::English);
    }
    // An existing sense keeps its part of speech unless the line names one.
    Rig rig;
    rig.glossary->entries["你好"] = Translation{Language::English, {sense("hi", PartOfSpeech::Interjection)}};
    ASSERT_TRUE(rig.engine.set_candidate_sense(make("你好"), "hello"));
    EXPECT_EQ(rig.glossary->entries["你好"].senses[0].part_of_speech, PartOfSpeech::Interjection);
    // The label "phr" works without a trailing dot and replaces the interjection that the
    // unlabelled line before it left in place.
    ASSERT_TRUE(rig.engine.set_candidate_sense(make("你好"), "phr\thello there"));
    EXPECT_EQ(rig.glossary->entries["你好"].senses[0].part_of_speech, PartOfSpeech::Phrase);
}

TEST(Translations, LookupGoesThroughTheSimplifiedText) {
    Rig rig;
    rig.engine.traditional = traditional::Converter::build(traditional::Variant::Taiwan);
    rig.glossary->entries["软件"] = Translation{Language::English, {sense("software")}};
    EXPECT_EQ(rig.engine.traditional.convert_text("软件"), "軟件");
    // The glossary has no entry for 軟件, so a hit here shows that the lookup went back to 软件.
    const auto found = rig.engine.lookup_translation("軟件");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->senses[0].text, "software");
    EXPECT_FALSE(rig.engine.lookup_translation("没有"));
}

}  // namespace
}  // namespace veltrana::core::engine
