// A small engine driven as the key handler drives it: keys typed one by one
// with a query after each, then a commit by Space or by a digit, Backspace,
// Escape and page turns, with recording collaborators watching the
// learning hooks.
//
// The key handler itself (which key means what, the page size and the
// highlighted candidate) belongs to the dispatch; here the engine
// operations it calls are exercised in the order it calls them.

#include "veltrana-core/engine/engine.hpp"
#include "veltrana-core/engine/query/query.hpp"

#include "veltrana-lm/bigram_model.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace veltrana::core::engine {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;

// What the collaborators were told, in the order they were told it. The engine owns the
// collaborators, so they and the test share this record through a shared_ptr, and the test can
// read it without reaching into the engine.
struct Seen {
    std::vector<std::string> choices;
    std::vector<std::string> input_choices;
    // How often a word was chosen under an input, keyed by the pair. It is the one part of the
    // record that the engine can read back.
    std::map<std::pair<std::string, std::string>, std::uint32_t> under_input;
    std::vector<std::string> transitions;
    std::vector<std::pair<std::string, nlohmann::json>> log;
    std::vector<usage::Counters> usage;
    std::vector<std::string> committed;
};

// Stands in for the user's learned data: it writes down what a commit teaches and answers the
// count of choices under an input from that same record, so learning can change a later ranking.
class Store final : public UserDataStore {
public:
    explicit Store(std::shared_ptr<Seen> s) : s_(std::move(s)) {}
    void record_choice(const Candidate& c) override { s_->choices.push_back(c.text); }
    void record_input_choice(std::string_view input, std::string_view key, std::string_view word) override {
        // Joined as input|key|word, so a test can look for "|你好" at the end without knowing the
        // first two parts.
        s_->input_choices.push_back(std::string(input) + "|" + std::string(key) + "|" + std::string(word));
        ++s_->under_input[{std::string(input), std::string(word)}];
    }
    std::uint32_t count_under_input(std::string_view input, std::string_view word) const override {
        // Looks up with find, so that asking about an unknown pair adds no entry of count zero to
        // the record.
        auto it = s_->under_input.find({std::string(input), std::string(word)});
        return it == s_->under_input.end() ? 0 : it->second;
    }
    void record_transition(const sentence::NgramContext&, std::string_view word, std::uint32_t) override {
        s_->transitions.emplace_back(word);
    }

private:
    std::shared_ptr<Seen> s_;
};

class Log final : public InputLogSink {
public:
    explicit Log(std::shared_ptr<Seen> s) : s_(std::move(s)) {}
    void append(std::string_view kind, const nlohmann::json& fields) override { s_->log.emplace_back(kind, fields); }
    // The engine's default log answers false here. This one must answer true to be a log that is
    // switched on.
    bool enabled() const override { return true; }

private:
    std::shared_ptr<Seen> s_;
};

class Usage final : public UsageRecorder {
public:
    explicit Usage(std::shared_ptr<Seen> s) : s_(std::move(s)) {}
    void record(const usage::Counters& c) override { s_->usage.push_back(c); }

private:
    std::shared_ptr<Seen> s_;
};

class Panel final : public PanelUsage {
public:
    explicit Panel(std::shared_ptr<Seen> s) : s_(std::move(s)) {}
    void record(std::string_view text) override { s_->committed.emplace_back(text); }

private:
    std::shared_ptr<Seen> s_;
};

// Rows of word, pinyin and frequency. 你好 at 5000 stands far above 拟好 at 20 for the same syllables,
// which makes the first candidate for "nihao" predictable.
constexpr std::string_view rig_words =
    "你好\tni hao\t5000\n拟好\tni hao\t20\n你\tni\t3000\n泥\tni\t800\n好\thao\t4000\n号\thao\t900\n"
    "中国\tzhong guo\t6000\n中\tzhong\t3000\n国\tguo\t2500\n";

// An engine with recording collaborators. seen must stay declared before engine: members are
// initialised in that order, and make() hands seen to the collaborators while engine is being
// built.
struct Rig {
    std::shared_ptr<Seen> seen = std::make_shared<Seen>();
    Engine engine;

    explicit Rig(std::string_view words = rig_words) : engine(make(words)) {}

