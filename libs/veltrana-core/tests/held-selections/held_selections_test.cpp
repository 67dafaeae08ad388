/*
 * Exercises the engine's held selections, texts already picked but kept back while letters remain
 * to convert, and the acceptance of a whole-sentence completion. The hold tests drive a plain
 * engine with an empty dictionary and read its list directly. The acceptance tests go through a
 * rig whose fake store, log and gloss service write into one shared record, so their effects stay
 * readable after the engine has taken ownership of them. A test sets up composition and chain,
 * accepts a sentence, then compares the returned text with the record, the commit chain and the
 * edit snapshots.
 */
#include "veltrana-core/engine/completion.hpp"
#include "veltrana-core/engine/engine.hpp"

#include "veltrana-lm/bigram_model.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace veltrana::core::engine {
namespace {

using ::testing::ElementsAre;

HeldSelection held(std::string text, std::string keys) {
    HeldSelection h;
    h.candidate.text = std::move(text);
    h.input = std::move(keys);
    return h;
}

Engine plain() { return Engine::create(dictionary::Dictionary()); }

TEST(HoldOrRelease, HoldsWhileTextIsLeftReleasesAllAtTheEnd) {
    Engine e = plain();
    // One letter is enough to keep the composition non-empty, and that is what makes the next two
    // calls store their selection and return an empty string.
    e.composition.insert_char(U'q');
    EXPECT_EQ(e.hold_or_release(held("我们", "women"), "我们"), "");
    EXPECT_EQ(e.hold_or_release(held("今天", "jintian"), "今天"), "");
    ASSERT_EQ(e.held_selections.size(), 2u);
    // Emptying the composition turns the next call into a release: the two held texts come out in
    // the order they were picked, followed by the new one, which does not stay in the list.
    e.composition = composition::Composition{};
    EXPECT_EQ(e.hold_or_release(held("去", "qu"), "去"), "我们今天去");
    EXPECT_TRUE(e.held_selections.empty());
}

TEST(HoldOrRelease, NoSelectionToHoldReleasesAtOnce) {
    Engine e = plain();
    e.composition.insert_char(U'q');
    e.held_selections.push_back(held("我们", "women"));
    // With no selection to store, the call releases at once although q is still being composed.
    EXPECT_EQ(e.hold_or_release(std::nullopt, "去"), "我们去");
    EXPECT_TRUE(e.held_selections.empty());
}

TEST(TakeHeldText, DrainsInOrder) {
    Engine e = plain();
    // Draining an empty list is allowed and gives an empty string.
    EXPECT_EQ(e.take_held_text(), "");
    e.held_selections = {held("我们", "women"), held("今天", "jintian")};
    EXPECT_EQ(e.take_held_text(), "我们今天");
    EXPECT_TRUE(e.held_selections.empty());
}

TEST(HoldSelections, SwitchingOffDropsWhatIsHeld) {
    Engine e = plain();
    e.set_hold_selections(true);
    e.held_selections.push_back(held("我们", "women"));
    e.set_hold_selections(false);
    EXPECT_TRUE(e.held_selections.empty());
}

// ---- Accepting a whole-sentence completion ----

struct Recorded {
    // The word before, or none at the start of a run, then the word itself.
    std::vector<std::pair<std::optional<std::string>, std::string>> transitions;
    std::vector<std::string> log_kinds;
    std::vector<nlohmann::json> commits;
    std::vector<std::string> glossed;
};

class TransitionStore final : public UserDataStore {
public:
    explicit TransitionStore(std::shared_ptr<Recorded> r) : r_(std::move(r)) {}
    void record_transition(const sentence::NgramContext& context, std::string_view word, std::uint32_t times) override {
        EXPECT_EQ(times, 1u);
        // The previous word is copied into an owned string, because the record is read long after
        // the call that passed the context has returned.
        r_->transitions.emplace_back(context.prev ? std::optional<std::string>(*context.prev) : std::nullopt,
                                     std::string(word));
    }

private:
    std::shared_ptr<Recorded> r_;
};

class Log final : public InputLogSink {
public:
    explicit Log(std::shared_ptr<Recorded> r) : r_(std::move(r)) {}
    void append(std::string_view kind, const nlohmann::json& fields) override {
        r_->log_kinds.emplace_back(kind);
        // The kind is noted for each record, but only commit records keep their fields, so
        // commits[0] is the first commit even if other kinds were logged before it.
        if (kind == "commit") r_->commits.push_back(fields);
    }
    // The sink reports itself enabled, so when a test finds no records, that comes from the
    // engine's own state.
    bool enabled() const override { return true; }

private:
    std::shared_ptr<Recorded> r_;
};

class Gloss final : public GlossFallback {
public:
    explicit Gloss(std::shared_ptr<Recorded> r) : r_(std::move(r)) {}
    bool enabled() const override { return true; }
    void request_sentence_translation(Language, std::string_view text) override { r_->glossed.emplace_back(text); }

private:
    std::shared_ptr<Recorded> r_;
};

class Learner final : public Translator {
public:
    std::optional<Language> language() const override { return Language::English; }
};

// Member order matters here: r must be initialised before engine, because make() hands copies of r
// to the fakes. With the two swapped, make() would read a pointer that does not exist yet.
struct Rig {
    std::shared_ptr<Recorded> r = std::make_shared<Recorded>();
    Engine engine = make();