    Engine make(std::string_view words) {
        auto dict = dictionary::Dictionary::parse_text(words);
        EXPECT_TRUE(dict.ok());
        // The first text lists words with their counts and the second pairs of words. <s> marks
        // the start of a sentence, so both 你好 and 中国 are known as openings.
        auto model = lm::BigramModel::from_tsv("<s>\t100000\n你好\t5000\n中国\t6000\n你\t3000\n好\t4000\n",
                                               "<s>\t你好\t2000\n<s>\t中国\t2000\n");
        EXPECT_TRUE(model.ok());
        Engine e = Engine::create(std::move(*dict))
                       .with_language_model(std::make_unique<lm::BigramModel>(std::move(*model)))
                       .with_user_data(std::make_unique<Store>(seen))
                       .with_input_log(std::make_unique<Log>(seen))
                       .with_usage_stats(std::make_unique<Usage>(seen));
        e.hold_selections = false;
        return e;
    }

    // Queries after each key and returns the candidates of the last query alone. The result is
    // empty when no keys are given or when that last query has no result.
    std::vector<Candidate> type(std::string_view keys) {
        std::optional<query::QueryResult> r;
        for (char c : keys) {
            engine.type_char(static_cast<unsigned char>(c));
            r = engine.query();
        }
        return r ? std::move(r->candidates).take() : std::vector<Candidate>{};
    }
    std::vector<std::string> kinds() const {
        std::vector<std::string> out;
        for (const auto& [kind, fields] : seen->log) out.push_back(kind);
        return out;
    }
    // Searches from the end, so the newest entry of a kind wins. With none it returns a static
    // null value, which a test can check with is_null. The reference points into the log and may
    // dangle once another entry is appended.
    const nlohmann::json& last(std::string_view kind) const {
        for (auto it = seen->log.rbegin(); it != seen->log.rend(); ++it) {
            if (it->first == kind) return it->second;
        }
        static const nlohmann::json none;
        return none;
    }
};

// Follows one commit through everything it has to touch: the learned choices, the input log, the
// usage counters, the history and the snapshot for later edits.
TEST(EngineEndToEnd, NihaoSpaceCommitsNihaoAndTeachesIt) {
    Rig rig;
    // The list belongs to the test, so its front stays valid while the commit clears the
    // composition it came from.
    const auto candidates = rig.type("nihao");
    ASSERT_FALSE(candidates.empty());
    EXPECT_EQ(candidates.front().text, "你好");
    EXPECT_EQ(rig.engine.composition_keys, 5u);

    // Space commits the highlighted (first) candidate.
    EXPECT_EQ(rig.engine.commit_text(candidates.front()), "你好");
    EXPECT_TRUE(rig.engine.composition.empty());

    EXPECT_THAT(rig.seen->choices, ElementsAre("你好"));
    EXPECT_THAT(rig.seen->input_choices, Contains(testing::HasSubstr("|你好")));
    EXPECT_THAT(rig.kinds(), ElementsAre("commit"));
    const nlohmann::json& commit = rig.last("commit");
    EXPECT_EQ(commit["text"], "你好");
    EXPECT_EQ(commit["keys"], "nihao");
    EXPECT_EQ(commit["source"], "word");
    ASSERT_EQ(rig.seen->usage.size(), 1u);
    EXPECT_EQ(rig.engine.history.recent_text(10), "你好");
    ASSERT_FALSE(rig.engine.edit_snapshots.empty());
    EXPECT_EQ(rig.engine.edit_snapshots.back().text, "你好");
    EXPECT_TRUE(rig.engine.committed_since_session);
}

TEST(EngineEndToEnd, BackspaceRequeriesAndEscapeClears) {
    Rig rig;
    rig.type("nihao");
    rig.engine.backspace();
    EXPECT_EQ(rig.engine.composition.text(), "niha");
    // The first deletion remembers the keys as they were before it, so that the commit can later
    // tell what was retyped.
    EXPECT_EQ(rig.engine.retype_before, "nihao");
    rig.type("o");
    ASSERT_TRUE(rig.engine.query());
    // Escape: the composition and what belongs to it go; nothing is committed.
    rig.engine.reset_composition();
    EXPECT_TRUE(rig.engine.composition.empty());
    EXPECT_FALSE(rig.engine.retype_before);
    EXPECT_TRUE(rig.seen->log.empty());
    EXPECT_TRUE(rig.seen->choices.empty());
    // Backspace with nothing composed is the host's.
    rig.engine.note_host_backspace();
    EXPECT_TRUE(rig.engine.edit_snapshots.empty());
}

// "nihai" loses its last letter and gets an o, so the commit is for "nihao" while the log also
// keeps the input before the correction.
TEST(EngineEndToEnd, RetypedInputIsLoggedAtCommit) {
    Rig rig;
    rig.type("nihai");
    rig.engine.backspace();
    const auto candidates = rig.type("o");
    ASSERT_FALSE(candidates.empty());
    rig.engine.commit_text(candidates.front());
    const nlohmann::json& retype = rig.last("retype");
    ASSERT_FALSE(retype.is_null());
    EXPECT_EQ(retype["before"], "nihai");
}

TEST(EngineEndToEnd, DigitSelectionAndPagesReachTheCommitLog) {
    Rig rig;
    const auto candidates = rig.type("nihao");
    ASSERT_GE(candidates.size(), 2u);
    // The dispatch counts page turns and maps digit 2 to the second
    // candidate of the page shown; the engine logs the pages and commits.
    rig.engine.pages = 1;
    // The page count is set by hand because no key handler runs here. The commit writes it to the
    // log and sets it back to zero for the next composition.
    const std::string chosen = candidates[1].text;
    EXPECT_EQ(rig.engine.commit_text(candidates[1]), chosen);
    EXPECT_EQ(rig.last("commit")["pages"], 1);
    EXPECT_EQ(rig.last("commit")["text"], chosen);
    EXPECT_EQ(rig.engine.pages, 0u);
}

TEST(EngineEndToEnd, EnterCommitsTheKeysAndPunctuationFollows) {
    Rig rig;
    rig.type("nihao");
    EXPECT_EQ(rig.engine.commit_raw(), "nihao");
    EXPECT_EQ(rig.last("commit")["source"], "raw");
    // The comma is returned in its full-width form. No log entry is written at this point; the
    // entry appears just before the next commit, which gives the order commit, passthrough,
    // commit.
    EXPECT_EQ(rig.engine.commit_punctuation(U','), "，");
    // The passthrough text goes out with the next logged commit.
    const auto candidates = rig.type("zhongguo");
    ASSERT_FALSE(candidates.empty());
    EXPECT_EQ(rig.engine.commit_text(candidates.front()), "中国");
    EXPECT_THAT(rig.kinds(), ElementsAre("commit", "passthrough", "commit"));
    EXPECT_EQ(rig.engine.history.recent_text(20), "nihao，中国");
}

TEST(EngineEndToEnd, SessionBoundariesWriteOneBreak) {
    Rig rig;
    rig.engine.set_app_name("notepad.exe");
    rig.engine.log_session_start("1.0.0", "windows");
    const auto candidates = rig.type("nihao");
    rig.engine.commit_text(candidates.front());
    rig.engine.finish_session();
    // The second call finds nothing new to close, so a host that ends a session twice still leaves
    // one break in the log.
    rig.engine.finish_session();
    EXPECT_THAT(rig.kinds(), ElementsAre("session", "commit", "break"));
    EXPECT_EQ(rig.last("break")["app"], "notepad.exe");
    EXPECT_EQ(rig.last("session")["scheme"], "");
    // False although the rig gave the engine a bigram model, so this field does not report that
    // one.
    EXPECT_EQ(rig.last("session")["model"], false);
    EXPECT_EQ(rig.last("session")["v"], 1);
    EXPECT_EQ(rig.engine.history.app(), "notepad.exe");
}

// A spelling correction that drops a typed letter where the chosen word
// ends: wommen reads as women, and 握 is chosen for its first syllable.
TEST(EngineEndToEnd, AWordChosenFromACorrectedInputLeavesTheRestAndStaysInFront) {
    Rig rig("我们\two men\t5000\n我\two\t4000\n窝\two\t600\n握\two\t300\n们\tmen\t800\n门\tmen\t900\n");
    // Gives the list's size when the text is absent, which is why the tests for presence compare
    // the position with size(). Without that check an absent word would look like the lowest
    // ranked one.
    auto position_of = [](const std::vector<Candidate>& list, std::string_view text) {
        return static_cast<std::size_t>(
            std::find_if(list.begin(), list.end(), [&](const Candidate& c) { return c.text == text; }) - list.begin());
    };
    std::vector<Candidate> candidates = rig.type("wommen");
    ASSERT_LT(position_of(candidates, "握"), candidates.size());
    ASSERT_LT(position_of(candidates, "我"), position_of(candidates, "握"));
    EXPECT_EQ(rig.engine.commit_text(candidates[position_of(candidates, "握")]), "握");
    // The letter the correction dropped belonged to the part committed.
    EXPECT_EQ(rig.engine.composition.text(), "men");

    rig.engine.reset_composition();
    candidates = rig.type("wommen");
    ASSERT_LT(position_of(candidates, "握"), candidates.size());
    // One choice is enough to put 握, with a frequency of 300, ahead of 我 with 4000 and 窝 with 600
    // when the same keys come again.
    EXPECT_LT(position_of(candidates, "握"), position_of(candidates, "我"));
    EXPECT_LT(position_of(candidates, "握"), position_of(candidates, "窝"));
}

}  // namespace
}  // namespace veltrana::core::engine