    Engine make() {
        // The dictionary is empty, so the words of the test sentences are known only through this
        // model: first the single words with their counts, then the pairs.
        auto model = lm::BigramModel::from_tsv(
            "<s>\t100000\n今天\t5000\n天气\t4000\n不错\t3000\n好的\t3000\n明天\t4000\n见\t3000\n",
            "<s>\t今天\t2000\n今天\t天气\t1000\n天气\t不错\t1000\n明天\t见\t1000\n");
        EXPECT_TRUE(model.ok());
        Engine e = Engine::create(dictionary::Dictionary())
                       .with_user_data(std::make_unique<TransitionStore>(r))
                       .with_input_log(std::make_unique<Log>(r))
                       .with_learning_language(std::make_unique<Learner>())
                       .with_language_model(std::make_unique<lm::BigramModel>(std::move(*model)));
        e.set_gloss_fallback(std::make_unique<Gloss>(r));
        return e;
    }
    void type(std::string_view keys) {
        // The cast goes through unsigned char so that a byte above 0x7F would not be sign-extended
        // into a huge code point.
        for (char c : keys) engine.composition.insert_char(static_cast<unsigned char>(c));
    }
    std::vector<std::string> words() const {
        std::vector<std::string> out;
        for (const auto& t : r->transitions) out.push_back(t.second);
        return out;
    }
};

TEST(AcceptSentence, LearnsTheWordsAndResetsTheChainAfterAFullStop) {
    Rig rig;
    rig.type("jintiantianqibucuo");
    // The full stop belongs to the returned text but is no word, so three transitions are expected
    // and not four.
    EXPECT_EQ(prediction::accept_sentence(rig.engine, "今天天气不错。"), "今天天气不错。");
    EXPECT_THAT(rig.words(), ElementsAre("今天", "天气", "不错"));
    EXPECT_EQ(rig.r->transitions[0].first, std::nullopt);
    EXPECT_EQ(rig.r->transitions[1].first, "今天");
    // The closing 。 ends the chain, so the next commit will not be linked to 不错.
    EXPECT_FALSE(rig.engine.commit_chain.previous);
    EXPECT_TRUE(rig.engine.composition.empty());
    ASSERT_EQ(rig.r->commits.size(), 1u);
    EXPECT_EQ(rig.r->commits[0]["source"], "cloud_sentence");
    EXPECT_EQ(rig.r->commits[0]["keys"], "jintiantianqibucuo");
    // The snapshot can take the transitions back.
    ASSERT_FALSE(rig.engine.edit_snapshots.empty());
    const EditSnapshot& s = rig.engine.edit_snapshots.back();
    EXPECT_EQ(s.text, "今天天气不错。");
    // Characters are counted, not bytes: six ideographs and the full stop make 7, although they
    // take 21 bytes in UTF-8.
    EXPECT_EQ(s.char_count, 7u);
    EXPECT_EQ(s.last_char, U'。');
    EXPECT_EQ(s.transitions.size(), 3u);
    EXPECT_EQ(s.commit_id, rig.engine.commit_count);
    EXPECT_TRUE(rig.engine.transitions.empty());
    // Not only CJK characters: no sentence translation.
    EXPECT_TRUE(rig.r->glossed.empty());
}

TEST(AcceptSentence, EachRunStartsAfresh) {
    Rig rig;
    rig.type("haodemingtianjian");
    // The comma cuts the sentence into two runs, 好的 and 明天见, and no transition crosses it.
    prediction::accept_sentence(rig.engine, "好的，明天见");
    EXPECT_THAT(rig.words(), ElementsAre("好的", "明天", "见"));
    EXPECT_EQ(rig.r->transitions[1].first, std::nullopt);  // 明天 starts the second run
    EXPECT_EQ(rig.r->transitions[2].first, "明天");
    // Ends with a letter: the chain keeps its last word.
    ASSERT_TRUE(rig.engine.commit_chain.previous);
    EXPECT_EQ(rig.engine.commit_chain.previous->text, "见");
}

TEST(AcceptSentence, PrivateModeLearnsAndGlossesNothingButCommits) {
    Rig rig;
    rig.engine.set_private_mode(true);
    rig.type("mingtianjian");
    EXPECT_EQ(prediction::accept_sentence(rig.engine, "明天见"), "明天见");
    EXPECT_TRUE(rig.r->transitions.empty());
    EXPECT_TRUE(rig.r->glossed.empty());
    EXPECT_TRUE(rig.r->log_kinds.empty());
    // The snapshot is still taken in private mode, with the committed text.
    ASSERT_FALSE(rig.engine.edit_snapshots.empty());
    EXPECT_EQ(rig.engine.edit_snapshots.back().text, "明天见");
}

TEST(AcceptSentence, HeldSelectionsCursorAndGloss) {
    Rig rig;
    rig.type("mingtianjianba");
    // The first 12 letters are mingtianjian, so the sentence uses up only what lies before the
    // cursor and ba stays in the composition.
    rig.engine.composition.set_cursor(12);
    rig.engine.held_selections.push_back(held("我们", "women"));
    // The held 我们 is put in front of the returned text, while the gloss request below carries the
    // accepted sentence alone.
    EXPECT_EQ(prediction::accept_sentence(rig.engine, "明天见"), "我们明天见");
    EXPECT_EQ(rig.engine.composition.text(), "ba");
    EXPECT_EQ(rig.r->commits.at(0)["keys"], "mingtianjian");
    EXPECT_THAT(rig.r->glossed, ElementsAre("明天见"));
    // More composition follows, so the last word says so.
    EXPECT_TRUE(rig.engine.commit_chain.continues);
}

TEST(AcceptSentence, LatinOnlyHasNoRun) {
    Rig rig;
    // A word left over from an earlier commit: a sentence without any Chinese run must clear it,
    // or the next word would be linked across ok.
    rig.engine.commit_chain.previous = CommitChain::Piece{"旧", {}};
    prediction::accept_sentence(rig.engine, "ok");
    EXPECT_TRUE(rig.r->transitions.empty());
    EXPECT_FALSE(rig.engine.commit_chain.previous);
}

TEST(AcceptSentence, TraditionalSentenceIsLearnedSimplified) {
    Rig rig;
    rig.engine.traditional = traditional::Converter::build(traditional::Variant::Taiwan);
    // With an inactive converter the shown sentence would stay simplified and the checks below
    // would prove nothing.
    ASSERT_TRUE(rig.engine.traditional.active());
    // The sentence as shown: converted before display.
    const std::string shown = rig.engine.traditional.convert_text("明天见");
    ASSERT_EQ(shown, "明天見");
    rig.type("mingtianjian");
    // The caller gets the sentence as shown, in traditional characters, while the transitions, the
    // log, the snapshot and the gloss request use the simplified form.
    EXPECT_EQ(prediction::accept_sentence(rig.engine, shown), "明天見");
    EXPECT_THAT(rig.words(), ElementsAre("明天", "见"));
    EXPECT_EQ(rig.r->commits.at(0)["text"], "明天见");
    EXPECT_EQ(rig.engine.edit_snapshots.back().text, "明天见");
    EXPECT_THAT(rig.r->glossed, ElementsAre("明天见"));
}

}  // namespace
}  // namespace veltrana::core::engine
